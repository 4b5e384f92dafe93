// Editing UTF-8 text with the shipped keys: find and change through their
// dialogs, case-blind too; a box block over columns of characters; copy and
// paste between a UTF-8 and a CP437 document.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../unit/edit/edit_fixture.h"
#include "app/main_loop.h"
#include "edit/edit_window.h"
#include "platform/headless/headless.h"
#include "search/find_change.h"
#include "screen/status_line.h"
#include "support/editor_harness.h"
#include "support/shipped_config.h"
#include "vocabulary/commands.h"

using namespace keys;
using harness::queueKey;

namespace {

std::string startOn(const std::vector<std::pair<std::string, std::string>>& files) {
    setenv("EPATH", shipped::configDirectory().c_str(), 1);
    editfix::resetDocuments();
    std::string dir = harness::makeTempDir();
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
        harness::writeFile(dir + name, bytes);
        names.push_back(name);
    }
    editfix::enterHostDirectory(dir);
    harness::startEditor(names);
    return dir;
}

void typeUtf8(const std::string& bytes) {
    harness::queueStep([bytes] { headlessPushBytes(bytes.data(), bytes.size()); });
}

// The text position of the cursor, as the status row shows it.
std::string position() { return harness::screenText(statusPositionColumn(), statusRow, 9); }

// The Find dialog from the Search menu (Alt+S), the text typed into its
// field, OK.
void findThroughTheDialog(const std::string& text) {
    queueKey(key('s', Alt));
    queueKey(key(Key::Enter));
    typeUtf8(text);
    queueKey(key(Key::Tab));
    queueKey(key(Key::Tab));
    queueKey(key(Key::Enter));
}

void saveShown() { harness::queueStep([] { dispatchCommand(cmdFileSave, editWindow); }); }

const std::string text =
    "Stra\xC3\x9F\x65 \xC3\x89\x43OLE\n"                 // Straße ÉCOLE
    "une \xC3\xA9\x63ole \xE2\x80\x94 \xE2\x82\xACuro\n"  // une école — €uro
    "NA\xC3\x8FVE na\xC3\xAFve\n";                       // NAÏVE naïve

}  // namespace

TEST(Utf8Editing, FindAndChangeTakeAndMatchCharacters) {
    std::string dir = startOn({{"words.txt", text}});
    findThroughTheDialog("\xC3\xA9\x63ole");  // école: ÉCOLE first, case-blind
    harness::queueStep([] {
        EXPECT_EQ(position(), "00001:008");
        EXPECT_EQ(selFirstColumn, 7);
        EXPECT_EQ(selLastColumn, 11);
    });
    queueKey(key(Key::F3));
    harness::queueStep([] { EXPECT_EQ(position(), "00002:005"); });
    findThroughTheDialog("na\xC3\xAFve");  // Ï has a byte of the session's; ï the code page's
    harness::queueStep([] { EXPECT_EQ(position(), "00003:001"); });
    // Change All, "€uro" to "EUR".
    queueKey(key('s', Alt));
    queueKey(key(Key::Down));
    queueKey(key(Key::Down));
    queueKey(key(Key::Enter));
    typeUtf8("\xE2\x82\xACuro");
    queueKey(key(Key::Tab));
    harness::queueText("EUR");
    for (int i = 0; i < 3; ++i) queueKey(key(Key::Tab));  // Change All
    queueKey(key(Key::Enter));
    queueKey(key(Key::Enter));  // Change complete
    saveShown();
    ASSERT_TRUE(harness::runScript());
    EXPECT_STREQ(findText, "na\x8B" "ve");  // the field took the session's bytes
    EXPECT_EQ(harness::readFile(dir + "words.txt"),
              "Stra\xC3\x9F\x65 \xC3\x89\x43OLE\nune \xC3\xA9\x63ole \xE2\x80\x94 EUR\nNA\xC3\x8FVE na\xC3\xAFve\n");
    harness::shutDownEditor();
}

