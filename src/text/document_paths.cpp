#include "text/document_paths.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "heap/heap.h"
#include "platform/dos.h"

namespace {

// Appends to a fixed buffer and never writes past it; what does not fit is cut.
struct PathText {
    char* text;
    int size;
    int length;

    void add(const char* part, int count) {
        for (int i = 0; i < count && length < size - 1; ++i) text[length++] = part[i];
        text[length] = 0;
    }
};

bool isSeparator(char ch) { return ch == '\\' || ch == '/'; }
bool hasDriveLetter(const char* name) { return std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':'; }

char currentDriveLetter() {
    int drive = dosGetDrive();
    return drive >= 1 && drive <= 26 ? static_cast<char>('A' + drive - 1) : 'C';
}

// The current directory of a drive ("C:\HOME\ME"), its root when the drive
// is not ready; false when the drive has no current directory (it was
// removed before the start).
bool directoryOfDrive(char letter, char* buffer, int size) {
    int current = dosGetDrive();
    int drive = letter - 'A' + 1;
    bool switched = drive != current && dosSetDrive(drive);
    bool reached = drive == current || switched;
    bool read = reached && dosGetCurrentDirectory(buffer, size) && hasDriveLetter(buffer);
    if (switched) dosSetDrive(current);
    if (!read) std::snprintf(buffer, static_cast<size_t>(size), "%c:\\", letter);
    return read || !reached;
}

// One path component onto "X:\…": "." is nothing, ".." goes up (not above the root).
void addComponent(PathText& path, const char* component, int count) {
    constexpr int rootLength = 3;
    if (count == 0 || (count == 1 && component[0] == '.')) return;
    if (count == 2 && component[0] == '.' && component[1] == '.') {
        while (path.length > rootLength && path.text[path.length - 1] != '\\') --path.length;
        if (path.length > rootLength) --path.length;
        path.text[path.length] = 0;
        return;
    }
    if (path.length > rootLength) path.add("\\", 1);
    path.add(component, count);
}

void addComponents(PathText& path, const char* components) {
    while (*components) {
        int count = 0;
        while (components[count] && !isSeparator(components[count])) ++count;
        addComponent(path, components, count);
        components += count;
        if (*components) ++components;
    }
}

}  // namespace

// The full path of a name in the current directory; a name with a drive or a
// directory is taken as it stands. Where the drive has no current directory
// the name stays relative to the drive ("C:NAME"), which the DOS layer
// refuses: it is never taken from the root instead.
char* resolvePath(const char* name) {
    char letter = currentDriveLetter();
    const char* rest = name;
    if (hasDriveLetter(name)) {
        letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        rest = name + 2;
    }
    char buffer[dosPathSize];
    PathText path{buffer, dosPathSize, 0};
    char root[] = {letter, ':', '\\'};
    path.add(root, 3);
    if (!isSeparator(rest[0])) {
        char directory[dosPathSize];
        if (directoryOfDrive(letter, directory, dosPathSize)) addComponents(path, directory + 2);
        else path.text[path.length = 2] = 0;  // "X:"
    }
    addComponents(path, rest);
    // With long names, the path in the host's spelling: the title and the
    // check for a document already open see the file as it is on disk.
    char onDisk[dosPathSize];
    if (longNames && dosLongPath(buffer, onDisk, dosPathSize)) path = PathText{onDisk, dosPathSize, int(std::strlen(onDisk))};
    char* result = static_cast<char*>(memAlloc(static_cast<uint32_t>(path.length) + 1));
    std::memcpy(result, path.text, static_cast<size_t>(path.length) + 1);
    return result;
}

const char* shortNameOf(const char* name) {
    const char* start = name;
    for (const char* p = name; *p; ++p) {
        if (*p == ':' || isSeparator(*p)) start = p + 1;
    }
    return start;
}

char* fullPath(char* name) {
    if (!longNames) {
        for (char* p = name; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    }
    return resolvePath(name);
}

void enterFileDirectory(const char* path) {
    char directory[dosPathSize];
    std::snprintf(directory, sizeof directory, "%s", path);
    char* cut = std::strrchr(directory, '\\');
    if (!cut) return;
    // A file in a root directory: the directory is "X:\", not "X:".
    if (cut == directory + 2 && directory[1] == ':') ++cut;
    *cut = 0;
    dosChangeDirectory(directory);
}
