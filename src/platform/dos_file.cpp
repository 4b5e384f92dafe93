// Text files. A save goes into a new file beside the target that only
// replaces the target once all of it is on disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/dos_path.h"
#include "platform/session_table.h"

struct DosFile {
    FILE* stream;
    bool writing;
    bool failed;
    std::string temporary;  // writing: the new file
    std::string target;     // writing: what it replaces at close
    // Reading: the bytes read ahead from the descriptor, [aheadStart, aheadEnd).
    std::unique_ptr<char[]> ahead;
    size_t aheadStart;
    size_t aheadEnd;
    bool atEnd;
    bool binary;  // writing: LF stays LF
    // The text form (dos.h). Read as UTF-8, `ahead` holds the decoded text
    // and `raw` what the descriptor gave, less a character it cut, which
    // waits in `carry` for the rest.
    DosTextForm form = DosTextForm::bytes;
    std::unique_ptr<char[]> raw;
    char carry[4] = {};
    int carryCount = 0;
    uint64_t bytesRead = 0;
    SessionMark mark{};  // the session table before the first character was decoded
    bool stopped = false, lackedBytes = false, byteOrderMark = false, metGiven = false;
    bool encode = false;  // writing: session bytes go out as UTF-8
};

namespace {

constexpr int symbolicLinkLimit = 40;

std::string directoryOf(const std::string& hostPath) {
    size_t slash = hostPath.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : hostPath.substr(0, slash);
}

// The file a chain of symbolic links ends at; it need not exist yet.
bool followLinks(std::string& hostPath) {
    for (int hop = 0; hop < symbolicLinkLimit; ++hop) {
        struct stat status;
        if (lstat(hostPath.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return true;
        char target[dosPathSize];
        ssize_t length = readlink(hostPath.c_str(), target, sizeof target);
        if (length <= 0 || length >= static_cast<ssize_t>(sizeof target)) return false;
        std::string next(target, static_cast<size_t>(length));
        hostPath = next[0] == '/' ? next : hostChild(directoryOf(hostPath), next);
        if (hostPath.size() >= static_cast<size_t>(dosPathSize)) return false;
    }
    return false;
}

mode_t newFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The mode the saved file gets: the old file's, or the usual one for a new
// file. False when the target cannot be written as a file, or cannot be
// read: the document cannot hold what it has, so it is not replaced.
bool targetMode(const std::string& target, mode_t& mode, struct stat& old, bool& exists) {
    exists = stat(target.c_str(), &old) == 0;
    if (!exists) {
        mode = newFileMode();
        return true;
    }
    if (!S_ISREG(old.st_mode) || access(target.c_str(), R_OK | W_OK) != 0) return false;
    mode = old.st_mode & 07777;
    return true;
}

// As far as the host lets us: the group at least, when we are in it.
void keepOwner(int fd, const struct stat& old) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0) (void)!fchown(fd, static_cast<uid_t>(-1), old.st_gid);
}

// The extended attributes that go with a file's contents and rights: its
// access ACL (whose mask the mode's group bits show), the user's own and
// the security ones.
bool isKeptAttribute(const char* name) {
    return std::strcmp(name, "system.posix_acl_access") == 0 || std::strncmp(name, "user.", 5) == 0 ||
           std::strncmp(name, "security.", 9) == 0;
}

// A name list or a value, however long; it may grow between the two calls.
template <typename Read>
bool readAll(Read read, std::vector<char>& bytes) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        ssize_t size = read(nullptr, 0);
        if (size < 0) return false;
        bytes.resize(static_cast<size_t>(size));
        if (size == 0) return true;
        ssize_t got = read(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<size_t>(got));
            return true;
        }
        if (errno != ERANGE) return false;
    }
    return false;
}

