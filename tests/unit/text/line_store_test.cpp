#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/settings.h"
#include "platform/dos.h"
#include "platform/session_table.h"
#include "support/editor_harness.h"
#include "text/line_store.h"
#include "unit/heap/fresh_heap.h"

namespace {

LineNode* lineOf(const std::string& text, LineNode* after = nullptr) {
    LineNode* line = createLine(after, 0);
    appendText(line, text.c_str());
    return line;
}

std::string textOf(const LineNode* line) { return std::string(line->text, line->length); }

// A list of the given lines; returns the first.
LineNode* listOf(const std::vector<std::string>& lines) {
    LineNode* first = nullptr;
    LineNode* last = nullptr;
    for (const std::string& text : lines) {
        last = lineOf(text, last);
        if (!first) first = last;
    }
    return first;
}

std::vector<std::string> textsFrom(const LineNode* line) {
    std::vector<std::string> texts;
    const LineNode* previous = nullptr;
    for (; line; previous = line, line = line->next) {
        EXPECT_EQ(line->prev, previous) << "broken back link";
        EXPECT_LT(line->length, line->capacity);
        EXPECT_EQ(line->capacity % 8, 0);
        EXPECT_EQ(line->text[line->length], 0);
        texts.push_back(textOf(line));
    }
    return texts;
}

std::string dosPathOf(const std::string& hostPath) {
    std::string path = "C:";
    for (char c : hostPath) path += c == '/' ? '\\' : c;
    return path;
}

// Files are read as UTF-8 where they are (dosReadTextAsUtf8) while set.
bool readingAsUtf8 = false;

DosFile* openToRead(const std::string& host) {
    DosFile* file = dosOpenRead(dosPathOf(host).c_str());
    if (file && readingAsUtf8) dosReadTextAsUtf8(file);
    return file;
}

// What the line read delivers for a file of these bytes: readTextLine's
// lines one by one (most 0), or takeTextLines' up to most at a time.
std::vector<std::string> readAll(const std::string& bytes, int32_t most = 0) {
    std::string host = harness::makeTempDir() + "in.txt";
    harness::writeFile(host, bytes);
    DosFile* file = openToRead(host);
    EXPECT_NE(file, nullptr);
    std::vector<std::string> lines;
    if (!file) return lines;
    if (most == 0) {
        for (int32_t n; (n = readTextLine(file, lineBuffer)) >= 0;) {
            EXPECT_LE(n, 255);
            EXPECT_EQ(static_cast<int32_t>(std::string(lineBuffer).size()), n);
            lines.emplace_back(lineBuffer, static_cast<size_t>(n));
        }
    } else {
        std::vector<TextLine> batch(static_cast<size_t>(most));
        for (int32_t n; (n = takeTextLines(file, lineBuffer, batch.data(), most)) > 0;) {
            EXPECT_LE(n, most);
            for (int32_t k = 0; k < std::min(n, most); ++k) {
                EXPECT_LE(batch[k].length, 255);
                lines.emplace_back(batch[k].text, static_cast<size_t>(batch[k].length));
            }
        }
    }
    dosClose(file);
    return lines;
}

constexpr int32_t batchSizes[] = {0, 1, 3, 64};

}  // namespace

TEST(LineStore, CapacityIsTheNextMultipleOfEightAboveTheLength) {
    struct Case {
        int32_t length, capacity;
    } cases[] = {{0, 8}, {1, 8}, {7, 8}, {8, 16}, {15, 16}, {16, 24}, {255, 256}};
    for (const Case& c : cases) {
        LineNode* line = createLine(nullptr, c.length);
        EXPECT_EQ(line->capacity, c.capacity) << c.length;
        EXPECT_EQ(line->length, 0) << "the loader fills the text in itself";
        EXPECT_EQ(line->text[0], 0);
    }
}