// With Match Upper/Lowercase set, é finds é only.
TEST(Utf8Editing, MatchingCaseTellsTheAccentedCapitalsApart) {
    startOn({{"words.txt", text}});
    queueKey(key('s', Alt));
    queueKey(key(Key::Enter));
    typeUtf8("\xC3\xA9\x63ole");
    queueKey(key(Key::Tab));
    queueKey(key(Key::Enter));  // the check box
    queueKey(key(Key::Tab));
    queueKey(key(Key::Enter));
    harness::queueStep([] { EXPECT_EQ(position(), "00002:005"); });
    ASSERT_TRUE(harness::runScript());
    EXPECT_TRUE(matchCase);
    matchCase = 0;
    harness::shutDownEditor();
}

// A box of three columns cut from three lines of characters of two and three
// bytes and pasted at the end of the first: it moves whole characters.
TEST(Utf8Editing, ABoxBlockTakesColumnsOfCharacters) {
    std::string dir = startOn({{"box.txt",
                                "\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4\xCE\xB5\n"                      // αβγδε
                                "\xC3\xA9\xC3\xA8\xC3\xAA\xC3\xAB\xC4\x93\n"                      // éèêëē
                                "\xE2\x80\x94\xE2\x82\xAC\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\xA6\n"}});  // —€“”…
    queueKey(key(Key::Right));
    queueKey(key(Key::Right, Shift));
    queueKey(key(Key::Right, Shift));  // columns 1 to 3
    queueKey(key(Key::Down, Shift));
    queueKey(key(Key::Down, Shift));
    queueKey(key(Key::Delete, Shift));  // Cut
    queueKey(key(Key::Home, Ctrl));
    queueKey(key(Key::End));
    queueKey(key(Key::Insert, Shift));  // Paste
    saveShown();
    ASSERT_TRUE(harness::runScript());
    EXPECT_EQ(harness::readFile(dir + "box.txt"),
              "\xCE\xB1\xCE\xB5\xCE\xB2\xCE\xB3\xCE\xB4\n"
              "\xC3\xA9\xC4\x93\xC3\xA8\xC3\xAA\xC3\xAB\n"
              "\xE2\x80\x94\xE2\x80\xA6\xE2\x82\xAC\xE2\x80\x9C\xE2\x80\x9D\n");
    harness::shutDownEditor();
}

// A line copied from a UTF-8 document into a CP437 one and back: each keeps
// the characters; the CP437 file gets the code page's bytes for é and ═, and
// is told to hold characters the code page lacks (€), which go in as the
// bytes the session gave them.
TEST(Utf8Editing, CopyAndPasteBetweenAUtf8AndACp437Document) {
    std::string dir = startOn({{"u.txt", "caf\xC3\xA9 \xE2\x95\x90 \xE2\x82\xAC\n"}, {"d.txt", "dos \x82\xCD\r\n"}});
    queueKey(key(Key::Down, Shift));  // the first line of u.txt
    queueKey(key(Key::Insert, Ctrl));  // Copy
    queueKey(key(Key::F6));            // d.txt
    queueKey(key(Key::Insert, Shift));
    saveShown();
    harness::queueStep([] {
        EXPECT_EQ(harness::screenText(statusCommandLineColumn, statusRow, 12), "Mixed: d.txt");
    });
    queueKey(key(Key::Home, Ctrl));
    queueKey(key(Key::Down));          // the line of d.txt, now the second
    queueKey(key(Key::Down, Shift));
    queueKey(key(Key::Insert, Ctrl));
    queueKey(key(Key::F6));            // u.txt
    queueKey(key(Key::Home, Ctrl));
    queueKey(key(Key::Down));          // the row below its last line
    queueKey(key(Key::Insert, Shift));
    saveShown();
    ASSERT_TRUE(harness::runScript());
    std::string euroByte(1, static_cast<char>(0x9E));  // the first the session gave
    EXPECT_EQ(harness::readFile(dir + "d.txt"), "caf\x82 \xCD " + euroByte + "\r\ndos \x82\xCD\r\n");
    EXPECT_EQ(harness::readFile(dir + "u.txt"), "caf\xC3\xA9 \xE2\x95\x90 \xE2\x82\xAC\ndos \xC3\xA9\xE2\x95\x90\n");
    harness::shutDownEditor();
}