// The old file's kept attributes onto the new file; false when one of them
// cannot be read or given to it.
bool copyAttributes(const std::string& from, int to) {
    std::vector<char> names;
    if (!readAll([&](char* b, size_t n) { return listxattr(from.c_str(), b, n); }, names))
        return errno == ENOTSUP || errno == ENOENT;  // a file system without them, or no old file
    for (size_t at = 0; at < names.size();) {
        const char* name = names.data() + at;
        size_t length = strnlen(name, names.size() - at);
        if (length == names.size() - at) break;  // no end: no more names
        at += length + 1;
        if (!isKeptAttribute(name)) continue;
        std::vector<char> value;
        if (!readAll([&](char* b, size_t n) { return getxattr(from.c_str(), name, b, n); }, value)) {
            if (errno == ENODATA) continue;  // removed meanwhile
            return false;
        }
        if (fsetxattr(to, name, value.data(), value.size(), 0) != 0) return false;
    }
    return true;
}

void syncDirectory(const std::string& hostDir) {
    int fd = open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// The whole contents of one file into another, from its start, cut there.
bool copyContents(const std::string& from, int to) {
    int source = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) return false;
    bool copied = ftruncate(to, 0) == 0 && lseek(to, 0, SEEK_SET) == 0;
    char bytes[65536];
    for (ssize_t n; copied && (n = read(source, bytes, sizeof bytes)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        copied = n > 0 && write(to, bytes, static_cast<size_t>(n)) == n;
    }
    close(source);
    return copied && fsync(to) == 0;
}

bool replaceContents(const std::string& from, const std::string& target) {
    int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool replaced = copyContents(from, fd);
    return close(fd) == 0 && replaced;
}

// For a file whose attributes a new file cannot be given (a security label
// or capability the process may not set): the new text goes into the old
// file itself, as editors do for such files, once its old contents are safe
// in a copy beside it; they go back if the writing fails, and should even
// that fail the copy stays.
bool writeInPlace(const std::string& text, const std::string& target) {
    std::string copy = hostChild(directoryOf(target), ".kob-save-XXXXXX");
    int fd = mkostemp(copy.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool safe = copyContents(target, fd);
    close(fd);
    bool written = safe && replaceContents(text, target);
    if (!safe || written || replaceContents(copy, target)) unlink(copy.c_str());
    return written;
}

bool putBytes(DosFile* file, const char* bytes, size_t length) {
    if (length && std::fwrite(bytes, 1, length, file->stream) != length) file->failed = true;
    return !file->failed;
}

bool put(DosFile* file, const char* bytes, size_t length) {
    if (!file->encode) return putBytes(file, bytes, length);
    char encoded[4096];
    constexpr size_t step = sizeof encoded / 4;
    for (size_t at = 0; at < length && !file->failed; at += step) {
        size_t take = std::min(step, length - at);
        putBytes(file, encoded, encodeSessionBytes(bytes + at, take, encoded));
    }
    return !file->failed;
}

bool finishWrite(DosFile* file) {
    bool written = !file->failed && std::fflush(file->stream) == 0 && fsync(fileno(file->stream)) == 0;
    // Given last: a write takes a file's capabilities away.
    bool carried = !written || file->temporary.empty() || copyAttributes(file->target, fileno(file->stream));
    written = std::fclose(file->stream) == 0 && written;
    if (file->temporary.empty()) {  // a new file written in place
        if (!written) unlink(file->target.c_str());
        return written;
    }
    if (written && !carried) {
        written = writeInPlace(file->temporary, file->target);
        unlink(file->temporary.c_str());
        return written;
    }
    if (written && rename(file->temporary.c_str(), file->target.c_str()) == 0) {
        syncDirectory(directoryOf(file->target));
        return true;
    }
    unlink(file->temporary.c_str());
    return false;
}

}  // namespace

DosFile* dosOpenRead(const char* path) {
    std::string hostPath;
    struct stat named;
    // Only files are read: a device or a pipe is not even opened (a tape
    // would rewind, /dev/zero never ends).
    if (!resolveHostPath(path, hostPath) || stat(hostPath.c_str(), &named) != 0 || !S_ISREG(named.st_mode))
        return nullptr;
    // Non-blocking, so that a pipe put in the file's place meanwhile cannot
    // hang the editor.
    int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat status;
    FILE* stream = nullptr;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
        stream = fdopen(fd, "r");
    if (!stream) {
        close(fd);
        return nullptr;
    }
    return new DosFile{stream, false, false, {}, {}};
}

namespace {

DosFile* openForWriting(const char* path, bool asGiven) {
    std::string target;
    if (!resolveHostPath(path, target, asGiven) || !followLinks(target)) return nullptr;
    mode_t mode;
    struct stat old;
    bool exists;
    if (!targetMode(target, mode, old, exists)) return nullptr;
    // A hidden name made with O_EXCL: it can never be a user's file.
    std::string temporary = hostChild(directoryOf(target), ".kob-save-XXXXXX");
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    if (exists) keepOwner(fd, old);
    FILE* stream = fchmod(fd, mode) == 0 ? fdopen(fd, "w") : nullptr;
    if (!stream) {
        close(fd);
        unlink(temporary.c_str());
        return nullptr;
    }
    return new DosFile{stream, true, false, temporary, target};
}

}  // namespace

DosFile* dosOpenWrite(const char* path) { return openForWriting(path, false); }

DosFile* dosOpenWriteAsGiven(const char* path) { return openForWriting(path, true); }

namespace {

constexpr size_t readAheadSize = 1 << 18;

// Up to `room` bytes from the descriptor: their count, 0 at the end of the
// file and -1 on a read error.
ssize_t readBytes(DosFile* file, char* into, size_t room) {
    for (;;) {
        ssize_t n = read(fileno(file->stream), into, room);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) file->bytesRead += static_cast<uint64_t>(n);
        return n;
    }
}

void noteBytes(DosFile* file, const char* bytes, size_t count) {
    ByteSet found{};
    addHighBytes(bytes, count, &found);
    sessionUseBytes(found);
    if (sessionAnyGiven(found)) file->metGiven = true;
}

// The text is no UTF-8 from here on, or the session has no byte for a
// character: what was read as UTF-8 is taken back, the read ends.
void stopUtf8(DosFile* file, Utf8Stop stop) {
    file->stopped = true;
    if (stop == Utf8Stop::noByte) file->lackedBytes = true;
    sessionTableUndo(file->mark);
}

// Decoded from `in` into the read-ahead, a character cut at the end into
// `carry`; false when the text is no UTF-8 there.
bool decodeIntoAhead(DosFile* file, const char* in, size_t n, Utf8Stop* stop) {
    Utf8Decoded decoded = decodeToSessionBytes(in, n, file->ahead.get());
    *stop = decoded.stop;
    if (decoded.stop != Utf8Stop::done && decoded.stop != Utf8Stop::incomplete) return false;
    file->carryCount = static_cast<int>(n - decoded.read);
    std::memcpy(file->carry, in + decoded.read, static_cast<size_t>(file->carryCount));
    file->aheadStart = 0;
    file->aheadEnd = decoded.written;
    return true;
}

// The next bytes of a file read as UTF-8, decoded; a read that gives only
// part of a character reads on.
bool readDecoded(DosFile* file, bool* error) {
    char* raw = file->raw.get();
    for (;;) {
        int carried = file->carryCount;
        std::memcpy(raw, file->carry, static_cast<size_t>(carried));
        ssize_t n = readBytes(file, raw + carried, readAheadSize - static_cast<size_t>(carried));
        if (n <= 0) {
            file->atEnd = true;
            *error = n < 0;
            if (n == 0 && carried) stopUtf8(file, Utf8Stop::invalid);  // the file ends inside a character
            return false;
        }
        Utf8Stop stop;
        if (!decodeIntoAhead(file, raw, static_cast<size_t>(carried + n), &stop)) {
            stopUtf8(file, stop);
            return false;
        }
        if (file->aheadEnd > 0) return true;
    }
}

// False at the end of the file and on a read error (error set).
bool readAhead(DosFile* file, bool* error) {
    if (file->atEnd || file->stopped) return false;
    if (!file->ahead) file->ahead.reset(new char[readAheadSize]);
    if (file->form == DosTextForm::asUtf8) return readDecoded(file, error);
    ssize_t n = readBytes(file, file->ahead.get(), readAheadSize);
    if (n <= 0) {
        file->atEnd = true;
        *error = n < 0;
        return false;
    }
    file->aheadStart = 0;
    file->aheadEnd = static_cast<size_t>(n);
    if (file->form == DosTextForm::notedBytes) noteBytes(file, file->ahead.get(), file->aheadEnd);
    return true;
}

}  // namespace