TEST(LineStore, AppendingGrowsByEightExactlyWhenTheLengthWouldReachTheCapacity) {
    LineNode* line = createLine(nullptr, 0);
    std::vector<int32_t> capacities;
    for (int i = 0; i < 17; ++i) {
        appendChar(line, static_cast<char>('a' + i));
        capacities.push_back(line->capacity);
    }
    std::vector<int32_t> expected = {8, 8, 8, 8, 8, 8, 8, 16, 16, 16, 16, 16, 16, 16, 16, 24, 24};
    EXPECT_EQ(capacities, expected);
    EXPECT_EQ(textOf(line), "abcdefghijklmnopq");
}

TEST(LineStore, CreateLineLinksDirectlyBelowTheGivenLine) {
    LineNode* first = listOf({"a", "c"});
    LineNode* b = createLine(first, 0);
    appendText(b, "b");
    EXPECT_EQ(textsFrom(first), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(b->next->prev, b);
}

// Lines made in one run, between two lines, as createLine makes them; when
// the heap runs out in the middle, the lines made so far are linked and a
// node whose text found no room is given back.
class LineRunTest : public FreshHeap {};
TEST_F(LineRunTest, RunsLinkInOrderAndStopWhereTheHeapRunsOut) {
    uint8_t textFailed = 0, nodeFailed = 0;
    for (int32_t length : {0, 7, 8, 72, 200, 255}) {
        startOver();
        LineNode* top = lineOf("first");
        LineNode* bottom = lineOf("last", top);
        std::vector<int32_t> lengths(1000, length);
        std::vector<LineNode*> lines(lengths.size());
        int32_t made = createLines(top, lengths.data(), 3, lines.data());
        ASSERT_EQ(made, 3);
        // The first and the last line's blocks, and the line index's.
        uint32_t others = first(miniHeapActive) - 2u * uint32_t(made);
        setenv("KOB_DPMI_LIMIT", "1", 1);
        made += createLines(lines[2], lengths.data(), int32_t(lengths.size()) - 3, lines.data() + 3);
        unsetenv("KOB_DPMI_LIMIT");
        ASSERT_GT(made, 3) << length;
        ASSERT_LT(made, int32_t(lengths.size())) << length;
        std::vector<std::string> expected = {"first"};
        expected.insert(expected.end(), size_t(made), "");
        expected.push_back("last");
        EXPECT_EQ(textsFrom(top), expected) << length;
        EXPECT_EQ(lines[size_t(made) - 1]->next, bottom);
        for (int32_t k = 0; k < made; ++k) EXPECT_EQ(lines[size_t(k)]->capacity, roundedCapacity(length));
        EXPECT_EQ(first(miniHeapActive), others + 2u * uint32_t(made)) << length;
        uint32_t room = loadWord(first(miniHeapRover));
        (room >= blockSizeFor(sizeof(LineNode)) ? textFailed : nodeFailed) = 0xFF;
    }
    EXPECT_TRUE(textFailed && nodeFailed) << "the table meets both ways of running out";
}

TEST(LineStore, DeletingTheOnlyLineEmptiesItInPlace) {
    LineNode* only = lineOf("some text");
    int32_t capacity = only->capacity;
    EXPECT_EQ(deleteLine(only), only);
    EXPECT_EQ(only->length, 0);
    EXPECT_EQ(only->text[0], 0);
    EXPECT_EQ(only->capacity, capacity);
    EXPECT_EQ(only->next, nullptr);
}

TEST(LineStore, DeletingTheFirstLineKeepsTheFirstNode) {
    LineNode* first = listOf({"one", "two is longer"});
    EXPECT_EQ(deleteLine(first), first);
    EXPECT_EQ(textsFrom(first), (std::vector<std::string>{"two is longer"}));
    EXPECT_EQ(first->capacity, 16) << "the second line's block moved in";
    EXPECT_EQ(first->next, nullptr);

    LineNode* three = listOf({"1", "2", "3"});
    EXPECT_EQ(deleteLine(three), three);
    EXPECT_EQ(textsFrom(three), (std::vector<std::string>{"2", "3"}));
}

TEST(LineStore, DeletingLaterLinesReturnsTheLineBelow) {
    LineNode* first = listOf({"1", "2", "3"});
    LineNode* below = deleteLine(first->next);
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(textOf(below), "3");
    EXPECT_EQ(textsFrom(first), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(deleteLine(first->next), nullptr) << "the last line has nothing below";
    EXPECT_EQ(textsFrom(first), (std::vector<std::string>{"1"}));
}

TEST(LineStore, JoinAppendsTheFollowingTextAndLeavesThatLineInTheList) {
    LineNode* first = listOf({"abcdefg", "hij"});
    joinLines(first, first->next);
    EXPECT_EQ(textOf(first), "abcdefghij");
    EXPECT_EQ(first->capacity, 16);
    EXPECT_EQ(textsFrom(first), (std::vector<std::string>{"abcdefghij", "hij"}));
}

TEST(LineStore, InsertingCharactersAndTexts) {
    struct Case {
        const char* line;
        int32_t position;
        const char* text;
        const char* expected;
    } cases[] = {
        {"abc", 0, "X", "Xabc"},
        {"abc", 1, "XY", "aXYbc"},
        {"abc", 3, "XY", "abcXY"},
        {"abc", 10, "XY", "abc       XY"},
        {"", 2, "longer than eight", "  longer than eight"},
    };
    for (const Case& c : cases) {
        LineNode* line = lineOf(c.line);
        insertText(line, c.position, c.text);
        EXPECT_EQ(textOf(line), c.expected) << c.line << " @" << c.position;
        EXPECT_LT(line->length, line->capacity);
    }
    LineNode* line = lineOf("1234567");
    insertChar(line, 3, 'x');
    EXPECT_EQ(textOf(line), "123x4567");
    EXPECT_EQ(line->capacity, 16);
    insertChar(line, 8, 'e');
    insertChar(line, 0, 's');
    EXPECT_EQ(textOf(line), "s123x4567e");
}

TEST(LineStore, DeleteCharTrimsTrailingBlanksButNeverColumnZero) {
    struct Case {
        const char* line;
        int32_t position;
        const char* expected;
    } cases[] = {
        {"abc", 1, "ac"},
        {"ab  c", 4, "ab"},
        {"    x", 4, " "},
        {"x", 0, ""},
        {"a  b  ", 0, "  b"},
        {"ab  ", 0, "b"},
    };
    for (const Case& c : cases) {
        LineNode* line = lineOf(c.line);
        deleteChar(line, c.position);
        EXPECT_EQ(textOf(line), c.expected) << '"' << c.line << "\" @" << c.position;
    }
}

TEST(ReadTextLine, LinesAsTheEditorStoresThem) {
    std::string longLine(300, 'x');
    for (int i = 0; i < 300; ++i) longLine[static_cast<size_t>(i)] = static_cast<char>('a' + i % 26);
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"tab is nine blanks", "a\tb\n", {"a         b"}},
        {"LF and CR LF alike", "one\r\ntwo\nthree\r\n", {"one", "two", "three"}},
        {"a lone CR ends the line, the rest is the next", "abc\rdef\nnext\n", {"abc", "def", "next"}},
        {"a CR before CR LF ends an empty line", "a\r\r\nb\r", {"a", "", "b"}},
        {"a lone CR line is empty", "\r\n\n", {"", ""}},
        {"last line without a line end", "one\ntwo", {"one", "two"}},
        {"empty file", "", {}},
        {"300 characters come as 255 and 45", longLine + "\n", {longLine.substr(0, 255), longLine.substr(255)}},
        {"what a tab pushes past 255 begins the next line", std::string(250, 'y') + "\tz\n",
         {std::string(250, 'y') + "     ", "    z"}},
        {"255 characters and LF are one line", std::string(255, 'w') + "\nnext\n", {std::string(255, 'w'), "next"}},
        {"254 characters and CR LF are one line", std::string(254, 'v') + "\r\nnext\r\n",
         {std::string(254, 'v'), "next"}},
        {"255 characters and CR LF are one line", std::string(255, 'u') + "\r\n\r\n",
         {std::string(255, 'u'), ""}},
        {"510 characters are two lines", std::string(510, 't') + "\n", {std::string(255, 't'), std::string(255, 't')}},
        {"a tab as the 255th byte is cut to one blank", std::string(254, 's') + "\tz\n", {std::string(254, 's') + " ", "z"}},
        {"a tab as the 256th byte begins the next line", std::string(255, 'r') + "\tq\n",
         {std::string(255, 'r'), "         q"}},
        {"tabs on both sides of a CR", "a\tb\t\rc\td\n\t\r\n", {"a         b         ", "c         d", "         "}},
        {"a line of tabs is cut at 255", std::string(40, '\t') + "\nnext\n", {std::string(255, ' '), "next"}},
        {"a zero byte ends the line like a CR", std::string("ab\0cd\nnext\n", 11), {"ab", "cd", "next"}},
        {"a zero byte ends it before a tab", std::string("ab\0\tc\nnext\n", 11), {"ab", "         c", "next"}},
        {"a zero byte after a CR", std::string("ab\r\0c\r\nnext\n", 12), {"ab", "", "c", "next"}},
        {"a zero byte as the 256th byte ends the piece", std::string(255, 'q') + std::string("\0z", 2),
         {std::string(255, 'q'), "z"}},
        {"a lone CR as the 256th byte ends the piece", std::string(255, 'p') + "\rz", {std::string(255, 'p'), "z"}},
    };
    for (const Case& c : cases) {
        for (int32_t most : batchSizes) EXPECT_EQ(readAll(c.bytes, most), c.lines) << c.what << ", " << most;
    }
}

