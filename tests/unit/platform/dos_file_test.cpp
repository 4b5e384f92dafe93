/*
 * Reads, writes and replaces text files through the DOS file calls, on real files in the test's
 * own directory. Reads must cut lines as the C runtime's fgets does. Saves go through
 * dosOpenWrite, dosWrite and dosClose, and the target may change only at the close. After a
 * refused or failed save the tests look for the old bytes and list the directory for leftovers.
 */
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "unit/platform/dos_test_dir.h"

namespace {

class DosTextFile : public DosTestDir {
protected:
    // Everything in the directory, hidden names included: no save may leave
    // its temporary file behind.
    std::set<std::string> entries(const std::string& relative = ".") const {
        std::set<std::string> names;
        // A directory that cannot be opened gives an empty set, which then differs from the
        // expected names.
        if (DIR* dir = opendir(host(relative).c_str())) {
            while (dirent* entry = readdir(dir)) {
                std::string name = entry->d_name;
                if (name != "." && name != "..") names.insert(name);
            }
            closedir(dir);
        }
        return names;
    }
    // Gives the mode of a link's target, since stat follows links, and 0 if there is no such file.
    mode_t modeOf(const std::string& relative) const {
        struct stat status;
        return stat(host(relative).c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
    }
    static bool save(const std::string& dosPath, const std::string& text) {
        DosFile* file = dosOpenWrite(dosPath.c_str());
        if (!file) return false;
        bool written = dosWrite(file, text.data(), static_cast<int>(text.size()));
        // dosClose stands first so that it runs even after a failed write; the other way round, &&
        // would skip it and leave the file open.
        return dosClose(file) && written;
    }
};

TEST_F(DosTextFile, LinesReadAsTheRuntimeReadsThem) {
    std::string longLine(300, 'x');
    writeFile("text.txt", "abc\r\n" + longLine + "\n\nlast");
    DosFile* file = dosOpenRead("TEXT.TXT");
    ASSERT_NE(file, nullptr);
    char buffer[256];
    std::string lines[5];
    for (std::string& line : lines) {
        // The buffer holds 255 characters and the terminator, so the 300 x's arrive as a piece of
        // 255 without a line end and one of 45 with it.
        ASSERT_EQ(dosReadLine(file, buffer, sizeof buffer), buffer);
        line = buffer;
    }
    EXPECT_EQ(lines[0], "abc\r\n");
    EXPECT_EQ(lines[1], std::string(255, 'x'));
    EXPECT_EQ(lines[2], std::string(45, 'x') + "\n");
    EXPECT_EQ(lines[3], "\n");
    EXPECT_EQ(lines[4], "last");
    EXPECT_EQ(dosReadLine(file, buffer, sizeof buffer), nullptr);
    // A file opened for reading takes no writes.
    EXPECT_EQ(dosWrite(file, "x", 1), false);
    EXPECT_TRUE(dosClose(file));
}

// Lines of every length from empty to past the piece size, CR LF and LF,
// no line end at the very end, and more bytes than one read-ahead holds:
// piece by piece the same as the C runtime's fgets, whatever the buffer size,
// and like it leaving the buffer after the piece's terminator untouched.
TEST_F(DosTextFile, LineReadsMatchTheRuntimeAcrossReadAheads) {
    std::string text;
    for (int i = 0; text.size() < 700000; ++i) {
        text += std::string(static_cast<size_t>(i * 37 % 400), static_cast<char>('a' + i % 26));
        text += i % 3 ? "\n" : "\r\n";
    }
    text += "no line end";
    writeFile("big.txt", text);
    // Size 2 has room for one character and the terminator, so CR and LF come in separate pieces.
    for (int size : {2, 7, 256}) {
        FILE* reference = std::fopen(host("big.txt").c_str(), "rb");
        DosFile* file = dosOpenRead("BIG.TXT");
        ASSERT_NE(reference, nullptr);
        ASSERT_NE(file, nullptr);
        std::vector<char> expected(static_cast<size_t>(size)), got(static_cast<size_t>(size));
        for (int piece = 0;; ++piece) {
            // With the same filler in both buffers, a stray byte stored after the terminator shows
            // when the whole vectors are compared.
            std::fill(expected.begin(), expected.end(), '#');
            std::fill(got.begin(), got.end(), '#');
            char* want = std::fgets(expected.data(), size, reference);
            char* have = dosReadLine(file, got.data(), size);
            ASSERT_EQ(want == nullptr, have == nullptr) << "size " << size << ", piece " << piece;
            if (!want) break;
            ASSERT_STREQ(have, want) << "size " << size << ", piece " << piece;
            ASSERT_EQ(got, expected) << "size " << size << ", piece " << piece;
        }
        std::fclose(reference);
        EXPECT_TRUE(dosClose(file));
    }
}

TEST_F(DosTextFile, SaveWritesCrLfIntoANewFile) {
    // A new file's mode depends on the umask: 0666 without the bits of 022 is the 0644 expected
    // below.
    umask(022);
    DosFile* file = dosOpenWrite("NEW.TXT");
    ASSERT_NE(file, nullptr);
    // The word "two" is split between two writes. Each LF grows to CR LF, so the nine bytes
    // written become twelve in the file.
    EXPECT_TRUE(dosWrite(file, "one\ntw", 6));
    EXPECT_TRUE(dosWrite(file, "o\n\n", 3));
    EXPECT_TRUE(dosWrite(file, "", 0));
    EXPECT_EQ(readFile("new.txt"), "<missing>");  // nothing replaced before the close
    char line[8];
    EXPECT_EQ(dosReadLine(file, line, sizeof line), nullptr);
    EXPECT_TRUE(dosClose(file));
    EXPECT_EQ(readFile("new.txt"), "one\r\ntwo\r\n\r\n");
    EXPECT_EQ(modeOf("new.txt"), 0644u);
    EXPECT_EQ(entries(), (std::set<std::string>{"new.txt"}));
}

TEST_F(DosTextFile, SaveKeepsModeAndFollowsLinks) {
    writeFile("plain.txt", "old\n");
    chmod(host("plain.txt").c_str(), 0640);
    makeDir("real");
    writeFile("real/target.txt", "old\n");
    chmod(host("real/target.txt").c_str(), 0600);
    symlink("real/target.txt", host("link.txt").c_str());
    // This link's target does not exist yet; the save must create it in "real" and leave the link
    // in place.
    symlink("real/created.txt", host("dangling.txt").c_str());

    EXPECT_TRUE(save("PLAIN.TXT", "new\n"));
    EXPECT_EQ(readFile("plain.txt"), "new\r\n");
    EXPECT_EQ(modeOf("plain.txt"), 0640u);

    EXPECT_TRUE(save("LINK.TXT", "via link\n"));
    EXPECT_TRUE(save("DANGLING.TXT", "made\n"));
    struct stat status;
    // lstat looks at the link itself where stat would follow it, so a link replaced by a plain
    // file would be noticed.
    ASSERT_EQ(lstat(host("link.txt").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(readFile("real/target.txt"), "via link\r\n");
    EXPECT_EQ(modeOf("real/target.txt"), 0600u);
    EXPECT_EQ(readFile("real/created.txt"), "made\r\n");
    EXPECT_EQ(entries(), (std::set<std::string>{"plain.txt", "real", "link.txt", "dangling.txt"}));
    EXPECT_EQ(entries("real"), (std::set<std::string>{"target.txt", "created.txt"}));
}

TEST_F(DosTextFile, FailedSaveLeavesTheOldFile) {
    writeFile("keep.txt", "old bytes\n");
    // The file grows past the limit: the writes or the flush fail.
    struct rlimit limit, old;
    getrlimit(RLIMIT_FSIZE, &old);
    limit = old;
    limit.rlim_cur = 100;
    // Growing a file past the limit raises SIGXFSZ, which by default ends the process. Ignored, it
    // lets the write fail with an error that the save can report.
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_FALSE(save("KEEP.TXT", std::string(1000, 'y')));
    // Only the soft limit was lowered, so it can be raised again without special rights. This must
    // happen before the test writes other files.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(readFile("keep.txt"), "old bytes\n");
    EXPECT_EQ(entries(), (std::set<std::string>{"keep.txt"}));

    // All is written, but the name has become a directory by the close.
    DosFile* file = dosOpenWrite("LATE.TXT");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(dosWrite(file, "text\n", 5));
    makeDir("late.txt");
    EXPECT_FALSE(dosClose(file));
    EXPECT_EQ(entries(), (std::set<std::string>{"keep.txt", "late.txt"}));
}

TEST_F(DosTextFile, WhatCannotBeOpened) {
    makeDir("dir");
    // A plain open of a pipe can wait for the other end and hang the test; both open calls must
    // refuse it instead.
    mkfifo(host("pipe").c_str(), 0644);
    for (const char* name : {"DIR", "MISSING\\X.TXT", "PIPE"}) {
        EXPECT_EQ(dosOpenWrite(name), nullptr) << name;
        EXPECT_EQ(dosOpenRead(name), nullptr) << name;
    }
    EXPECT_EQ(dosOpenRead("NONE.TXT"), nullptr);
    EXPECT_EQ(dosOpenWrite("BAD*.TXT"), nullptr);
    // Closing a null file is allowed and reports failure.
    EXPECT_FALSE(dosClose(nullptr));
    EXPECT_EQ(entries(), (std::set<std::string>{"dir", "pipe"}));
}

TEST_F(DosTextFile, NoPermissionLeavesTheOldFile) {
    makeDir("locked");
    writeFile("locked/old.txt", "old\n");
    chmod(host("locked/old.txt").c_str(), 0666);
    makeDir("open");
    // The two directories are opposite cases: "locked" holds a writable file in a directory closed
    // to writing, "open" a read-only file in a writable directory. A rename needs rights to the
    // directory only, so the second file would be replaced if its own mode were not respected.
    writeFile("open/readonly.txt", "old\n");
    chmod(host("open/readonly.txt").c_str(), 0444);
    chmod(host("open").c_str(), 0777);
    // The directory is closed last, after the file in it has been written.
    chmod(host("locked").c_str(), 0555);
    std::string locked = dos("LOCKED\\OLD.TXT");
    // Root passes permission checks, so the saves must be tried without its rights. The lambda is
    // true only if all three opens are refused.
    EXPECT_TRUE(withoutRootRights([&] {
        return !dosOpenWrite(locked.c_str()) && !dosOpenWrite("OPEN\\READONLY.TXT") &&
               !dosOpenWrite("LOCKED\\NEW.TXT");
    }));
    EXPECT_EQ(readFile("locked/old.txt"), "old\n");
    EXPECT_EQ(readFile("open/readonly.txt"), "old\n");
    EXPECT_EQ(entries("locked"), (std::set<std::string>{"old.txt"}));
    EXPECT_EQ(entries("open"), (std::set<std::string>{"readonly.txt"}));
}

}  // namespace
