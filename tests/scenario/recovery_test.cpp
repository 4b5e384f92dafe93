// Recovery files, as the emergency exits write them: a name that fits beside
// a document of any name and in the home directory, never a half-written
// file left anywhere, and the original's permissions and owner.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "edit/edit_window.h"
#include "platform/dos.h"
#include "support/editor_harness.h"
#include "text/recovery.h"
#include "unit/edit/edit_fixture.h"

namespace {

// name opened in dir (made there first unless it is new) and "abc" typed in.
Document* modifiedDocument(const std::string& dir, const std::string& name, bool exists = true) {
    harness::useConfiguration("statusON = 1\n");
    if (exists) harness::writeFile(dir + name, "old\r\n");
    editfix::enterHostDirectory(dir);
    harness::startEditor({name});
    harness::queueText("abc");
    harness::runScript();
    return editWindow->document;
}

// The host path of the recovery file, or "" when none was written.
std::string recover(const Document* document) {
    char written[dosPathSize];
    if (!writeRecoveryFile(document, written, dosPathSize)) return "";
    char host[dosPathSize];
    return dosHostPath(written, host, dosPathSize) ? host : "";
}

std::string nameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }
std::string directoryOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* listing = opendir(dir.c_str())) {
        while (dirent* entry = readdir(listing))
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        closedir(listing);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// HOME set for one test (a new directory unless one is given).
struct HomeDirectory {
    std::string path;
    std::string before;
    bool had;
    explicit HomeDirectory(std::string directory = harness::makeTempDir()) : path(std::move(directory)) {
        const char* old = std::getenv("HOME");
        had = old != nullptr;
        if (had) before = old;
        setenv("HOME", path.c_str(), 1);
    }
    ~HomeDirectory() {
        if (had) setenv("HOME", before.c_str(), 1);
        else unsetenv("HOME");
    }
};

}  // namespace

// Names of 242 to 255 bytes leave no room for ".kob-recovered": they are cut
// and numbered, beside the document and in the home directory alike.
TEST(RecoveryFiles, ANameTooLongForTheSuffixIsCutAndNumbered) {
    struct Case {
        size_t length;
        bool besideGone;  // the document's directory was removed: the home directory takes it
        const char* suffix;
    } cases[] = {
        {241, false, ".kob-recovered"},   {242, false, ".kob-recovered.1"}, {255, false, ".kob-recovered.1"},
        {241, true, ".kob-recovered"},    {255, true, ".kob-recovered.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + (c.besideGone ? " home" : " beside"));
        HomeDirectory home;
        std::string dir = harness::makeTempDir();
        std::string name = std::string(c.length - 4, 'n') + ".txt";
        Document* document = modifiedDocument(dir, name);
        if (c.besideGone) {
            ASSERT_EQ(unlink((dir + name).c_str()), 0);
            ASSERT_EQ(rmdir(dir.c_str()), 0);
        }
        std::string written = recover(document);
        ASSERT_NE(written, "");
        EXPECT_EQ(directoryOf(written), c.besideGone ? home.path : dir);
        bool cut = c.length + std::string(".kob-recovered").size() > 255;
        EXPECT_EQ(nameOf(written), (cut ? name.substr(0, 237) : name) + c.suffix);
        EXPECT_LE(nameOf(written).size(), 255u);
        EXPECT_EQ(harness::readFile(written), "abcold\r\n");
    }
}

// A second recovery of the same long name takes the next number.
TEST(RecoveryFiles, CutNamesNeverReplaceEachOther) {
    std::string dir = harness::makeTempDir();
    std::string name = std::string(251, 'n') + ".txt";
    Document* document = modifiedDocument(dir, name);
    std::string first = recover(document), second = recover(document);
    EXPECT_EQ(nameOf(first), name.substr(0, 237) + ".kob-recovered.1");
    EXPECT_EQ(nameOf(second), name.substr(0, 237) + ".kob-recovered.2");
}

// Room for a part of the text only: what was written there is removed, and
// the whole text goes to the home directory.
TEST(RecoveryFiles, AFailedWriteLeavesNoPartOfTheFileBehind) {
    std::string dir = harness::makeTempDir();
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a small disk here";
    std::string text;
    for (int i = 0; text.size() < 12000; ++i) text += "line " + std::to_string(i) + "\r\n";
    harness::writeFile(dir + "doc.txt", text);
    // 3 of the disk's 16 pages hold the document; the filler leaves one free.
    harness::writeFile(dir + "filler", std::string(12 * 4096, 'f'));
    HomeDirectory home;
    Document* document = modifiedDocument(dir, "doc.txt", false);
    std::string written = recover(document);
    std::vector<std::string> besideDocument = namesIn(dir);
    editfix::enterHostDirectory("/");  // a disk in use cannot be unmounted
    ASSERT_EQ(umount(dir.c_str()), 0);
    EXPECT_EQ(besideDocument, (std::vector<std::string>{"doc.txt", "filler"}));
    EXPECT_EQ(written, home.path + "doc.txt.kob-recovered");
    EXPECT_EQ(harness::readFile(written), "abc" + text);
}

TEST(RecoveryFiles, NothingIsLeftWhenTheTextFitsNowhere) {
    std::string dir = harness::makeTempDir();
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=8k") != 0) GTEST_SKIP() << "cannot mount a small disk here";
    Document* document = modifiedDocument(dir, "doc.txt", false);
    for (int i = 0; i < 1000; ++i) harness::queueText("0123456789");
    harness::runScript();
    std::string written;
    {
        HomeDirectory home(dir);  // the same small disk
        written = recover(document);
    }
    std::vector<std::string> names = namesIn(dir);
    editfix::enterHostDirectory("/");
    ASSERT_EQ(umount(dir.c_str()), 0);
    EXPECT_EQ(written, "");
    EXPECT_EQ(names, std::vector<std::string>{});
}

// The copy is as private as the file; a new document's only its owner's.
TEST(RecoveryFiles, TheCopyHasTheOriginalsPermissions) {
    struct Case {
        mode_t mode;  // 0: a new document, no file yet
        mode_t expected;
    } cases[] = {{0600, 0600}, {0640, 0640}, {0604, 0604}, {0444, 0444}, {0, 0600}};
    mode_t mask = umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::string dir = harness::makeTempDir();
        Document* document = modifiedDocument(dir, "notes.txt", c.mode != 0);
        if (c.mode) {
            ASSERT_EQ(chmod((dir + "notes.txt").c_str(), c.mode), 0);
        }
        std::string written = recover(document);
        ASSERT_NE(written, "");
        struct stat status;
        ASSERT_EQ(stat(written.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.expected);
    }
    umask(mask);
}

// Where the process may give files away (as root), the copy is the owner's
// of the file, not the one who ran the editor.
TEST(RecoveryFiles, TheCopyBelongsToTheOwnerOfTheFile) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
    std::string dir = harness::makeTempDir();
    Document* document = modifiedDocument(dir, "notes.txt");
    ASSERT_EQ(chown((dir + "notes.txt").c_str(), 12345, 23456), 0);
    ASSERT_EQ(chmod((dir + "notes.txt").c_str(), 0640), 0);
    std::string written = recover(document);
    ASSERT_NE(written, "");
    struct stat status;
    ASSERT_EQ(stat(written.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 12345u);
    EXPECT_EQ(status.st_gid, 23456u);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}