TEST(ReadTextLine, LinesAcrossTheEndOfAFileReadComeWhole) {
    // More than the file layer reads at once (256 KiB), in lines of every
    // length from 0 to 299 with a tab in some, so that lines of each kind
    // begin and end on both sides of each read.
    std::string bytes;
    std::vector<std::string> expected;
    for (int i = 0; bytes.size() < (600u << 10); ++i) {
        int length = i * 7 % 300;
        std::string line(static_cast<size_t>(length), static_cast<char>('a' + i % 26));
        if (i % 5 == 0 && length > 3) line[2] = '\t';
        bytes += line + (i % 2 ? "\r\n" : "\n");
        std::string kept = line.substr(0, 255);
        // A tab takes eight more columns: what it pushes past 255 goes on in
        // the next line, with the rest of the line.
        size_t rest = 255;
        if (i % 5 == 0 && length > 3) {
            kept = line.substr(0, 2) + std::string(9, ' ') + line.substr(3);
            kept.resize(std::min<size_t>(kept.size(), 255));
            rest = 247;
        }
        expected.push_back(kept);
        if (line.size() > rest) expected.push_back(line.substr(rest));
    }
    for (int32_t most : batchSizes) EXPECT_EQ(readAll(bytes, most), expected) << most;

    // A line of 255 characters ending just before a read's end: its line end
    // comes alone from the next read and belongs to it.
    for (std::string lineEnd : {"\r\n", "\n"}) {
        for (size_t endsAt : {(256u << 10) - 1, 256u << 10}) {
            size_t start = endsAt - 255, fillers = (start - 1) / 100;
            std::string file;
            for (size_t i = 0; i < fillers; ++i) file += std::string(99, 'f') + "\n";
            file += std::string(start - 1 - file.size(), 'p') + "\n" + std::string(255, 'L') + lineEnd + "tail\n";
            for (int32_t most : batchSizes) {
                std::vector<std::string> lines = readAll(file, most);
                ASSERT_EQ(lines.size(), fillers + 3) << endsAt << ", " << most;
                EXPECT_EQ(lines[fillers + 1], std::string(255, 'L')) << endsAt << ", " << most;
                EXPECT_EQ(lines[fillers + 2], "tail") << endsAt << ", " << most;
            }
        }
    }
}

