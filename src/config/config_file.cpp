/*
 * Loads the editor's settings and key bindings from a text file. loadConfiguration creates the
 * binding list, feeds the file line by line to handleLine, and then builds the key tree from the
 * finished list. A line whose name is a command becomes a binding; other names go to applySetting,
 * which looks them up in tables of pointers to the global settings. The list exists only during
 * the load, so addBinding calls must fall between its creation and buildKeyTree.
 */
#include "config/config_file.h"

#include <cstring>

#include "config/config_numbers.h"
#include "config/key_bindings.h"
#include "config/settings.h"
#include "heap/heap.h"
#include "platform/session_table.h"

namespace {

constexpr char configFile[] = "e_config.dat";
// 79 characters and the terminator: longer lines are read in pieces.
constexpr int linePieceSize = 80;
// The longest line of the DOS form: a stop beyond it would send the cursor
// where typing pads a line with blanks for ever.
constexpr int32_t lastTabStop = 255;

// A setting of one byte; the name must match exactly, including its case.
struct ByteSetting {
    const char* name;
    uint8_t* value;
};

const ByteSetting byteSettings[] = {
    {"menuBarColor", &menuBarColor},   {"pageColor", &pageColor},
    {"pageColorTag", &pageColorTag},   {"pageColorBot", &pageColorBot},
    {"pageColorBotAct", &pageColorBotAct}, {"menuColorText", &menuColorText},
    {"menuColorSelect", &menuColorSelect}, {"menuON", &menuON},
    {"statusON", &statusON},           {"borderON", &borderON},
    {"topLeftCorner", &topLeftCorner}, {"topRightCorner", &topRightCorner},
    {"sideBorder", &sideBorder},       {"topBorder", &topBorder},
    {"keyCode", &keyCode},             {"menuTop", &menuTop},
    {"menuSide", &menuSide},           {"menuSideLint", &menuSideLint},
    {"menuSideRint", &menuSideRint},   {"menuTopLeft", &menuTopLeft},
    {"menuTopRight", &menuTopRight},   {"menuBotLeft", &menuBotLeft},
    {"menuBotRight", &menuBotRight},   {"keepFormat", &keepFormat},
    {"longNames", &longNames},         {"screenFit", &screenFit},
    {"mouseWheel", &mouseWheel},       {"pasteLiteral", &pasteLiteral},
    {"escapeCloses", &escapeCloses},   {"clipboard", &clipboard},
    {"modifiedMark", &modifiedMark},   {"utf8", &utf8},
};

struct NumberSetting {
    const char* name;
    int32_t* value;
};

const NumberSetting numberSettings[] = {
    {"undoLimit", &undoLimit},
};

// The text must have room for filterSize characters, as applySetting writes its last one.
struct FilterSetting {
    const char* name;
    char* text;
};

const FilterSetting filterSettings[] = {
    {"source", source},
    {"include", include},
    {"data", data},
};

// CR belongs to the line end as a text-mode read delivers it.
bool isSeparator(char c) { return c == ' ' || c == '=' || c == '\n' || c == '\r'; }

// Splits the line in place: the name, then at most maxConfigValues values,
// then a null entry. Returns false when the line holds no name.
bool splitTokens(char* line, const char** tokens) {
    int count = 0;
    char* c = line;
    while (*c && count < maxConfigValues + 1) {
        while (*c && isSeparator(*c)) *c++ = '\0';
        if (!*c) break;
        tokens[count++] = c;
        while (*c && !isSeparator(*c)) ++c;
    }
    tokens[count] = nullptr;
    return count > 0;
}

void handleLine(char* line) {
    if (line[0] == '*') return;
    char* comment = std::strchr(line, '!');
    // The comment is cut off before the search for '=', so a line such as "name ! a=b" is ignored.
    if (comment) *comment = '\0';
    if (!std::strchr(line, '=')) return;
    // Room for the name, maxConfigValues values and the closing null.
    const char* tokens[maxConfigValues + 2];
    if (!splitTokens(line, tokens)) return;
    // Bindings come first: addBinding returns 0 only when the name is no command.
    if (!addBinding(tokens[0], tokens + 1)) applySetting(tokens[0], tokens + 1);
}

// Adds one entry at the end of the list; the letter C gives the text "[-C-]", followed by zeros.
void appendDrive(char letter) {
    ++driveCount;
    driveEntries = static_cast<DriveEntry*>(
        memRealloc(driveEntries, static_cast<uint32_t>(driveCount) * sizeof(DriveEntry)));
    DriveEntry& entry = driveEntries[driveCount - 1];
    std::memset(entry.text, 0, sizeof entry.text);
    std::memcpy(entry.text, "[-?-]", 5);
    entry.text[2] = letter;
}

}  // namespace

ConfigFileState configFileState;

