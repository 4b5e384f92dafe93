#pragma once
// A small DOS over POSIX: drives, current directories, text files, directory
// search, the environment and the command interpreter. Paths are DOS paths
// ("C:\HOME\ME\NOTES.TXT", "/" accepted as a separator); drive C: is the
// host's root directory. Failures come back as return values: there are no
// critical errors.
#include <cstdint>

// Path buffers are sized for the host's path limit.
constexpr int dosPathSize = 4096;

// Current drive (1 = A:) and the current directory of each drive.
int dosGetDrive();
bool dosSetDrive(int drive);                       // false: not ready
bool dosDriveReady(int drive);
// "C:\HOME\ME": drive letter, colon, backslash path, in capitals. False when
// the drive has no current directory: the process started in a directory
// that was removed, and names relative to it are refused until a change of
// directory.
bool dosGetCurrentDirectory(char* buffer, int size);
bool dosChangeDirectory(const char* path);         // may name a drive; changes that drive's directory only
// Back to drive C: and no directory known for any drive, as at start: the
// next use takes the host's working directory again (for the tests).
void dosResetDrives();

// The host path a DOS path resolves to, each component matched exact-case
// first, then ignoring case (and through the aliases of directory search).
// Components that do not exist yet are kept in lower case (as given with the
// long-name services).
bool dosHostPath(const char* dosPath, char* hostPath, int size);

// The long-file-name services, as a DOS that has them offers them: directory
// search reports names as the host has them and matches patterns against
// them ("*.*" is every name), the current directory comes in the host's
// spelling, and a name that does not exist yet is created exactly as given.
// Off: 8.3 names, as described with each service.
void dosUseLongNames(bool on);
// The full path as "get long path name" (INT 21h 7160h) gives it: drive,
// then each component in the host's spelling where it exists, as given
// where it does not.
bool dosLongPath(const char* path, char* buffer, int size);

// Text files. Lines read as the runtime's line read does: at most size - 1
// bytes up to and including LF. Writes turn LF into CR LF. A file opened for
// writing is a new file beside the target; dosClose renames it over the
// target (keeping its mode, following symbolic links) only when every write
// succeeded, so a failed save leaves the old file as it was.
struct DosFile;
DosFile* dosOpenRead(const char* path);
DosFile* dosOpenWrite(const char* path);
// The same with the long-name create (INT 21h 716Ch): a file that does not
// exist yet gets the path's last name exactly as given.
DosFile* dosOpenWriteAsGiven(const char* path);
char* dosReadLine(DosFile* file, char* buffer, int size);  // null at end or on error
// The bytes the file's read-ahead holds from the read position on (read
// first when it holds none), valid until the next read; null at the end or on
// an error. dosSkipAhead moves the read position over count of them.
const char* dosPeekAhead(DosFile* file, int* count);
void dosSkipAhead(DosFile* file, int count);
bool dosWrite(DosFile* file, const char* text, int length);

// A file's text as UTF-8 (the utf8 setting; platform/session_table.h). Read
// that way, the bytes the read-ahead holds are the session's byte of each
// character. A file is read as bytes unless told otherwise.
enum class DosTextForm : uint8_t {
    bytes,
    watched,  // nothing beyond ASCII met yet; the first such byte settles it
    asUtf8,
    notedBytes,  // bytes, each from 0x80 up noted as used by the session table
};
// Read as UTF-8 from the first byte beyond ASCII on, when the text is UTF-8
// and the session has a byte for each of its characters; as noted bytes
// otherwise. A byte-order mark at the start is no part of the text.
void dosReadTextAsUtf8(DosFile* file);
void dosReadTextAsNotedBytes(DosFile* file);
DosTextForm dosTextForm(const DosFile* file);
// A watched file's first byte beyond ASCII is at the read position: the
// form is settled there, and what the read-ahead holds from it on may change.
void dosSettleText(DosFile* file);
// What reading the text as UTF-8 met: the text stopped being UTF-8 (or the
// session had no byte left for one of its characters) after part of it was
// read as UTF-8; that part is then no good, and the read ends there.
bool dosTextStopped(const DosFile* file);
// The session had no byte left for a character (at the start or later on).
bool dosTextLackedBytes(const DosFile* file);
bool dosTextHadByteOrderMark(const DosFile* file);
// Noted bytes: some of them are bytes the session gave to characters.
bool dosTextMetGivenBytes(const DosFile* file);
// What is written goes out as UTF-8, after a byte-order mark when asked.
bool dosWriteTextAsUtf8(DosFile* file, bool byteOrderMark);
// Binary mode (as setmode does): the file's writes go out as they are, LF
// not turned into CR LF.
void dosBinaryMode(DosFile* file);
bool dosClose(DosFile* file);                               // false: the write failed
// The open file's size in bytes (what a seek to its end, INT 21h 4202h, gives).
uint64_t dosFileSize(const DosFile* file);
// What identifies the file's present contents on disk (its time, size and
// identity, as INT 21h 5700h reads the time and date); false when the name is
// no file.
bool dosFileStamp(const char* path, uint64_t* stamp);
// Get File Attributes (INT 21h 4300h) would succeed: something of that name
// is there, whatever it is (a file, a directory, a device, a pipe, a link
// that loops); a link that leads nowhere names nothing yet.
bool dosNameExists(const char* path);
// The same service's directory bit (0x10): the name is a directory.
bool dosIsDirectory(const char* path);
// Create New File (INT 21h 5Bh): a file of that name that did not exist
// before, written directly; null when the name exists or cannot be made. It
// gets the permissions of the file permissionsOf names, and its owner where
// the host lets them be given (no group's rights go to another group); only
// its owner may read it when permissionsOf names no file. A file whose
// writes failed is removed again at dosClose: none is left half written.
DosFile* dosCreateNew(const char* path, const char* permissionsOf);

// Directory search (find first / find next). Attribute 0 finds ordinary
// files, 0x10 adds directories; names are reported in capitals, host names
// that are no valid 8.3 name under an alias such as "LONGNA~1.TXT" (with the
// long-name services, as the host has them).
enum : uint8_t {
    dosAttrReadOnly = 0x01,
    dosAttrHidden = 0x02,
    dosAttrSystem = 0x04,
    dosAttrDirectory = 0x10,
    dosAttrArchive = 0x20,
};
constexpr int dosNameSize = 256;  // a host name and its terminator
struct DosFindData {
    char name[dosNameSize];
    uint8_t attribute;
    uint32_t size;
    void* search;  // the platform's own search state
};
bool dosFindFirst(const char* pattern, uint8_t attributes, DosFindData* data);
bool dosFindNext(DosFindData* data);
// Ends every search under way (for the tests).
void dosResetSearches();

// The environment is the host's.
const char* dosGetEnv(const char* name);

// Where the host keeps what belongs to the program and to its user, as DOS
// paths on drive C: (the host's root), with no separator at the end; false
// when the host cannot tell or the path would not fit.
// The directory the running program was loaded from (DOS passes a program
// its own full name after the environment).
bool dosProgramDirectory(char* buffer, int size);
// The user's configuration directory: $XDG_CONFIG_HOME when it is an
// absolute path, else $HOME/.config.
bool hostConfigDirectory(char* buffer, int size);

// Runs one command line through the command interpreter (COMSPEC, else
// $SHELL, else /bin/sh) on the real terminal in the current directory.
int dosRunCommand(const char* commandLine);
