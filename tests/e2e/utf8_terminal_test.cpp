// UTF-8 in the real kob on a UTF-8 terminal with the shipped configuration
// (utf8 = 1): characters typed as the terminal sends them, the cells they
// show in, the bytes on disk; a CP437 file beside them.
#include <gtest/gtest.h>

#include <string>

#include "e2e/editor/editor_terminal.h"

namespace {

const std::string saveExit = "\x1b[24;5~";  // Ctrl+F12
const std::string home = "\x1b[H";
const std::string nextFile = "\x1b[17~";  // F6

bool startShipped(PtyTerminal& t, const std::string& dir, const std::vector<std::string>& files) {
    std::string script = "cd '" + dir + "' && exec \"$0\" \"$@\"";
    std::vector<std::string> argv = {"/bin/sh", "-c", script, KOB_BINARY};
    argv.insert(argv.end(), files.begin(), files.end());
    return t.start(argv, {"EPATH=" KOB_SOURCE_DIR "/config/"});
}

std::string cellText(const PtyTerminal& t, int column, int row) { return t.cell(column, row).text; }

// The border's right end, where the text form is shown.
std::string formMark(const PtyTerminal& t) {
    std::string mark;
    for (int x = 71; x < 78; ++x) mark += cellText(t, x, 1);
    return mark;
}

}  // namespace

// é, € and — typed into a UTF-8 document take three cells, one each, and
// are saved as their UTF-8 bytes.
TEST(Utf8Terminal, TypedCharactersShowInACellEachAndAreSavedAsUtf8) {
    std::string dir = e2e::makeTempDir();
    e2e::writeFile(dir + "notes.txt", "caf\xC3\xA9\n");
    PtyTerminal t;
    ASSERT_TRUE(startShipped(t, dir, {"notes.txt"}));
    ASSERT_TRUE(t.waitFor([&] { return formMark(t) == "[UTF-8]" && cellText(t, 4, 2) == "\xC3\xA9"; }))
        << t.screenText();
    t.send("\xC3\xA9\xE2\x82\xAC\xE2\x80\x94");
    ASSERT_TRUE(t.waitFor([&] { return cellText(t, 4, 2) == "c"; })) << t.screenText();
    EXPECT_EQ(cellText(t, 1, 2), "\xC3\xA9");
    EXPECT_EQ(cellText(t, 2, 2), "\xE2\x82\xAC");
    EXPECT_EQ(cellText(t, 3, 2), "\xE2\x80\x94");
    EXPECT_EQ(cellText(t, 7, 2), "\xC3\xA9");
    EXPECT_TRUE(t.waitFor([&] { return t.rowText(24).find("00001:004") != std::string::npos; })) << t.screenText();
    t.send(saveExit);
    int status = 0;
    ASSERT_TRUE(t.waitForExit(&status));
    EXPECT_EQ(e2e::readFile(dir + "notes.txt"), "\xC3\xA9\xE2\x82\xAC\xE2\x80\x94" "caf\xC3\xA9\n");
}

// A DOS file in code page 437 still shows its bytes as the code page's
// glyphs (0x82 é, 0xCD ═) and comes back byte for byte.
TEST(Utf8Terminal, ACp437FileShowsItsGlyphsAndKeepsItsBytes) {
    std::string dir = e2e::makeTempDir();
    e2e::writeFile(dir + "dos.txt", "\x82\xCD\r\n");
    e2e::writeFile(dir + "u.txt", "\xE2\x82\xAC\n");
    PtyTerminal t;
    ASSERT_TRUE(startShipped(t, dir, {"dos.txt", "u.txt"}));
    ASSERT_TRUE(t.waitFor([&] { return formMark(t) == "[CP437]"; })) << t.screenText();
    EXPECT_EQ(cellText(t, 1, 2), "\xC3\xA9");
    EXPECT_EQ(cellText(t, 2, 2), "\xE2\x95\x90");
    t.send(nextFile);
    ASSERT_TRUE(t.waitFor([&] { return formMark(t) == "[UTF-8]"; })) << t.screenText();
    EXPECT_EQ(cellText(t, 1, 2), "\xE2\x82\xAC");
    t.send(nextFile);
    ASSERT_TRUE(t.waitFor([&] { return formMark(t) == "[CP437]"; })) << t.screenText();
    t.send("x");
    ASSERT_TRUE(t.waitFor([&] { return cellText(t, 1, 2) == "x"; })) << t.screenText();
    EXPECT_EQ(cellText(t, 2, 2), "\xC3\xA9");
    t.send(saveExit);
    int status = 0;
    ASSERT_TRUE(t.waitForExit(&status));
    EXPECT_EQ(e2e::readFile(dir + "dos.txt"), "x\x82\xCD\r\n");
    EXPECT_EQ(e2e::readFile(dir + "u.txt"), "\xE2\x82\xAC\n");
}

// Characters that take no single cell show as a placeholder cell each: a
// wide CJK character, an emoji, a combining accent, a C1 control. The line
// keeps its columns, and the file comes back byte for byte.
TEST(Utf8Terminal, CharactersWiderOrNarrowerThanACellShowAsPlaceholders) {
    std::string dir = e2e::makeTempDir();
    const std::string line = "\xE4\xB8\xAD \xF0\x9F\x98\x80 e\xCC\x81 \xC2\x85 end";
    e2e::writeFile(dir + "wide.txt", line + "\n");
    PtyTerminal t;
    ASSERT_TRUE(startShipped(t, dir, {"wide.txt"}));
    ASSERT_TRUE(t.waitFor([&] { return cellText(t, 10, 2) == "e" && cellText(t, 12, 2) == "d"; })) << t.screenText();
    const std::string placeholder = "\xEF\xBF\xBD";
    EXPECT_EQ(cellText(t, 1, 2), placeholder);  // 中
    EXPECT_EQ(cellText(t, 3, 2), placeholder);  // 😀
    EXPECT_EQ(cellText(t, 5, 2), "e");
    EXPECT_EQ(cellText(t, 6, 2), placeholder);  // the accent
    EXPECT_EQ(cellText(t, 8, 2), placeholder);  // U+0085
    t.send(home + "x");
    ASSERT_TRUE(t.waitFor([&] { return cellText(t, 1, 2) == "x"; })) << t.screenText();
    t.send(saveExit);
    int status = 0;
    ASSERT_TRUE(t.waitForExit(&status));
    EXPECT_EQ(e2e::readFile(dir + "wide.txt"), "x" + line + "\n");
}
