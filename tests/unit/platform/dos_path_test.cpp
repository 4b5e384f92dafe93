/*
 * Resolves DOS paths to host paths and checks current directories, drives and long names. The
 * helpers turn a failing call into "<fails>", so that results compare as plain strings. Changing
 * the directory of the current drive also moves the host's working directory, so tests check both.
 * Names once given by a listing or a look-up influence later ones, which makes the order of steps
 * part of several tests.
 */
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "unit/platform/dos_test_dir.h"

namespace {

class DosPath : public DosTestDir {
protected:
    std::string hostPathOf(const std::string& dosPath) const {
        char buffer[dosPathSize];
        if (!dosHostPath(dosPath.c_str(), buffer, sizeof buffer)) return "<fails>";
        return buffer;
    }
    std::string currentDirectory() const {
        char buffer[dosPathSize];
        if (!dosGetCurrentDirectory(buffer, sizeof buffer)) return "<fails>";
        return buffer;
    }
    // The directory's DOS path in the host's spelling, as the long-name services give it.
    std::string dosDirAsOnDisk() const {
        // Drive C: starts at the host's root, so the host path with its slashes turned round is
        // already the DOS path.
        std::string path = "C:";
        for (char c : hostDir) path += c == '/' ? '\\' : c;
        return path;
    }
    std::string hostWorkingDirectory() const {
        char buffer[PATH_MAX];
        return getcwd(buffer, sizeof buffer) ? buffer : "<fails>";
    }
};

TEST_F(DosPath, ComponentsMatchExactFirstThenIgnoringCase) {
    makeDir("Mixed");
    writeFile("lower.txt", "");
    writeFile("UPPER.TXT", "");
    writeFile("Mixed/deep.c", "");
    writeFile("readme", "");
    writeFile("README", "");
    // The same directory written with forward slashes, which must separate components too.
    std::string slashed = dosDir;
    for (char& c : slashed) c = c == '\\' ? '/' : c;
    // A name that exists keeps its spelling on disk, while a new one is made in small letters:
    // "NewDir\\New.C" gives "newdir/new.c". "C:MIXED" has no backslash after the colon and so
    // starts from the drive's current directory.
    const std::pair<std::string, std::string> cases[] = {
        {"LOWER.TXT", "lower.txt"},
        {"upper.txt", "UPPER.TXT"},
        {"MIXED\\DEEP.C", "Mixed/deep.c"},
        {"mixed/Deep.C", "Mixed/deep.c"},
        {"MIXED\\..\\LOWER.TXT", "lower.txt"},
        {".\\MIXED\\.\\NEW.C", "Mixed/new.c"},
        {"NEW.TXT", "new.txt"},
        {"NewDir\\New.C", "newdir/new.c"},
        {"readme", "readme"},
        {"README", "README"},
        {"ReadMe", "README"},  // the name the listing shows for README
        {dosDir + "\\MIXED", "Mixed"},
        {slashed + "/mixed/DEEP.C", "Mixed/deep.c"},
        {"C:MIXED\\DEEP.C", "Mixed/deep.c"},
        {"c:" + dosDir.substr(2) + "\\\\LOWER.TXT", "lower.txt"},
    };
    for (const auto& [dosPath, hostRelative] : cases)
        EXPECT_EQ(hostPathOf(dosPath), host(hostRelative)) << dosPath;
    EXPECT_EQ(hostPathOf("C:\\"), "/");
    std::string upToRoot = dosDir;
    // Adds one ".." for each slash after the first. For "/tmp/x" that is one, and the ".." added
    // in the check below takes the last step to the root.
    for (size_t i = hostDir.find('/', 1); i != std::string::npos; i = hostDir.find('/', i + 1)) upToRoot += "\\..";
    EXPECT_EQ(hostPathOf(upToRoot + "\\.."), "/");
}

TEST_F(DosPath, RefusedPathsAndBufferLimits) {
    // Refused are a climb above the root, wildcards in a name, and drives that are not there.
    for (const char* bad : {"C:\\..", "NEW*.TXT", "A?B", "A:B", "Q:\\X"})
        EXPECT_EQ(hostPathOf(bad), "<fails>") << bad;
    std::string deep;
    while (deep.size() < dosPathSize) deep += "ABCDEFGH\\";
    // The path is at least dosPathSize characters long, so it cannot fit with its terminator.
    EXPECT_EQ(hostPathOf(deep), "<fails>");
    EXPECT_FALSE(dosChangeDirectory(deep.c_str()));

    // The calls are told of eight bytes only; the four after them are guards that must keep their
    // "#".
    char small[8 + 4];
    std::memset(small, '#', sizeof small);
    EXPECT_FALSE(dosHostPath("X.TXT", small, 8));
    EXPECT_FALSE(dosGetCurrentDirectory(small, 8));
    // The failed calls leave an empty string, not part of a path.
    EXPECT_EQ(small[0], '\0');
    EXPECT_EQ(std::string(small + 8, 4), "####");
    // The smallest buffer that works holds the path and its terminator; one byte less must fail,
    // as the last check shows.
    std::string exact(dosDir.size() + 1, '#');
    EXPECT_TRUE(dosGetCurrentDirectory(exact.data(), static_cast<int>(exact.size())));
    EXPECT_EQ(exact.c_str(), dosDir);
    EXPECT_FALSE(dosGetCurrentDirectory(exact.data(), static_cast<int>(dosDir.size())));
}

TEST_F(DosPath, ChangeDirectoryFollowsTheHost) {
    makeDir("Sub");
    makeDir("Sub/Long Directory Name");
    writeFile("file.txt", "");
    EXPECT_EQ(currentDirectory(), dosDir);
    EXPECT_TRUE(dosChangeDirectory("sub"));
    EXPECT_EQ(currentDirectory(), dosDir + "\\SUB");
    EXPECT_EQ(hostWorkingDirectory(), host("Sub"));
    // The alias of "Long Directory Name": the blank is dropped, six letters are kept and "~1" is
    // added. The current directory then shows the alias, the host its own name.
    EXPECT_TRUE(dosChangeDirectory("LONGDI~1"));
    EXPECT_EQ(currentDirectory(), dosDir + "\\SUB\\LONGDI~1");
    EXPECT_EQ(hostWorkingDirectory(), host("Sub/Long Directory Name"));
    EXPECT_TRUE(dosChangeDirectory("..\\.."));
    EXPECT_EQ(currentDirectory(), dosDir);
    // A refused change must leave the current directory as it was, which the next line checks.
    for (const char* bad : {"FILE.TXT", "MISSING", "C:\\.."}) EXPECT_FALSE(dosChangeDirectory(bad)) << bad;
    EXPECT_EQ(currentDirectory(), dosDir);
    EXPECT_TRUE(dosChangeDirectory("C:\\"));
    EXPECT_EQ(currentDirectory(), "C:\\");
    EXPECT_EQ(hostWorkingDirectory(), "/");
}

TEST_F(DosPath, EachDriveKeepsItsDirectory) {
    makeDir("usb");
    makeDir("usb/Photos");
    // The slash at the end must not turn up doubled in the host paths below.
    setenv("KOB_DRIVE_D", (host("usb") + "/").c_str(), 1);
    setenv("KOB_DRIVE_E", host("absent").c_str(), 1);
    // Drives count from 1 for A:, so 3 is C: and 4 is D:. Drive 5 is E:, whose host directory does
    // not exist, and 0 and 27 lie outside the alphabet.
    EXPECT_TRUE(dosDriveReady(3));
    EXPECT_TRUE(dosDriveReady(4));
    for (int drive : {0, 1, 5, 27}) EXPECT_FALSE(dosDriveReady(drive)) << drive;

    EXPECT_TRUE(dosChangeDirectory("D:PHOTOS"));  // D: is not current: the host stays
    EXPECT_EQ(hostWorkingDirectory(), hostDir);
    EXPECT_EQ(currentDirectory(), dosDir);
    // Making D: current moves the host to the directory that D: was given while C: was still
    // current.
    EXPECT_TRUE(dosSetDrive(4));
    EXPECT_EQ(dosGetDrive(), 4);
    EXPECT_EQ(currentDirectory(), "D:\\PHOTOS");
    EXPECT_EQ(hostWorkingDirectory(), host("usb/Photos"));
    EXPECT_EQ(hostPathOf("..\\NEW.TXT"), host("usb/new.txt"));
    EXPECT_EQ(hostPathOf("C:NEW.TXT"), host("new.txt"));
    EXPECT_FALSE(dosChangeDirectory("D:\\.."));

    EXPECT_FALSE(dosSetDrive(5));
    EXPECT_FALSE(dosChangeDirectory("E:\\"));
    EXPECT_EQ(hostPathOf("E:X.TXT"), "<fails>");
    setenv("KOB_DRIVE_E", "relative/dir", 1);
    EXPECT_FALSE(dosDriveReady(5));
    // The refused switch to E: has left D: current.
    EXPECT_EQ(dosGetDrive(), 4);

    // C: comes back with the directory it had before, and the host follows.
    EXPECT_TRUE(dosSetDrive(3));
    EXPECT_EQ(currentDirectory(), dosDir);
    EXPECT_EQ(hostWorkingDirectory(), hostDir);
}

// The current directory shows each directory by the name it was given,
// which for one named beside a twin in other case stays an alias when the
// twin goes.
TEST_F(DosPath, CurrentDirectoryShowsTheNamesGivenBefore) {
    makeDir("box");
    makeDir("box/data");
    makeDir("box/DATA");
    makeDir("box/data/deep");
    // "DATA" is spelled in capitals already and owns that name, so "data" beside it is reached as
    // DATA~1.
    EXPECT_TRUE(dosChangeDirectory("BOX\\DATA~1"));
    EXPECT_EQ(hostWorkingDirectory(), host("box/data"));
    // With the twin gone, a fresh reading could show "data" as plain DATA; the alias already given
    // must stand.
    ASSERT_EQ(rmdir(host("box/DATA").c_str()), 0);
    EXPECT_EQ(hostPathOf(dosDir + "\\BOX\\OTHER"), host("box/other"));  // reads the directory again
    EXPECT_EQ(currentDirectory(), dosDir + "\\BOX\\DATA~1");
    EXPECT_TRUE(dosChangeDirectory("DEEP"));
    EXPECT_EQ(currentDirectory(), dosDir + "\\BOX\\DATA~1\\DEEP");
}

// A directory's names are not read again while it stays as it was; one that
// another program changed in between must resolve as freshly read. The pause
// lets the directory's times settle, so that its listing would be reused.
TEST_F(DosPath, AnotherProgramChangesTheDirectoryBetweenResolutions) {
    makeDir("box");
    writeFile("box/Notes.txt", "");
    writeFile("box/notes.txt", "");
    writeFile("box/Old Name.txt", "");
    usleep(250 * 1000);
    // Neither file is spelled NOTES.TXT, so each has a numbered alias, yet the plain name still
    // resolves, to Notes.txt. NEW.TXT does not exist and comes out as a new name.
    const std::pair<const char*, const char*> before[] = {
        {"BOX\\NOTES.TXT", "box/Notes.txt"},  {"BOX\\NOTES~1.TXT", "box/Notes.txt"},
        {"BOX\\NOTES~2.TXT", "box/notes.txt"}, {"BOX\\OLDNAM~1.TXT", "box/Old Name.txt"},
        {"BOX\\NEW.TXT", "box/new.txt"},
    };
    // The second pass meets an unchanged directory, where names read before may be used again, and
    // must give the same answers.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& [dosPath, hostRelative] : before) EXPECT_EQ(hostPathOf(dosPath), host(hostRelative)) << dosPath;

    // These changes go straight to the host, past the DOS calls, as another program's would.
    ASSERT_EQ(std::remove(host("box/Notes.txt").c_str()), 0);
    ASSERT_EQ(std::rename(host("box/Old Name.txt").c_str(), host("box/Other.txt").c_str()), 0);
    writeFile("box/New.txt", "");
    // NOTES~2.TXT still leads to notes.txt although its twin is gone. OLDNAM~1.TXT no longer names
    // anything and is treated as a new name, hence the small letters.
    const std::pair<const char*, const char*> after[] = {
        {"BOX\\NOTES.TXT", "box/notes.txt"},  {"BOX\\NOTES~2.TXT", "box/notes.txt"},
        {"BOX\\OLDNAM~1.TXT", "box/oldnam~1.txt"}, {"BOX\\OTHER.TXT", "box/Other.txt"},
        {"BOX\\NEW.TXT", "box/New.txt"},
    };
    for (const auto& [dosPath, hostRelative] : after) EXPECT_EQ(hostPathOf(dosPath), host(hostRelative)) << dosPath;
}

}  // namespace

