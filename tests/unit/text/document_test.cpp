#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "../edit/edit_fixture.h"
#include "platform/dos.h"
#include "platform/video.h"
#include "text/document_paths.h"
#include "text/document.h"
#include "edit/document_files.h"

namespace {

std::vector<std::string> shortNames() {
    std::vector<std::string> names;
    for (int i = 0; i < documentTable.documentCount; ++i) names.emplace_back(documentTable.shortNames[i]);
    return names;
}

std::string currentDirectory() {
    char directory[dosPathSize];
    EXPECT_TRUE(dosGetCurrentDirectory(directory, dosPathSize));
    return directory;
}

std::string resolved(std::string name) {
    std::vector<char> text(name.begin(), name.end());
    text.push_back(0);
    char* path = fullPath(text.data());
    std::string result = path;
    memFree(path);
    return result;
}

}  // namespace

TEST(DocumentTable, MostRecentlyUsedFirst) {
    editfix::resetDocuments();
    Document* a = addDocument("A.TXT");
    Document* b = addDocument("B.TXT");
    Document* c = addDocument("A-NAME-LONGER-THAN-TWELVE.TXT");
    EXPECT_EQ(shortNames(), (std::vector<std::string>{"A-NAME-LONGE", "B.TXT", "A.TXT"}));
    EXPECT_EQ(documentTable.documents[0], c);
    EXPECT_EQ(documentTable.currentIndex, 0);

    moveDocumentToFront(2);
    EXPECT_EQ(shortNames(), (std::vector<std::string>{"A.TXT", "A-NAME-LONGE", "B.TXT"}));
    EXPECT_EQ(documentTable.documents[0], a);
    EXPECT_EQ(documentTable.documents[2], b);

    documentTable.currentIndex = 2;
    touchCurrentDocument();
    EXPECT_EQ(documentTable.documents[0], b);
    EXPECT_EQ(documentTable.currentIndex, 0);
    touchCurrentDocument();
    EXPECT_EQ(documentTable.documents[0], b) << "the front entry stays";

    renameDocument(a, "RENAMED.TXT");
    removeDocument(0);
    EXPECT_EQ(shortNames(), (std::vector<std::string>{"RENAMED.TXT", "A-NAME-LONGE"}));
    EXPECT_EQ(documentTable.documentCount, 2);
}

TEST(DocumentTable, FindDocumentComparesPathsExactly) {
    editfix::resetDocuments();
    Document* a = addDocument("A.TXT");
    a->path = editfix::heapText("C:\\X\\A.TXT");
    Document* b = addDocument("B.TXT");
    b->path = editfix::heapText("C:\\X\\B.TXT");
    EXPECT_EQ(findDocument("C:\\X\\A.TXT"), 1);
    EXPECT_EQ(findDocument("C:\\X\\B.TXT"), 0);
    EXPECT_EQ(findDocument("C:\\X\\a.txt"), -1);
    EXPECT_EQ(findDocument("C:\\X\\A.TX"), -1);
}

TEST(Document, LineLookupWalksFromTheCurrentLineAndStopsAtTheEnds) {
    editfix::layOutScreen();
    Document* d = editfix::makeDocument({"l0", "l1", "l2", "l3", "l4"});
    EditWindow w = editfix::makeWindow(d, 80, 3);
    editfix::placeCursor(&w, 2, 0);
    struct Case {
        int32_t asked;
        const char* line;
        int32_t reached;
    } cases[] = {{2, "l2", 2}, {0, "l0", 0}, {4, "l4", 4}, {-3, "l0", 0}, {10, "l4", 4}, {3, "l3", 3}};
    for (int pastEnd = 0; pastEnd < 2; ++pastEnd) {
        editfix::placeCursor(&w, pastEnd ? 5 : 2, 0);
        for (const Case& c : cases) {
            EXPECT_STREQ(lineAt(d, c.asked)->text, c.line) << c.asked;
            int32_t index = c.asked;
            EXPECT_STREQ(lineAtClamped(d, &index)->text, c.line);
            EXPECT_EQ(index, c.reached);
        }
    }
}

TEST(Document, ThePositionFieldCountsFromOne) {
    editfix::layOutScreen();
    struct Case {
        int32_t column, line;
        const char* shown;
    } cases[] = {{0, 0, "00001:001"}, {39, 11, "00012:040"}, {4, 11, "00012:005"}, {0, 123455, "123456:001"}};
    for (const Case& c : cases) {
        showPosition(c.column, c.line);
        EXPECT_EQ(harness::screenText(statusPositionColumn, statusRow, static_cast<int>(std::strlen(c.shown))), c.shown);
    }
    showPosition(2147483000, 2147483000);
    EXPECT_EQ(harness::screenText(statusPositionColumn, statusRow, 10), "2147483001") << "cut at the row's end";
    EXPECT_EQ(harness::screenRow(0), std::string(80, ' ')) << "nothing wrapped around";

    statusON = 0;
    std::string row = harness::screenRow(statusRow);
    showPosition(5, 5);
    EXPECT_EQ(harness::screenRow(statusRow), row);
}

