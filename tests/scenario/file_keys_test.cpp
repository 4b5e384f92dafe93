// The keys of the shipped configuration that reach help and the file
// commands without the mouse or a menu: F1, Ctrl+S, Ctrl+O and F12; and the
// title's mark of unsaved changes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "config/settings.h"
#include "platform/dos.h"
#include "support/editor_harness.h"
#include "support/shipped_config.h"
#include "text/document.h"
#include "ui/dialog.h"
#include "ui/file_dialogs.h"

using harness::queueKey;
using harness::queueStep;
using harness::queueText;
using harness::screenRow;

namespace {

using keys::key;
using keys::Key;

// The shipped configuration in a directory of its own, the current one,
// with the files given; the editor started on the first.
std::string startShipped(const std::vector<std::pair<std::string, std::string>>& files) {
    setenv("EPATH", shipped::configDirectory().c_str(), 1);
    std::string dir = harness::makeTempDir();
    for (const auto& [name, bytes] : files) harness::writeFile(dir + name, bytes);
    EXPECT_TRUE(dosChangeDirectory(dir.c_str()));
    documentTable = DocumentTable{};
    if (files.empty()) harness::startEditor();
    else harness::startEditor({files[0].first});
    return dir;
}

bool titleShows(const std::string& text) { return screenRow(1).find(text) != std::string::npos; }

}  // namespace

TEST(FileKeys, F1ShowsTheHelpScreenWithTheKeysOfTheConfigurationAndEscLeavesIt) {
    startShipped({{"a.txt", "alpha\n"}});
    std::string before = screenRow(2);
    queueKey(key(Key::F1));
    queueStep([] {
        EXPECT_TRUE(titleShows("[Help]")) << screenRow(1);
        EXPECT_NE(screenRow(3).find("KOB-Editor V1.01"), std::string::npos) << screenRow(3);
    });
    queueKey(key(Key::Escape));
    EXPECT_TRUE(harness::runScript());
    EXPECT_EQ(screenRow(2), before);
    EXPECT_TRUE(titleShows("[a.txt]"));
}

TEST(FileKeys, CtrlSSavesAndTheMarkComesAndGoesWithTheChanges) {
    std::string dir = startShipped({{"a.txt", "alpha\n"}});
    EXPECT_TRUE(modifiedMark);
    queueStep([] { EXPECT_TRUE(titleShows("[a.txt]\xCD")) << screenRow(1); });
    queueText("x");
    queueStep([] { EXPECT_TRUE(titleShows("[a.txt]*")) << screenRow(1); });
    queueKey(key('s', keys::Ctrl));
    queueStep([&] {
        EXPECT_EQ(harness::readFile(dir + "a.txt"), "xalpha\n");
        EXPECT_TRUE(titleShows("[a.txt]\xCD")) << screenRow(1);
    });
    EXPECT_TRUE(harness::runScript());
}

TEST(FileKeys, CtrlOOpensTheOpenDialogOnAllFilesAndOpensTheNameTyped) {
    startShipped({{"a.txt", "alpha\n"}, {"b.txt", "bravo\n"}});
    queueKey(key('o', keys::Ctrl));
    queueStep([] {
        EXPECT_EQ(dialogLoop.currentDialog, &openDialog);
        EXPECT_STREQ(fileNameText, "*.*");
    });
    queueText("b.txt");
    for (int i = 0; i < 3; ++i) queueKey(key(Key::Tab));  // Tab over the two lists to OK
    queueKey(key(Key::Enter));
    queueStep([] {
        EXPECT_EQ(openDialog.savedArea, nullptr) << "the dialog has closed";
        EXPECT_TRUE(titleShows("[b.txt]")) << screenRow(1);
        EXPECT_NE(screenRow(2).find("bravo"), std::string::npos) << screenRow(2);
    });
    EXPECT_TRUE(harness::runScript());
}

TEST(FileKeys, F12SavesUnderTheNameTypedIntoTheSaveAsDialog) {
    std::string dir = startShipped({{"a.txt", "alpha\n"}});
    queueKey(key(Key::F12));
    queueStep([] {
        EXPECT_EQ(dialogLoop.currentDialog, &saveAsDialog);
        EXPECT_STREQ(fileNameText, "a.txt");
    });
    queueText("c.txt");
    for (int i = 0; i < 2; ++i) queueKey(key(Key::Tab));  // Tab over the list to OK
    queueKey(key(Key::Enter));
    queueStep([&] {
        EXPECT_EQ(harness::readFile(dir + "c.txt"), "alpha\n");
        EXPECT_TRUE(titleShows("[c.txt]")) << screenRow(1);
    });
    EXPECT_TRUE(harness::runScript());
}