TEST(ReadTextLine, AtTheEndItReturnsMinusOneAndLeavesTheBufferAlone) {
    // The last line as one piece, and as a full piece whose line end is read
    // on its own before the end is seen.
    struct Case {
        std::string bytes, last;
    } cases[] = {{"only\n", "only"}, {std::string(255, 'p') + "\n", std::string(255, 'p')},
                 {"x\n" + std::string(255, 'o') + "\r\n", std::string(255, 'o')}};
    for (const Case& c : cases) {
        std::string host = harness::makeTempDir() + "one.txt";
        harness::writeFile(host, c.bytes);
        DosFile* file = dosOpenRead(dosPathOf(host).c_str());
        ASSERT_NE(file, nullptr);
        char buffer[lineBufferSize];
        int32_t n = 0, last = -1;
        while ((n = readTextLine(file, buffer)) >= 0) last = n;
        EXPECT_EQ(last, static_cast<int32_t>(c.last.size()));
        EXPECT_EQ(readTextLine(file, buffer), -1);
        EXPECT_EQ(std::string(buffer), c.last);
        dosClose(file);
    }
}

namespace {

struct HostLine {
    std::string text;
    uint8_t lineEnd;
    std::string original;  // empty when the text is the line's bytes
    bool operator==(const HostLine&) const = default;
};

std::ostream& operator<<(std::ostream& out, const HostLine& line) {
    return out << '"' << line.text << "\" end " << int(line.lineEnd) << " bytes \"" << line.original << '"';
}

// What a host line reads as, worked out byte by byte: ended by LF, CR LF, a
// lone CR or a NUL, TABs to every eighth column.
std::vector<HostLine> hostLinesOf(const std::string& bytes) {
    std::vector<HostLine> lines;
    HostLine line{"", lineEndNone, ""};
    std::string raw;
    bool tabbed = false;
    auto finish = [&](uint8_t lineEnd) {
        line.lineEnd = lineEnd;
        line.original = tabbed ? raw : "";
        lines.push_back(line);
        line = HostLine{"", lineEndNone, ""};
        raw.clear();
        tabbed = false;
    };
    for (size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == '\n') finish(lineEndLF);
        else if (c == 0) finish(lineEndNUL);
        else if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') finish(lineEndCRLF), ++i;
        else if (c == '\r') finish(lineEndCR);
        else {
            raw += c;
            if (c == '\t') {
                tabbed = true;
                line.text.resize((line.text.size() + 8) & ~size_t(7), ' ');
            } else {
                line.text += c;
            }
        }
    }
    if (!raw.empty()) finish(lineEndNone);
    return lines;
}

