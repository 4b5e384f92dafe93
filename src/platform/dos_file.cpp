// Text files. A save goes into a new file beside the target that only
// replaces the target once all of it is on disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/dos_path.h"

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

void syncDirectory(const std::string& hostDir) {
    int fd = open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

bool put(DosFile* file, const char* bytes, size_t length) {
    if (length && std::fwrite(bytes, 1, length, file->stream) != length) file->failed = true;
    return !file->failed;
}

bool finishWrite(DosFile* file) {
    bool written = !file->failed && std::fflush(file->stream) == 0 && fsync(fileno(file->stream)) == 0;
    written = std::fclose(file->stream) == 0 && written;
    if (file->temporary.empty()) return written;  // a new file written in place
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
    if (!resolveHostPath(path, hostPath)) return nullptr;
    // Non-blocking, so that naming a pipe cannot hang the editor.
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

DosFile* dosOpenWrite(const char* path) {
    std::string target;
    if (!resolveHostPath(path, target) || !followLinks(target)) return nullptr;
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

namespace {

constexpr size_t readAheadSize = 1 << 18;

// False at the end of the file and on a read error (error set).
bool readAhead(DosFile* file, bool* error) {
    if (file->atEnd) return false;
    if (!file->ahead) file->ahead.reset(new char[readAheadSize]);
    for (;;) {
        ssize_t n = read(fileno(file->stream), file->ahead.get(), readAheadSize);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            file->atEnd = true;
            *error = n < 0;
            return false;
        }
        file->aheadStart = 0;
        file->aheadEnd = static_cast<size_t>(n);
        return true;
    }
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

void dosBinaryMode(DosFile* file) {
    if (file) file->binary = true;
}

bool dosClose(DosFile* file) {
    if (!file) return false;
    bool closed = file->writing ? finishWrite(file) : std::fclose(file->stream) == 0;
    delete file;
    return closed;
}

DosFile* dosCreateNew(const char* path) {
    std::string hostPath;
    if (!resolveHostPath(path, hostPath)) return nullptr;
    int fd = open(hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, newFileMode());
    if (fd < 0) return nullptr;
    FILE* stream = fdopen(fd, "w");
    if (!stream) {
        close(fd);
        unlink(hostPath.c_str());
        return nullptr;
    }
    return new DosFile{stream, true, false, {}, {}};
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
