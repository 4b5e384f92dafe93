/*
 * Turns DOS paths into host paths and back, and keeps a current drive with one directory per
 * drive. A path is first resolved to a drive number and a list of host names, which is then joined
 * below that drive's root; the functions that report paths walk such a list the other way. The
 * shared drive table is filled from the host's working directory on first use, so entry points
 * that read it call startDrives first, directly or through resolveDosPath. Changing drive or
 * directory moves the host's working directory before the table is updated.
 */
#include "platform/dos_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/dos.h"
#include "platform/dos_names.h"

namespace {

constexpr int driveC = 3;
constexpr int driveCount = 26;
constexpr size_t hostNameLimit = 255;

// DOS keeps one current directory per drive; the host's working directory
// follows the current drive's. A process started in a directory that has
// since been removed has no current directory on C: until it changes to
// one: names relative to it are refused, never taken from the root.
struct DosDrives {
    bool started = false;
    int current = driveC;
    // Host names below the drive's root, indexed by drive number with 1 for A:, so slot 0 stays
    // unused. An empty list is the root itself.
    std::vector<std::string> directory[driveCount + 1];
    bool gone[driveCount + 1] = {};
};
DosDrives dosDrives;

bool isSeparator(char c) { return c == '\\' || c == '/'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Clearing bit 0x20 folds small letters onto capitals: 'c' (0x63) becomes 'C' (0x43) and gives 3.
// Only meaningful for a character that passed isLetter.
int driveOfLetter(char c) { return (c & ~0x20) - 'A' + 1; }

// The terminator is handled like a separator, so the last part is stored too. Empty parts are
// dropped: "/home//u/" gives "home" and "u", and "/" gives an empty list.
std::vector<std::string> splitHostPath(const char* path) {
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = path;; ++p) {
        if (*p == '/' || *p == '\0') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
            if (*p == '\0') break;
        } else {
            part += *p;
        }
    }
    return parts;
}

// The process starts on drive C: in the host's working directory.
void startDrives() {
    if (dosDrives.started) return;
    dosDrives.started = true;
    char cwd[dosPathSize];
    if (getcwd(cwd, sizeof cwd)) dosDrives.directory[driveC] = splitHostPath(cwd);
    else dosDrives.gone[driveC] = true;
}

// A name that does not exist may only be created when DOS would accept it;
// with the long-name services, any name without control characters.
bool isAcceptableNewName(const std::string& name, bool longName) {
    // The unsigned cast keeps UTF-8 bytes above 0x7F from counting as control characters.
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || (!longName && std::strchr("\"*?<>|:", c))) return false;
    return true;
}