// Line after line, through carries and a digit more, the field reads as if
// written anew.
TEST(Document, ThePositionFieldCountsOnLineByLine) {
    editfix::layOutScreen();
    const struct Case {
        int32_t column, line;
        const char* shown;
    } cases[] = {{0, 98, "00099:001"}, {0, 99, "00100:001"},  {0, 99998, "99999:001"}, {0, 99999, "100000:001"},
                 {0, 100000, "100001:001"}, {1, 100001, "100002:002"}, {1, 100001, "100002:002"},
                 {1, 100002, "100003:002"}, {1, 8, "00009:002"}, {1, 9, "00010:002"}};
    for (const Case& c : cases) {
        showPosition(c.column, c.line);
        EXPECT_EQ(harness::screenText(statusPositionColumn, statusRow, static_cast<int>(std::strlen(c.shown))), c.shown)
            << c.line;
    }
}

// While a file loads the field is painted when asked or when the drawing call
// is the one at which the screen may be sent; every other call only counts.
TEST(Document, TheLoadingPositionIsPaintedWhenTheScreenMayBeSent) {
    editfix::layOutScreen();
    showPosition(0, 0);
    videoDrawCalls = 2 * (videoDrawCheckMask + 1) - 3;
    struct Step {
        int32_t line;
        uint8_t paint, shown;
        const char* field;
    } steps[] = {{40, 0, 0, "00001:001"}, {41, 0, 0, "00001:001"}, {42, 0, 0xFF, "00043:001"},
                 {43, 0, 0, "00043:001"}, {44, 0xFF, 0xFF, "00045:001"}};
    for (const Step& s : steps) {
        uint32_t before = videoDrawCalls;
        EXPECT_EQ(showLoadingPosition(s.line, s.paint), s.shown) << s.line;
        EXPECT_EQ(videoDrawCalls, before + 1) << "one drawing call per line, painted or not";
        EXPECT_EQ(harness::screenText(statusPositionColumn, statusRow, 9), s.field) << s.line;
    }

    statusON = 0;
    std::string row = harness::screenRow(statusRow);
    uint32_t before = videoDrawCalls;
    EXPECT_EQ(showLoadingPosition(99, 0), 0xFF);
    EXPECT_EQ(videoDrawCalls, before) << "no status row, no drawing";
    EXPECT_EQ(harness::screenRow(statusRow), row);
}

TEST(FullPath, NamesAreJoinedToTheCurrentDirectoryOrTakenAsTheyStand) {
    editfix::enterHostDirectory(harness::makeTempDir());
    std::string here = currentDirectory();
    std::string parent = here.substr(0, here.rfind('\\'));
    struct Case {
        std::string name, path;
    } cases[] = {
        {"notes.txt", here + "\\NOTES.TXT"},
        {"sub\\a.txt", here + "\\SUB\\A.TXT"},
        {"sub/a.txt", here + "\\SUB\\A.TXT"},
        {".\\a.txt", here + "\\A.TXT"},
        {"..\\a.txt", parent + "\\A.TXT"},
        {"c:y.txt", here + "\\Y.TXT"},
        {"C:\\x\\y.txt", "C:\\X\\Y.TXT"},
        {"\\x\\y.txt", "C:\\X\\Y.TXT"},
        {"/x/../y.txt", "C:\\Y.TXT"},
        {"sub\\\\\\b.txt", here + "\\SUB\\B.TXT"},
        {"..\\..\\..\\..\\..\\..\\..\\..\\a", "C:\\A"},
        {"Q:\\A.TXT", "Q:\\A.TXT"},
        {"Q:A.TXT", "Q:\\A.TXT"},
    };
    for (const Case& c : cases) EXPECT_EQ(resolved(c.name), c.path) << c.name;

    char name[] = "mixed.Txt";
    memFree(fullPath(name));
    EXPECT_STREQ(name, "MIXED.TXT") << "the caller's text is in capitals afterwards";

    std::string huge(3 * dosPathSize, 'n');
    EXPECT_LT(resolved(huge).size(), static_cast<size_t>(dosPathSize));

    ASSERT_TRUE(dosChangeDirectory("C:\\"));
    EXPECT_EQ(resolved("a.txt"), "C:\\A.TXT") << "one backslash in a root directory";
}

TEST(FullPath, EnteringAFileDirectoryChangesOnlyTheDirectory) {
    std::string dir = harness::makeTempDir();
    ASSERT_EQ(mkdir((dir + "sub").c_str(), 0755), 0);
    editfix::enterHostDirectory(dir);
    std::string here = currentDirectory();
    enterFileDirectory((here + "\\SUB\\F.TXT").c_str());
    EXPECT_EQ(currentDirectory(), here + "\\SUB");
    enterFileDirectory("C:\\F.TXT");
    EXPECT_EQ(currentDirectory(), "C:\\");
    EXPECT_EQ(dosGetDrive(), 3);
}