// With the long-name services a new name is made as given, any the host
// takes; the current directory and the long path are in the host's spelling.
TEST_F(DosPath, LongNamesAreCreatedAsGivenAndShownAsOnDisk) {
    makeDir("Project Files");
    writeFile("Project Files/Makefile", "");
    // The mode outlives the test, so a destructor turns it off; a failing ASSERT returns early and
    // would skip a plain call at the end.
    struct LongNames {
        LongNames() { dosUseLongNames(true); }
        ~LongNames() { dosUseLongNames(false); }
    };
    // Held by pointer so that reset can end the mode in mid-test, before the last checks.
    auto on = std::make_unique<LongNames>();
    char path[dosPathSize];
    for (const char* name : {"my-long-name.cpp", "README", ".hidden", "two.dots.c", "a<b>|\"c"}) {
        ASSERT_TRUE(dosHostPath(dos(name).c_str(), path, dosPathSize)) << name;
        EXPECT_EQ(std::string(path), host(name));
    }
    ASSERT_TRUE(dosLongPath(dos("project files\\makefile").c_str(), path, dosPathSize));
    EXPECT_EQ(std::string(path), dosDirAsOnDisk() + "\\Project Files\\Makefile");
    // The file does not exist: its directory is shown as on disk, the new last part as typed.
    ASSERT_TRUE(dosLongPath(dos("project files\\New.TXT").c_str(), path, dosPathSize));
    EXPECT_EQ(std::string(path), dosDirAsOnDisk() + "\\Project Files\\New.TXT");
    ASSERT_TRUE(dosChangeDirectory(dos("PROJECT FILES").c_str()));
    ASSERT_TRUE(dosGetCurrentDirectory(path, dosPathSize));
    EXPECT_EQ(std::string(path), dosDirAsOnDisk() + "\\Project Files");
    // A tab in a name is refused even with long names on.
    EXPECT_FALSE(dosHostPath(dos("tab\there").c_str(), path, dosPathSize));
    on.reset();
    ASSERT_TRUE(dosHostPath(dos("README2").c_str(), path, dosPathSize));
    // With the services off a new name is put in small letters again, and "<" is refused.
    EXPECT_EQ(std::string(path), host("readme2"));
    EXPECT_FALSE(dosHostPath(dos("a<b").c_str(), path, dosPathSize));
}
