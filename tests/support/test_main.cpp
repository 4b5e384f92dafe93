/*
 * Runs the tests, with the fresh-state hooks in place before the first.
 */
#include <gtest/gtest.h>

#include "support/fresh_state.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    fresh::noteProcessStart();
    fresh::installListener();
    return RUN_ALL_TESTS();
}
