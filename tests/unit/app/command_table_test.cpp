// The command table: which row runs a code, and that the names a
// configuration binds are the table's.
#include <gtest/gtest.h>

#include <cstring>

#include "../edit/edit_fixture.h"
#include "app/dispatcher.h"
#include "config/key_bindings.h"
#include "edit/selection.h"
#include "vocabulary/commands.h"

TEST(CommandTable, ACodeRunsItsOwnRowElseItsGroupsElseNothing) {
    constexpr CommandCode none = 0x0001;  // a code that no row has
    struct Case {
        CommandCode code;
        CommandCode row;  // the code of the row found
        const char* name;
    } cases[] = {
        {'x', 0x0000, nullptr},            {0x0000, 0x0000, nullptr},
        {cmdCurLeft, cmdCurLeft, "curLeft"}, {0x0116, 0x0100, nullptr},
        {cmdDummy, cmdDummy, "dummy"},     {0x0209, 0x0209, nullptr},
        {0x020B, 0x0200, nullptr},         {cmdSelEnd, cmdSelEnd, "SelEnd"},
        {0x0303, none, nullptr},         {cmdTabChar, cmdTabChar, "TabChar"},
        {cmdChangeAll, cmdChangeAll, nullptr}, {0x0700, none, nullptr},
        {cmdEscape, cmdEscape, "escape"},  {0x0803, none, nullptr},
        {cmdFileClose, cmdFileClose, nullptr}, {cmdHelp, cmdHelp, "Help"},
        {cmdSaveAs, cmdSaveAs, "SaveAs"},  {0x100C, none, nullptr},
        {cmdMouseRow | 0x17, cmdMouseRow, nullptr}, {cmdMouseDragY | 0xFF, cmdMouseDragY, nullptr},
        {cmdMenu4, cmdMenu4, "menu4"},     {0xE004, none, nullptr},
        {answerYes, none, nullptr},      {cmdExit, cmdExit, "Exit"},
    };
    for (const Case& c : cases) {
        const Command* row = findCommand(c.code);
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        if (c.row == none) {
            EXPECT_EQ(row, nullptr);
            continue;
        }
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->code, c.row);
        if (c.name) EXPECT_STREQ(row->name, c.name);
        else EXPECT_EQ(row->name, nullptr);
    }
    EXPECT_EQ(findCommand(cmdExit)->run, nullptr) << "the exits are the main loop's";
}

// The group's row keeps the group's rule for codes of no row of their own.
TEST(CommandTable, CodesOfTheMotionGroupsWithoutARowStillEndOrBeginTheMarking) {
    editfix::layOutScreen();
    Document* d = editfix::makeDocument({"abc", "def"});
    EditWindow w = editfix::makeWindow(d);
    selectionActive = 0xFF;
    dispatchCommand(0x0116, &w);
    EXPECT_EQ(selectionActive, 0);
    editfix::placeCursor(&w, 1, 1);
    dispatchCommand(0x020B, &w);
    EXPECT_EQ(selectionActive, 0xFF);
    EXPECT_EQ(textColumn(d), 1) << "and nothing moves";
    EXPECT_EQ(editfix::rowIndex(d), 1);
    selectionActive = 0;
}

TEST(CommandTable, TheNamesAConfigurationBindsAreTheTables) {
    ASSERT_EQ(commandNames.rows, commandTable);
    ASSERT_EQ(commandNames.count, commandCount);
    int named = 0;
    for (const Command& row : commandTable) {
        if (!row.name) continue;
        ++named;
        EXPECT_EQ(isCommandName(row.name), row.code == cmdDummy ? 0 : 0xFF) << row.name;
    }
    EXPECT_EQ(named, 64);
    // A name the table does not hold binds nothing, whatever its case.
    const char* notNames[] = {"fileOpen", "findVerify", "changeAll", "ENTER", "tabchar"};
    for (const char* name : notNames) EXPECT_EQ(isCommandName(name), 0) << name;
}
