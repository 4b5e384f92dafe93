// File names as the host has them: a file named on the command line is made
// under that name, and with longNames titles and paths are the names on disk.
#include <gtest/gtest.h>
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/dispatcher.h"
#include "app/main_loop.h"
#include "edit/edit_window.h"
#include "platform/headless/headless.h"
#include "support/editor_harness.h"
#include "text/recovery.h"
#include "ui/file_dialogs.h"
#include "ui/message_boxes.h"
#include "unit/edit/edit_fixture.h"
#include "vocabulary/commands.h"

namespace {

const std::string layout = "statusON = 1\nborderON = 1\ntopBorder = 0x3D\n";

std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* entry = readdir(d))
            if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string startIn(const std::string& settings, const std::vector<std::string>& args,
                    const std::vector<std::pair<std::string, std::string>>& files = {}) {
    std::string dir = harness::makeTempDir();
    for (const auto& [name, bytes] : files) harness::writeFile(dir + name, bytes);
    harness::useConfiguration(layout + settings);
    editfix::enterHostDirectory(dir);
    documentTable = DocumentTable{};
    harness::startEditor(args);
    return dir;
}

void type(const std::string& text) {
    harness::queueText(text);
    harness::runScript();
}

bool titleShows(const std::string& title) { return harness::screenRow(0).find(title) != std::string::npos; }

}  // namespace

// Both settings: not made in lower case. Without longNames the title stays
// the DOS name.
TEST(HostNames, AFileNamedOnTheCommandLineIsMadeUnderTheNameAsGiven) {
    for (const char* setting : {"", "longNames = 1\n"}) {
        SCOPED_TRACE(setting);
        bool longNamed = *setting;
        std::string dir = startIn(setting, {"Makefile", "Sub.Dir.txt"});
        EXPECT_TRUE(titleShows(longNamed ? "[Makefile]" : "[MAKEFILE]")) << harness::screenRow(0);
        type("all:");
        dispatchCommand(cmdFileSave, editWindow);
        dispatchCommand(cmdNextFile, editWindow);
        type("text");
        dispatchCommand(cmdFileSave, editWindow);
        EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"Makefile", "Sub.Dir.txt"}));
        EXPECT_EQ(harness::readFile(dir + "Makefile"), "all:\r\n");
        harness::shutDownEditor();
    }
}

// A file that exists is saved under its own name, whatever case it was named in.
TEST(HostNames, AFileThatExistsKeepsItsNameOnDisk) {
    std::string dir = startIn("", {"makefile"}, {{"Makefile", "old\r\n"}});
    type("new ");
    dispatchCommand(cmdFileSave, editWindow);
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"Makefile"});
    EXPECT_EQ(harness::readFile(dir + "Makefile"), "new old\r\n");
}

// With longNames the title is the name on disk, and a file opened under
// another spelling is the same document.
TEST(HostNames, WithLongNamesTitlesAreTheNamesOnDisk) {
    std::string dir = startIn("longNames = 1\n", {"makefile"}, {{"Makefile", "all:\n"}});
    EXPECT_TRUE(titleShows("[Makefile]")) << harness::screenRow(0);
    std::snprintf(fileNameText, sizeof fileNameText, "MAKEFILE");
    bool askedAgain = false;
    harness::queueStep([&] { askedAgain = dialogLoop.currentDialog == &messageBoxTable[boxAlreadyOpen]; });
    harness::queueBoxAnswer(boxAlreadyOpen, answerCancel);
    dispatchCommand(cmdFileOpen, editWindow);
    EXPECT_TRUE(askedAgain);
    EXPECT_EQ(documentTable.documentCount, 1);

    std::snprintf(fileNameText, sizeof fileNameText, "my-long-name.cpp");
    dispatchCommand(cmdFileSaveAs, editWindow);
    EXPECT_TRUE(titleShows("[my-long-name.cpp]")) << harness::screenRow(0);
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"Makefile", "my-long-name.cpp"}));
    EXPECT_STREQ(documentTable.shortNames[0], "my-long-name");  // cut to its slot
}

// The recovery message names the files as the host has them: the user looks
// for them under those names.
TEST(HostNames, RecoveryMessagesNameTheFilesAsTheyAreOnDisk) {
    std::string dir = startIn("", {"notes.txt"}, {{"notes.txt", "old\r\n"}});
    type("abc");
    headlessReset();
    writeRecoveryFiles();
    EXPECT_EQ(headlessStdout(), "KOB-Editor: " + dir + "notes.txt was not saved; its text is in " + dir +
                                    "notes.txt.kob-recovered\n");
    EXPECT_EQ(harness::readFile(dir + "notes.txt.kob-recovered"), "abcold\r\n");
}
