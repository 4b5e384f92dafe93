/*
 * Tests the table of open documents, line lookup within a document, and the turning of file names
 * into full DOS paths. The table tests start from resetDocuments because documentTable is shared
 * by all tests, and they read its order back through shortNames. The path tests first enter a
 * temporary directory, since relative names resolve against the process's current directory, and
 * build their expected paths from it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "../edit/edit_fixture.h"
#include "platform/dos.h"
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

// fullPath changes the text it is given, so it gets a writable, zero-terminated copy. The path it
// returns is a heap block, freed once copied.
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
    // Each new document enters at index 0, and its short name is cut to 12 characters.
    EXPECT_EQ(shortNames(), (std::vector<std::string>{"A-NAME-LONGE", "B.TXT", "A.TXT"}));
    EXPECT_EQ(documentTable.documents[0], c);
    EXPECT_EQ(documentTable.currentIndex, 0);

    // Index 2 is A.TXT; the two entries before it each move down one place.
    moveDocumentToFront(2);
    EXPECT_EQ(shortNames(), (std::vector<std::string>{"A.TXT", "A-NAME-LONGE", "B.TXT"}));
    EXPECT_EQ(documentTable.documents[0], a);
    EXPECT_EQ(documentTable.documents[2], b);

    // B.TXT at index 2 moves to the front, and currentIndex must follow it to 0.
    documentTable.currentIndex = 2;
    touchCurrentDocument();
    EXPECT_EQ(documentTable.documents[0], b);
    EXPECT_EQ(documentTable.currentIndex, 0);
    touchCurrentDocument();
    EXPECT_EQ(documentTable.documents[0], b) << "the front entry stays";

    renameDocument(a, "RENAMED.TXT");
    // Index 0 is B.TXT here, so the renamed document moves up from index 1.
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
    // Neither a difference in case nor a mere prefix is a match; both give -1.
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
        // Row 5 is one below the last of the five lines; lookups starting there must find the same
        // lines as from row 2.
        editfix::placeCursor(&w, pastEnd ? 5 : 2, 0);
        for (const Case& c : cases) {
            EXPECT_STREQ(lineAt(d, c.asked)->text, c.line) << c.asked;
            int32_t index = c.asked;
            EXPECT_STREQ(lineAtClamped(d, &index)->text, c.line);
            EXPECT_EQ(index, c.reached);
        }
    }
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
    // Surplus ".." steps stop at the root, and "Q:A.TXT" resolves to the root of Q:.
    for (const Case& c : cases) EXPECT_EQ(resolved(c.name), c.path) << c.name;

    char name[] = "mixed.Txt";
    memFree(fullPath(name));
    EXPECT_STREQ(name, "MIXED.TXT") << "the caller's text is in capitals afterwards";

    // An overlong name must come back shorter than dosPathSize, leaving room for the terminating
    // zero.
    std::string huge(3 * dosPathSize, 'n');
    EXPECT_LT(resolved(huge).size(), static_cast<size_t>(dosPathSize));

    // The root's own path already ends in a backslash, so joining must not add another.
    ASSERT_TRUE(dosChangeDirectory("C:\\"));
    EXPECT_EQ(resolved("a.txt"), "C:\\A.TXT") << "one backslash in a root directory";
}

TEST(FullPath, EnteringAFileDirectoryChangesOnlyTheDirectory) {
    std::string dir = harness::makeTempDir();
    ASSERT_EQ(mkdir((dir + "sub").c_str(), 0755), 0);
    editfix::enterHostDirectory(dir);
    std::string here = currentDirectory();
    // F.TXT does not exist; just the directory part counts, and SUB must find the host's
    // lower-case "sub".
    enterFileDirectory((here + "\\SUB\\F.TXT").c_str());
    EXPECT_EQ(currentDirectory(), here + "\\SUB");
    enterFileDirectory("C:\\F.TXT");
    EXPECT_EQ(currentDirectory(), "C:\\");
    // Drives count from 1 for A:, so 3 is C:.
    EXPECT_EQ(dosGetDrive(), 3);
}
