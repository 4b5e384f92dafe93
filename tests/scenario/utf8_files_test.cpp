// Files of today's systems with utf8 (the shipped configuration): what a file
// opens as, what its first row shows, where the cursor's column stands, and
// what comes back after a character is typed and the file saved.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../unit/edit/edit_fixture.h"
#include "app/main_loop.h"
#include "edit/document_files.h"
#include "edit/edit_window.h"
#include "platform/headless/headless.h"
#include "platform/session_table.h"
#include "platform/utf8.h"
#include "screen/status_line.h"
#include "support/editor_harness.h"
#include "support/shipped_config.h"
#include "vocabulary/commands.h"

using namespace keys;
using harness::queueKey;

namespace {

const std::string byteOrderMark = "\xEF\xBB\xBF";

std::string utf8Of(uint32_t character) {
    char bytes[4];
    return std::string(bytes, static_cast<size_t>(encodeUtf8(character, bytes)));
}

std::string charactersFrom(uint32_t first, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += utf8Of(first + static_cast<uint32_t>(i));
    return text;
}

// The characters code page 437 has from 0x80 up, in UTF-8.
std::string codePageCharacters(int from, int to) {
    std::string text;
    for (int byte = from; byte <= to; ++byte) text += utf8Of(sessionCharOf(static_cast<uint8_t>(byte)));
    return text;
}

// What a row of the screen shows, from column 1, in UTF-8, less its trailing blanks.
std::string shownRow(int row) {
    std::string text;
    for (int column = 1; column < 79; ++column) text += utf8Of(sessionGlyphOf(harness::characterAt(column, row)));
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string borderMark() { return harness::screenText(71, 1, 7); }
std::string noteField() { return harness::screenText(statusCommandLineColumn, statusRow, 24); }
std::string positionField() { return harness::screenText(statusPositionColumn(), statusRow, 9); }

std::string startOn(const std::string& name, const std::string& bytes, const std::string& settings = "") {
    setenv("EPATH", shipped::configDirectoryWith(settings).c_str(), 1);
    editfix::resetDocuments();
    std::string dir = harness::makeTempDir();
    harness::writeFile(dir + name, bytes);
    editfix::enterHostDirectory(dir);
    harness::startEditor({name});
    return dir;
}

void typeUtf8(const std::string& bytes) {
    harness::queueStep([bytes] { headlessPushBytes(bytes.data(), bytes.size()); });
}

struct FileCase {
    const char* what;
    std::string bytes;
    bool opensAsUtf8;
    std::string shown;    // the first row, as the screen shows it (code page 437 glyphs for bytes)
    int characters;       // in the first line
    std::string note;     // in the command-line field
};

const std::string latin = "caf\xC3\xA9 na\xC3\xAFve \xC3\x86r\xC3\xB8sk\xC3\xB8\x62ing Stra\xC3\x9F\x65 \xC3\xB1 \xC3\xBC";
const std::string greek = "\xCE\xB1\xCE\xB2\xCE\xB3 \xCE\x94\xCE\xA3\xCE\xA9 \xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82";
const std::string boxes = "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 \xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 \xE2\x96\x91\xE2\x96\x92\xE2\x96\x93\xE2\x96\x88";
const std::string marks = "\xE2\x82\xAC \xE2\x80\x94 \xE2\x80\x99 \xE2\x80\x9C\xE2\x80\x9D \xE2\x80\xA6 \xE2\x80\xA2";
// 200 distinct characters: ASCII, 60 of the code page's, 45 it lacks.
const std::string mix200 = charactersFrom(0x21, 94) + " " + codePageCharacters(0x80, 0xBB) + charactersFrom(0x100, 45);
// As many of the code page's as it has, and 72 more: no byte left for them.
const std::string tooMany = codePageCharacters(0x80, 0xFF) + charactersFrom(0x100, 72);
const std::string longValid = std::string(300 << 10, 'x') + "\n";

const FileCase cases[] = {
    {"Latin accents", latin + "\nend\n", true, latin, 32, ""},
    {"Greek", greek + "\n", true, greek, 13, ""},
    {"box drawing", boxes + "\n", true, boxes, 12, ""},
    {"euro, dashes, quotes", marks + "\r\n", true, marks, 12, ""},
    {"200 distinct characters", mix200 + "\n", true, "", 200, ""},
    {"more characters than bytes", tooMany + "\n", false, "", static_cast<int>(tooMany.size()), "As bytes: t.txt"},
    {"Latin-1", "caf\xE9 au lait\n", false, "caf\xCE\x98 au lait", 12, ""},
    {"a stray continuation byte", "a\x80\xC3\xA9\n", false, "a\xC3\x87\xE2\x94\x9C\xE2\x8C\x90", 4, ""},
    {"a byte-order mark", byteOrderMark + "hello \xC3\xA9\n", true, "hello \xC3\xA9", 7, ""},
    {"an overlong form", "a\xC0\xAF" "b\n", false, "a\xE2\x94\x94\xC2\xBB" "b", 4, ""},
    {"surrogates in UTF-8", "\xED\xA0\xBD\xED\xB8\x80\n", false, "", 6, ""},
    {"CJK", "\xE4\xB8\xAD\xE6\x96\x87 text\n", true, "\xE4\xB8\xAD\xE6\x96\x87 text", 7, ""},
    {"emoji", "\xF0\x9F\x98\x80 smile\n", true, "\xF0\x9F\x98\x80 smile", 7, ""},
    {"a combining accent", "e\xCC\x81t\xC3\xA9\n", true, "e\xCC\x81t\xC3\xA9", 4, ""},
    {"control characters", "a\x01" "b\x1B\xC3\xA9\n", true, "a\xE2\x98\xBA" "b\xE2\x86\x90\xC3\xA9", 5, ""},
    {"binary", std::string("\x89PNG\r\n\x1A\n\0\0\xFF\xFE", 12), false, "\xC3\xABPNG", 4, ""},
    {"UTF-8 that stops after the first read", "\xE2\x80\x94\n" + longValid + "caf\xE9\n", false, "\xCE\x93\xC3\x87\xC3\xB6", 3, ""},
    {"a character cut at the end of the file", "ok\n\xE2\x82", false, "ok", 2, ""},
    {"ASCII", "only ascii\n", true, "only ascii", 10, ""},
};

}  // namespace

// "é" typed at the start of the first line and the file saved: a UTF-8 file
// gets its UTF-8, a file read as bytes the code page's byte; every other
// byte of the file comes back as it was.
TEST(Utf8Files, OpenShowEditAndSave) {
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = startOn("t.txt", c.bytes);
        harness::queueStep([&c] {
            EXPECT_EQ(borderMark(), c.opensAsUtf8 ? "[UTF-8]" : "[CP437]");
            if (!c.shown.empty()) {
                EXPECT_EQ(shownRow(2), c.shown);
            }
            EXPECT_EQ(noteField().substr(0, c.note.size()), c.note);
            EXPECT_EQ(editWindow->document->firstLine->length, c.characters);
        });
        queueKey(key(Key::End));
        harness::queueStep([&c] {
            char position[24];
            std::snprintf(position, sizeof position, "00001:%03d", c.characters + 1);
            EXPECT_EQ(positionField(), position);
        });
        queueKey(key(Key::Home));
        typeUtf8("\xC3\xA9");
        ASSERT_TRUE(harness::runScript());
        dispatchCommand(cmdFileSave, editWindow);
        bool marked = c.bytes.compare(0, 3, byteOrderMark) == 0 && c.opensAsUtf8;
        std::string rest = marked ? c.bytes.substr(3) : c.bytes;
        EXPECT_EQ(harness::readFile(dir + "t.txt"),
                  (marked ? byteOrderMark : "") + (c.opensAsUtf8 ? "\xC3\xA9" : "\x82") + rest);
        harness::shutDownEditor();
    }
}

