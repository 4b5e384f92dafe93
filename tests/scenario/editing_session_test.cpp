// A whole editing session through start-up and the main loop: the file named
// on the command line, the keys as the keyboard delivers them, the bytes on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "../unit/edit/edit_fixture.h"
#include "app/main_loop.h"
#include "edit/edit_window.h"
#include "support/editor_harness.h"

using namespace keys;
using harness::queueKey;

namespace {

// An entry with two numbers is a key that arrives as 0 followed by a scan code; one number is a
// plain character code. The tests press F2 to save and exit because SaveExit is bound to 0 0x3C
// here.
const char* const configuration =
    "statusON = 1\n"
    "borderON = 1\n"
    "topLeftCorner = 201\n"
    "topRightCorner = 187\n"
    "topBorder = 205\n"
    "sideBorder = 186\n"
    "curLeft = 0 0x4B\n"
    "curRight = 0 0x4D\n"
    "curUp = 0 0x48\n"
    "curDown = 0 0x50\n"
    "lineStrt = 0 0x47\n"
    "lineEnd = 0 0x4F\n"
    "Insert = 0 0x52\n"
    "Delete = 0 0x53\n"
    "BackSpc = 8\n"
    "Enter = 13\n"
    "SaveExit = 0 0x3C\n"
    "Exit = 0 0x44\n";

// Nine cells of row 24: a five-digit line, a colon and a three-digit column, both counted from 1,
// so the start of a document reads 00001:001.
std::string positionField() { return harness::screenText(70, 24, 9); }

Document* shown() { return editWindow->document; }

// The editor started in a fresh directory holding the file.
std::string startOn(const std::string& name, const std::string& bytes) {
    std::string dir = harness::makeTempDir();
    harness::writeFile(dir + name, bytes);
    // The name is passed without a directory, so the current directory has to be set before the
    // editor starts.
    editfix::enterHostDirectory(dir);
    harness::startEditor({"-x", name});
    return dir;
}

}  // namespace

TEST(EditingSession, OpenEditAndSaveAFileNamedOnTheCommandLine) {
    std::string dir = harness::useConfiguration(configuration);
    // The first three lines end in a bare LF and the rest in CRLF; the save is expected to write
    // CRLF throughout.
    std::string original = "first\n    indented\nthird\n";
    for (int i = 3; i < 14; ++i) original += "row " + std::to_string(i / 10) + std::to_string(i % 10) + "\r\n";
    dir = startOn("notes.txt", original);

    // Queued steps run in turn with the queued keys once runScript is called, so each sees the
    // screen as the keys before it left it.
    harness::queueStep([] {
        EXPECT_NE(harness::screenRow(0).find("[NOTES.TXT]"), std::string::npos);
        EXPECT_EQ(positionField(), "00001:001");
        EXPECT_EQ(harness::screenText(1, 1, 6), "first ");
        editfix::expectScreenShowsDocument(*editWindow);
    });
    // The "!" leaves the cursor after six characters; Down keeps that column, which is why Enter
    // splits the second line after "    in".
    queueKey(key(Key::End));
    harness::queueText("!");
    queueKey(key(Key::Down));
    queueKey(key(Key::Enter));  // splits "    indented" after "    in", indented like it
    harness::queueStep([] {
        EXPECT_EQ(harness::screenText(1, 3, 11), "    dented ");
        EXPECT_EQ(positionField(), "00003:005");
        editfix::expectScreenShowsDocument(*editWindow);
    });
    queueKey(key(Key::Backspace));  // on the first non-blank: back to the indentation above
    queueKey(key(Key::Backspace));  // at column 0: joined to the line above
    harness::queueStep([] {
        EXPECT_EQ(harness::screenText(1, 2, 13), "    indented ");
        EXPECT_EQ(positionField(), "00002:007");
    });
    // Delete takes the "d" after "    in"; Insert then switches to overwriting, so "D" replaces
    // the "e" and the line reads "    inDnted".
    queueKey(key(Key::Delete));
    queueKey(key(Key::Insert));
    harness::queueText("D");
    queueKey(key(Key::Up));
    for (int i = 0; i < 11; ++i) queueKey(key(Key::Down));
    queueKey(key(Key::Home));
    for (int i = 0; i < 39; ++i) queueKey(key(Key::Right));
    harness::queueStep([] { EXPECT_EQ(positionField(), "00012:040"); });
    harness::queueText("X");
    for (int i = 0; i < 3; ++i) queueKey(key(Key::Down));
    queueKey(key(Key::Home));
    harness::queueText("end");
    harness::queueStep([] {
        EXPECT_EQ(shown()->modified, 0xFF);
        editfix::expectScreenShowsDocument(*editWindow);
    });
    queueKey(key(Key::F2));  // SaveExit
    EXPECT_FALSE(harness::runScript()) << "SaveExit ends the editor";

    std::string expected = "first!\r\n    inDnted\r\nthird\r\n";
    for (int i = 3; i < 14; ++i) {
        expected += "row " + std::to_string(i / 10) + std::to_string(i % 10);
        // Six characters of text and 33 blanks fill columns 1 to 39, which puts the X in column
        // 40.
        if (i == 11) expected += std::string(33, ' ') + "X";
        expected += "\r\n";
    }
    expected += "end\r\n";
    EXPECT_EQ(harness::readFile(dir + "notes.txt"), expected);
    harness::shutDownEditor();
}

