// The file dialogs of the real kob in a terminal, worked with the mouse:
// File, Open Source..., a directory, a file, an edit, Save As over an
// existing file with both answers to the overwrite question.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>

#include "e2e/editor/editor_terminal.h"

namespace {

// SGR mouse reports count from 1; the editor's cells from 0. The hand rests
// between press and release, and after the release.
void click(PtyTerminal& t, int column, int row) {
    std::string cell = std::to_string(column + 1) + ";" + std::to_string(row + 1);
    t.send("\x1b[<0;" + cell + "M");
    t.waitForQuiet(60);
    t.send("\x1b[<0;" + cell + "m");
    t.waitForQuiet(60);
}

bool rowHas(const PtyTerminal& t, int row, const std::string& text) {
    return t.rowText(row).find(text) != std::string::npos;
}

}  // namespace

TEST(FileDialogsInATerminal, OpenAFileByMouseEditItAndSaveItOverAnotherAnsweringTheQuestion) {
    std::string dir = e2e::makeTempDir();
    ASSERT_EQ(mkdir((dir + "src").c_str(), 0755), 0);
    e2e::writeFile(dir + "src/main.c", "int main;\r\n");
    e2e::writeFile(dir + "src/other.c", "other\r\n");
    std::string config = e2e::readFile(KOB_SOURCE_DIR "/config/e_config.dat");
    ASSERT_FALSE(config.empty());
    PtyTerminal t;
    ASSERT_TRUE(e2e::startKob(t, dir, config));
    ASSERT_TRUE(t.waitFor([&] { return rowHas(t, 24, "00001:001"); })) << t.screenText();

    click(t, 2, 0);  // " File "
    ASSERT_TRUE(t.waitForText("Open Source...")) << t.screenText();
    click(t, 5, 4);
    ASSERT_TRUE(t.waitForText("Dirs/Drives")) << t.screenText();
    EXPECT_TRUE(rowHas(t, 4, "*.c;*.cpp;*.asm")) << t.rowText(4);
    EXPECT_TRUE(rowHas(t, 9, "..")) << t.screenText();
    EXPECT_TRUE(rowHas(t, 10, "src")) << t.screenText();  // the names on disk: longNames

    click(t, 58, 10);  // one click enters the directory
    ASSERT_TRUE(t.waitFor([&] { return rowHas(t, 9, "main.c") && rowHas(t, 10, "other.c"); })) << t.screenText();
    EXPECT_TRUE(rowHas(t, 6, "\\src")) << t.rowText(6);
    click(t, 8, 9);
    ASSERT_TRUE(t.waitFor([&] { return rowHas(t, 4, "main.c"); })) << t.screenText();
    click(t, 8, 9);  // the second click on the same name opens it
    ASSERT_TRUE(t.waitFor([&] { return rowHas(t, 1, "[main.c]") && rowHas(t, 2, "int main;"); })) << t.screenText();

    t.send("x");
    ASSERT_TRUE(t.waitFor([&] { return rowHas(t, 2, "xint main;"); })) << t.screenText();

    click(t, 2, 0);
    ASSERT_TRUE(t.waitForText("Save As...")) << t.screenText();
    click(t, 5, 11);
    ASSERT_TRUE(t.waitForText("Dirs/Drives")) << t.screenText();
    EXPECT_TRUE(rowHas(t, 4, "main.c")) << t.rowText(4);
    t.send("other.c");  // replaces the marked name
    ASSERT_TRUE(t.waitFor([&] { return rowHas(t, 4, "other.c"); })) << t.screenText();
    click(t, 23, 20);  // OK
    ASSERT_TRUE(t.waitForText("File exists !")) << t.screenText();
    EXPECT_TRUE(t.shows("Overwrite ?"));
    click(t, 39, 14);  // Cancel: back to the dialog, nothing written
    ASSERT_TRUE(t.waitFor([&] { return !t.shows("File exists !") && t.shows("Dirs/Drives"); })) << t.screenText();
    EXPECT_EQ(e2e::readFile(dir + "src/other.c"), "other\r\n");

    click(t, 23, 20);
    ASSERT_TRUE(t.waitForText("File exists !")) << t.screenText();
    click(t, 32, 14);  // OK: overwrite
    ASSERT_TRUE(t.waitFor([&] { return rowHas(t, 1, "[other.c]") && !t.shows("Dirs/Drives"); })) << t.screenText();
    EXPECT_EQ(e2e::readFile(dir + "src/other.c"), "xint main;\r\n");
    EXPECT_EQ(e2e::readFile(dir + "src/main.c"), "int main;\r\n");

    t.send("\x1bx");  // Alt+X: nothing is left unsaved
    int status = -1;
    ASSERT_TRUE(t.waitForExit(&status)) << t.screenText();
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// kob Makefile, a file that does not exist yet: typed into and saved, it is
// Makefile on disk (not makefile). Save As my-long-name.cpp saves that name
// with longNames, as the shipped configuration has it; without, the name is
// refused as no DOS name.
TEST(FileDialogsInATerminal, ANewFileAndALongNameAreSavedAsGiven) {
    std::string shipped = e2e::readFile(KOB_SOURCE_DIR "/config/e_config.dat");
    ASSERT_FALSE(shipped.empty());
    for (bool longNames : {true, false}) {
        SCOPED_TRACE(longNames ? "longNames = 1" : "longNames = 0");
        std::string dir = e2e::makeTempDir();
        PtyTerminal t;
        ASSERT_TRUE(e2e::startKob(t, dir, shipped + (longNames ? "" : "longNames = 0\n"), {"Makefile"}));
        const char* title = longNames ? "[Makefile]" : "[MAKEFILE]";
        ASSERT_TRUE(t.waitFor([&] { return rowHas(t, 24, "00001:001") && rowHas(t, 1, title); })) << t.screenText();
        t.send("all:");
        ASSERT_TRUE(t.waitFor([&] { return rowHas(t, 2, "all:"); })) << t.screenText();
        click(t, 2, 0);  // " File "
        ASSERT_TRUE(t.waitForText("Save As...")) << t.screenText();
        click(t, 5, 10);  // Save
        ASSERT_TRUE(t.waitFor([&] { return e2e::readFile(dir + "Makefile") == "all:\n"; })) << t.screenText();
        struct stat status;
        EXPECT_NE(stat((dir + "makefile").c_str(), &status), 0) << "made in lower case";

        click(t, 2, 0);
        ASSERT_TRUE(t.waitForText("Save As...")) << t.screenText();
        click(t, 5, 11);
        ASSERT_TRUE(t.waitForText("Dirs/Drives")) << t.screenText();
        t.send("my-long-name.cpp");
        ASSERT_TRUE(t.waitFor([&] { return rowHas(t, 4, "my-long-name") || rowHas(t, 4, "ame.cpp"); })) << t.screenText();
        click(t, 23, 20);  // OK
        if (longNames) {
            ASSERT_TRUE(t.waitFor([&] { return rowHas(t, 1, "[my-long-name.cpp]") && !t.shows("Dirs/Drives"); }))
                << t.screenText();
            EXPECT_EQ(e2e::readFile(dir + "my-long-name.cpp"), "all:\n");
        } else {
            ASSERT_TRUE(t.waitForText("Invalid filename !")) << t.screenText();
            t.send("\r");
            ASSERT_TRUE(t.waitFor([&] { return !t.shows("Invalid filename !") && t.shows("Dirs/Drives"); }))
                << t.screenText();
            click(t, 35, 20);  // Cancel
            ASSERT_TRUE(t.waitFor([&] { return !t.shows("Dirs/Drives") && rowHas(t, 1, title); })) << t.screenText();
            EXPECT_NE(stat((dir + "my-long-name.cpp").c_str(), &status), 0);
        }
        t.send("\x1bx");  // Alt+X: nothing is left unsaved
        int exitStatus = -1;
        ASSERT_TRUE(t.waitForExit(&exitStatus)) << t.screenText();
        EXPECT_TRUE(WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0);
    }
}