// As fgets, over a large read-ahead of its own: files are read line by line
// from start to end, and the stream's line read costs more than the lines.
char* dosReadLine(DosFile* file, char* buffer, int size) {
    if (!file || file->writing || !buffer || size < 2) return nullptr;
    size_t wanted = static_cast<size_t>(size) - 1, produced = 0;
    bool error = false;
    while (produced < wanted) {
        if (file->aheadStart == file->aheadEnd && !readAhead(file, &error)) break;
        const char* from = file->ahead.get() + file->aheadStart;
        size_t take = std::min(file->aheadEnd - file->aheadStart, wanted - produced);
        const void* lineEnd = std::memchr(from, '\n', take);
        if (lineEnd) take = static_cast<size_t>(static_cast<const char*>(lineEnd) - from) + 1;
        std::memcpy(buffer + produced, from, take);
        produced += take;
        file->aheadStart += take;
        if (lineEnd) break;
    }
    if (produced == 0 || error) return nullptr;
    buffer[produced] = 0;
    return buffer;
}

const char* dosPeekAhead(DosFile* file, int* count) {
    if (!file || file->writing) return nullptr;
    bool error = false;
    if (file->aheadStart == file->aheadEnd && !readAhead(file, &error)) return nullptr;
    *count = static_cast<int>(file->aheadEnd - file->aheadStart);
    return file->ahead.get() + file->aheadStart;
}

