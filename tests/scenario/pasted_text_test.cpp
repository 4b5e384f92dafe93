// Pasted text in the editor's main loop on the shipped configuration: with
// pasteLiteral a bracketed paste goes in as text (no auto-indent, no key
// bindings); with 0 the terminal's bytes are typed, as before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "config/settings.h"
#include "platform/dos.h"
#include "platform/headless/headless.h"
#include "platform/paste.h"
#include "support/editor_harness.h"
#include "support/shipped_config.h"
#include "text/document.h"

using harness::queueKey;
using harness::queueStep;
using keys::key;
using keys::Key;

namespace {

const std::string code = "\nif (a) {\n    b();\n}";

std::string startShipped(const std::string& lines, const std::string& text) {
    setenv("EPATH", shipped::configDirectoryWith(lines).c_str(), 1);
    std::string dir = harness::makeTempDir();
    harness::writeFile(dir + "a.txt", text);
    EXPECT_TRUE(dosChangeDirectory(dir.c_str()));
    documentTable = DocumentTable{};
    harness::startEditor({"a.txt"});
    return dir;
}

void terminalSends(const std::string& bytes) {
    queueStep([bytes] { headlessPushBytes(bytes.data(), bytes.size()); });
}

}  // namespace

TEST(PastedText, IndentedCodeComesOutExactlyAsPastedWithAutoIndentOn) {
    std::string dir = startShipped("", "    start\n");
    EXPECT_TRUE(pasteLiteralOn()) << "the shipped file turns bracketed paste on";
    queueKey(key(Key::End));
    terminalSends("\x1b[200~" + code + "\x1b[201~");
    queueKey(key('s', keys::Ctrl));
    queueStep([&] { EXPECT_EQ(harness::readFile(dir + "a.txt"), "    start\nif (a) {\n    b();\n}\n"); });
    EXPECT_TRUE(harness::runScript());
}

// The same bytes typed (a terminal that marks no paste): Enter indents each
// new line as the one above it, the staircase pasteLiteral avoids.
TEST(PastedText, WithoutPasteLiteralThePasteIsTypedAndEnterIndents) {
    std::string dir = startShipped("pasteLiteral = 0\n", "    start\n");
    EXPECT_FALSE(pasteLiteralOn());
    queueKey(key(Key::End));
    std::string typed;
    for (char c : code) typed += c == '\n' ? '\r' : c;
    terminalSends("\x1b[200~" + typed + "\x1b[201~");
    queueKey(key('s', keys::Ctrl));
    queueStep([&] {
        EXPECT_EQ(harness::readFile(dir + "a.txt"), "    start\n    if (a) {\n        b();\n        }\n");
    });
    EXPECT_TRUE(harness::runScript());
}

// A paste is no command of a macro: the replay has no text to insert.
TEST(PastedText, AMacroDoesNotRecordAPaste) {
    std::string dir = startShipped("", "\n");
    queueKey(key(Key::F7));  // Record
    queueKey(key('x'));
    terminalSends("\x1b[200~pasted\x1b[201~");
    queueKey(key(Key::F7));
    queueKey(key(Key::F8));  // Replay: the x only
    queueKey(key('s', keys::Ctrl));
    queueStep([&] { EXPECT_EQ(harness::readFile(dir + "a.txt"), "xpastedx\n"); });
    EXPECT_TRUE(harness::runScript());
}