std::vector<HostLine> readHostLines(const std::string& bytes, int32_t most) {
    std::string host = harness::makeTempDir() + "host.txt";
    harness::writeFile(host, bytes);
    DosFile* file = openToRead(host);
    EXPECT_NE(file, nullptr);
    std::vector<HostLine> lines;
    if (!file) return lines;
    std::vector<TextLine> batch(static_cast<size_t>(most));
    for (int32_t n; (n = takeHostLines(file, batch.data(), most)) > 0;) {
        EXPECT_LE(n, most);
        for (int32_t k = 0; k < n; ++k) {
            const TextLine& t = batch[static_cast<size_t>(k)];
            bool apart = t.lineEnd & lineBytesApart;
            lines.push_back({std::string(t.text, static_cast<size_t>(t.length)),
                             static_cast<uint8_t>(t.lineEnd & ~lineBytesApart),
                             apart ? std::string(t.original, static_cast<size_t>(t.originalLength)) : ""});
        }
    }
    dosClose(file);
    return lines;
}

}  // namespace

// More than two reads of the file layer (256 KiB each), in lines of up to
// 3 000 characters with TABs, every kind of line end and the line ends split
// across reads, so that each kind of line begins and ends on both sides of a
// read: each line comes whole.
TEST(TakeHostLines, LinesComeWholeWithTheirLineEndsAndBytes) {
    tabStops = nullptr;
    const std::string ends[] = {"\n", "\r\n", "\r"};
    std::string bytes;
    for (int i = 0; bytes.size() < (600u << 10); ++i) {
        size_t length = static_cast<size_t>(i * 37 % 3000);
        std::string line(length, static_cast<char>('a' + i % 26));
        if (i % 3 == 0 && length > 5) line[static_cast<size_t>(i) % length] = '\t';
        if (i % 7 == 0 && length > 2) line[1] = '\t';
        bytes += line;
        bytes += i % 4 == 3 ? std::string(1, '\0') : ends[i % 3];
    }
    // A CR as the last byte of the first read, its LF the first of the next.
    std::string split = std::string((256u << 10) - 1, 'z');
    split[100] = '\n';
    split += "\r\nafter\r";
    for (const std::string& file : {bytes, split, std::string("no end\tat all"), std::string("")}) {
        std::vector<HostLine> expected = hostLinesOf(file);
        for (int32_t most : {1, 3, 64}) EXPECT_EQ(readHostLines(file, most), expected) << most;
    }
}

