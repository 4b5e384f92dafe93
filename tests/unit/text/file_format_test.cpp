// Files through load, one edit and save, in the DOS form and with keepFormat:
// what the editor shows, and the bytes that come back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../edit/edit_fixture.h"
#include "app/main_loop.h"
#include "config/settings.h"
#include "edit/document_files.h"
#include "edit/text_changes.h"
#include "platform/dos.h"
#include "text/file_format.h"
#include "text/recovery.h"

using editfix::linesOf;
using editfix::nthLine;
using Lines = std::vector<std::string>;

namespace {

// keepFormat as the test sets it, off again afterwards.
struct FormatSetting {
    explicit FormatSetting(uint8_t on) { keepFormat = on; }
    ~FormatSetting() {
        keepFormat = 0;
        tabStops = nullptr;
    }
};

std::string dir;

Document* load(const std::string& bytes, const char* name = "f.txt", int32_t* stops = nullptr) {
    dir = harness::makeTempDir();
    harness::writeFile(dir + name, bytes);
    EXPECT_TRUE(dosChangeDirectory(dir.c_str()));
    editfix::layOutScreen();
    tabStops = stops;
    createEditWindow(name);
    return editWindow->document;
}

std::string saved(Document* d, const char* name = "f.txt") {
    EXPECT_EQ(saveDocument(d), 0xFF);
    return harness::readFile(dir + name);
}

std::string dosForm(Lines lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

std::string repeated(size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += static_cast<char>('a' + i % 26);
    return text;
}

std::string pieces(const std::string& line, const std::string& appended) {
    std::string bytes = line.substr(0, 255) + appended + "\r\n";
    for (size_t at = 255; at < line.size(); at += 255) bytes += line.substr(at, 255) + "\r\n";
    return bytes;
}

}  // namespace

// Each file is saved once as loaded, then once more after "X" is appended to
// one line. With keepFormat every line but that one comes back byte for
// byte; in the DOS form every line is written with CR LF, TABs are nine
// blanks, long lines pieces of 255 and trailing blanks gone, and nothing of
// a line after a lone CR or a NUL is lost.
TEST(FileFormat, FilesComeBackAsTheSettingSays) {
    const std::string l300 = repeated(300), l10000 = repeated(10000);
    Lines pieces10000;
    for (size_t at = 0; at < l10000.size(); at += 255) pieces10000.push_back(l10000.substr(at, 255));
    std::string pieces10000X = pieces(l10000, "X");
    struct Case {
        const char* what;
        std::string bytes;
        int edited;
        Lines keptLines;     // as shown with keepFormat
        std::string keptX;   // saved after the edit with keepFormat
        Lines dosLines;      // as shown in the DOS form
        std::string dosX;    // saved after the edit in the DOS form
    } cases[] = {
        {"LF", "one\ntwo\nthree\n", 1, {"one", "two", "three"}, "one\ntwoX\nthree\n", {"one", "two", "three"},
         "one\r\ntwoX\r\nthree\r\n"},
        {"CR LF", "one\r\ntwo\r\n", 0, {"one", "two"}, "oneX\r\ntwo\r\n", {"one", "two"}, "oneX\r\ntwo\r\n"},
        {"CR only", "one\rtwo\rthree\r", 2, {"one", "two", "three"}, "one\rtwo\rthreeX\r", {"one", "two", "three"},
         "one\r\ntwo\r\nthreeX\r\n"},
        {"mixed line ends", "a\nb\r\nc\rd\n", 1, {"a", "b", "c", "d"}, "a\nbX\r\nc\rd\n", {"a", "b", "c", "d"},
         "a\r\nbX\r\nc\r\nd\r\n"},
        {"no line end at the end", "a\nb", 1, {"a", "b"}, "a\nbX", {"a", "b"}, "a\r\nbX\r\n"},
        {"leading TABs", "\tfoo\n\t\tbar\n", 0, {"        foo", "                bar"}, "\tfooX\n\t\tbar\n",
         {"         foo", "                  bar"}, "         fooX\r\n                  bar\r\n"},
        {"inner TABs", "a\tb\nc\td\n", 1, {"a       b", "c       d"}, "a\tb\nc       dX\n", {"a         b", "c         d"},
         "a         b\r\nc         dX\r\n"},
        {"a TAB after blanks", "  \tx\n", 0, {"        x"}, "        xX\n", {"           x"}, "           xX\r\n"},
        {"trailing blanks", "a  \nb \n", 1, {"a", "b"}, "a  \nbX\n", {"a", "b"}, "a\r\nbX\r\n"},
        {"300 characters", l300 + "\n", 0, {l300}, l300 + "X\n", {l300.substr(0, 255), l300.substr(255)},
         pieces(l300, "X")},
        {"10 000 characters", "x\n" + l10000 + "\n", 1, {"x", l10000}, "x\n" + l10000 + "X\n", {}, ""},
        {"NUL", std::string("c\0d\n", 4), 1, {"c", "d"}, std::string("c\0dX\n", 5), {"c", "d"}, "c\r\ndX\r\n"},
        {"bytes 0x80 to 0xFF", "caf\xe9\n\xff\xfe\x80\n", 0, {"caf\xe9", "\xff\xfe\x80"}, "caf\xe9X\n\xff\xfe\x80\n",
         {"caf\xe9", "\xff\xfe\x80"}, "caf\xe9X\r\n\xff\xfe\x80\r\n"},
        {"a lone CR at the end", "a\r", 0, {"a"}, "aX\r", {"a"}, "aX\r\n"},
        {"empty", "", 0, {""}, "X\n", {""}, "X\r\n"},
    };
    Lines dosLinesOf10000 = {"x"};
    dosLinesOf10000.insert(dosLinesOf10000.end(), pieces10000.begin(), pieces10000.end());
    cases[10].dosLines = dosLinesOf10000;
    cases[10].dosX = "x\r\n" + pieces10000X;
    for (const Case& c : cases) {
        for (uint8_t kept : {uint8_t{0xFF}, uint8_t{0}}) {
            FormatSetting setting(kept);
            SCOPED_TRACE(std::string(c.what) + (kept ? ", keepFormat" : ", DOS form"));
            Document* d = load(c.bytes);
            EXPECT_EQ(linesOf(d), kept ? c.keptLines : c.dosLines);
            EXPECT_EQ(saved(d), kept ? c.bytes : dosForm(c.dosLines));
            appendText(nthLine(d, c.edited), "X");
            EXPECT_EQ(saved(d), kept ? c.keptX : c.dosX);
        }
    }
}

// A line that is changed back to what it was is unchanged again.
TEST(FileFormat, ALineChangedBackIsWrittenAsItWasRead) {
    FormatSetting setting(0xFF);
    Document* d = load("\tone  \r\ntwo\n");
    LineNode* first = d->firstLine;
    appendChar(first, 'X');
    EXPECT_EQ(saved(d), "\toneX\r\ntwo\n");
    deleteChar(first, first->length - 1);
    EXPECT_EQ(saved(d), "\tone  \r\ntwo\n");
}

TEST(FileFormat, ANewLineTakesTheLineEndMostLinesHave) {
    FormatSetting setting(0xFF);
    struct Case {
        std::string bytes, saved;  // a line "new" added after the first
    } cases[] = {
        {"a\nb\n", "a\nnew\nb\n"},
        {"a\r\nb\r\n", "a\r\nnew\r\nb\r\n"},
        {"a\rb\r", "a\rnew\rb\r"},
        {"a\nb\r\nc\r\nd\n", "a\nnew\nb\r\nc\r\nd\n"},      // as many CR LF as LF: the first one wins
        {"a\nb\r\nc\r\nd\r\n", "a\nnew\r\nb\r\nc\r\nd\r\n"},  // most are CR LF although the first is not
        {"a", "a\nnew"},                                    // no line end at all: LF
        {std::string("a\0b", 3), std::string("a\0new\nb", 7)},  // NUL ends a line but is no usual line end
    };
    for (const Case& c : cases) {
        Document* d = load(c.bytes);
        LineNode* added = createLine(d->firstLine, 0);
        appendText(added, "new");
        EXPECT_EQ(saved(d), c.saved) << c.bytes;
    }
}

// A new or empty file gets LF; a document that is still one empty line is
// written as an empty file, as it came.
TEST(FileFormat, ANewFileGetsLfAndStaysEmptyWhenNothingWasTyped) {
    FormatSetting setting(0xFF);
    Document* d = load("", "empty.txt");
    EXPECT_EQ(saved(d, "empty.txt"), "");
    std::string copy = "new.txt";
    openDocument(editWindow, copy.data());
    d = editWindow->document;
    EXPECT_EQ(saved(d, "new.txt"), "");
    appendText(d->firstLine, "text");
    appendText(createLine(d->firstLine, 0), "more");
    EXPECT_EQ(saved(d, "new.txt"), "text\nmore\n");
}

// A line keeps its line end: joined with the next, and when Enter splits it
// (the new line below takes the usual one). The first line's node never
// goes, so what its file had moves with the texts.
TEST(FileFormat, LineEndsAndBytesStayWithTheirTexts) {
    FormatSetting setting(0xFF);
    Document* d = load("c\rd\r\ne\n\tf\n");
    LineNode* first = d->firstLine;
    joinLines(first, first->next);
    deleteLine(first->next);
    EXPECT_EQ(saved(d), "cd\re\n\tf\n");
    editfix::placeCursor(editWindow, 0, 1);
    editfix::send(editWindow, {cmdEnter});
    EXPECT_EQ(saved(d), "c\rd\ne\n\tf\n");

    d = load("\ta\r\nb\n");
    deleteLine(d->firstLine);  // the second line's text moves into the first node
    EXPECT_EQ(saved(d), "b\n");

    d = load("\ta\r\nb\n");
    exchangeTexts(d->firstLine, d->firstLine->next);
    EXPECT_EQ(saved(d), "b\n\ta\r\n");
}

TEST(FileFormat, TabStopsOfTabposAndEveryEightColumnsAfterThem) {
    FormatSetting setting(0xFF);
    int32_t stops[] = {4, 10, 0};
    Document* d = load("\ta\n\t\tb\n\t\t\tc\nxxxxxxxxxxx\td\n", "f.txt", stops);
    EXPECT_EQ(linesOf(d), (Lines{"    a", "          b", "                c", "xxxxxxxxxxx     d"}));
    EXPECT_EQ(saved(d), "\ta\n\t\tb\n\t\t\tc\nxxxxxxxxxxx\td\n");
    for (LineNode* line = d->firstLine; line; line = line->next) insertChar(line, line->length - 1, 'X');
    EXPECT_EQ(saved(d), "\tXa\n\t\tXb\n\t\t\tXc\nxxxxxxxxxxx     Xd\n");
}

// TabChar in the indentation makes the line's indentation TABs; elsewhere
// it gives blanks. Enter below such a line, and a line copied whole through
// the paste buffer, keep it.
TEST(FileFormat, TabCharAndTheLinesThatFollowAnIndentationOfTabs) {
    FormatSetting setting(0xFF);
    Document* d = load("all:\n\techo one\n");
    EditWindow* w = editWindow;
    editfix::placeCursor(w, 2, 0);  // the past-end row
    editfix::send(w, {cmdTabChar});
    for (char c : std::string("echo\ttwo")) editfix::send(w, {c == '\t' ? CommandCode{cmdTabChar} : CommandCode(c)});
    EXPECT_EQ(linesOf(d)[2], "        echo    two");
    editfix::send(w, {cmdEnter});
    for (char c : std::string("three")) editfix::send(w, {static_cast<CommandCode>(c)});
    EXPECT_EQ(saved(d), "all:\n\techo one\n\techo    two\n\tthree\n");

    editfix::placeCursor(w, 1, 0);
    editfix::send(w, {cmdSelDown, cmdCut});  // "\techo one" into the paste buffer
    editfix::placeCursor(w, 2, 0);  // pasted above "three"
    editfix::send(w, {cmdPaste});
    EXPECT_EQ(saved(d), "all:\n\techo    two\n\techo one\n\tthree\n");
}

TEST(FileFormat, TabCharInTheDosFormGivesBlanksToTheNextStop) {
    FormatSetting setting(0);
    Document* d = load("ab\n");
    editfix::placeCursor(editWindow, 0, 1);
    editfix::send(editWindow, {cmdTabChar, 'c'});
    EXPECT_EQ(linesOf(d), Lines{"a       cb"});
    EXPECT_EQ(saved(d), "a       cb\r\n");
}

// A file with every line kept apart, closed: nothing of it stays behind.
TEST(FileFormat, ClosingADocumentReleasesWhatItsLinesKept) {
    FormatSetting setting(0xFF);
    std::string bytes;
    for (int i = 0; i < 1000; ++i) bytes += "\tline " + std::to_string(i) + "\r\n";
    uint32_t before = keptLines.count;  // of documents other tests left behind
    load(bytes);
    EXPECT_EQ(keptLines.count, before + 1000);
    closeDocument(editWindow);
    EXPECT_EQ(keptLines.count, before);
    if (before == 0) {
        EXPECT_EQ(keptLines.slots, nullptr);
    }
}

TEST(FileFormat, ARecoveryFileHasTheDocumentsForm) {
    FormatSetting setting(0xFF);
    Document* d = load("\tone\r\ntwo");
    appendText(createLine(d->firstLine, 0), "new");
    char written[dosPathSize];
    ASSERT_EQ(writeRecoveryFile(d, written, dosPathSize), 0xFF);
    char host[dosPathSize];
    ASSERT_TRUE(dosHostPath(written, host, dosPathSize));
    EXPECT_EQ(harness::readFile(host), "\tone\r\nnew\r\ntwo");
}
