/*
 * Gives each test its own scratch directory as the current DOS directory, and takes it away
 * afterwards. SetUp derives both path forms, which the helpers prefix to relative names, so a test
 * can act through the DOS calls and check the result on the host, or the reverse. A derived
 * fixture with its own SetUp must call this one before using the helpers.
 */
#pragma once
// A fresh directory under /tmp for each test, made the current directory,
// known by its host path and by its DOS path ("C:\TMP\K..." in capitals).
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/dos.h"
#include "support/scratch_dir.h"

class DosTestDir : public testing::Test {
protected:
    void SetUp() override {
        hostDir = scratch::makeDir("k");  // 7 characters: a short name, shown in capitals
        ASSERT_FALSE(hostDir.empty());
        hostDir.pop_back();
        dosDir = "C:";
        for (char c : hostDir) dosDir += c == '/' ? '\\' : static_cast<char>(std::toupper(c));
        char resolved[dosPathSize];
        // The capitals must lead back to the lower-case directory on disk, or later checks would
        // look elsewhere.
        ASSERT_TRUE(dosHostPath(dosDir.c_str(), resolved, sizeof resolved));
        ASSERT_EQ(resolved, hostDir);
        ASSERT_TRUE(dosChangeDirectory(dosDir.c_str()));
    }

    void TearDown() override {
        // Environment and current drive belong to the process and would carry over into the next
        // test.
        unsetenv("KOB_DRIVE_D");
        unsetenv("KOB_DRIVE_E");
        dosSetDrive(3);
        nftw(hostDir.c_str(), allowRemoval, 16, FTW_PHYS);
        // FTW_DEPTH visits contents before their directory, since remove() takes only empty
        // directories.
        nftw(hostDir.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    std::string host(const std::string& relative) const { return hostDir + "/" + relative; }
    std::string dos(const std::string& relative) const { return dosDir + "\\" + relative; }

    void writeFile(const std::string& relative, const std::string& bytes) const {
        FILE* file = std::fopen(host(relative).c_str(), "wb");
        ASSERT_NE(file, nullptr) << relative;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }

    std::string readFile(const std::string& relative) const {
        std::string bytes;
        FILE* file = std::fopen(host(relative).c_str(), "rb");
        // Tells a missing file from an empty one, which gives "".
        if (!file) return "<missing>";
        for (int c; (c = std::fgetc(file)) != EOF;) bytes += static_cast<char>(c);
        std::fclose(file);
        return bytes;
    }

    void makeDir(const std::string& relative) const { ASSERT_EQ(mkdir(host(relative).c_str(), 0755), 0); }

    // Permission checks do not hold for root: run the check in a child that
    // has given root's rights up.
    bool withoutRootRights(const std::function<bool()>& check) const {
        if (geteuid() != 0) return check();
        chmod(hostDir.c_str(), 0755);
        pid_t child = fork();
        if (child == 0) {
            // The group goes first: after setuid the child may no longer change it.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
            // Only the exit status comes back; variables the check sets stay in the child.
            _exit(check() ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::string hostDir;
    std::string dosDir;

private:
    static int allowRemoval(const char* path, const struct stat*, int type, struct FTW*) {
        if (type == FTW_D || type == FTW_DNR) chmod(path, 0700);
        return 0;
    }
    static int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
        std::remove(path);
        return 0;
    }
};