bool isSearchableDirectory(const std::string& hostPath) {
    struct stat status;
    return stat(hostPath.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           access(hostPath.c_str(), X_OK) == 0;
}

bool changeHostDirectory(const DosLocation& location) {
    std::string hostPath;
    return hostPathOf(location, hostPath) && chdir(hostPath.c_str()) == 0;
}

// All or nothing: size includes the terminator, so "C:\" needs 4 bytes. Text that does not fit
// leaves an empty string, not a cut path.
bool copyOut(const std::string& text, char* buffer, int size) {
    if (!buffer || size <= 0) return false;
    if (text.size() >= static_cast<size_t>(size)) {
        buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

bool dosDriveRoot(int drive, std::string& root) {
    if (drive == driveC) {
        root.assign(1, '/');
        return true;
    }
    if (drive < 1 || drive > driveCount) return false;
    char name[] = "KOB_DRIVE_?";
    // Replaces the '?', the last character before the terminator; drive 4 looks up KOB_DRIVE_D.
    name[sizeof name - 2] = static_cast<char>('A' + drive - 1);
    const char* mapping = std::getenv(name);
    if (!mapping || mapping[0] != '/') return false;
    root = mapping;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return true;
}

bool hostPathOf(const DosLocation& location, std::string& hostPath) {
    if (!dosDriveRoot(location.drive, hostPath)) return false;
    for (const std::string& part : location.parts) hostPath = hostChild(hostPath, part);
    // The joined path must leave room for its terminator within dosPathSize. hostPath has been
    // written even when this returns false.
    return hostPath.size() < static_cast<size_t>(dosPathSize);
}

bool resolveDosPath(const char* dosPath, DosLocation& location, bool asGiven) {
    bool longName = asGiven || longNamesOn();
    if (!dosPath) return false;
    startDrives();
    const char* p = dosPath;
    location.drive = dosDrives.current;
    if (isLetter(p[0]) && p[1] == ':') {
        location.drive = driveOfLetter(p[0]);
        p += 2;
    }
    if (!dosDriveReady(location.drive)) return false;
    location.parts.clear();
    if (!isSeparator(*p)) {
        // Only relative names need the drive's directory; a path starting with a separator still
        // resolves.
        if (dosDrives.gone[location.drive]) return false;
        // "D:name" starts from D:'s own directory, whichever drive is current, and "D:" alone
        // resolves to that directory.
        location.parts = dosDrives.directory[location.drive];
    }
    std::string hostDir;
    if (!hostPathOf(location, hostDir)) return false;
    while (*p) {
        while (isSeparator(*p)) ++p;
        std::string component;
        while (*p && !isSeparator(*p)) component += *p++;
        // Doubled and trailing separators produce empty components, which change nothing.
        if (component.empty() || component == ".") continue;
        if (component == "..") {
            // ".." works on the list alone: from /home/u on C:, "..\tmp" goes from {home, u} to
            // {home} to {home, tmp}. No link is followed to find the parent.
            if (location.parts.empty()) return false;
            location.parts.pop_back();
        } else {
            // A name the editor shows in the session's bytes is the host's
            // in UTF-8; one that came from elsewhere (the environment, a
            // name that is no UTF-8) is as it stands.
            std::string hostName, spelled = hostSpellingOf(component);
            bool found = (spelled != component && findHostName(hostDir, spelled, hostName)) ||
                         findHostName(hostDir, component, hostName);
            // This applies to a component in any position, so success does not mean that the path
            // or its parent directories exist.
            if (!found) {
                if (spelled.size() > hostNameLimit || !isAcceptableNewName(spelled, longName)) return false;
                hostName = longName ? spelled : lowerCase(spelled);
            }
            location.parts.push_back(hostName);
        }
        // hostDir has to follow the list, because the next component is looked up in it. A path
        // growing too long is refused here as well.
        if (!hostPathOf(location, hostDir)) return false;
    }
    return true;
}

bool resolveHostPath(const char* dosPath, std::string& hostPath, bool asGiven) {
    DosLocation location;
    return resolveDosPath(dosPath, location, asGiven) && hostPathOf(location, hostPath);
}

int dosGetDrive() {
    startDrives();
    return dosDrives.current;
}

bool dosDriveReady(int drive) {
    std::string root;
    return dosDriveRoot(drive, root) && isSearchableDirectory(root);
}

bool dosSetDrive(int drive) {
    startDrives();
    if (!dosDriveReady(drive)) return false;
    // The drive becomes current without a chdir, as there is no directory to enter. Relative names
    // on it stay refused until dosChangeDirectory clears the flag.
    if (dosDrives.gone[drive]) {
        dosDrives.current = drive;
        return true;
    }
    DosLocation location{drive, dosDrives.directory[drive]};
    if (!changeHostDirectory(location)) {
        // Its directory has gone: DOS would be back at the root.
        location.parts.clear();
        // If the root cannot be entered either, the current drive and its stored directory stay as
        // they were.
        if (!changeHostDirectory(location)) return false;
        dosDrives.directory[drive].clear();
    }
    dosDrives.current = drive;
    return true;
}

bool dosGetCurrentDirectory(char* buffer, int size) {
    startDrives();
    int drive = dosDrives.current;
    if (dosDrives.gone[drive]) {
        if (buffer && size > 0) buffer[0] = '\0';
        return false;
    }
    std::string text = {static_cast<char>('A' + drive - 1), ':'};
    std::string hostDir;
    DosLocation root{drive, {}};
    if (!hostPathOf(root, hostDir)) hostDir.assign(1, '/');
    const std::vector<std::string>& parts = dosDrives.directory[drive];
    // Each part below brings its own leading backslash, so only the root needs one here: "C:\"
    // against "C:\DIR".
    if (parts.empty()) text += '\\';
    for (const std::string& part : parts) {
        text += '\\';
        text += longNamesOn() ? dosSpellingOf(part) : dosNameOf(hostDir, part);
        // Descends by the host name, not the DOS name just shown, since the next part's DOS name
        // depends on the host directory holding it.
        hostDir = hostChild(hostDir, part);
    }
    return copyOut(text, buffer, size);
}

bool dosLongPath(const char* path, char* buffer, int size) {
    DosLocation location;
    // Resolved as given, so components that do not exist yet keep their case even with the
    // long-name services off.
    if (!resolveDosPath(path, location, true)) return false;
    std::string text = {static_cast<char>('A' + location.drive - 1), ':'};
    if (location.parts.empty()) text += '\\';
    for (const std::string& part : location.parts) text += '\\' + dosSpellingOf(part);
    return copyOut(text, buffer, size);
}

// Clears the started flag too, so the next use reads the host's working directory afresh; that
// directory itself is not changed.
void dosResetDrives() { dosDrives = DosDrives(); }

bool dosChangeDirectory(const char* path) {
    DosLocation location;
    std::string hostPath;
    if (!resolveDosPath(path, location) || !hostPathOf(location, hostPath)) return false;
    if (!isSearchableDirectory(hostPath)) return false;
    // Comes before the table is changed, so a failed chdir leaves the old directory in force. For
    // another drive the directory is only recorded, and dosSetDrive enters it later.
    if (location.drive == dosDrives.current && chdir(hostPath.c_str()) != 0) return false;
    dosDrives.directory[location.drive] = location.parts;
    dosDrives.gone[location.drive] = false;
    return true;
}

bool dosHostPath(const char* dosPath, char* hostPath, int size) {
    std::string host;
    if (!resolveHostPath(dosPath, host)) {
        if (hostPath && size > 0) hostPath[0] = '\0';
        return false;
    }
    return copyOut(host, hostPath, size);
}
