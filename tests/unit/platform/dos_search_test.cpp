/*
 * Lists directories with the DOS find calls and checks names, attributes and sizes, first with 8.3
 * names, then with the host's long names. findAll drives one search from dosFindFirst through
 * dosFindNext until a call returns false; namesOf and sorted reduce its result for comparison.
 * Some tests open files by the names listed, because searching and opening must agree on the
 * aliases. Aliases stay with their files once given, so the order in which files are made and
 * looked up matters.
 */
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/dos_names.h"
#include "unit/platform/dos_test_dir.h"

namespace {

// One entry copied out of the find record, which the next dosFindNext fills anew. The defaulted
// comparison lets whole vectors be checked at once.
struct Found {
    std::string name;
    uint8_t attribute;
    uint32_t size;
    bool operator==(const Found&) const = default;
};

// GoogleTest finds this function by the argument's type and uses it in failure messages. The cast
// to int prints the attribute as a number, where a uint8_t would come out as a character.
void PrintTo(const Found& f, std::ostream* os) { *os << f.name << "/" << int(f.attribute) << "/" << f.size; }

// A first call that fails gives an empty list, so a bad pattern and a pattern without matches look
// the same here.
std::vector<Found> findAll(const std::string& pattern, uint8_t attributes) {
    std::vector<Found> found;
    DosFindData data;
    for (bool more = dosFindFirst(pattern.c_str(), attributes, &data); more; more = dosFindNext(&data))
        found.push_back({data.name, data.attribute, data.size});
    return found;
}

std::vector<std::string> namesOf(const std::vector<Found>& found) {
    std::vector<std::string> names;
    for (const Found& f : found) names.push_back(f.name);
    return names;
}

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

class DosSearch : public DosTestDir {};

TEST_F(DosSearch, AttributesHiddenNamesAndDotEntries) {
    writeFile("a.c", "12345");
    writeFile("B.TXT", "");
    writeFile("ro.txt", "x");
    chmod(host("ro.txt").c_str(), 0444);
    makeDir("sub");
    writeFile(".hidden", "");
    makeDir(".hiddendir");
    mkfifo(host("pipe").c_str(), 0644);
    symlink("a.c", host("link.c").c_str());
    symlink("sub", host("linkdir").c_str());
    symlink("missing", host("dead.c").c_str());

    // Attribute 0 asks for plain files only: directories, names with a leading dot, the pipe and
    // the dead link stay out. A link to a file shows the size of its target, 5 bytes.
    std::vector<Found> files = findAll("*.*", 0);
    std::sort(files.begin(), files.end(), [](const Found& a, const Found& b) { return a.name < b.name; });
    EXPECT_EQ(files, (std::vector<Found>{{"A.C", dosAttrArchive, 5},
                                         {"B.TXT", dosAttrArchive, 0},
                                         {"LINK.C", dosAttrArchive, 5},
                                         {"RO.TXT", dosAttrArchive | dosAttrReadOnly, 1}}));

    // The directory attribute adds directories to the files; it does not leave the files out.
    std::vector<Found> all = findAll("*.*", dosAttrDirectory);
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0], (Found{".", dosAttrDirectory, 0}));
    EXPECT_EQ(all[1], (Found{"..", dosAttrDirectory, 0}));
    // The dot entries were checked by position, as they must come first; the rest is sorted so
    // that its order does not matter.
    std::vector<std::string> rest = namesOf({all.begin() + 2, all.end()});
    EXPECT_EQ(sorted(rest), (std::vector<std::string>{"A.C", "B.TXT", "LINK.C", "LINKDIR", "RO.TXT", "SUB"}));
    for (const Found& f : all) {
        if (f.name == "SUB" || f.name == "LINKDIR") {
            EXPECT_EQ(f.attribute, dosAttrDirectory) << f.name;
        }
    }

    // "*" has an empty extension part, so files such as A.C drop out and names without an
    // extension remain.
    EXPECT_EQ(namesOf(findAll("*", dosAttrDirectory)),
              (std::vector<std::string>{".", "..", "LINKDIR", "SUB"}));
    // The root has no parent to show, so no entry there may begin with a dot.
    for (const Found& f : findAll("C:\\*.*", dosAttrDirectory)) EXPECT_NE(f.name[0], '.') << f.name;
}

