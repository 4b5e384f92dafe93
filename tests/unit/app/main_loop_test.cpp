/*
 * Checks how the editor starts and how its main loop ends. The argument rules are tested directly,
 * with filesOf turning a command line into one readable string. The other tests start a whole
 * editor through the harness, and choose its configuration before that.
 */
#include <gtest/gtest.h>

#include "app/command_arguments.h"
#include "app/main_loop.h"
#include "edit/edit_window.h"
#include "platform/dos.h"
#include "text/document.h"
#include "support/editor_harness.h"

using namespace keys;

namespace {

// The file arguments, each with the line a "+N" before it names.
std::string filesOf(std::vector<std::string> args) {
    // The program's name takes slot 0 as in main, so the loop below starts at 1.
    args.insert(args.begin(), "kob");
    // These pointers lead into the strings of args, which must not change from here on.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    std::string files;
    for (int i = 1; i < static_cast<int>(argv.size()); ++i) {
        if (!isFileArgument(argv[i])) continue;
        files += argv[i];
        int32_t line = lineOfFileArgument(argv.data(), i);
        // A negative result means that no line was given; 0 is a real answer, so "+0" still shows
        // as "@0".
        if (line >= 0) files += "@" + std::to_string(line);
        files += " ";
    }
    return files;
}

}  // namespace

TEST(StartUp, EveryArgumentThatIsNoOptionNamesAFile) {
    struct Case {
        std::vector<std::string> args;
        const char* files;
    } cases[] = {
        {{}, ""},
        {{"-x", "a.txt", "/y", "b.txt"}, "a.txt b.txt "},
        {{"-x", "/y", "--", "-"}, ""},
        {{"/home/me/notes.txt", "/S"}, "/home/me/notes.txt "},
        {{"+12", "a.txt", "b.txt", "+3", "-x", "c.txt"}, "a.txt@12 b.txt c.txt@3 "},
        {{"+1", "+7", "a.txt"}, "a.txt@7 "},
        {{"a.txt", "+5"}, "a.txt "},
        {{"+0", "a.txt", "+99999999999", "b.txt"}, "a.txt@0 b.txt@2147483647 "},
        {{"+", "+1x", "+-2"}, "+ +1x +-2 "},  // no line number: names of files
    };
    for (const Case& c : cases) EXPECT_EQ(filesOf(c.args), c.files) << ::testing::PrintToString(c.args);
}

// The first named is shown and first in the document table; a file named
// twice is opened once, without the "already open" question.
TEST(StartUp, SeveralFilesOpenAsDocumentsInTheirOrder) {
    harness::useNoConfiguration();
    std::string dir = harness::makeTempDir();
    harness::writeFile(dir + "a.txt", "a\n");
    harness::writeFile(dir + "b.txt", "b\n");
    ASSERT_TRUE(dosChangeDirectory(dir.c_str()));
    // Empties the table, so that the count of 2 below covers just the files opened here.
    documentTable = DocumentTable{};
    // "./A.TXT" must be recognised as a.txt despite its path and capitals, which leaves two
    // documents out of four arguments.
    harness::startEditor({"a.txt", "b.txt", "./A.TXT", "b.txt"});
    ASSERT_EQ(documentTable.documentCount, 2);
    EXPECT_EQ(editWindow->document, documentTable.documents[0]);
    EXPECT_STREQ(documentTable.documents[0]->firstLine->text, "a");
    EXPECT_STREQ(documentTable.documents[1]->firstLine->text, "b");
    EXPECT_EQ(harness::screenRow(0).substr(0, 1), "a");
}

TEST(MainLoop, EveryCodeFromFFF0EndsTheLoopWithoutAQuestion) {
    harness::useNoConfiguration();
    harness::startEditor();
    // The counter is wider than a code: 16 bits would wrap from 0xFFFF to 0 and the loop would not
    // end.
    for (uint32_t code = 0xFFF0; code <= 0xFFFF; ++code) {
        if (code == 0xFFFD || code == 0xFFFE) continue;
        // Set again for each code, since the one before has cleared it.
        mainLoopState.running = 0xFF;
        runLoopCode(static_cast<uint16_t>(code));
        EXPECT_EQ(mainLoopState.running, 0) << std::hex << code;
    }
}

TEST(MainLoop, AnUnboundKeyEndsTheEditorLikeExit) {
    harness::useConfiguration("menuON = 0\n");
    harness::startEditor();
    harness::queueText("ab");
    // This configuration binds no keys, so Escape has no command, while the letters before it need
    // none.
    harness::queueKey(key(Key::Escape));
    harness::queueText("never read");
    EXPECT_FALSE(harness::runScript());
}
