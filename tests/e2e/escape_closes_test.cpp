// Esc and Shift+Tab in the menus and dialogs of the real kob in a terminal:
// with escapeCloses (the shipped configuration) Esc answers every menu,
// dialog and message box as its Cancel, and Shift+Tab moves the focus back;
// without it neither key does anything there.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "e2e/editor/editor_terminal.h"

namespace {

const std::string esc = "\x1b", enter = "\r", tab = "\t", shiftTab = "\x1b[Z", down = "\x1b[B";
const std::string altF = "\x1b" "f", altE = "\x1b" "e", altS = "\x1b" "s", altO = "\x1b" "o", altX = "\x1b" "x";
const std::string ctrlO = "\x0f", f12 = "\x1b[24~";

// The shipped configuration, with lines after it that override it.
std::string shippedWith(const std::string& lines) {
    return e2e::readFile(KOB_SOURCE_DIR "/config/e_config.dat") + lines;
}

class EscapeCloses : public ::testing::Test {
protected:
    void start(const std::string& config) {
        dir = e2e::makeTempDir();
        e2e::writeFile(dir + "a.txt", "alpha beta\n");
        e2e::writeFile(dir + "b.txt", "bravo\n");
        ASSERT_TRUE(e2e::startKob(t, dir, config, {"a.txt"}));
        ASSERT_TRUE(t.waitFor([&] { return t.rowText(24).find("00001:001") != std::string::npos; })) << t.screenText();
        ASSERT_TRUE(t.waitForQuiet());
        editing = t.screenText();
    }
    // Sends the keys and waits for the text to show.
    void opens(const std::string& keys, const std::string& text) {
        t.send(keys);
        ASSERT_TRUE(t.waitForText(text)) << keys.substr(1) << "\n" << t.screenText();
    }
    // Esc, and the text is gone; with the screen as before the menu or
    // dialog opened when back is given.
    void escapeRemoves(const std::string& text, const std::string* back = nullptr) {
        t.send(esc);
        ASSERT_TRUE(t.waitFor([&] { return !t.shows(text); })) << text << "\n" << t.screenText();
        ASSERT_TRUE(t.waitForQuiet());
        if (back) {
            EXPECT_EQ(t.screenText(), *back) << text;
        }
    }
    void quit() {
        t.send(altX);
        if (t.waitForText("File is not saved!", 500)) {
            t.send(down + enter);  // "< No >"
        }
        int status = -1;
        EXPECT_TRUE(t.waitForExit(&status)) << t.screenText();
    }

    PtyTerminal t;
    std::string dir, editing;
};

}  // namespace

TEST_F(EscapeCloses, EscClosesEachMenuAndDialogAsItsCancel) {
    start(shippedWith(""));
    struct Case {
        const char* what;
        std::string keys;  // what opens it
        const char* shows;
    } cases[] = {
        {"File menu", altF, "Open Source..."},
        {"Edit menu", altE, "Shift+Ins"},
        {"Search menu", altS, "Repeat Last Find"},
        {"Options", altO, "Source filter:"},
        {"Find", altS + enter, "Find What:"},
        {"Change", altS + down + down + enter, "Change To:"},
        {"Open", ctrlO, "Dirs/Drives"},
        {"Save As", f12, "Dirs/Drives"},
        {"Reopen", altF + down + down + down + down + down + enter, "< OK >"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        opens(c.keys, c.shows);
        escapeRemoves(c.shows, &editing);
    }
    EXPECT_TRUE(t.rowText(1).find("[a.txt]") != std::string::npos) << "nothing was opened, saved or run";
    EXPECT_EQ(e2e::readFile(dir + "a.txt"), "alpha beta\n");
    quit();
}

TEST_F(EscapeCloses, EscAnswersEveryMessageBoxWithItsDocumentedAnswer) {
    start(shippedWith(""));
    // " Match not found! ": its last button, Help, as OK.
    opens(altS + enter, "Find What:");
    opens("zzz" + tab + tab + enter, "Match not found!");  // Tab over the check box to OK
    escapeRemoves("Match not found!", &editing);

    // " Invalid filename ! ": back to the Open dialog; Esc again closes it.
    opens(ctrlO, "Dirs/Drives");
    opens("a*b" + tab + tab + tab + enter, "Invalid filename !");
    escapeRemoves("Invalid filename !");
    EXPECT_TRUE(t.shows("Dirs/Drives")) << t.screenText();
    escapeRemoves("Dirs/Drives", &editing);

    // " File already open ! Reopen ? ": Cancel, nothing happens.
    opens(ctrlO, "Dirs/Drives");
    opens("a.txt" + tab + tab + tab + enter, "File already open !");
    escapeRemoves("File already open !", &editing);

    // " File exists ! Overwrite ? ": Cancel, back to Save As, b.txt kept.
    opens(f12, "Dirs/Drives");
    opens("b.txt" + tab + tab + enter, "File exists !");
    escapeRemoves("File exists !");
    EXPECT_TRUE(t.shows("Dirs/Drives")) << t.screenText();
    escapeRemoves("Dirs/Drives", &editing);
    EXPECT_EQ(e2e::readFile(dir + "b.txt"), "bravo\n");

    // " Change ? ": Cancel ends the change; " Change complete ! " follows only
    // after a change.
    opens(altS + down + down + enter, "Change To:");
    opens("alpha" + tab + "omega" + tab + tab + enter, "Change ?");  // Find & Verify
    escapeRemoves("Change ?");
    ASSERT_TRUE(t.waitForQuiet());
    if (t.shows("Change complete !")) escapeRemoves("Change complete !");
    EXPECT_EQ(t.rowText(2).find("║alpha beta "), 0u) << "nothing changed";

    // " File is not saved! Save it now?": Cancel, the editor goes on.
    t.send("x");
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(2).find("xalpha") != std::string::npos; })) << t.screenText();
    opens(altX, "File is not saved!");
    escapeRemoves("File is not saved!");
    EXPECT_TRUE(t.rowText(1).find("[a.txt]*") != std::string::npos) << t.rowText(1);
    EXPECT_EQ(e2e::readFile(dir + "a.txt"), "alpha beta\n");
    quit();
}

TEST_F(EscapeCloses, ShiftTabWalksTheFocusBackwards) {
    start(shippedWith(""));
    t.send("x");
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(2).find("xalpha") != std::string::npos; })) << t.screenText();
    opens(altX, "File is not saved!");
    // Back from Yes to Cancel, then to No: Enter answers No, and the editor ends unsaved.
    t.send(shiftTab);
    t.send(shiftTab);
    t.send(enter);
    int status = -1;
    ASSERT_TRUE(t.waitForExit(&status)) << t.screenText();
    EXPECT_EQ(e2e::readFile(dir + "a.txt"), "alpha beta\n");
}

TEST_F(EscapeCloses, WithoutTheSettingEscAndShiftTabDoNothingInAMenu) {
    start(shippedWith("escapeCloses = 0\n"));
    opens(altF, "Open Source...");
    t.send(esc);
    t.send(shiftTab);
    ASSERT_TRUE(t.waitForQuiet(300));
    EXPECT_TRUE(t.shows("Open Source...")) << "Esc does not close the menu";
    t.send(enter);  // the focus is still on New
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(1).find("[UNTITLED]") != std::string::npos; })) << t.screenText();
    quit();
}