namespace {

// Appends rest to the directory in place and opens the result. The directory buffer must hold
// dosPathSize characters; a path that would leave no room for the terminator gives null, as does a
// directory that was not found.
DosFile* openBelow(bool found, char* directory, const char* rest) {
    size_t length = std::strlen(directory), restLength = std::strlen(rest);
    if (!found || length + restLength >= static_cast<size_t>(dosPathSize)) return nullptr;
    std::memcpy(directory + length, rest, restLength + 1);
    return dosOpenRead(directory);
}

}  // namespace

DosFile* openConfigFile() {
    char name[dosPathSize];
    if (dosGetEnv("EPATH")) return epathFileName(name) ? dosOpenRead(name) : nullptr;
    DosFile* file = openBelow(hostConfigDirectory(name, dosPathSize), name, "/kob/e_config.dat");
    if (!file) file = openBelow(dosProgramDirectory(name, dosPathSize), name, "/../share/kob/e_config.dat");
    return file;
}

bool epathFileName(char* buffer) {
    const char* directory = dosGetEnv("EPATH");
    if (!directory) return false;
    size_t length = std::strlen(directory);
    // sizeof counts the terminator, 13 bytes in all, so EPATH may have up to 91 characters. No
    // separator is put in between: EPATH has to end with its own.
    if (length + sizeof configFile > static_cast<size_t>(configNameSize)) return false;
    std::memcpy(buffer, directory, length);
    std::memcpy(buffer + length, configFile, sizeof configFile);
    return true;
}

void resetConfigFile() { configFileState = ConfigFileState{}; }

void loadConfiguration() {
    // Needed even when no file opens, as the key tree is then built from the default bindings
    // alone.
    createBindingList();
    DosFile* file = openConfigFile();
    configFileState.fileRead = file ? 0xFF : 0;
    if (file) {
        readConfigLines(file);
        dosClose(file);
    }
    // These two wait until the lines are read, because a line may change longNames or utf8.
    dosUseLongNames(longNames != 0);
    sessionTableUse(utf8 != 0);
    buildKeyTree();
    releaseBindingList();
}

void readConfigLines(DosFile* file) {
    // One buffer serves all lines: handleLine cuts it up in place, and bindings and settings copy
    // what they keep.
    char line[linePieceSize];
    while (dosReadLine(file, line, linePieceSize)) handleLine(line);
}

void applySetting(const char* name, const char* const* values) {
    const char* value = values[0];
    // A name without a value leaves its setting unchanged.
    if (!value) return;
    for (const ByteSetting& setting : byteSettings) {
        if (std::strcmp(setting.name, name) != 0) continue;
        int32_t number = 0;
        // Only the low byte is kept: 0x107 stores 7. Text that is no number stores 0.
        parseNumber(value, &number);
        *setting.value = static_cast<uint8_t>(number);
        return;
    }
    for (const NumberSetting& setting : numberSettings) {
        if (std::strcmp(setting.name, name) == 0) {
            parseNumber(value, setting.value);
            return;
        }
    }
    for (const FilterSetting& filter : filterSettings) {
        if (std::strcmp(filter.name, name) != 0) continue;
        std::strncpy(filter.text, value, filterSize - 1);
        // strncpy writes no terminator when the value fills the space.
        filter.text[filterSize - 1] = '\0';
        return;
    }
    if (std::strcmp(name, "tabpos") == 0) parseTabStops(value);
    if (std::strcmp(name, "drives") == 0) parseDrives(value);
}

// Replaces the tab stops with those of a dotted list, closed by a 0. The dots bound the number of
// pieces: "5.9.13" has 2 dots and gets 4 slots, for 5, 9, 13 and the 0. Empty pieces and stops
// beyond lastTabStop are left out, so some slots may stay unused.
void parseTabStops(const char* value) {
    int32_t dots = 0;
    for (const char* c = value; *c; ++c) dots += *c == '.';
    memFree(tabStops);
    tabStops = static_cast<int32_t*>(memAlloc(static_cast<uint32_t>(dots + 2) * sizeof(int32_t)));
    int32_t count = 0;
    for (const char* piece = value; *piece;) {
        int32_t stop = *piece != '.' ? parseDecimal(piece) : 0;
        if (*piece != '.' && stop <= lastTabStop) tabStops[count++] = stop;
        const char* dot = std::strchr(piece, '.');
        if (!dot) break;
        piece = dot + 1;
    }
    tabStops[count] = 0;
}

// Replaces the whole drive list. Letters are written together, as in "acd", since applySetting
// passes on only the first value; the mask turns 'c' (0x63) into 'C' (0x43), and other characters
// such as '-' or ',' are passed over.
void parseDrives(const char* value) {
    memFree(driveEntries);
    driveEntries = nullptr;
    driveCount = 0;
    for (const char* c = value; *c; ++c) {
        char letter = static_cast<char>(*c & 0x5F);
        if (letter >= 'A' && letter <= 'Z') appendDrive(letter);
    }
}
