// kob as a user gets it: installed with cmake --install, or unpacked from the
// Debian package, run with no EPATH and an empty HOME. It finds the
// configuration installed beside it and runs on the shipped key map.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "e2e/editor/editor_terminal.h"

namespace {

bool exists(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

// The names in a directory, "." and ".." left out, each followed by a blank.
std::string namesIn(const std::string& dir) {
    std::string names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* entry = readdir(d)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names += name + " ";
        }
        closedir(d);
    }
    return names;
}

// The command's standard output; status its exit status.
std::string run(const std::string& command, int* status) {
    std::string output;
    if (std::FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
        int result = pclose(pipe);
        *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    } else {
        *status = -1;
    }
    return output;
}

// The package has the manual page gzipped and the licence as its copyright
// file, where the install has them as they are in the sources.
void expectInstalledFiles(const std::string& prefix, bool package = false) {
    for (const char* file : {"bin/kob", "share/kob/e_config.dat", "share/doc/kob/README.md",
                             "share/doc/kob/keys.md", "share/doc/kob/configuration.md"})
        EXPECT_TRUE(exists(prefix + file)) << prefix + file;
    const std::string manual = prefix + "share/man/man1/kob.1", licence = prefix + "share/doc/kob/LICENSE";
    const std::string gzipped = manual + ".gz", copyright = prefix + "share/doc/kob/copyright";
    for (const std::string& file : {manual, licence}) EXPECT_EQ(exists(file), !package) << file;
    for (const std::string& file : {gzipped, copyright}) EXPECT_EQ(exists(file), package) << file;
    std::string source = e2e::readFile(KOB_SOURCE_DIR "/docs/kob.1");
    int status = -1;
    EXPECT_EQ(package ? run("gzip -dc '" + gzipped + "'", &status) : e2e::readFile(manual), source);
    EXPECT_EQ(e2e::readFile(package ? copyright : licence), e2e::readFile(KOB_SOURCE_DIR "/LICENSE"));
}

// Keys only the shipped configuration binds: on the built-in defaults F1,
// F9 and Alt+X would all be unbound keys.
void expectShippedKeyMap(const std::string& binary) {
    std::string dir = e2e::makeTempDir(), home = e2e::makeTempDir();
    PtyTerminal t;
    std::string script = "cd '" + dir + "' && exec \"$0\"";
    ASSERT_TRUE(t.start({"/bin/sh", "-c", script, binary}, {"EPATH", "XDG_CONFIG_HOME", "HOME=" + home}));
    ASSERT_TRUE(t.waitFor([&] { return t.shows("File  Edit  Search  Options") && t.shows("KOB-Editor V1.01"); }))
        << t.screenText();
    t.send("\x1bOP");  // F1: the help screen, listing the installed configuration's keys
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(1).find("[Help]") != std::string::npos; })) << t.screenText();
    t.send("\x1b");  // Esc leaves it
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(1).find("[Help]") == std::string::npos; })) << t.screenText();
    t.send("typed");
    t.send("\x1b[20~");  // F9: the command line
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(24).find("CMD>") != std::string::npos; })) << t.screenText();
    t.send("\x1b");  // Esc closes it
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(24).find("CMD>") == std::string::npos; })) << t.screenText();
    t.send("\x1bx");  // Alt+X: ConfExit asks about the typed text
    ASSERT_TRUE(t.waitForText("File is not saved! Save it now?")) << t.screenText();
    t.send("\x1b[C\r");  // Right to "< No >", Enter
    int status = -1;
    ASSERT_TRUE(t.waitForExit(&status)) << t.screenText();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(namesIn(dir), "");  // "No" leaves the typed text unsaved
}

}  // namespace

TEST(Install, TheInstalledKobRunsOnItsShippedConfiguration) {
    std::string prefix = e2e::makeTempDir() + "usr/";
    int status = -1;
    std::string output = run("'" KOB_CMAKE "' --install '" KOB_BUILD_DIR "' --prefix '" + prefix + "'", &status);
    ASSERT_EQ(status, 0) << output;
    expectInstalledFiles(prefix);
    expectShippedKeyMap(prefix + "bin/kob");
}

TEST(Install, TheDebianPackageUnpackedRunsOnItsShippedConfiguration) {
    int status = -1;
    run("dpkg-deb --version", &status);
    if (status != 0) GTEST_SKIP() << "dpkg-deb is missing";
    std::string dir = e2e::makeTempDir();
    std::string output = run("'" KOB_CPACK "' --config '" KOB_BUILD_DIR "/CPackConfig.cmake' -G DEB -B '" + dir + "'", &status);
    ASSERT_EQ(status, 0) << output;
    std::string architecture = run("dpkg --print-architecture", &status);
    architecture.erase(architecture.find_last_not_of('\n') + 1);
    std::string package = dir + "kob_" KOB_VERSION "_" + architecture + ".deb";
    ASSERT_TRUE(exists(package)) << output;

    EXPECT_EQ(run("dpkg-deb -f '" + package + "' Package Version Section", &status),
              "Package: kob\nVersion: " KOB_VERSION "\nSection: editors\n");
    std::string root = dir + "root/";
    output = run("dpkg-deb -x '" + package + "' '" + root + "'", &status);
    ASSERT_EQ(status, 0) << output;
    expectInstalledFiles(root + "usr/", true);
    std::string binary = root + "usr/bin/kob";
    // Position-independent, and stripped of its symbols and debugging information.
    EXPECT_NE(run("readelf -h '" + binary + "'", &status).find("DYN ("), std::string::npos);
    std::string sections = run("readelf -S -W '" + binary + "'", &status);
    EXPECT_EQ(sections.find(".symtab"), std::string::npos);
    EXPECT_EQ(sections.find(".debug_info"), std::string::npos);
    // The dependencies dpkg-shlibdeps read off the program: none for a static
    // one, the C library's package at least for one that loads shared libraries.
    std::string depends = run("dpkg-deb -f '" + package + "' Depends", &status);
    depends.erase(depends.find_last_not_of('\n') + 1);
    bool shared = run("readelf -d '" + binary + "'", &status).find("(NEEDED)") != std::string::npos;
    if (shared) EXPECT_NE(depends.find("libc6"), std::string::npos) << depends;
    else EXPECT_EQ(depends, "") << depends;
    expectShippedKeyMap(binary);
}
