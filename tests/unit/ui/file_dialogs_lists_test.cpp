// The directory and file lists of the file dialogs: what they hold, in which
// order, and how the pattern list is taken apart.
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "platform/dos.h"
#include "ui/file_dialogs.h"
#include "unit/platform/dos_test_dir.h"
#include "unit/ui/file_dialogs_fixture.h"

using filedialogs::entries;
using filedialogs::useDrives;
using Names = std::vector<std::string>;

namespace {

class FileLists : public DosTestDir {
protected:
    void SetUp() override {
        DosTestDir::SetUp();
        useDrives({});
    }
};

// A grid of these names, its storage outside the editor's heap.
struct NameGrid {
    std::vector<char> storage;
    ItemGrid grid{};

    explicit NameGrid(const Names& names) : storage(names.size() * 13 + 1, 0) {
        for (size_t i = 0; i < names.size(); ++i) names[i].copy(storage.data() + i * 13, 12);
        grid.count = static_cast<int32_t>(names.size());
        grid.itemWidth = 12;
        grid.items = storage.data();
    }
};

// The order the lists are in, put another way: "..", names without an
// extension, then by extension (with its dot) and name.
bool sortsBefore(const std::string& a, const std::string& b) {
    auto key = [](const std::string& s) {
        size_t dot = s.find('.');
        int group = s == ".." ? 0 : dot == std::string::npos ? 1 : 2;
        return std::make_tuple(group, dot == std::string::npos ? std::string() : s.substr(dot), s);
    };
    return key(a) < key(b);
}

}  // namespace

TEST_F(FileLists, ASubdirectoryListsDotDotFirstThenItsDirectoriesSortedThenTheDrivesInSettingOrder) {
    for (const char* dir : {"zeta", "alpha", "m.x", "beta.d", "Mixed Case"}) makeDir(dir);
    for (const char* file : {"a.c", "makefile", "notes.txt"}) writeFile(file, "");
    useDrives({"[-D-]", "[-A-]", "[-C-]"});
    directoryGrid.firstRow = 3;
    buildDirectoryList();
    EXPECT_EQ(entries(directoryGrid), (Names{"..", "ALPHA", "MIXEDC~1", "ZETA", "BETA.D", "M.X", "[-D-]", "[-A-]", "[-C-]"}));
    EXPECT_EQ(directoryGrid.firstRow, 0);
    EXPECT_EQ(directoryGrid.firstColumn, 0);
}

// The root of a drive has no "." entry: its first directory is a real one
// and is listed.
TEST_F(FileLists, TheRootOfADriveHasNoDotDotAndLosesNoDirectory) {
    makeDir("alpha");
    makeDir("beta");
    writeFile("file.c", "");
    setenv("KOB_DRIVE_D", hostDir.c_str(), 1);
    ASSERT_TRUE(dosSetDrive(4));
    ASSERT_TRUE(dosChangeDirectory("D:\\"));
    useDrives({"[-C-]", "[-D-]"});
    buildDirectoryList();
    EXPECT_EQ(entries(directoryGrid), (Names{"ALPHA", "BETA", "[-C-]", "[-D-]"}));

    ASSERT_TRUE(dosSetDrive(3));
    ASSERT_TRUE(dosChangeDirectory("C:\\"));
    buildDirectoryList();
    Names root = entries(directoryGrid);
    ASSERT_GE(root.size(), 3u);
    EXPECT_NE(root[0], "..");
    EXPECT_THAT(root, testing::Contains("TMP"));
}

TEST_F(FileLists, AnEmptyDirectoryWithoutDrivesGivesAnEmptyList) {
    makeDir("empty");
    ASSERT_TRUE(dosChangeDirectory("EMPTY"));
    buildDirectoryList();
    EXPECT_EQ(entries(directoryGrid), (Names{".."}));
    buildFileList("*.*");
    EXPECT_EQ(fileGrid.count, 0);
}

TEST_F(FileLists, EachPatternOfTheListAddsItsFilesAndAllAreSortedTogether) {
    for (const char* file : {"b.asm", "z.c", "makefile", "a.c", "a.asm", "x.h", "Long Name.c"}) writeFile(file, "");
    makeDir("dir.c");  // directories are not files
    struct Case {
        const char* patterns;
        Names listed;
    } cases[] = {
        {"*.c;*.asm", {"A.ASM", "B.ASM", "A.C", "LONGNA~1.C", "Z.C"}},
        {"*.*", {"MAKEFILE", "A.ASM", "B.ASM", "A.C", "LONGNA~1.C", "Z.C", "X.H"}},
        {"*.c;a.*", {"A.ASM", "A.C", "A.C", "LONGNA~1.C", "Z.C"}},  // matched twice, listed twice
        {";;*.h;", {"X.H"}},
        {"a.c", {"A.C"}},
        {"*", {"MAKEFILE"}},
        {"", {}},
        {";", {}},
        {"*.c.d", {}},
        {"nothing.*", {}},
    };
    for (const Case& c : cases) {
        buildFileList(c.patterns);
        EXPECT_EQ(entries(fileGrid), c.listed) << '"' << c.patterns << '"';
    }
}