namespace {

// The bytes of the session's characters of a UTF-8 text, given as it reads.
std::string sessionBytesOf(const std::string& utf8Text) {
    std::string out(utf8Text.size(), '\0');
    Utf8Decoded decoded = decodeToSessionBytes(utf8Text.data(), utf8Text.size(), out.data());
    EXPECT_EQ(decoded.stop, Utf8Stop::done);
    return out.substr(0, decoded.written);
}

}  // namespace

// Read as UTF-8, a file gives the lines its characters' bytes give read as
// bytes, wherever its first character beyond ASCII is: in a line read whole
// from the read-ahead, after a TAB, in a line longer than the read-ahead or
// than the 255 characters of a piece, at the end of a batch or the start.
TEST(ReadingUtf8, FilesGiveTheLinesTheirCharactersBytesGive) {
    tabStops = nullptr;
    sessionTableReset();
    sessionTableUse(true);
    const std::string dash = "\xE2\x80\x94", e = "\xC3\xA9", euro = "\xE2\x82\xAC";
    std::string many;
    for (int i = 0; i < 100; ++i) many += "line " + std::to_string(i) + "\n";
    const std::string files[] = {
        e + "first\n" + dash + "\n",
        many + "caf" + e + " " + dash + "\r\nna" + e + "ve\n",
        many + "a\tb" + euro + "\tc\n" + euro + "\n",
        std::string(300, 'x') + e + "y\n" + dash,
        std::string(254, 'x') + dash + dash + "\n",
        std::string(300 << 10, 'x') + euro + "\n" + e + "\n",
        many + "\xEF\xBB\xBFnot at the start\n",
    };
    for (const std::string& file : files) {
        std::string bytes = sessionBytesOf(file);
        readingAsUtf8 = false;
        std::vector<HostLine> hostExpected = hostLinesOf(bytes);
        std::vector<std::vector<std::string>> textExpected;
        for (int32_t most : batchSizes) textExpected.push_back(readAll(bytes, most));
        readingAsUtf8 = true;
        for (int32_t most : {1, 3, 64}) EXPECT_EQ(readHostLines(file, most), hostExpected) << most;
        for (size_t k = 0; k < std::size(batchSizes); ++k)
            EXPECT_EQ(readAll(file, batchSizes[k]), textExpected[k]) << batchSizes[k];
        readingAsUtf8 = false;
    }
    sessionTableReset();
}
