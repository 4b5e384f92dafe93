// Each menu, dialog and message box on the screen: every cell of its frame
// rectangle, the focus marking, and the cells it gives back when it closes.
#include <gtest/gtest.h>

#include <cstring>

#include "config/settings.h"
#include "platform/video.h"
#include "screen/screen.h"
#include "search/find_change.h"
#include "ui/file_dialogs.h"
#include "ui/find_dialogs.h"
#include "ui/menus.h"
#include "ui/message_boxes.h"
#include "unit/ui/dialog_fixture.h"
#include "vocabulary/commands.h"

namespace {

using uitest::Picture;

// fileMenuPicture: frame columns 1-19, rows 1-17
const Picture fileMenuPicture = {1, 1, {
    "A-----------------B",
    "| New             |",
    "| Open...         |",
    "| Open Source...  |",
    "| Open Include... |",
    "| Open Data...    |",
    ">-----------------<",
    "| Reopen...       |",
    ">-----------------<",
    "| Save            |",
    "| Save As...      |",
    ">-----------------<",
    "| Close           |",
    ">-----------------<",
    "| Save & Exit     |",
    "| Exit            |",
    "C-----------------D",
}, {{2, 2, 17}}};

// editMenuPicture: frame columns 7-29, rows 1-6
const Picture editMenuPicture = {7, 1, {
    "A---------------------B",
    "| Cut       Shift+Del |",
    "| Copy                |",
    "| Paste     Shift+Ins |",
    "| Clear           Del |",
    "C---------------------D",
}, {{8, 2, 21}}};

// searchMenuPicture: frame columns 13-38, rows 1-5
const Picture searchMenuPicture = {13, 1, {
    "A------------------------B",
    "| Find...                |",
    "| Repeat Last Find    F3 |",
    "| Change...              |",
    "C------------------------D",
}, {{14, 2, 24}}};

// optionsPicture: frame columns 21-75, rows 1-12
const Picture optionsPicture = {21, 1, {
    "A-----------------------------------------------------B",
    "|                 A---------------------------------B |",
    "| Source filter:  |*.c;*.asm                        | |",
    "|                 C---------------------------------D |",
    "|                 A---------------------------------B |",
    "| Include filter: |*.h;*.inc                        | |",
    "|                 C---------------------------------D |",
    "|                 A---------------------------------B |",
    "| Data filter:    |*.dat                            | |",
    "|                 C---------------------------------D |",
    "|       < OK >                         < Help >       |",
    "C-----------------------------------------------------D",
}, {{40, 3, 9}}};

// findPicture: frame columns 7-73, rows 5-14
const Picture findPicture = {7, 5, {
    "A-----------------------------------------------------------------B",
    "|            A-------------------------------------------------B  |",
    "| Find What: |abc                                              |  |",
    "|            C-------------------------------------------------D  |",
    "|                                                                 |",
    "| [ ] Match Upper/Lowercase                                       |",
    "|                                                                 |",
    ">-----------------------------------------------------------------<",
    "|       < OK >               < Cancel >            < Help >       |",
    "C-----------------------------------------------------------------D",
}, {{21, 7, 3}}};

// changePicture: frame columns 7-73, rows 3-15
const Picture changePicture = {7, 3, {
    "A-----------------------------------------------------------------B",
    "|            A-------------------------------------------------B  |",
    "| Find What: |old                                              |  |",
    "|            C-------------------------------------------------D  |",
    "|            A-------------------------------------------------B  |",
    "| Change To: |new                                              |  |",
    "|            C-------------------------------------------------D  |",
    "|                                                                 |",
    "| [ ] Match Upper/Lowercase                                       |",
    "|                                                                 |",
    ">-----------------------------------------------------------------<",
    "|  < Find & Verify >    < Change All >    < Cancel >   < Help >   |",
    "C-----------------------------------------------------------------D",
}, {{21, 5, 3}}};

// notSavedPicture: frame columns 6-72, rows 8-15
const Picture notSavedPicture = {6, 8, {
    "A-----------------------------------------------------------------B",
    "| File is not saved! Save it now?                                 |",
    "|                                                                 |",
    "| C:\\WORK\\NOTES.TXT                                               |",
    "|                                                                 |",
    ">-----------------------------------------------------------------<",
    "|       < Yes >               < No >             < Cancel >       |",
    "C-----------------------------------------------------------------D",
}, {{14, 14, 7}}};

// matchNotFoundPicture: frame columns 30-50, rows 9-15
const Picture matchNotFoundPicture = {30, 9, {
    "A-------------------B",
    "|                   |",
    "| Match not found!  |",
    "|                   |",
    ">-------------------<",
    "|  < OK > < Help >  |",
    "C-------------------D",
}, {{33, 14, 6}}};

// changeTopPicture: frame columns 15-63, rows 1-5
const Picture changeTopPicture = {15, 1, {
    "A-----------------------------------------------B",
    "|                   Change ?                    |",
    ">-----------------------------------------------<",
    "|  < Change >  < Skip >  < Cancel >  < Help >   |",
    "C-----------------------------------------------D",
}, {{18, 4, 10}}};

// changeBottomPicture: frame columns 15-63, rows 19-23
const Picture changeBottomPicture = {15, 19, {
    "A-----------------------------------------------B",
    "|                   Change ?                    |",
    ">-----------------------------------------------<",
    "|  < Change >  < Skip >  < Cancel >  < Help >   |",
    "C-----------------------------------------------D",
}, {{18, 22, 10}}};

// changeCompletePicture: frame columns 29-51, rows 9-15
const Picture changeCompletePicture = {29, 9, {
    "A---------------------B",
    "|                     |",
    "|  Change complete !  |",
    "|                     |",
    ">---------------------<",
    "|  < OK >  < Help >   |",
    "C---------------------D",
}, {{32, 14, 6}}};

// invalidNamePicture: frame columns 29-52, rows 9-15
const Picture invalidNamePicture = {29, 9, {
    "A----------------------B",
    "|                      |",
    "|  Invalid filename !  |",
    "|                      |",
    ">----------------------<",
    "|  < OK >  < Help >    |",
    "C----------------------D",
}, {{32, 14, 6}}};

// fileExistsPicture: frame columns 29-52, rows 9-15
const Picture fileExistsPicture = {29, 9, {
    "A----------------------B",
    "|                      |",
    "|  File exists !       |",
    "|  Overwrite ?         |",
    ">----------------------<",
    "|  < OK > < Cancel >   |",
    "C----------------------D",
}, {{32, 14, 6}}};

// alreadyOpenPicture: frame columns 29-52, rows 9-15
const Picture alreadyOpenPicture = {29, 9, {
    "A----------------------B",
    "|                      |",
    "|  File already open ! |",
    "|  Reopen ?            |",
    ">----------------------<",
    "|  < OK > < Cancel >   |",
    "C----------------------D",
}, {{32, 14, 6}}};

// tooLargePicture: frame columns 29-52, rows 9-15
const Picture tooLargePicture = {29, 9, {
    "A----------------------B",
    "|                      |",
    "|  Not enough memory ! |",
    "|  File not opened.    |",
    ">----------------------<",
    "|  < OK >  < Help >    |",
    "C----------------------D",
}, {{32, 14, 6}}};

// Two ways to end a dialog with the mouse. ClickOutside hits column 0, row 24, which lies outside
// the frames of the pictures above: the leftmost frame starts at column 1 and the lowest one ends
// at row 23. ClickAt is for the dialogs that are left through their Cancel button instead.
enum class Close { ClickOutside, ClickAt };

// One round of the picture test: the dialog to run, the picture it must draw, the click that ends
// it and the value runDialog must then return. The name goes into the failure trace, since one
// test runs through the whole table.
struct PictureCase {
    const char* name;
    const Dialog* dialog;
    const Picture* picture;
    Close close;
    // A screen cell counted from zero, not a position inside the frame. It is read for ClickAt;
    // the ClickOutside entries leave it at 0, 0 and the test clicks its own cell.
    int closeColumn, closeRow;
    // 0 for a click outside and for the Cancel buttons of the find and change dialogs, but
    // answerCancel for the Cancel button of box 0.
    int result;
};

// The cells given with ClickAt are the "<" of a Cancel button, worked out from the picture. The
// find picture starts at column 7, row 5; Cancel begins 29 characters in, 8 rows below the top,
// which gives 36, 13. For the change picture it is 7 + 42 = 49 and 3 + 11 = 14. When a frame or a
// button moves, picture and cell have to change together.
const PictureCase pictureCases[] = {
    {"File menu", &fileMenu, &fileMenuPicture, Close::ClickOutside, 0, 0, 0},
    {"Edit menu", &editMenu, &editMenuPicture, Close::ClickOutside, 0, 0, 0},
    {"Search menu", &searchMenu, &searchMenuPicture, Close::ClickOutside, 0, 0, 0},
    {"Options dialog", &optionsDialog, &optionsPicture, Close::ClickOutside, 0, 0, 0},
    {"Find dialog", &findDialog, &findPicture, Close::ClickAt, 36, 13, 0},
    {"Change dialog", &changeDialog, &changePicture, Close::ClickAt, 49, 14, 0},
    {"box 0", &messageBoxTable[0], &notSavedPicture, Close::ClickAt, 55, 14, answerCancel},
    {"box 1", &messageBoxTable[1], &matchNotFoundPicture, Close::ClickOutside, 0, 0, 0},
    {"box 2", &messageBoxTable[2], &changeTopPicture, Close::ClickOutside, 0, 0, 0},
    {"box 3", &messageBoxTable[3], &changeBottomPicture, Close::ClickOutside, 0, 0, 0},
    {"box 4", &messageBoxTable[4], &changeCompletePicture, Close::ClickOutside, 0, 0, 0},
    {"box 5", &messageBoxTable[5], &invalidNamePicture, Close::ClickOutside, 0, 0, 0},
    {"box 6", &messageBoxTable[6], &fileExistsPicture, Close::ClickOutside, 0, 0, 0},
    {"box 7", &messageBoxTable[7], &alreadyOpenPicture, Close::ClickOutside, 0, 0, 0},
    {"box 8", &messageBoxTable[8], &tooLargePicture, Close::ClickOutside, 0, 0, 0},
};

// Fills the global texts that the dialogs draw from, so that the pictures above can spell them
// out. What SetUp copies and what the pictures show must stay equal.
class DialogPictures : public uitest::DialogTest {
protected:
    void SetUp() override {
        // The base class prepares first; the texts come after it, so that nothing it sets can
        // replace them.
        DialogTest::SetUp();
        // The length counts as well as the letters, because the text of the focused field is
        // highlighted: "abc" makes the run of three cells at 21, 7 in findPicture, and "old" the
        // one at 21, 5 in changePicture.
        std::strcpy(findText, "abc");
        std::strcpy(changeFindText, "old");
        std::strcpy(changeToText, "new");
        // Box 0 shows this name in its fourth row. The doubled backslashes are escapes, here and
        // in the picture, so that row looks two characters wider in the source than its
        // neighbours.
        std::strcpy(fileNameText, "C:\\WORK\\NOTES.TXT");
        matchCase = 0;
    }
};

}  // namespace

