// Files read and written as UTF-8 through the DOS file facade: the form is
// settled at the first byte beyond ASCII, as the line reader settles it.
#include <algorithm>
#include <set>
#include <string>

#include "platform/session_table.h"
#include "platform/utf8.h"
#include "unit/platform/dos_test_dir.h"

namespace {

constexpr size_t readAheadBytes = 1 << 18;

class DosTextForms : public DosTestDir {
protected:
    void SetUp() override {
        dosUseLongNames(false);  // what a run before may have left on
        DosTestDir::SetUp();
        sessionTableReset();
        sessionTableUse(true);
    }
    void TearDown() override {
        sessionTableReset();
        DosTestDir::TearDown();
    }

    // The whole text of a file read as UTF-8 where it is, and the file still
    // open for the questions about it.
    DosFile* read(const std::string& name, const std::string& bytes, std::string* text) {
        writeFile(name, bytes);
        DosFile* file = dosOpenRead(name.c_str());
        if (!file) return nullptr;
        dosReadTextAsUtf8(file);
        text->clear();
        int count = 0;
        while (const char* ahead = dosPeekAhead(file, &count)) {
            const char* end = ahead + count;
            const char* upTo = end;
            if (dosTextForm(file) == DosTextForm::watched)
                upTo = std::find_if(ahead, end, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
            text->append(ahead, upTo);
            dosSkipAhead(file, static_cast<int>(upTo - ahead));
            if (upTo < end) dosSettleText(file);
        }
        return file;
    }
};

std::string sessionBytes(std::initializer_list<uint32_t> characters) {
    std::string bytes;
    for (uint32_t c : characters) bytes += static_cast<char>(sessionByteOf(c));
    return bytes;
}

std::string utf8Of(uint32_t character) {
    char bytes[4];
    return std::string(bytes, static_cast<size_t>(encodeUtf8(character, bytes)));
}

// n characters beyond the code page, each followed by a blank.
std::string manyCharacters(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += utf8Of(0x0400 + static_cast<uint32_t>(i)) + " ";
    return text;
}

}  // namespace

TEST_F(DosTextForms, AsciiIsNeverSettled) {
    std::string text;
    DosFile* file = read("plain.txt", "only ascii\nhere\n", &text);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(dosTextForm(file), DosTextForm::watched);
    EXPECT_EQ(text, "only ascii\nhere\n");
    EXPECT_FALSE(dosTextStopped(file));
    dosClose(file);
}

TEST_F(DosTextForms, Utf8IsReadAsTheSessionsBytes) {
    std::string text;
    DosFile* file = read("u.txt", "a\xC3\xA9 \xE2\x82\xAC\n", &text);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(dosTextForm(file), DosTextForm::asUtf8);
    EXPECT_EQ(text, "a\x82 " + sessionBytes({0x20AC}) + "\n");
    EXPECT_FALSE(dosTextHadByteOrderMark(file));
    dosClose(file);
}

TEST_F(DosTextForms, AByteOrderMarkIsNoPartOfTheText) {
    std::string text;
    DosFile* file = read("bom.txt", "\xEF\xBB\xBFplain\n", &text);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(dosTextForm(file), DosTextForm::asUtf8);
    EXPECT_TRUE(dosTextHadByteOrderMark(file));
    EXPECT_EQ(text, "plain\n");
    dosClose(file);
    // Later in the text it is a character like any.
    file = read("later.txt", "x\xEF\xBB\xBF", &text);
    EXPECT_FALSE(dosTextHadByteOrderMark(file));
    EXPECT_EQ(text, "x" + sessionBytes({0xFEFF}));
    dosClose(file);
}

// No UTF-8 at its first byte beyond ASCII: the file is its bytes, and those
// are used, so that no character is given one of them.
TEST_F(DosTextForms, WhatIsNoUtf8StaysBytesAndItsBytesAreUsed) {
    const std::string latin1 = "caf\xE9 \x9E\n";
    std::string text;
    DosFile* file = read("latin1.txt", latin1, &text);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(dosTextForm(file), DosTextForm::notedBytes);
    EXPECT_EQ(text, latin1);
    EXPECT_FALSE(dosTextStopped(file));
    dosClose(file);
    EXPECT_NE(sessionGiveByte(0x20AC), 0x9E);
    EXPECT_EQ(sessionByteOf(0x20A7), 0x9E);  // ₧ keeps its byte
}

// Valid UTF-8 within the first read-ahead and no more after it: the read
// stops, and what was given for it is taken back.
TEST_F(DosTextForms, Utf8ThatStopsLaterStopsTheRead) {
    std::string bytes = utf8Of(0x2014) + std::string(readAheadBytes, 'x') + "\xE9\n";
    std::string text;
    DosFile* file = read("late.txt", bytes, &text);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(dosTextStopped(file));
    EXPECT_FALSE(dosTextLackedBytes(file));
    dosClose(file);
    EXPECT_EQ(sessionGivenCount(), 0);
    EXPECT_EQ(sessionByteOf(0x2014), -1);
}

TEST_F(DosTextForms, ACharacterCutByTheReadAheadComesWhole) {
    std::string bytes = "\xC3\xA9" + std::string(readAheadBytes - 3, 'x') + utf8Of(0x20AC) + "y";
    std::string text;
    DosFile* file = read("cut.txt", bytes, &text);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(dosTextStopped(file));
    EXPECT_EQ(text, "\x82" + std::string(readAheadBytes - 3, 'x') + sessionBytes({0x20AC}) + "y");
    dosClose(file);
}

TEST_F(DosTextForms, AFileThatEndsInsideACharacterStops) {
    std::string text;
    DosFile* file = read("end.txt", "ok \xC3\xA9 and \xE2\x82", &text);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(dosTextStopped(file));
    dosClose(file);
}

TEST_F(DosTextForms, MoreCharactersThanFreeBytes) {
    std::string text;
    DosFile* file = read("many.txt", manyCharacters(129), &text);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(dosTextForm(file), DosTextForm::notedBytes);  // told in the first read-ahead
    EXPECT_TRUE(dosTextLackedBytes(file));
    EXPECT_EQ(text, manyCharacters(129));
    dosClose(file);
    EXPECT_EQ(sessionGivenCount(), 0);
    // Told only after the first read-ahead: the read stops.
    file = read("later.txt", manyCharacters(1) + std::string(readAheadBytes, 'x') + manyCharacters(129), &text);
    EXPECT_TRUE(dosTextStopped(file));
    EXPECT_TRUE(dosTextLackedBytes(file));
    dosClose(file);
    // 128 fit in a fresh session (the files read as bytes use theirs).
    sessionTableReset();
    sessionTableUse(true);
    file = read("fits.txt", manyCharacters(128), &text);
    EXPECT_EQ(dosTextForm(file), DosTextForm::asUtf8);
    dosClose(file);
}

TEST_F(DosTextForms, BytesTheSessionGaveAreToldOf) {
    int euro = sessionGiveByte(0x20AC);
    std::string text;
    DosFile* file = read("dos.txt", std::string("price \xCD ") + static_cast<char>(euro), &text);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(dosTextForm(file), DosTextForm::notedBytes);
    EXPECT_TRUE(dosTextMetGivenBytes(file));
    dosClose(file);
}

TEST_F(DosTextForms, WrittenAsUtf8) {
    std::string bytes = "a\x82" + std::string(1, static_cast<char>(sessionGiveByte(0x2014))) + "\n";
    for (bool mark : {false, true}) {
        DosFile* file = dosOpenWrite("OUT.TXT");
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(dosWriteTextAsUtf8(file, mark));
        dosBinaryMode(file);
        ASSERT_TRUE(dosWrite(file, bytes.data(), static_cast<int>(bytes.size())));
        ASSERT_TRUE(dosClose(file));
        EXPECT_EQ(readFile("out.txt"), std::string(mark ? "\xEF\xBB\xBF" : "") + "a\xC3\xA9\xE2\x80\x94\n");
    }
    // Long texts go out in pieces.
    std::string longText(10000, '\x82');
    DosFile* file = dosOpenWrite("LONG.TXT");
    ASSERT_TRUE(dosWriteTextAsUtf8(file, false));
    ASSERT_TRUE(dosWrite(file, longText.data(), static_cast<int>(longText.size())));
    ASSERT_TRUE(dosClose(file));
    std::string expected;
    for (int i = 0; i < 10000; ++i) expected += "\xC3\xA9";
    EXPECT_EQ(readFile("long.txt"), expected);
}

// Names with the long-name services and the session's characters: a UTF-8
// name on disk shows as the session's bytes and is found by them; a new name
// is made in UTF-8; a name that is no UTF-8 stays as it is and is found so.
TEST_F(DosTextForms, NamesGoBetweenHostAndEditorAsCharacters) {
    dosUseLongNames(true);
    writeFile("caf\xC3\xA9.txt", "x\n");
    writeFile("old\xE9.txt", "y\n");  // Latin-1
    makeDir("\xE2\x82\xAC");
    DosFindData found{};
    std::set<std::string> names;
    for (bool more = dosFindFirst("*.*", dosAttrDirectory, &found); more; more = dosFindNext(&found))
        names.insert(found.name);
    std::string euro(1, static_cast<char>(sessionByteOf(0x20AC)));
    EXPECT_EQ(names, (std::set<std::string>{".", "..", "caf\x82.txt", "old\xE9.txt", euro}));
    DosFile* file = dosOpenRead("caf\x82.txt");
    EXPECT_NE(file, nullptr);
    dosClose(file);
    file = dosOpenRead("old\xE9.txt");
    EXPECT_NE(file, nullptr);
    dosClose(file);
    file = dosOpenWrite((euro + "\\na\x8Bve.txt").c_str());  // naïve, in the € directory
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(dosClose(file));
    EXPECT_EQ(readFile("\xE2\x82\xAC/na\xC3\xAFve.txt"), "");
    ASSERT_TRUE(dosChangeDirectory(euro.c_str()));
    char current[dosPathSize];
    ASSERT_TRUE(dosGetCurrentDirectory(current, sizeof current));
    std::string path = current;
    EXPECT_EQ(path.substr(path.size() - 2), "\\" + euro);
    dosUseLongNames(false);
}
