#include "platform/dos_names.h"

#include "platform/dos.h"
#include "platform/letter_case.h"
#include "platform/session_table.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>

namespace {

// What a directory's status says about its entries: any entry made,
// removed or renamed changes its times.
struct DirectoryStamp {
    timespec modified;
    timespec changed;
    off_t size;
    nlink_t links;
};

// The names one host directory shows, both ways round, and its entries as
// last read. Reading it again while its stamp stays the same would give the
// same entries and, naming them again, the same tables. Naming waits until
// a name is asked for: the entries it names are kept until then, and naming
// the same entries twice changes nothing, so the tables come out as if each
// read had named its entries at once. The entries are kept in the order a
// read gives them, and sorted when they are named: a read that finds them as
// they were, in the same order, changes nothing.
struct DirectoryNames {
    std::unordered_map<std::string, std::string> dosOf;   // host name -> DOS name
    std::unordered_map<std::string, std::string> hostOf;  // DOS name -> host name
    std::vector<std::string> names;                       // visible entries, sorted once named
    bool named = true;                                    // the tables are up to `names`
    bool everNamed = false;                               // the tables hold anything named
    DirectoryStamp stamp;
    bool reusable = false;
};

// Keyed by device and inode, so a directory reached through a link shows
// the same names.
struct DosNames {
    std::map<std::pair<dev_t, ino_t>, DirectoryNames> directories;
    bool longNames = false;
};
DosNames dosNames;

constexpr int aliasNumberLimit = 999999;  // "~999999" still leaves one letter

bool isShortNameChar(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

bool isShortPart(const std::string& text, size_t from, size_t to, size_t limit) {
    if (to <= from || to - from > limit) return false;
    for (size_t i = from; i < to; ++i)
        if (!isShortNameChar(text[i])) return false;
    return true;
}

// Capitals of the characters DOS keeps; blanks and dots dropped, the rest
// made "_".
std::string aliasPart(const std::string& text) {
    std::string part;
    for (char c : text) {
        if (c == ' ' || c == '.') continue;
        part += isShortNameChar(c) ? upperLetter(c) : '_';
    }
    return part;
}

// What every alias of a host name is made of, whatever its number.
struct AliasParts {
    std::string base;
    std::string extension;
};

AliasParts aliasPartsOf(const std::string& hostName) {
    size_t dot = hostName.rfind('.');
    if (dot == 0 || dot == std::string::npos) dot = hostName.size();
    AliasParts parts{aliasPart(hostName.substr(0, dot)),
                     dot < hostName.size() ? aliasPart(hostName.substr(dot + 1)) : std::string()};
    if (parts.base.empty()) parts.base = "_";
    parts.extension.resize(std::min<size_t>(parts.extension.size(), 3));
    return parts;
}

std::string aliasWithNumber(const AliasParts& parts, int n) {
    std::string tail = "~" + std::to_string(n);
    std::string alias(parts.base, 0, std::min(parts.base.size(), 8 - tail.size()));
    alias += tail;
    if (!parts.extension.empty()) alias += "." + parts.extension;
    return alias;
}

void fillTemplateField(const std::string& part, char* field, size_t width) {
    std::memset(field, ' ', width);
    size_t i = 0;
    for (char c : part) {
        if (i == width) break;
        if (c == '*') {
            while (i < width) field[i++] = '?';
            break;
        }
        field[i++] = upperLetter(c);
    }
}

void makeNameFields(const std::string& dosName, char fields[11]) {
    if (dosName == "." || dosName == "..") {
        fillTemplateField(dosName, fields, 8);
        std::memset(fields + 8, ' ', 3);
        return;
    }
    size_t dot = dosName.find('.');
    fillTemplateField(dosName.substr(0, dot), fields, 8);
    fillTemplateField(dot == std::string::npos ? std::string() : dosName.substr(dot + 1), fields + 8, 3);
}

std::pair<dev_t, ino_t> directoryKey(const struct stat& status) { return {status.st_dev, status.st_ino}; }

DirectoryStamp stampOf(const struct stat& status) {
    return {status.st_mtim, status.st_ctim, status.st_size, status.st_nlink};
}

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool sameStamp(const DirectoryStamp& a, const DirectoryStamp& b) {
    return sameTime(a.modified, b.modified) && sameTime(a.changed, b.changed) && a.size == b.size &&
           a.links == b.links;
}

// A change made after the read must give the directory other times. File
// times come from a clock that ticks coarsely and are cut to what the file
// system keeps (whole seconds where it keeps no fraction), so a change in
// the same tick as the last one before the read could leave them as they
// were: the listing is only reused when the directory was last changed well
// before it was read.
bool settledBefore(const struct stat& status, const timespec& readStart) {
    bool wholeSeconds = status.st_ctim.tv_nsec == 0 && status.st_mtim.tv_nsec == 0;
    int64_t marginNs = wholeSeconds ? 3'000'000'000 : 100'000'000;
    auto ns = [](const timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
    return ns(status.st_ctim) < ns(readStart) - marginNs && ns(status.st_mtim) < ns(readStart) - marginNs;
}

// The directory's status is taken before its entries are read: a change
// while they are read leaves a newer stamp than the one kept.
bool readVisibleNames(const std::string& hostDir, std::vector<std::string>& names, struct stat& status) {
    DIR* dir = opendir(hostDir.c_str());
    if (!dir) return false;
    if (fstat(dirfd(dir), &status) != 0) {
        closedir(dir);
        return false;
    }
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    closedir(dir);
    return true;
}

bool isPresent(const std::vector<std::string>& names, const std::string& name) {
    return std::binary_search(names.begin(), names.end(), name);
}

// Forgets names that are gone, and a name shown for one entry that another
// entry now carries exactly (an exact name always wins).
void dropStaleNames(DirectoryNames& table, const std::vector<std::string>& names) {
    for (auto it = table.dosOf.begin(); it != table.dosOf.end();) {
        bool gone = !isPresent(names, it->first);
        bool shadowed = it->second != it->first && isPresent(names, it->second);
        if (gone || shadowed) {
            table.hostOf.erase(it->second);
            it = table.dosOf.erase(it);
        } else {
            ++it;
        }
    }
}

void giveName(DirectoryNames& table, const std::string& host, const std::string& dos) {
    table.dosOf[host] = dos;
    table.hostOf[dos] = host;
}

// New entries get, in this order of precedence: their own name when it is a
// short name in capitals; their capitals when they are a short name no
// other entry matches ignoring case; otherwise the lowest free alias.
void nameNewEntries(DirectoryNames& table, const std::vector<std::string>& names) {
    std::unordered_map<std::string, int> capitalsCount;
    for (const std::string& name : names) ++capitalsCount[upperCase(name)];
    auto isFree = [&](const std::string& dos) { return table.hostOf.count(dos) == 0; };
    for (const std::string& name : names)
        if (!table.dosOf.count(name) && isShortName(name) && name == upperCase(name) && isFree(name))
            giveName(table, name, name);
    for (const std::string& name : names) {
        if (table.dosOf.count(name) || !isShortName(name)) continue;
        std::string capitals = upperCase(name);
        if (capitalsCount[capitals] == 1 && isFree(capitals)) giveName(table, name, capitals);
    }
    std::unordered_map<std::string, int> nextNumber;  // by first alias: skips numbers known to be taken
    for (const std::string& name : names) {
        if (table.dosOf.count(name)) continue;
        AliasParts parts = aliasPartsOf(name);
        int& n = nextNumber.emplace(aliasWithNumber(parts, 1), 1).first->second;
        for (; n <= aliasNumberLimit; ++n) {
            std::string alias = aliasWithNumber(parts, n);
            if (isFree(alias) && !capitalsCount.count(alias)) {
                giveName(table, name, alias);
                break;
            }
        }
    }
}

DirectoryNames* unchangedDirectory(const std::string& hostDir) {
    struct stat status;
    if (stat(hostDir.c_str(), &status) != 0) return nullptr;
    auto it = dosNames.directories.find(directoryKey(status));
    if (it == dosNames.directories.end()) return nullptr;
    DirectoryNames& table = it->second;
    return table.reusable && sameStamp(table.stamp, stampOf(status)) ? &table : nullptr;
}

DirectoryNames* namedTable(DirectoryNames* table) {
    if (table && !table->named) {
        std::sort(table->names.begin(), table->names.end());
        dropStaleNames(*table, table->names);
        nameNewEntries(*table, table->names);
        table->named = table->everNamed = true;
    }
    return table;
}

// The directory's entries brought up to date, its names perhaps not yet;
// null when it cannot be read.
DirectoryNames* readDirectory(const std::string& hostDir) {
    if (DirectoryNames* unchanged = unchangedDirectory(hostDir)) return unchanged;
    timespec readStart;
    clock_gettime(CLOCK_REALTIME, &readStart);
    std::vector<std::string> names;
    struct stat status;
    if (!readVisibleNames(hostDir, names, status)) return nullptr;
    DirectoryNames& table = dosNames.directories[directoryKey(status)];
    if (names != table.names) {
        namedTable(&table);
        table.names = std::move(names);
        table.named = false;
    }
    table.stamp = stampOf(status);
    table.reusable = settledBefore(status, readStart);
    return &table;
}

// The directory's names brought up to date with its entries; null when it
// cannot be read.
DirectoryNames* scanDirectory(const std::string& hostDir) { return namedTable(readDirectory(hostDir)); }

DirectoryNames* knownDirectory(const std::string& hostDir) {
    struct stat status;
    if (stat(hostDir.c_str(), &status) != 0) return nullptr;
    auto it = dosNames.directories.find({status.st_dev, status.st_ino});
    return it == dosNames.directories.end() ? nullptr : &it->second;
}

// A directory named for the first time names its entries afresh: an entry
// with a short name that no other entry equals ignoring case shows its
// capitals, whatever the others are called.
bool shownWithoutNames(const DirectoryNames& table, const std::string& hostName, std::string& dosName) {
    if (table.everNamed || !isShortName(hostName)) return false;
    bool listed = false;
    for (const std::string& name : table.names) {
        if (!equalsIgnoringCase(name.c_str(), hostName.c_str())) continue;
        if (name != hostName) return false;
        listed = true;
    }
    if (listed) dosName = upperCase(hostName);
    return listed;
}

// The DOS name the table gives hostName; false when it gives none.
bool shownName(DirectoryNames* table, const std::string& hostName, std::string& dosName) {
    if (shownWithoutNames(*table, hostName, dosName)) return true;
    namedTable(table);
    auto it = table->dosOf.find(hostName);
    if (it == table->dosOf.end()) return false;
    dosName = it->second;
    return true;
}

// Without a "~" the name is no alias, and every other name an entry shows
// is that entry's capitals: an entry can only show it when it equals the
// name ignoring case. With one such entry, showing the name or not, that
// entry is the one found; with none, nothing is. Sets `found` and returns
// true when that settles it.
bool foundWithoutNames(const DirectoryNames& table, const std::string& component, bool& found,
                       std::string& hostName) {
    if (component.find('~') != std::string::npos) return false;
    const std::string* match = nullptr;
    for (const std::string& name : table.names) {
        if (!equalsIgnoringCase(name.c_str(), component.c_str())) continue;
        if (match) return false;
        match = &name;
    }
    found = match != nullptr;
    if (match) hostName = *match;
    return true;
}

}  // namespace

void dosUseLongNames(bool on) { dosNames.longNames = on; }

bool longNamesOn() { return dosNames.longNames; }

bool matchesLongPattern(const std::string& pattern, const std::string& name) {
    if (pattern == "*.*") return true;
    // The usual two-pointer match, going back to the last "*" on a mismatch.
    size_t p = 0, n = 0, star = std::string::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || upperLetter(pattern[p]) == upperLetter(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::string upperCase(std::string text) {
    for (char& c : text) c = upperLetter(c);
    return text;
}

std::string lowerCase(std::string text) {
    for (char& c : text) c = lowerLetter(c);
    return text;
}

bool isShortName(const std::string& name) {
    size_t dot = name.find('.');
    if (dot == std::string::npos) return isShortPart(name, 0, name.size(), 8);
    return isShortPart(name, 0, dot, 8) && isShortPart(name, dot + 1, name.size(), 3);
}

std::string makeAlias(const std::string& hostName, int n) { return aliasWithNumber(aliasPartsOf(hostName), n); }

bool makePatternTemplate(const std::string& pattern, char templ[11]) {
    if (pattern.empty()) return false;
    size_t dot = pattern.find('.');
    if (dot != std::string::npos && pattern.find('.', dot + 1) != std::string::npos) return false;
    fillTemplateField(pattern.substr(0, dot), templ, 8);
    fillTemplateField(dot == std::string::npos ? std::string() : pattern.substr(dot + 1), templ + 8, 3);
    return true;
}

bool matchesPatternTemplate(const char templ[11], const std::string& dosName) {
    char fields[11];
    makeNameFields(dosName, fields);
    for (int i = 0; i < 11; ++i)
        if (templ[i] != '?' && templ[i] != fields[i]) return false;
    return true;
}

bool listDirectoryNames(const std::string& hostDir, std::vector<DosEntryName>& entries) {
    DirectoryNames* table = scanDirectory(hostDir);
    if (!table) return false;
    entries.clear();
    entries.reserve(table->names.size());
    for (const std::string& name : table->names) entries.push_back({name, table->dosOf[name]});
    return true;
}

bool findHostName(const std::string& hostDir, const std::string& component, std::string& hostName) {
    struct stat status;
    if (lstat(hostChild(hostDir, component).c_str(), &status) == 0) {
        hostName = component;
        return true;
    }
    DirectoryNames* table = readDirectory(hostDir);
    if (!table) return false;
    // Named entries answer sooner from the tables.
    bool found = false;
    if (!table->named && foundWithoutNames(*table, component, found, hostName)) return found;
    namedTable(table);
    auto shown = table->hostOf.find(upperCase(component));
    if (shown != table->hostOf.end()) {
        hostName = shown->second;
        return true;
    }
    for (const std::string& name : table->names) {
        if (equalsIgnoringCase(name.c_str(), component.c_str())) {
            hostName = name;
            return true;
        }
    }
    return false;
}

std::string dosNameOf(const std::string& hostDir, const std::string& hostName) {
    std::string dosName;
    if (DirectoryNames* known = knownDirectory(hostDir)) {
        if (shownName(known, hostName, dosName)) return dosName;
    }
    if (DirectoryNames* table = readDirectory(hostDir)) {
        if (shownName(table, hostName, dosName)) return dosName;
    }
    return upperCase(hostName);
}

namespace {

bool beyondAscii(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

}  // namespace

std::string dosSpellingOf(const std::string& hostName) {
    if (!sessionTableInUse() || !beyondAscii(hostName)) return hostName;
    SessionMark mark = sessionTableMark();
    std::string spelled(hostName.size(), '\0');
    Utf8Decoded decoded = decodeToSessionBytes(hostName.data(), hostName.size(), spelled.data());
    if (decoded.stop == Utf8Stop::done) return spelled.substr(0, decoded.written);
    sessionTableUndo(mark);
    ByteSet bytes{};
    addHighBytes(hostName.data(), hostName.size(), &bytes);
    sessionUseBytes(bytes);
    return hostName;
}

std::string hostSpellingOf(const std::string& dosName) {
    if (!sessionTableInUse() || !beyondAscii(dosName)) return dosName;
    std::string spelled(4 * dosName.size(), '\0');
    spelled.resize(encodeSessionBytes(dosName.data(), dosName.size(), spelled.data()));
    return spelled;
}

std::string hostChild(const std::string& hostDir, const std::string& name) {
    if (!hostDir.empty() && hostDir.back() == '/') return hostDir + name;
    return hostDir + "/" + name;
}

void resetDosNames() { dosNames = DosNames(); }