void dosSkipAhead(DosFile* file, int count) {
    if (file && count > 0) file->aheadStart = std::min(file->aheadEnd, file->aheadStart + static_cast<size_t>(count));
}

bool dosWrite(DosFile* file, const char* text, int length) {
    if (!file || !file->writing || file->failed) return false;
    if (length < 0 || (length > 0 && !text)) {
        file->failed = true;
        return false;
    }
    if (file->binary) return put(file, text, static_cast<size_t>(length));
    int start = 0;
    for (int i = 0; i < length; ++i) {
        if (text[i] != '\n') continue;
        if (!put(file, text + start, static_cast<size_t>(i - start)) || !put(file, "\r\n", 2)) return false;
        start = i + 1;
    }
    return put(file, text + start, static_cast<size_t>(length - start));
}

void dosReadTextAsUtf8(DosFile* file) {
    if (file && !file->writing) file->form = DosTextForm::watched;
}

void dosReadTextAsNotedBytes(DosFile* file) {
    if (file && !file->writing) file->form = DosTextForm::notedBytes;
}

DosTextForm dosTextForm(const DosFile* file) { return file ? file->form : DosTextForm::bytes; }

// The text from the read position on is decoded into the second buffer, which
// then becomes the read-ahead: the first keeps the lines taken before it
// until the next read. Not UTF-8 there, it stays as it is, as noted bytes.
void dosSettleText(DosFile* file) {
    if (!file || file->form != DosTextForm::watched) return;
    file->mark = sessionTableMark();
    const char* from = file->ahead.get() + file->aheadStart;
    size_t count = file->aheadEnd - file->aheadStart;
    bool atStart = file->aheadStart == 0 && file->bytesRead == file->aheadEnd;
    if (atStart && count >= 3 && std::memcmp(from, "\xEF\xBB\xBF", 3) == 0) {
        file->byteOrderMark = true;
        from += 3;
        count -= 3;
    }
    if (!file->raw) file->raw.reset(new char[readAheadSize]);
    std::swap(file->ahead, file->raw);
    Utf8Stop stop;
    if (decodeIntoAhead(file, from, count, &stop)) {
        file->form = DosTextForm::asUtf8;
        return;
    }
    std::swap(file->ahead, file->raw);
    sessionTableUndo(file->mark);
    file->byteOrderMark = false;
    if (stop == Utf8Stop::noByte) file->lackedBytes = true;
    file->form = DosTextForm::notedBytes;
    noteBytes(file, file->ahead.get() + file->aheadStart, file->aheadEnd - file->aheadStart);
}

