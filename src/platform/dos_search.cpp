// Find first / find next. A search takes its entries from the directory at
// find first, so the caller may open or create files while it walks them.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/dos_path.h"

namespace {

struct FoundEntry {
    std::string name;
    uint8_t attribute;
    uint32_t size;
};

struct DosSearch {
    DosFindData* owner;
    std::vector<FoundEntry> entries;
    size_t next = 0;
};

// Searches a caller left unfinished stay until the record starts a new one;
// the oldest go once there are too many, so they cannot pile up.
constexpr size_t liveSearchLimit = 64;

struct DosSearches {
    std::vector<DosSearch*> live;
};
DosSearches dosSearches;

void releaseSearch(DosSearch* search) {
    auto& live = dosSearches.live;
    live.erase(std::remove(live.begin(), live.end(), search), live.end());
    delete search;
}

// The record's search pointer may be anything the caller left in it, so it
// is only ever compared, never followed, until it is found among the live.
DosSearch* liveSearch(void* pointer) {
    for (DosSearch* search : dosSearches.live)
        if (search == pointer) return search;
    return nullptr;
}

void releaseSearchesOf(DosFindData* data) {
    std::vector<DosSearch*> owned;
    for (DosSearch* search : dosSearches.live)
        if (search->owner == data) owned.push_back(search);
    for (DosSearch* search : owned) releaseSearch(search);
}

void splitPattern(const std::string& pattern, std::string& directory, std::string& name) {
    size_t cut = pattern.find_last_of("\\/");
    if (cut == std::string::npos) cut = pattern.size() >= 2 && pattern[1] == ':' ? 1 : std::string::npos;
    directory = cut == std::string::npos ? std::string() : pattern.substr(0, cut + 1);
    name = pattern.substr(cut == std::string::npos ? 0 : cut + 1);
}

uint32_t dosFileSize(off_t size) {
    return size > static_cast<off_t>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(size);
}

// Ordinary files always; directories when asked for; nothing else the host
// has (devices, sockets, pipes, dangling links).
bool describeEntry(const std::string& hostPath, uint8_t attributes, FoundEntry& entry) {
    struct stat status;
    if (stat(hostPath.c_str(), &status) != 0) return false;
    if (S_ISDIR(status.st_mode)) {
        if (!(attributes & dosAttrDirectory)) return false;
        entry.attribute = dosAttrDirectory;
        entry.size = 0;
        return true;
    }
    if (!S_ISREG(status.st_mode)) return false;
    entry.attribute = dosAttrArchive;
    // Marked so (no write bit at all), or not ours to write.
    if (!(status.st_mode & 0222) || access(hostPath.c_str(), W_OK) != 0) entry.attribute |= dosAttrReadOnly;
    entry.size = dosFileSize(status.st_size);
    return true;
}

// The name pattern of a search, as 8.3 fields or, with the long-name
// services, as it stands.
struct NamePattern {
    bool longNames;
    std::string text;
    char templ[11];

    bool matches(const std::string& name) const {
        return longNames ? matchesLongPattern(text, name) : matchesPatternTemplate(templ, name);
    }
};

bool collectEntries(const std::string& pattern, uint8_t attributes, std::vector<FoundEntry>& found) {
    std::string directory;
    NamePattern name{longNamesOn(), {}, {}};
    splitPattern(pattern, directory, name.text);
    DosLocation location;
    std::string hostDir;
    bool usable = name.longNames ? !name.text.empty() : makePatternTemplate(name.text, name.templ);
    if (!usable || !resolveDosPath(directory.c_str(), location) || !hostPathOf(location, hostDir)) return false;
    std::vector<DosEntryName> names;
    if (!listDirectoryNames(hostDir, names)) return false;
    if (!location.parts.empty() && (attributes & dosAttrDirectory)) {
        for (const char* dots : {".", ".."})
            if (name.matches(dots)) found.push_back({dots, dosAttrDirectory, 0});
    }
    for (const DosEntryName& entryName : names) {
        FoundEntry entry{name.longNames ? dosSpellingOf(entryName.host) : entryName.dos, 0, 0};
        if (name.matches(entry.name) && describeEntry(hostChild(hostDir, entryName.host), attributes, entry))
            found.push_back(entry);
    }
    return true;
}

// Hands out the next entry; the search goes as soon as its last is out.
bool deliverNext(DosSearch* search, DosFindData* data) {
    const FoundEntry& entry = search->entries[search->next++];
    std::memset(data->name, 0, sizeof data->name);
    std::memcpy(data->name, entry.name.c_str(), std::min(entry.name.size(), sizeof data->name - 1));
    data->attribute = entry.attribute;
    data->size = entry.size;
    if (search->next == search->entries.size()) {
        releaseSearch(search);
        data->search = nullptr;
    }
    return true;
}

}  // namespace

bool dosFindFirst(const char* pattern, uint8_t attributes, DosFindData* data) {
    if (!data) return false;
    releaseSearchesOf(data);
    data->search = nullptr;
    std::vector<FoundEntry> found;
    if (!pattern || !collectEntries(pattern, attributes, found) || found.empty()) return false;
    if (dosSearches.live.size() >= liveSearchLimit) releaseSearch(dosSearches.live.front());
    DosSearch* search = new DosSearch{data, std::move(found)};
    dosSearches.live.push_back(search);
    data->search = search;
    return deliverNext(search, data);
}

bool dosFindNext(DosFindData* data) {
    if (!data) return false;
    DosSearch* search = liveSearch(data->search);
    if (!search) {
        data->search = nullptr;
        return false;
    }
    return deliverNext(search, data);
}

void dosResetSearches() {
    for (DosSearch* search : dosSearches.live) delete search;
    dosSearches.live.clear();
}
