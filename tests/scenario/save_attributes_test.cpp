// A save keeps what the file carried beside its text: its POSIX ACL (and so
// the group bits of its mode), its user. and security. extended attributes.
// Where the new file cannot be given them, the old file is written in place.
// Set with setfacl and setfattr; skipped where the file system has neither.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/dispatcher.h"
#include "app/main_loop.h"
#include "edit/edit_window.h"
#include "support/editor_harness.h"
#include "unit/edit/edit_fixture.h"
#include "vocabulary/commands.h"

namespace {

bool run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

// The bytes of one extended attribute; "" when the file has none of that name.
std::string attribute(const std::string& path, const char* name) {
    char value[4096];
    ssize_t length = getxattr(path.c_str(), name, value, sizeof value);
    return length < 0 ? "" : std::string(value, static_cast<size_t>(length));
}

struct stat statusOf(const std::string& path) {
    struct stat status {};
    stat(path.c_str(), &status);
    return status;
}

std::vector<std::string> hiddenNamesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* listing = opendir(dir.c_str())) {
        while (dirent* entry = readdir(listing))
            if (std::string(entry->d_name).rfind(".kob-", 0) == 0) names.push_back(entry->d_name);
        closedir(listing);
    }
    return names;
}

void openTypeAndSave(const std::string& dir, const std::string& name) {
    harness::useConfiguration("statusON = 1\n");
    editfix::enterHostDirectory(dir);
    harness::startEditor({name});
    harness::queueText("new ");
    harness::runScript();
    dispatchCommand(cmdFileSave, editWindow);
}

// A file in a fresh directory; false (with the reason) where the tools or
// the file system cannot give it the attributes.
bool fileWithAttributes(const std::string& path, std::string* why) {
    harness::writeFile(path, "old\r\n");
    chmod(path.c_str(), 0640);
    if (!run("setfacl -m u:12345:rw,g::r '" + path + "'")) {
        *why = "setfacl is missing or the file system takes no ACL";
        return false;
    }
    if (!run("setfattr -n user.note -v kept '" + path + "'")) {
        *why = "setfattr is missing or the file system takes no user attributes";
        return false;
    }
    return true;
}

}  // namespace

TEST(SaveAttributes, TheAclAndTheUserAndSecurityAttributesAreKept) {
    std::string dir = harness::makeTempDir();
    std::string path = dir + "notes.txt";
    std::string why;
    if (!fileWithAttributes(path, &why)) GTEST_SKIP() << why;
    // A security attribute root may give (file capabilities: cap_net_raw=ep).
    bool security = geteuid() == 0 && run("setfattr -n security.capability -v 0x0100000200200000000000000000000000000000 '" +
                                          path + "'");
    std::string acl = attribute(path, "system.posix_acl_access");
    std::string capability = attribute(path, "security.capability");
    mode_t mode = statusOf(path).st_mode & 07777;
    ASSERT_NE(acl, "");
    ASSERT_EQ(mode & 070, 060u) << "the ACL's mask rw- shows as the group bits";
    openTypeAndSave(dir, "notes.txt");
    EXPECT_EQ(harness::readFile(path), "new old\r\n");
    EXPECT_EQ(editWindow->document->modified, 0);
    EXPECT_EQ(attribute(path, "system.posix_acl_access"), acl);
    EXPECT_EQ(statusOf(path).st_mode & 07777, mode) << "the group gets no more than the mask gave";
    EXPECT_EQ(attribute(path, "user.note"), "kept");
    if (security) {
        EXPECT_EQ(attribute(path, "security.capability"), capability);
    }
    EXPECT_EQ(hiddenNamesIn(dir), std::vector<std::string>{});
}

// Without the right to set file capabilities (as any user but root), the
// new file could not carry the old one's: the old file is written in place,
// so that it keeps its inode, its ACL and its other attributes (the kernel
// itself takes the capability away from a file written to).
TEST(SaveAttributes, WhereTheNewFileCannotCarryThemTheOldFileIsWrittenInPlace) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the file a capability first";
    std::string dir = harness::makeTempDir();
    std::string path = dir + "notes.txt";
    std::string why;
    if (!fileWithAttributes(path, &why)) GTEST_SKIP() << why;
    // Given to nobody first: a change of owner takes capabilities away.
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
    if (!run("setfattr -n security.capability -v 0x0100000200200000000000000000000000000000 '" + path + "'"))
        GTEST_SKIP() << "the file system takes no file capabilities";
    std::string acl = attribute(path, "system.posix_acl_access");
    ino_t inode = statusOf(path).st_ino;
    // As nobody, keeping root as the saved user to come back to.
    ASSERT_EQ(setresgid(65534, 65534, 0), 0);
    ASSERT_EQ(setresuid(65534, 65534, 0), 0);
    openTypeAndSave(dir, "notes.txt");
    uint8_t modified = editWindow->document->modified;
    ASSERT_EQ(setresuid(0, 0, 0), 0);
    ASSERT_EQ(setresgid(0, 0, 0), 0);
    EXPECT_EQ(modified, 0);
    EXPECT_EQ(harness::readFile(path), "new old\r\n");
    EXPECT_EQ(statusOf(path).st_ino, inode);
    EXPECT_EQ(attribute(path, "system.posix_acl_access"), acl);
    EXPECT_EQ(attribute(path, "user.note"), "kept");
    EXPECT_EQ(statusOf(path).st_uid, 65534u);
    EXPECT_EQ(hiddenNamesIn(dir), std::vector<std::string>{});
}