bool dosTextStopped(const DosFile* file) { return file && file->stopped; }
bool dosTextLackedBytes(const DosFile* file) { return file && file->lackedBytes; }
bool dosTextHadByteOrderMark(const DosFile* file) { return file && file->byteOrderMark; }
bool dosTextMetGivenBytes(const DosFile* file) { return file && file->metGiven; }

bool dosWriteTextAsUtf8(DosFile* file, bool byteOrderMark) {
    if (!file || !file->writing || file->failed) return false;
    if (byteOrderMark) putBytes(file, "\xEF\xBB\xBF", 3);
    file->encode = true;
    return !file->failed;
}

void dosBinaryMode(DosFile* file) {
    if (file) file->binary = true;
}

bool dosClose(DosFile* file) {
    if (!file) return false;
    bool closed = file->writing ? finishWrite(file) : std::fclose(file->stream) == 0;
    delete file;
    return closed;
}

namespace {

constexpr mode_t privateMode = 0600;

// The permission bits and owner of the model file, as far as the host lets
// them be given; the group's bits only with its group.
void takePermissionsOf(int fd, const char* model) {
    std::string hostPath;
    struct stat old;
    if (!model || !resolveHostPath(model, hostPath) || stat(hostPath.c_str(), &old) != 0 || !S_ISREG(old.st_mode))
        return;
    mode_t mode = old.st_mode & 0777;
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0)
        mode &= ~static_cast<mode_t>(070);
    (void)!fchmod(fd, mode);
}

}  // namespace

DosFile* dosCreateNew(const char* path, const char* permissionsOf) {
    std::string hostPath;
    if (!resolveHostPath(path, hostPath)) return nullptr;
    // Private from the start: the text may be the user's private file.
    int fd = open(hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, privateMode);
    if (fd < 0) return nullptr;
    takePermissionsOf(fd, permissionsOf);
    FILE* stream = fdopen(fd, "w");
    if (!stream) {
        close(fd);
        unlink(hostPath.c_str());
        return nullptr;
    }
    return new DosFile{stream, true, false, {}, hostPath};
}

bool dosNameExists(const char* path) {
    std::string hostPath;
    struct stat status;
    return resolveHostPath(path, hostPath) && (stat(hostPath.c_str(), &status) == 0 || errno == ELOOP);
}

bool dosIsDirectory(const char* path) {
    std::string hostPath;
    struct stat status;
    return resolveHostPath(path, hostPath) && stat(hostPath.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

uint64_t dosFileSize(const DosFile* file) {
    struct stat status;
    return fstat(fileno(file->stream), &status) == 0 ? uint64_t(status.st_size) : 0;
}

bool dosFileStamp(const char* path, uint64_t* stamp) {
    std::string hostPath;
    struct stat status;
    if (!resolveHostPath(path, hostPath) || stat(hostPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    uint64_t mixed = 1469598103934665603u;
    for (uint64_t part : {uint64_t(status.st_mtim.tv_sec), uint64_t(status.st_mtim.tv_nsec), uint64_t(status.st_size),
                          uint64_t(status.st_ino), uint64_t(status.st_dev)})
        mixed = (mixed ^ part) * 1099511628211u;
    *stamp = mixed | 1;  // never 0, which stands for no file
    return true;
}
