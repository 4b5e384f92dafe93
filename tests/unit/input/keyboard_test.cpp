/*
 * Checks the path from a key to an editor command on the headless platform. Keys or terminal bytes
 * are pushed in, pollKeyboard turns them into queue bytes, and readCommand walks those bytes
 * through the compiled key bindings until a code comes out. The queue, the bindings, the display
 * switches and the paste mode are globals shared by the tests. A test that calls readCommand
 * therefore compiles its own bindings first, and the paste tests switch literal mode off again at
 * their end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "config/key_bindings.h"
#include "config/settings.h"
#include "input/keyboard.h"
#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/paste.h"
#include "screen/screen.h"
#include "support/editor_harness.h"
#include "ui/menus.h"

using harness::attributeAt;
using harness::screenText;

namespace {

// Call it only from the function given to compileBindings, while the binding list exists. The
// array starts out all null and has one entry to spare, so up to maxConfigValues keys still leave
// a null after the last.
void bind(const char* name, std::initializer_list<const char*> keys) {
    const char* values[maxConfigValues + 1] = {};
    int n = 0;
    for (const char* key : keys) values[n++] = key;
    addBinding(name, values);
}

// Default bindings plus the given ones, compiled.
template <typename F>
void compileBindings(F addLines) {
    // The order matters: lines go into the list, the tree is built from it, and only then is the
    // list released. Commands are read after that, from the tree alone.
    createBindingList();
    addLines();
    buildKeyTree();
    releaseBindingList();
}

// A call that completes no command gives 0, so this asks again. A result of 0 means that none of
// the maxCalls calls gave a command.
uint32_t readUntilCommand(int maxCalls = 8) {
    for (int i = 0; i < maxCalls; ++i) {
        uint32_t code = readCommand();
        if (code) return code;
    }
    return 0;
}

}  // namespace

// Shift counts 1 whichever side is held, Ctrl 2 and Alt 4, and they add up: right Shift, Ctrl and
// Alt give 7. The upper four bits of the shift state do not count, so 0xF0 with Alt is still 4.
TEST(KeySequence, ModifierByteFromTheShiftState) {
    struct Case {
        uint8_t shift, expected;
    } cases[] = {
        {0x00, 0}, {shiftLeft, 1}, {shiftRight, 1}, {shiftLeft | shiftRight, 1},
        {shiftCtrl, 2}, {shiftAlt, 4}, {shiftCtrl | shiftAlt, 6},
        {shiftRight | shiftCtrl | shiftAlt, 7}, {0xF0 | shiftAlt, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(modifierByte(c.shift), c.expected) << int(c.shift);
}

// A key with a character queues just that character, already shifted, as 0x41 for Shift+A. A key
// with character 0 queues its modifier byte and then its scan code, as 0x01 0x54 for Shift+F1.
TEST(KeySequence, CharacterKeysGiveOneByteExtendedKeysTwo) {
    headlessPushKey('a', 0x1E, 0);
    headlessPushKey('A', 0x1E, shiftLeft);
    headlessPushKey(0, 0x54, shiftRight);              // Shift+F1
    headlessPushKey(0, 0x73, shiftCtrl);               // Ctrl+Left
    headlessPushKey(0, 0x2D, shiftAlt);                // Alt+X
    uint8_t expected[] = {0x61, 0x41, 0x01, 0x54, 0x02, 0x73, 0x04, 0x2D};
    for (uint8_t byte : expected) {
        while (keyboardState.queueCount == 0) pollKeyboard();
        EXPECT_EQ(nextKeyByte(), byte);
    }
}

TEST(KeySequence, ANearlyFullQueueLeavesTheNextKeyInTheBiosBuffer) {
    for (int i = 0; i < 31; ++i) headlessPushKey('x', 0x2D, 0);
    headlessPushKey(0, 0x3B, 0);  // F1 needs two positions, only one is free
    // More polls than keys: 31 positions fill up, and the polls left over must not queue half of
    // F1.
    for (int i = 0; i < 40; ++i) pollKeyboard();
    EXPECT_EQ(keyboardState.queueCount, 31);
    EXPECT_FALSE(biosKeyBufferEmpty());
    // Taking one byte leaves 30 and two free positions. The rest move down, so the next poll puts
    // F1's pair at 30 and 31.
    nextKeyByte();
    pollKeyboard();
    EXPECT_EQ(keyboardState.queueCount, 32);
    EXPECT_EQ(keyboardState.keyQueue[30], 0x00);
    EXPECT_EQ(keyboardState.keyQueue[31], 0x3B);
    for (int i = 0; i < 32; ++i) nextKeyByte();
    EXPECT_EQ(keyboardState.keyQueue[0], 0) << "taken positions are cleared";
}

TEST(ReadCommand, ExtendedKeysFasterThanTheEditorReadsKeepTheirBytesTogether) {
    compileBindings([] {
        bind("curLeft", {"0", "0x4B"});
        bind("curRight", {"0", "0x4D"});
    });
    // 60 keys make 120 bytes, far more than the 32 positions, so most keys must wait outside the
    // queue. A pair torn apart would show up as a code other than 0 or 0x0102.
    for (int i = 0; i < 60; ++i) headlessPushKey(0, 0x4D, 0);
    int rights = 0;
    for (int call = 0; call < 400; ++call) {
        uint32_t code = readCommand();
        if (code == 0x0102) ++rights;
        EXPECT_TRUE(code == 0 || code == 0x0102) << std::hex << code;
    }
    EXPECT_EQ(rights, 60);
}

TEST(ReadCommand, KeysThatCameAtOnceAreAllTakenBeforeTheIdleWait) {
    // Once the BIOS buffer is empty, the extended keys' bytes are still in
    // the editor's own queue: no ask may wait before they are all taken.
    compileBindings([] {
        bind("lineEnd", {"0", "0x4F"});
        bind("curDown", {"0", "0x50"});
        bind("Enter", {"13"});
    });
    headlessPushKey(0, 0x4F, 0);
    headlessPushKey('!', 0x02, shiftLeft);
    headlessPushKey(0, 0x50, 0);
    headlessPushKey(13, 0x1C, 0);
    // The flush count serves as the count of idle waits. It is taken before the first read, so a
    // wait anywhere among the six queued bytes would change it.
    uint32_t waits = headlessFlushCount();
    std::vector<uint32_t> codes;
    for (int call = 0; call < 20 && codes.size() < 4; ++call)
        if (uint32_t code = readCommand()) codes.push_back(code);
    EXPECT_EQ(codes, (std::vector<uint32_t>{0x0108, 0x0021, 0x0104, 0x0401}));
    EXPECT_EQ(headlessFlushCount(), waits) << "a wait with a key still queued";
    for (int call = 0; call < 3; ++call) readCommand();
    EXPECT_GT(headlessFlushCount(), waits) << "then the editor waits";
}

TEST(ReadCommand, MultiByteBindingNeedsOneCallPerByte) {
    // Values may be decimal or hexadecimal: 65 is the byte of 'A'. The first two bytes only move
    // along the sequence and give 0; the third completes it.
    compileBindings([] { bind("Find", {"0", "0x3B", "65"}); });
    headlessPushKey(0, 0x3B, 0);
    headlessPushKey('A', 0x1E, shiftLeft);
    EXPECT_EQ(readCommand(), 0u);
    EXPECT_EQ(readCommand(), 0u);
    EXPECT_EQ(readCommand(), 0x0601u);
}

TEST(ReadCommand, UnboundFirstByteIsExit) {
    compileBindings([] {});
    // Unlike an unbound 'a', which comes back as its own code, an unbound 0x1B gives 0xFFFF.
    headlessPushKey(0x1B, 0x01, 0);
    EXPECT_EQ(readCommand(), 0xFFFFu);
}

TEST(ReadCommand, KeyCodeDisplayShowsTheBytesAndTheCode) {
    statusON = 0xFF;
    keyCode = 0xFF;
    setupScreen(menuBarLine);
    compileBindings([] { bind("Find", {"0", "0x3B"}); });
    putText(1, 24, 0x30, "KOB-Editor V1.01 and more text here");
    headlessPushKey(0, 0x3B, 0);
    EXPECT_EQ(readUntilCommand(), 0x0601u);
    // Two bytes and the code take 16 columns, and the 18 after them are blanked, so nothing of the
    // longer text put there before shows in these 34. Only characters change: the attribute stays
    // 0x30.
    EXPECT_EQ(screenText(1, 24, 34), "0x00 0x3B 0x0601                  ");
    EXPECT_EQ(attributeAt(1, 24), 0x30);
    EXPECT_EQ(attributeAt(11, 24), 0x30);
    EXPECT_EQ(keyboardState.keyByteCount, 0);
}

TEST(ReadCommand, KeyCodeDisplayKeepsCountingAfterAFailedSequence) {
    statusON = 0xFF;
    keyCode = 0xFF;
    setupScreen(menuBarLine);
    compileBindings([] { bind("curUp", {"0", "72"}); });
    // 0 starts the bound sequence 0 72, but 75 does not continue it, so the second call drops the
    // sequence and gives 0. No command came, so both bytes stay on display before the 0x61 that
    // follows.
    headlessPushKey(0, 0x4B, 0);  // 0 75: no binding
    headlessPushKey('a', 0x1E, 0);
    EXPECT_EQ(readCommand(), 0u);
    EXPECT_EQ(readCommand(), 0u);
    EXPECT_EQ(readCommand(), uint32_t('a'));
    EXPECT_EQ(screenText(1, 24, 21), "0x00 0x4B 0x61 0x0061");
}

TEST(ReadCommand, NothingIsShownWithTheStatusLineOff) {
    statusON = 0;
    keyCode = 0xFF;
    setupScreen(menuBarLine);
    compileBindings([] {});
    headlessPushKey('a', 0x1E, 0);
    EXPECT_EQ(readUntilCommand(), uint32_t('a'));
    EXPECT_EQ(harness::screenRow(24), std::string(80, ' '));
}

// A pasted text is one command, cmdPasteText, in its place among the keys:
// after every byte of the keys before it, before any key after it, and not
// fed to the key bindings. Its text is in the editor's heap until the next.
TEST(KeySequence, APastedTextComesAsOneCommandInItsPlace) {
    compileBindings([] { bind("curLeft", {"0", "0x4B"}); });
    pasteSetLiteral(true);
    const char bytes[] = "a\x1b[D\x1b[200~pasted\r\x1b[201~\x1b[200~again\x1b[201~b";
    // The size less one keeps the string's closing zero from being sent as one more byte.
    headlessPushBytes(bytes, sizeof bytes - 1);
    std::vector<uint32_t> codes;
    std::vector<std::string> texts;
    for (int call = 0; call < 20; ++call) {
        uint32_t code = readCommand();
        if (!code) continue;
        codes.push_back(code);
        // Copied at once, because the second paste replaces the text of the first.
        if (code == cmdPasteText) texts.emplace_back(pastedText.text, pastedText.length);
    }
    EXPECT_EQ(codes, (std::vector<uint32_t>{'a', cmdCurLeft, cmdPasteText, cmdPasteText, 'b'}));
    EXPECT_EQ(texts, (std::vector<std::string>{"pasted\r", "again"}));
    EXPECT_EQ(keyboardState.queueCount, 0);
    releasePastedText();
    EXPECT_EQ(pastedText.text, nullptr);
    pasteSetLiteral(false);
}

TEST(KeySequence, AnEmptyPasteGivesNoCommand) {
    compileBindings([] {});
    pasteSetLiteral(true);
    const char bytes[] = "\x1b[200~\x1b[201~x";
    headlessPushBytes(bytes, sizeof bytes - 1);
    // The first code that is not 0 must be the 'x'; a command for the empty paste would have come
    // before it.
    EXPECT_EQ(readUntilCommand(), 'x');
    pasteSetLiteral(false);
}