TEST(EditingSession, ASaveThatFailsKeepsTheEditorRunningAndTheFileAsItWas) {
    std::string config = harness::useConfiguration(configuration);
    // The editor may run as another user below and must still be able to read its configuration.
    ASSERT_EQ(chmod(config.c_str(), 0755), 0);
    std::string dir = harness::makeTempDir();
    harness::writeFile(dir + "keep.txt", "on disk\n");
    // Without write permission no entry can be created, renamed or removed here, so the file has
    // to be written first.
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    editfix::enterHostDirectory(dir);
    // Directory permissions do not bind root: run the editor as nobody.
    bool dropped = geteuid() == 0 && seteuid(65534) == 0;
    harness::startEditor({"keep.txt"});
    harness::queueText("!");
    queueKey(key(Key::F2));  // SaveExit
    harness::queueStep([] {
        EXPECT_EQ(harness::screenText(19, 24, 24), "Not saved: KEEP.TXT     ");
        EXPECT_EQ(shown()->modified, 0xFF);
        EXPECT_EQ(std::string(shown()->firstLine->text), "!on disk");
        EXPECT_EQ(positionField(), "00001:002");
    });
    // True means the script ran out with the editor still running; false means the editor ended.
    EXPECT_TRUE(harness::runScript()) << "SaveExit does not end the editor while a save failed";
    EXPECT_EQ(harness::readFile(dir + "keep.txt"), "on disk\n");
    if (dropped) {
        // Only the effective user was changed, so root can be taken back; this must precede the
        // chmod, which a user other than the owner may not do.
        ASSERT_EQ(seteuid(0), 0);
    }

    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    // Nothing is typed again: the "!" that reaches the disk now is the one kept in memory through
    // the failed save.
    queueKey(key(Key::F2));  // SaveExit
    EXPECT_FALSE(harness::runScript());
    EXPECT_EQ(harness::readFile(dir + "keep.txt"), "!on disk\r\n");
    harness::shutDownEditor();
}

TEST(EditingSession, WithoutAFileTheEditorShowsANewUntitledDocument) {
    harness::useConfiguration(configuration);
    editfix::enterHostDirectory(harness::makeTempDir());
    // Neither argument is taken as a file name, so the count below stays at the one untitled
    // document.
    harness::startEditor({"-x", "/y"});
    EXPECT_NE(harness::screenRow(0).find("[UNTITLED]"), std::string::npos);
    EXPECT_EQ(documentTable.documentCount, 1);
    EXPECT_EQ(positionField(), "00001:001");
    harness::shutDownEditor();
}

// The shell hands over absolute paths; a bare "/S" stays a switch.
TEST(EditingSession, AFileNamedByItsHostPathOpensFromAnotherDirectory) {
    harness::useConfiguration(configuration);
    std::string dir = harness::makeTempDir();
    harness::writeFile(dir + "far.txt", "far away\n");
    // A second, empty directory becomes the current one, so the file can be found only through its
    // full path.
    editfix::enterHostDirectory(harness::makeTempDir());
    harness::startEditor({dir + "far.txt", "/S"});
    EXPECT_NE(harness::screenRow(0).find("[FAR.TXT]"), std::string::npos);
    harness::queueText("!");
    queueKey(key(Key::F2));  // SaveExit
    EXPECT_FALSE(harness::runScript());
    EXPECT_EQ(harness::readFile(dir + "far.txt"), "!far away\r\n");
    harness::shutDownEditor();
}
