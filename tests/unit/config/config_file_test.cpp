/*
 * Checks where the configuration file is looked for and what its lines do. Most tests write a file
 * with load(), which also reads it, and then look at the global settings, the tab stops, the
 * drives or the key table. Bindings are tested by feeding bytes to matchKeyByte as a keyboard
 * would. The settings outlive a load, so a test that expects one to stay unchanged first gives it
 * a known value.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "config/config_file.h"
#include "config/config_numbers.h"
#include "config/key_bindings.h"
#include "config/settings.h"
#include "support/editor_harness.h"

namespace {

// Makes contents the configuration file and reads it at once.
void load(const std::string& contents) {
    harness::useConfiguration(contents);
    loadConfiguration();
}

// What one whole key sequence yields: its command, or 0xFFFF when it failed
// or is unbound.
uint32_t commandFor(std::initializer_list<uint8_t> bytes) {
    uint8_t complete = 0;
    // The answer to the last byte is the one that counts; earlier bytes just bring the sequence
    // forward.
    for (uint8_t byte : bytes) complete = matchKeyByte(byte);
    EXPECT_EQ(keyBindingTable.sequenceUnderWay, -1) << "sequence still under way";
    return complete ? matchedCommand : 0xFFFF;
}

// Writes the list with its closing 0, so "4,8,0" is two stops. A list with no stops gives "0", and
// a null pointer "none".
std::string tabStopList() {
    std::string text;
    if (!tabStops) return "none";
    for (const int32_t* stop = tabStops; *stop; ++stop) text += std::to_string(*stop) + ",";
    return text + "0";
}

std::string driveList() {
    std::string text;
    for (int i = 0; i < driveCount; ++i) text += driveEntries[i].text;
    return text;
}

}  // namespace

TEST(ConfigFile, WithoutEpathTheDefaultsStay) {
    harness::useNoConfiguration();
    loadConfiguration();
    // The OR is 0 just when all three settings are.
    EXPECT_EQ(menuON | statusON | borderON, 0);
    for (uint8_t frame : {topLeftCorner, topRightCorner, sideBorder, topBorder, menuTop, menuSide,
                          menuSideLint, menuSideRint, menuTopLeft, menuTopRight, menuBotLeft,
                          menuBotRight})
        EXPECT_EQ(frame, ' ');
    // Without bindings a byte from 32 up stands for itself, and the control codes below it yield
    // nothing.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(commandFor({static_cast<uint8_t>(b)}), b >= 32 ? uint32_t(b) : 0xFFFFu) << b;
}

TEST(ConfigFile, EpathWithoutTheFileIsLikeNoEpath) {
    std::string dir = harness::makeTempDir();
    setenv("EPATH", dir.c_str(), 1);
    loadConfiguration();
    EXPECT_EQ(menuON, 0);
    // Byte 27 is unbound here, so no binding of Escape is built in.
    EXPECT_EQ(commandFor({27}), 0xFFFFu);
}

// EPATH is joined to the file name as it stands: no separator is added.
TEST(ConfigFile, EpathIsJoinedByPlainConcatenation) {
    std::string dir = harness::makeTempDir();
    harness::writeFile(dir + "kobe_config.dat", "menuON = 1\n");
    // The path ends in "kob" without a slash, so joining it to "e_config.dat" names the file
    // written above, "kobe_config.dat".
    setenv("EPATH", (dir + "kob").c_str(), 1);
    loadConfiguration();
    EXPECT_EQ(menuON, 1);
}

TEST(ConfigFile, FileNameMustFitItsBuffer) {
    char name[configNameSize];
    // 12 is the length of "e_config.dat" and 1 the closing zero, so this name fills the buffer to
    // its last byte.
    std::string fits(configNameSize - 1 - 12, 'd');
    setenv("EPATH", fits.c_str(), 1);
    ASSERT_TRUE(epathFileName(name));
    EXPECT_EQ(std::string(name), fits + "e_config.dat");
    // One character more no longer fits, and the name is refused, not cut.
    setenv("EPATH", (fits + "/").c_str(), 1);
    EXPECT_FALSE(epathFileName(name));
    setenv("EPATH", std::string(5000, '/').c_str(), 1);
    EXPECT_FALSE(epathFileName(name));
    loadConfiguration();  // treated as missing
    EXPECT_EQ(commandFor({'a'}), uint32_t('a'));
}

// Where the file is looked for, in order: EPATH alone when it is set, then the
// user's configuration directory (XDG_CONFIG_HOME when absolute, else
// HOME/.config). Each directory holds a file that turns on its own setting.
TEST(ConfigFile, SearchOrder) {
    std::string epath = harness::makeTempDir(), xdg = harness::makeTempDir(), home = harness::makeTempDir();
    harness::writeFile(epath + "e_config.dat", "menuON = 1\n");
    // The harness makes just the top directories; the "kob" ones below them have to exist before
    // the files are written.
    ASSERT_EQ(system(("mkdir -p " + xdg + "kob " + home + ".config/kob").c_str()), 0);
    harness::writeFile(xdg + "kob/e_config.dat", "statusON = 1\n");
    harness::writeFile(home + ".config/kob/e_config.dat", "borderON = 1\n");
    std::string empty = harness::makeTempDir();
    struct Case {
        const char* what;
        const char* epath;  // null: unset
        std::string xdg;    // "": unset
        std::string home;
        uint8_t menu, status, border;
    } cases[] = {
        {"EPATH first", epath.c_str(), xdg, home, 1, 0, 0},
        {"EPATH alone, even without its file", empty.c_str(), xdg, home, 0, 0, 0},
        {"XDG_CONFIG_HOME", nullptr, xdg, home, 0, 1, 0},
        {"XDG_CONFIG_HOME with a slash at the end", nullptr, xdg + "/", home, 0, 1, 0},
        {"HOME/.config", nullptr, "", home, 0, 0, 1},
        {"a relative XDG_CONFIG_HOME is not used", nullptr, "kob", home, 0, 0, 1},
        {"no file in XDG_CONFIG_HOME: not HOME either", nullptr, empty, home, 0, 0, 0},
        {"nowhere", nullptr, "", empty, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.epath) setenv("EPATH", c.epath, 1);
        else unsetenv("EPATH");
        if (c.xdg.empty()) unsetenv("XDG_CONFIG_HOME");
        else setenv("XDG_CONFIG_HOME", c.xdg.c_str(), 1);
        setenv("HOME", c.home.c_str(), 1);
        // Cleared so that a setting turned on by the case before cannot pass for this one's.
        menuON = statusON = borderON = 0;
        loadConfiguration();
        EXPECT_EQ(menuON, c.menu);
        EXPECT_EQ(statusON, c.status);
        EXPECT_EQ(borderON, c.border);
        // Each file turns on one setting, so fileRead must be set exactly when one of the three
        // is.
        EXPECT_EQ(configFileState.fileRead != 0, (c.menu | c.status | c.border) != 0);
    }
}

TEST(ConfigFile, SettingLines) {
    struct Case {
        const char* line;
        uint8_t* target;
        uint8_t expected;
    } cases[] = {
        {"menuON = 1 ! show the menu bar\n", &menuON, 1},
        {"*menuON = 1\n", &menuON, 0},
        {"menuON = 1!\n", &menuON, 1},
        {"menuON ! = 1\n", &menuON, 0},  // the "=" is in the comment
        {"menuON 1\n", &menuON, 0},
        {"menuON=1\n", &menuON, 1},
        {"menuON 1 =\n", &menuON, 1},
        {"MenuON = 1\n", &menuON, 0},
        {"menuON = 1\r\n", &menuON, 1},
        {"menuON\t= 1\n", &menuON, 0},  // tabs do not separate
        {"pageColor = 0x1E\n", &pageColor, 0x1E},
        {"pageColor = 0X1E\n", &pageColor, 0},
        {"pageColor = 300\n", &pageColor, 44},
        {"pageColor = 0x1g-E\n", &pageColor, 0x1E},  // other characters are skipped
        {"pageColor = 0x\n", &pageColor, 0},
        {"pageColor = -1\n", &pageColor, 0xFF},
        {"pageColor = +7x\n", &pageColor, 7},
        {"pageColor = blue\n", &pageColor, 0},
        {"pageColor = 0x20 0x30\n", &pageColor, 0x20},
        {"pageColor = 99999999999\n", &pageColor, 0xFF},  // wraps: 0x174876E7FF
        {"pageColor =\n", &pageColor, 0x17},    // no value: unchanged
        {"pageColor = !0x20\n", &pageColor, 0x17},
        {"   =   \n", &pageColor, 0x17},
        {"topBorder = 205\n", &topBorder, 0xCD},
        {"keyCode = 0xFF\n", &keyCode, 0xFF},
    };
    // The targets are single bytes and keep the low 8 bits of a number: 300 gives 300 - 256 = 44,
    // and -1 gives 0xFF. The hexadecimal prefix needs a small "x", so "0X1E" reads as 0.
    for (const Case& c : cases) {
        menuON = 0;
        // A value that no failed reading gives: 0x17 afterwards means that the line set nothing,
        // while a word such as "blue" sets 0.
        pageColor = 0x17;
        topBorder = ' ';
        keyCode = 0;
        load(c.line);
        EXPECT_EQ(*c.target, c.expected) << c.line;
    }
}

TEST(ConfigFile, ParseNumberWithoutATokenReadsNothing) {
    // The 5 shows that a missing token leaves the variable alone, where a token that is no number
    // would store 0.
    int32_t value = 5;
    EXPECT_EQ(parseNumber(nullptr, &value), 0);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(parseNumber("0x1b", &value), 0xFF);
    EXPECT_EQ(value, 27);
}

TEST(ConfigFile, FiltersTakeTheFirstValueUnchanged) {
    // A blank ends the value, so "*.x" is dropped, while ";" belongs to it. Capitals and wildcards
    // are kept as written.
    load("source = *.cpp;*.h *.x\ninclude=*.hpp\ndata = *.DAT;*.txt\n");
    EXPECT_STREQ(source, "*.cpp;*.h");
    EXPECT_STREQ(include, "*.hpp");
    EXPECT_STREQ(data, "*.DAT;*.txt");
}

TEST(ConfigFile, FilterIsCutWithItsLineAtColumn79) {
    // "data = " takes 7 characters and the value 73, one more than the 79 read at a time, so 72
    // are left.
    std::string value(73, 'f');
    load("data = " + value + "\n");  // 80 characters: the last one starts the next piece
    EXPECT_EQ(std::string(data), value.substr(0, 72));
}

TEST(ConfigFile, TabStops) {
    struct Case {
        const char* lines;
        const char* expected;
    } cases[] = {
        {"tabpos = 4.8.12\n", "4,8,12,0"},
        {"tabpos = 4..8\n", "4,8,0"},
        {"tabpos = .4.\n", "4,0"},
        {"tabpos = 8\n", "8,0"},
        {"tabpos = 4.0.8\n", "4,0"},
        {"tabpos = 4.8\ntabpos = 3\n", "3,0"},
        {"tabpos = ...\n", "0"},
        // Beyond the longest line: refused.
        {"tabpos = 2147483647\n", "0"},
        {"tabpos = 100000.2000000000\n", "0"},
        {"tabpos = 8.255.256.16\n", "8,255,16,0"},
    };
    // Empty parts between dots are skipped, but a written 0 ends the list. A stop of 255 is taken
    // and 256 left out without ending it, so the 16 after it still counts. A second tabpos line
    // replaces the first.
    for (const Case& c : cases) {
        load(c.lines);
        EXPECT_EQ(tabStopList(), c.expected) << c.lines;
    }
}

TEST(ConfigFile, Drives) {
    struct Case {
        const char* lines;
        const char* expected;
    } cases[] = {
        {"drives = acz9\n", "[-A-][-C-][-Z-]"},
        {"drives = C\n", "[-C-]"},
        {"drives = ab\ndrives = d\n", "[-D-]"},
        {"drives = 19_@[\n", ""},
    };
    // Letters become capitals in "[-A-]" form and other characters are skipped. "@" and "[" are
    // the neighbours of "A" and "Z" in ASCII, so they test both ends of the range. A later line
    // replaces the list.
    for (const Case& c : cases) {
        load(c.lines);
        EXPECT_EQ(driveList(), c.expected) << c.lines;
    }
}

TEST(ConfigFile, BindingLinesGoToTheKeyTable) {
    // "curup" differs from the command's name in case, so 0 80 stays unbound. "Find" has its "="
    // at the end, and is still read as a binding.
    load("curUp = 0 72 ! Up     Line up\n"
         "curup = 0 80\n"
         "escape = 0x1b\n"
         "Find 0 59 =\n");
    EXPECT_EQ(commandFor({0, 72}), 0x0103u);
    EXPECT_EQ(commandFor({0, 80}), 0xFFFFu);
    EXPECT_EQ(commandFor({27}), 0x0800u);
    EXPECT_EQ(commandFor({0, 59}), 0x0601u);
}

// Only 79 characters are read at a time: the rest of a longer line is a line
// of its own, which counts only if it has an "=".
TEST(ConfigFile, LongLinesAreReadInPiecesOf79) {
    std::string binding = "Find = 0 59";
    // Padding to exactly 79 characters makes what follows on the same line start a new piece.
    binding += std::string(79 - binding.size(), ' ');
    std::string setting = "Copy = 0 60";
    setting += std::string(79 - setting.size(), ' ');
    // The "65" has no "=" and is dropped; joined to the line before, it would lengthen Find's
    // sequence and 0 59 alone would not complete it. "menuON = 1" has one and counts as a setting.
    load(binding + "65\n" + setting + "menuON = 1\n");
    EXPECT_EQ(commandFor({0, 59}), 0x0601u);
    EXPECT_EQ(commandFor({0, 60}), 0x0503u);
    EXPECT_EQ(menuON, 1);
}

TEST(ConfigFile, ValuesBeyondTheFifteenthAreIgnored) {
    std::string line = "Find =";
    // Writes the values 1 to 20, five more than a line may hold.
    for (int i = 1; i <= 20; ++i) line.append(1, ' ').append(std::to_string(i));
    load(line + "\n");
    uint8_t complete = 0;
    // The sequence must be complete at the 15th byte; if the 16th were kept too, it would still be
    // waiting here.
    for (int b = 1; b <= 15; ++b) complete = matchKeyByte(static_cast<uint8_t>(b));
    EXPECT_EQ(complete, 0xFF);
    EXPECT_EQ(matchedCommand, 0x0601);
}

TEST(ConfigFile, LaterLinesOverrideEarlierOnes) {
    // Both kinds of line are covered: the second menuON wins, and byte 27 goes from escape to
    // SaveExit, whose code is 0xFFFE.
    load("menuON = 1\nmenuON = 0\nescape = 27\nSaveExit = 27\n");
    EXPECT_EQ(menuON, 0);
    EXPECT_EQ(commandFor({27}), 0xFFFEu);
}