// runDialog does not return until the dialog is closed, so the check and the click are queued
// before the call and take effect inside it, in that order.
TEST_F(DialogPictures, EachDialogShowsItsRecordsAndGivesBackTheCellsItCovered) {
    for (const PictureCase& c : pictureCases) {
        SCOPED_TRACE(c.name);
        // Painted anew for each case and before the snapshot, so that a cell one dialog failed to
        // give back does not spoil the comparison for the next.
        paintBackground();
        std::vector<uint8_t> before = snapshot();
        // The lambda holds c and before by reference. It runs during runDialog below, while both
        // are alive, and must not stay queued beyond this round.
        step([&] { expectPicture(*c.picture, before); });
        if (c.close == Close::ClickOutside) click(0, 24);
        else click(c.closeColumn, c.closeRow);
        EXPECT_EQ(runDialog(c.dialog, 0, 0), c.result);
        expectScreen(before);
    }
}

TEST_F(DialogPictures, TheCursorIsHiddenInMenusAndStandsAfterTheTextOfAFocusedField) {
    std::vector<uint8_t> before = snapshot();
    // Set before either dialog runs, because this is the position that has to be back at the end,
    // after one dialog that hides the cursor and one that moves it into a field.
    setCursorPos(5, 20);
    step([] { EXPECT_TRUE(cursorHidden()); });
    click(0, 24);
    runDialog(&fileMenu, 0, 0);
    step([] {
        EXPECT_FALSE(cursorHidden());
        int column, row;
        cursor(&column, &row);
        // The field starts at column 21 and "abc" from SetUp is three characters long, so the
        // cursor stands at column 24, the first cell behind the text.
        EXPECT_EQ(column, 21 + 3);
        EXPECT_EQ(row, 7);
    });
    click(36, 13);
    runDialog(&findDialog, 0, 0);
    int column, row;
    cursor(&column, &row);
    EXPECT_EQ(column, 5);
    EXPECT_EQ(row, 20);
    EXPECT_FALSE(cursorHidden());
}

// The titles up to the blank after "Options" take 30 characters, then come 43 blanks and 7
// characters for " Help  ", together 80. File, Edit, Search and Options start at columns 2, 8, 14
// and 22, one to the right of the left edges of their frames in the pictures: 1, 7, 13 and 21.
TEST_F(DialogPictures, TheMenuBarHoldsTheTitlesAtTheirColumns) {
    buildMenuBar(videoStandardColumns);
    EXPECT_EQ(menuBarLength, 80);
    EXPECT_EQ(std::string(menuBarLine),
              "  File  Edit  Search  Options " + std::string(43, ' ') + " Help  ");
    // The two expectations above are not fatal, so the bar is released even when one of them
    // fails.
    releaseMenuBar();
}

// The numbers just outside the range 0 to 8 that pictureCases covers. No click or key is queued,
// because a call that opens no box has nothing to wait for. The result 0 alone would prove little,
// as runDialog also gives 0 for a box left by a click outside; hence the screen comparison.
TEST_F(DialogPictures, MessageBoxAboveEightShowsNothing) {
    std::vector<uint8_t> before = snapshot();
    EXPECT_EQ(messageBox(9), 0);
    EXPECT_EQ(messageBox(-1), 0);
    expectScreen(before);
}
