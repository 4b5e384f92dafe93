/*
 * Pins the settings' initial values; a zero OR of the four flags proves each is zero.
 */
#include <gtest/gtest.h>

#include "config/settings.h"

TEST(Settings, BuiltInDefaults) {
    EXPECT_EQ(menuBarColor, 0x70);
    EXPECT_EQ(pageColor, 0x17);
    EXPECT_EQ(pageColorBotAct, 0x34);
    EXPECT_EQ(menuON | statusON | borderON | keyCode, 0);
    EXPECT_STREQ(source, "*.c;*.asm");
    EXPECT_EQ(tabStops, nullptr);
}