TEST_F(DosSearch, PatternsWithDirectoriesAndDrives) {
    makeDir("sub");
    writeFile("sub/one.c", "");
    writeFile("sub/two.h", "");
    writeFile("sub/three.c", "");
    EXPECT_EQ(sorted(namesOf(findAll("SUB\\*.C", 0))), (std::vector<std::string>{"ONE.C", "THREE.C"}));
    EXPECT_EQ(namesOf(findAll(dosDir + "/sub/*.h", 0)), (std::vector<std::string>{"TWO.H"}));
    // "T?O" wants an O in third place and nothing after it, so THREE.C does not match.
    EXPECT_EQ(namesOf(findAll("sub\\t?o.*", 0)), (std::vector<std::string>{"TWO.H"}));
    EXPECT_EQ(namesOf(findAll("sub\\ONE.C", 0)), (std::vector<std::string>{"ONE.C"}));
    setenv("KOB_DRIVE_D", host("sub").c_str(), 1);
    EXPECT_EQ(namesOf(findAll("D:\\*.H", 0)), (std::vector<std::string>{"TWO.H"}));
    EXPECT_EQ(namesOf(findAll("D:\\*.*", dosAttrDirectory)).size(), 3u);  // a root has no "." or ".."
    // In turn: no match, no such directory, no such drive, no pattern after the backslash, two
    // dots in the pattern, and an empty string. Each must give no entries at all.
    for (const char* none : {"SUB\\*.ASM", "MISSING\\*.*", "E:*.*", "SUB\\", "SUB\\A.B.C", ""})
        EXPECT_TRUE(findAll(none, dosAttrDirectory).empty()) << none;
}

TEST_F(DosSearch, AliasesAreDistinctStableAndOpenTheirFile) {
    const std::vector<std::string> hostNames = {"LongFileName.txt", "Notes.txt", "notes.TXT", "plain.txt",
                                                "UPPER.C",      "two.dots.c", "x+y.c",   "My Document.txt"};
    // Each file contains its own host name, so the first line read tells which file an alias has
    // opened.
    for (const std::string& name : hostNames) writeFile(name, name + "\n");
    std::vector<std::string> shown = namesOf(findAll("*.*", 0));
    ASSERT_EQ(shown.size(), hostNames.size());
    std::set<std::string> opened;
    for (const std::string& name : shown) {
        EXPECT_TRUE(isShortName(name) && name == upperCase(name)) << name;
        DosFile* file = dosOpenRead(name.c_str());
        ASSERT_NE(file, nullptr) << name;
        char line[256];
        ASSERT_NE(dosReadLine(file, line, sizeof line), nullptr);
        dosClose(file);
        // Cuts off the line end to get the bare host name back.
        opened.insert(std::string(line, std::strlen(line) - 1));
    }
    // There are as many shown names as files, so equal sets mean that each file was opened by
    // exactly one of them.
    EXPECT_EQ(opened, std::set<std::string>(hostNames.begin(), hostNames.end()));
    for (const char* expected :
         {"LONGFI~1.TXT", "PLAIN.TXT", "UPPER.C", "TWODOT~1.C", "X_Y~1.C", "MYDOCU~1.TXT"})
        EXPECT_THAT(shown, testing::Contains(expected));
    // Notes.txt and notes.TXT share their capitals and neither is spelled that way, so both get a
    // number. Which file gets which is left open; rfind from position 0 only tests the start of
    // the name.
    auto isNotesAlias = [](const std::string& name) { return name.rfind("NOTES~", 0) == 0; };
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(), isNotesAlias), 2);

    // The first new file has the same stem as LongFileName.txt, and the capitals of the second
    // look like the next alias in line, LONGFI~2.TXT. The names shown before must all stand, and
    // all ten must differ.
    writeFile("LongFileName2.txt", "");
    writeFile("longfi~2.txt", "");
    std::vector<std::string> again = namesOf(findAll("*.*", 0));
    for (const std::string& name : shown) EXPECT_THAT(again, testing::Contains(name));
    EXPECT_EQ(std::set<std::string>(again.begin(), again.end()).size(), hostNames.size() + 2);
}

// A directory's names are given as it was at each look-up in it, even where
// the look-up found its entry without them: the capitals a lone entry took
// stay with it after another entry comes to share them, and so does an
// alias.
TEST_F(DosSearch, NamesAreGivenAsTheDirectoryWasAtEachLookUp) {
    // Opens the file by its DOS path to find out which one answers to the name; "<fails>" means it
    // did not open, "<empty>" that it had no line.
    auto firstLine = [](const char* dosPath) {
        DosFile* file = dosOpenRead(dosPath);
        if (!file) return std::string("<fails>");
        char line[256];
        std::string text = dosReadLine(file, line, sizeof line) ? line : "<empty>";
        dosClose(file);
        return text;
    };
    makeDir("box");
    writeFile("box/small.txt", "small\n");
    // This look-up gives small.txt the name SMALL.TXT while no other file competes for it.
    EXPECT_EQ(firstLine("BOX\\SMALL.TXT"), "small\n");
    writeFile("box/other.txt", "other\n");
    EXPECT_EQ(firstLine("BOX\\OTHER.TXT"), "other\n");
    // It comes too late for the plain capitals and gets SMALL~1.TXT, although a single fresh
    // reading would see two equal rivals.
    writeFile("box/Small.txt", "Small\n");
    EXPECT_EQ(sorted(namesOf(findAll("BOX\\*.*", 0))),
              (std::vector<std::string>{"OTHER.TXT", "SMALL.TXT", "SMALL~1.TXT"}));
    EXPECT_EQ(firstLine("BOX\\SMALL.TXT"), "small\n");
    EXPECT_EQ(firstLine("BOX\\SMALL~1.TXT"), "Small\n");

    // An alias stays with its entry when another's capitals come to match it.
    writeFile("box/LongerName.txt", "long\n");
    EXPECT_EQ(firstLine("BOX\\LONGER~1.TXT"), "long\n");
    // Its capitals are exactly the alias that LongerName.txt already holds, so it has to move on
    // to LONGER~2.TXT.
    writeFile("box/longer~1.txt", "tilde\n");
    EXPECT_EQ(firstLine("BOX\\LONGER~1.TXT"), "long\n");
    EXPECT_EQ(firstLine("BOX\\LONGER~2.TXT"), "tilde\n");
}

