#pragma once
// DOS names over host names: which host names are valid 8.3 names, the
// aliases of the others, DOS wildcard patterns, and the table of the names
// each host directory shows (kept for the whole run so aliases stay stable).
#include <string>
#include <vector>

// Letters, digits and the punctuation DOS accepts in a name, either case,
// at most one dot, 1..8 characters before it and 1..3 after it.
bool isShortName(const std::string& name);
std::string upperCase(std::string text);
std::string lowerCase(std::string text);

// Whether the long-name services are on (dosUseLongNames).
bool longNamesOn();
// A long-name pattern: "*" any run, "?" any one character, capitals and
// small letters alike; "*.*" every name.
bool matchesLongPattern(const std::string& pattern, const std::string& name);

// The alias of a host name with number n: "LONGNA~1.TXT", "MY_FIL~12.C".
std::string makeAlias(const std::string& hostName, int n);

// A pattern as find first takes it, made into the 11 bytes of name and
// extension ('?' matches any byte, blanks pad); false for a pattern DOS
// refuses (empty, several dots).
bool makePatternTemplate(const std::string& pattern, char templ[11]);
bool matchesPatternTemplate(const char templ[11], const std::string& dosName);

struct DosEntryName {
    std::string host;
    std::string dos;
};
// The visible entries of a host directory (names not starting with "."),
// sorted by host name, each with the DOS name it shows; false when the
// directory cannot be read.
bool listDirectoryNames(const std::string& hostDir, std::vector<DosEntryName>& entries);
// The host name a DOS path component stands for in hostDir: the exact name,
// else the entry showing that DOS name, else a name equal ignoring case.
bool findHostName(const std::string& hostDir, const std::string& component, std::string& hostName);
// The DOS name hostName shows in hostDir; its capitals when it is not listed.
std::string dosNameOf(const std::string& hostDir, const std::string& hostName);

// Names between the host and the editor with the session table in use
// (utf8): a host name that is UTF-8 with more than ASCII in it shows as the
// session's bytes of its characters (any other as it is, its bytes noted as
// used); a name's session bytes go to the host in UTF-8. Off, both are the
// names as they are.
std::string dosSpellingOf(const std::string& hostName);
std::string hostSpellingOf(const std::string& dosName);

// hostDir joined with one more name ("/" + "tmp" is "/tmp").
std::string hostChild(const std::string& hostDir, const std::string& name);

// Forgets the names of every directory, so that aliases are given anew, and
// turns the long-name services off, as at start (for the tests).
void resetDosNames();
