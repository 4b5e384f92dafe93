// The keys that go far in a large document after an edit: each costs a
// number of steps along the lines that does not grow with the document.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../unit/edit/edit_fixture.h"
#include "app/main_loop.h"
#include "edit/edit_window.h"
#include "platform/keyboard.h"
#include "support/editor_harness.h"
#include "support/keys.h"
#include "support/shipped_config.h"
#include "text/line_index.h"

namespace {

constexpr int documentLines = 60000;

using keys::Ctrl;
using keys::Key;

const BiosKey enter = keys::key(Key::Enter), ctrlEnd = keys::key(Key::End, Ctrl),
              ctrlHome = keys::key(Key::Home, Ctrl), pageDown = keys::key(Key::PageDown),
              pageUp = keys::key(Key::PageUp), gotoLine = keys::key(Key::F5), nextBookmark = keys::key(Key::F2),
              setBookmark = keys::key(Key::F2, Ctrl), nextFile = keys::key(Key::F6), down = keys::key(Key::Down);

std::vector<BiosKey> typed(const std::string& text) {
    std::vector<BiosKey> typedKeys;
    for (char c : text) typedKeys.push_back(keys::key(c));
    return typedKeys;
}

std::string position(int lineIndex) {
    char text[16];
    std::snprintf(text, sizeof text, "%05d:001", lineIndex + 1);
    return text;
}

}  // namespace

TEST(FarKeys, NoKeyWalksTheLinesOfALargeDocumentAfterAnEdit) {
    // A line made at the start of a document of 60 000 lines (the end a
    // walk away), then the far keys of the shipped keys, one after the other.
    std::string dir = harness::makeTempDir();
    std::string text;
    for (int i = 0; i < documentLines; ++i) text += "line " + std::to_string(i) + "\n";
    harness::writeFile(dir + "big.txt", text);
    harness::writeFile(dir + "small.txt", "another file\n");
    setenv("EPATH", shipped::configDirectory().c_str(), 1);
    editfix::enterHostDirectory(dir);
    harness::startEditor({"big.txt", "small.txt"});
    int height = editWindow->height;
    int lines = documentLines + 1;  // with the one the Enter makes
    std::vector<BiosKey> gotoMiddle = {gotoLine};
    for (BiosKey key : typed("30000")) gotoMiddle.push_back(key);
    gotoMiddle.push_back(enter);

    struct Case {
        const char* what;
        std::vector<BiosKey> presses;
        std::string position;  // where the cursor is then
    } cases[] = {
        {"Enter at the start", {enter}, position(1)},
        {"Ctrl+End", {ctrlEnd}, position(lines)},
        {"Ctrl+Home", {ctrlHome}, position(0)},
        {"Ctrl+End again", {ctrlEnd}, position(lines)},
        {"PgUp from the end", {pageUp}, position(lines - height)},
        {"Ctrl+Home, PgDn", {ctrlHome, pageDown}, position(height)},
        {"goto 30000", gotoMiddle, position(29999)},
        {"a bookmark there, Ctrl+Home, one at the start", {setBookmark, ctrlHome, setBookmark}, position(0)},
        {"the next bookmark", {nextBookmark}, position(29999)},
        {"and the next", {nextBookmark}, position(0)},
        {"Ctrl+End, Down", {ctrlEnd, down}, position(lines)},
        {"F6 to the other file and back", {nextFile, nextFile}, position(lines)},
        {"the next bookmark from the end", {nextBookmark}, position(29999)},
    };
    // The repaint walks from the cursor to the top row; the index walks
    // inside a section, or back to the first line of one.
    const uint64_t bound = 2 * uint64_t(mostSectionLines) + 4 * uint64_t(height);
    auto checked = std::make_shared<size_t>(0);
    for (const Case& c : cases) {
        auto before = std::make_shared<uint64_t>();
        harness::queueStep([before] { *before = lineLinkSteps; });
        for (BiosKey key : c.presses) harness::queueKey(key);
        harness::queueStep([before, checked, &c, bound] {
            ++*checked;
            EXPECT_LE(lineLinkSteps - *before, bound) << c.what;
            EXPECT_EQ(editfix::positionField(), c.position) << c.what;
            editfix::expectPositionInvariant(*editWindow);
        });
    }
    harness::runScript();
    EXPECT_EQ(*checked, std::size(cases));
}