TEST_F(DosSearch, EachRecordKeepsItsOwnSearch) {
    for (const char* name : {"a.c", "b.c", "c.c", "x.h", "y.h"}) writeFile(name, "");
    DosFindData first, second;
    // The pointer names no search, so dosFindFirst must not treat it as one.
    first.search = &second;  // whatever the caller left there
    ASSERT_TRUE(dosFindFirst("*.C", 0, &first));
    ASSERT_TRUE(dosFindFirst("*.H", 0, &second));
    std::set<std::string> c = {first.name}, h = {second.name};
    while (dosFindNext(&first)) c.insert(first.name);
    // The first search has run to its end, and this one must go on undisturbed.
    EXPECT_TRUE(dosFindNext(&second));
    h.insert(second.name);
    EXPECT_FALSE(dosFindNext(&second));
    EXPECT_EQ(c, (std::set<std::string>{"A.C", "B.C", "C.C"}));
    EXPECT_EQ(h, (std::set<std::string>{"X.H", "Y.H"}));

    ASSERT_TRUE(dosFindFirst("*.C", 0, &first));
    ASSERT_TRUE(dosFindFirst("X.H", 0, &first));  // replaces the unfinished one
    EXPECT_STREQ(first.name, "X.H");
    // X.H was the only match; a further entry here would come from the *.C search that was
    // replaced.
    EXPECT_FALSE(dosFindNext(&first));
    DosFindData stray;
    // No search has this address, and reading from it would probably crash, so the call has to
    // refuse the value without following it.
    stray.search = reinterpret_cast<void*>(0x1234);
    EXPECT_FALSE(dosFindNext(&stray));
    EXPECT_FALSE(dosFindNext(nullptr));
    EXPECT_FALSE(dosFindFirst("*.*", 0, nullptr));
}

}  // namespace

namespace {

// The long-name services on while alive.
struct LongNames {
    LongNames() { dosUseLongNames(true); }
    ~LongNames() { dosUseLongNames(false); }
};

}  // namespace

// With the long-name services the names are the host's, and patterns match
// them whole: no aliases, no 8.3 fields.
TEST_F(DosSearch, LongNamesAreReportedAndMatchedAsTheHostHasThem) {
    for (const char* name : {"my-long-name.cpp", "Makefile", "two.dots.c", "My Document.txt", "a.C", "README"})
        writeFile(name, "");
    makeDir("Sub Dir");
    // Made after the files, and in force until the test returns, even through a failing ASSERT.
    LongNames on;
    // The lists are in byte order, as sorted gives them: capitals before small letters. "*.*" also
    // takes names without a dot, such as Makefile, and "*.c" looks at the end of the whole name,
    // so two.dots.c matches.
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    } cases[] = {
        {"*.*", {"Makefile", "My Document.txt", "README", "a.C", "my-long-name.cpp", "two.dots.c"}},
        {"*", {"Makefile", "My Document.txt", "README", "a.C", "my-long-name.cpp", "two.dots.c"}},
        {"*.c", {"a.C", "two.dots.c"}},
        {"*.CPP", {"my-long-name.cpp"}},
        {"?akefile", {"Makefile"}},
        {"my*name*", {"my-long-name.cpp"}},
        {"*.txt", {"My Document.txt"}},
        {"MAKEFILE", {"Makefile"}},
        {"*.h", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(sorted(namesOf(findAll(c.pattern, 0))), c.names) << c.pattern;
    std::vector<std::string> withDirectories = namesOf(findAll("*.*", dosAttrDirectory));
    ASSERT_GE(withDirectories.size(), 2u);
    EXPECT_EQ(withDirectories[0], ".");
    EXPECT_EQ(withDirectories[1], "..");
    EXPECT_THAT(withDirectories, testing::Contains("Sub Dir"));
    // The directory is empty, and attribute 0 leaves out "." and "..".
    EXPECT_EQ(namesOf(findAll("Sub Dir\\*.*", 0)), std::vector<std::string>{});
}

// The same files, and the same aliases, once the services are off again.
TEST_F(DosSearch, WithoutLongNamesTheSameFilesShowTheirAliases) {
    writeFile("my-long-name.cpp", "");
    {
        // The inner block ends the mode before the second search.
        LongNames on;
        EXPECT_EQ(namesOf(findAll("*.cpp", 0)), std::vector<std::string>{"my-long-name.cpp"});
    }
    // The alias keeps the hyphen and the first six characters of the stem, "MY-LON", followed by
    // "~1".
    EXPECT_EQ(namesOf(findAll("*.CPP", 0)), std::vector<std::string>{"MY-LON~1.CPP"});
}