// Without keepFormat the file is written in the DOS form, CR LF after each
// line, and still in UTF-8.
TEST(Utf8Files, TheDosFormWritesUtf8Too) {
    std::string dir = startOn("t.txt", latin + "\n" + marks + "\n", "keepFormat = 0\n");
    queueKey(key(Key::Down));
    typeUtf8("\xE2\x80\x94");
    ASSERT_TRUE(harness::runScript());
    dispatchCommand(cmdFileSave, editWindow);
    EXPECT_EQ(harness::readFile(dir + "t.txt"), latin + "\r\n\xE2\x80\x94" + marks + "\r\n");
    harness::shutDownEditor();
}

// With utf8 = 0 nothing of this: the bytes are code page 437's, a typed é is
// its byte, a typed € is dropped, and the border has no mark.
TEST(Utf8Files, OffEverythingIsBytes) {
    std::string dir = startOn("t.txt", latin + "\n", "utf8 = 0\n");
    harness::queueStep([] {
        EXPECT_EQ(shownRow(2).substr(0, 9), "caf\xE2\x94\x9C\xE2\x8C\x90");  // ├⌐
        EXPECT_EQ(borderMark(), std::string(7, '\xCD'));
    });
    typeUtf8("\xC3\xA9\xE2\x82\xAC");
    ASSERT_TRUE(harness::runScript());
    dispatchCommand(cmdFileSave, editWindow);
    EXPECT_EQ(harness::readFile(dir + "t.txt"), "\x82" + latin + "\n");
    harness::shutDownEditor();
}

// Without the border the text form takes the title's field of the status row.
TEST(Utf8Files, WithoutTheBorderTheFormIsOnTheStatusRow) {
    startOn("t.txt", "caf\xE9\n", "borderON = 0\n");
    harness::queueStep([] { EXPECT_EQ(harness::screenText(statusTitleColumn, statusRow, 16), "CP437           "); });
    harness::queueStep([] {
        char name[] = "new.txt";
        openDocument(editWindow, name);
    });
    harness::queueStep([] { EXPECT_EQ(harness::screenText(statusTitleColumn, statusRow, 16), "UTF-8           "); });
    ASSERT_TRUE(harness::runScript());
    harness::shutDownEditor();
}