TEST_F(FileLists, APatternListLongerThanTheFilterIsCutToItsFirst63Characters) {
    writeFile("x.h", "");
    writeFile("y.c", "");
    std::string list = "*.h;" + std::string(59, ';') + "*.c";
    ASSERT_EQ(list.size(), 66u);
    setFileFilter(list.c_str());
    EXPECT_EQ(std::string(currentFilter), list.substr(0, 63));
    EXPECT_EQ(entries(fileGrid), (Names{"X.H"}));

    std::string endsInside = "*.h;" + std::string(50, ';') + "*.c;" + std::string(100, 'q');
    setFileFilter(endsInside.c_str());
    EXPECT_EQ(entries(fileGrid), (Names{"Y.C", "X.H"}));
}

TEST_F(FileLists, ARebuildScrollsBackToTheStartAndReplacesTheEntries) {
    writeFile("a.c", "");
    writeFile("b.c", "");
    buildFileList("*.c");
    fileGrid.firstColumn = 2;
    writeFile("c.c", "");
    buildFileList("*.c");
    EXPECT_EQ(entries(fileGrid), (Names{"A.C", "B.C", "C.C"}));
    EXPECT_EQ(fileGrid.firstColumn, 0);
    buildFileList("*.q");
    EXPECT_EQ(fileGrid.count, 0);
}

TEST(EntryOrder, EntryAfterPutsDotDotFirstAndNamesWithoutExtensionBeforeTheOthers) {
    struct Case {
        const char *a, *b;
        uint8_t after;
    } cases[] = {
        {"MAKEFILE", "A.C", 0},   {"A.C", "MAKEFILE", 0xFF}, {"B.ASM", "A.C", 0},  {"A.C", "B.ASM", 0xFF},
        {"..", "A", 0},           {"A", "..", 0xFF},         {"..", "..", 0},      {"A", "B", 0},
        {"B", "A", 0xFF},         {"B.C", "A.C", 0xFF},      {"A.C", "B.C", 0},    {"X.C", "X.C", 0},
        {"AB.C", "A.CC", 0},      {"A.CC", "AB.C", 0xFF},    {"ZZ", "A.", 0},      {"[-C-]", "A", 0xFF},
    };
    for (const Case& c : cases) EXPECT_EQ(entryAfter(c.a, c.b), c.after) << c.a << " after " << c.b;
}

TEST(EntryOrder, SortingAnyMixOfNamesGivesTheListOrder) {
    Names pool = {"..", "MAKEFILE", "README", "A.C", "B.C", "A.ASM", "B.ASM", "Z", "A.H", "AB.C", "A.CC", "X.", "LONGNA~1.TXT"};
    std::mt19937 random(8);
    for (int round = 0; round < 300; ++round) {
        Names names;
        int n = static_cast<int>(random() % 40);
        for (int i = 0; i < n; ++i) names.push_back(pool[random() % pool.size()]);
        NameGrid g(names);
        if (n > 0) sortEntries(&g.grid, 0, n - 1);
        std::sort(names.begin(), names.end(), sortsBefore);
        ASSERT_EQ(entries(g.grid), names) << "round " << round;
    }
}

TEST(EntryOrder, OnlyTheGivenRangeIsSorted) {
    NameGrid g({"Z", "D", "C", "B", "A"});
    sortEntries(&g.grid, 1, 3);
    EXPECT_EQ(entries(g.grid), (Names{"Z", "B", "C", "D", "A"}));
}

// Every partition splits off only its pivot: a sort that keeps a range on its
// stack for each of them would need thousands, and must not end the program.
TEST(EntryOrder, ALopsidedOrderOfThousandsOfNamesIsSortedToo) {
    const int n = 5000;
    std::vector<int> rank = filedialogs::middleIsLargestOrder(n);
    Names names;
    for (int p = 0; p < n; ++p) names.push_back("F." + filedialogs::base36(rank[static_cast<size_t>(p)]));
    NameGrid g(names);
    std::sort(names.begin(), names.end());
    // Apart from the test run: a sort that ended the program would end it as
    // if every test had passed.
    EXPECT_EXIT(
        {
            sortEntries(&g.grid, 0, n - 1);
            std::exit(entries(g.grid) == names ? 42 : 1);
        },
        testing::ExitedWithCode(42), "");
}
