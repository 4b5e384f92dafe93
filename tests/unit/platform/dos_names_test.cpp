/*
 * Checks wildcard matching, the test for short names and the making of aliases, each from a table
 * of cases. A pattern is first turned into a template of 11 characters, and names are then matched
 * against that. The expected aliases are also put through the short-name test, so the two sets of
 * rules must agree.
 */
#include <gtest/gtest.h>

#include "platform/dos_names.h"

namespace {

struct PatternCase {
    const char* pattern;
    const char* name;
    bool matches;
};

// DOS matches name and extension separately; "?" also matches the blank
// that pads a short part, "*" fills the rest of its part with "?".
const PatternCase patternCases[] = {
    {"*.*", "NOTES.TXT", true},     {"*.*", "MAKEFILE", true},    {"*.*", "..", true},
    {"*", "MAKEFILE", true},        {"*", "NOTES.TXT", false},    {"*", ".", true},
    {"*.C", "A.C", true},           {"*.c", "A.C", true},         {"*.C", "A.CPP", false},
    {"*.C", "..", false},           {"*.C", "C", false},          {"A?.TXT", "A.TXT", true},
    {"A?.TXT", "AB.TXT", true},     {"A?.TXT", "ABC.TXT", false}, {"?.C", "A.C", true},
    {"A*", "ABC", true},            {"A*", "BA", false},          {"A*.*", "ABC.D", true},
    {"*.?", "A.C", true},           {"*.?", "A", true},           {"*.?", "A.CC", false},
    {"NOTES.TXT", "NOTES.TXT", true}, {"notes.txt", "NOTES.TXT", true}, {"NOTES.TXT", "NOTES.TX", false},
    {"LONGNAME9.TXT", "LONGNAME.TXT", true},  // a long part is cut at 8, as DOS does
    {"A*B.C", "AXYZ.C", true},      {"*A.C", "B.C", true},        {"AB", "A", false},
};

// "A?.TXT" takes "A.TXT", where "?" meets the padding blank, but not "ABC.TXT", whose C stands
// where the pattern has a blank. "*A.C" takes "B.C" because "*" has already filled the name part
// and the A after it has no place left.
TEST(DosNames, WildcardsMatchNameAndExtensionApart) {
    for (const PatternCase& c : patternCases) {
        char templ[11];
        ASSERT_TRUE(makePatternTemplate(c.pattern, templ)) << c.pattern;
        EXPECT_EQ(matchesPatternTemplate(templ, c.name), c.matches) << c.pattern << " on " << c.name;
    }
    char templ[11];
    EXPECT_FALSE(makePatternTemplate("", templ));
    EXPECT_FALSE(makePatternTemplate("A.B.C", templ));
}

TEST(DosNames, ShortNames) {
    // Small letters are accepted. Refused are parts longer than 8 or 3, a second dot, nothing on
    // one side of the dot, blanks, "+", backslashes and bytes outside ASCII.
    const std::pair<const char*, bool> cases[] = {
        {"NOTES.TXT", true}, {"notes.txt", true}, {"A", true},        {"ABCDEFGH.IJK", true},
        {"~$X.DOC", true},   {"ABCDEFGHI", false}, {"A.TEXT", false}, {"A.B.C", false},
        {"A.", false},       {".A", false},       {"A B", false},     {"A+B", false},
        {"\xC3\xA9.TXT", false}, {"", false},     {"A\\B", false},
    };
    for (const auto& [name, isShort] : cases) EXPECT_EQ(isShortName(name), isShort) << name;
}

TEST(DosNames, AliasesAreShortNamesInCapitals) {
    // Stem, "~" and number share eight places, so 123456 leaves one letter: "A~123456". Blanks and
    // inner dots are dropped, other unfit bytes become "_", and an empty stem becomes "_" as well.
    // An accented letter is two bytes in UTF-8 and so gives two underscores.
    const std::tuple<const char*, int, const char*> cases[] = {
        {"LongName.txt", 1, "LONGNA~1.TXT"}, {"my file.html", 2, "MYFILE~2.HTM"},
        {"a+b,c.tar.gz", 1, "A_B_CT~1.GZ"},  {"x", 12, "X~12"},
        {"name.", 1, "NAME~1"},              {"Notes.txt", 1, "NOTES~1.TXT"},
        {"abcdefgh", 123456, "A~123456"},    {" .txt", 1, "_~1.TXT"},
        {"back\\slash", 1, "BACK_S~1"},      {"\xC3\xA9t\xC3\xA9.md", 1, "__T__~1.MD"},
    };
    for (const auto& [host, n, alias] : cases) {
        EXPECT_EQ(makeAlias(host, n), alias) << host;
        EXPECT_TRUE(isShortName(alias)) << alias;
    }
}

}  // namespace
