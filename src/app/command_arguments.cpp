/*
 * Sorts the start arguments by their spelling alone, without looking at the disk. What counts as a
 * file depends on what fails to parse as a line number, so a change to lineArgument also changes
 * which arguments are opened and where the backward search for a file's line stops. Nothing is
 * kept between calls but the buffer of the converted DOS name.
 */
#include "app/command_arguments.h"

#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "platform/dos.h"

namespace {

// KOB_VERSION has to be a string literal, as it is joined to its neighbours at compile time.
constexpr char versionText[] = "kob " KOB_VERSION "\n";
constexpr char helpText[] =
    "Usage: kob [+LINE] [FILE]...\n"
    "KOB-Editor, a full-screen DOS-style text editor for the terminal.\n"
    "\n"
    "  FILE       a file to edit; several open as several documents, the first shown\n"
    "  +LINE      open the FILE named after it at line LINE\n"
    "  --help     show this text and end\n"
    "  --version  show the version and end\n"
    "\n"
    "In the shipped configuration Alt+X ends the editor, asking about unsaved\n"
    "changes, and the Help title of the menu bar lists the keys.\n"
    "The configuration is $EPATH/e_config.dat when EPATH is set, else\n"
    "$XDG_CONFIG_HOME/kob/e_config.dat (~/.config/kob/), else the installed\n"
    "share/kob/e_config.dat. See kob(1).\n";

// A name the shell gives, such as "/home/me/notes.txt", has a second "/"; a
// DOS switch ("/S", "/?") has none.
bool isHostPath(const char* argument) { return argument[0] == '/' && std::strchr(argument + 1, '/'); }

}  // namespace

bool printRequestedText(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* text = std::strcmp(argv[i], "--help") == 0      ? helpText
                           : std::strcmp(argv[i], "--version") == 0 ? versionText
                                                                    : nullptr;
        if (!text) continue;
        consoleWriteStdout(text);
        return true;
    }
    return false;
}

bool isFileArgument(const char* argument) {
    if (argument[0] == '-' || (argument[0] == '/' && !isHostPath(argument))) return false;
    return lineArgument(argument) < 0;
}

int32_t lineArgument(const char* argument) {
    // A lone "+" is no line number and so counts as a file name, as does "+12a".
    if (argument[0] != '+' || argument[1] == '\0') return -1;
    int64_t line = 0;
    for (const char* c = argument + 1; *c; ++c) {
        if (*c < '0' || *c > '9') return -1;
        // Growth stops at INT32_MAX, so the 64-bit value cannot overflow, yet the remaining
        // characters are still checked for digits.
        if (line < INT32_MAX) line = line * 10 + (*c - '0');
    }
    return line > INT32_MAX ? INT32_MAX : static_cast<int32_t>(line);
}

int32_t lineOfFileArgument(char** argv, int index) {
    // With "+5 +9 a b", a gets 9; for b the walk stops at a at once and gives -1.
    for (int i = index - 1; i >= 1 && !isFileArgument(argv[i]); --i)
        if (lineArgument(argv[i]) >= 0) return lineArgument(argv[i]);
    return -1;
}

const char* dosNameOfArgument(const char* argument) {
    // The next host path converted overwrites this buffer, so a caller must use or copy the name
    // before then.
    static char name[dosPathSize];
    if (!argument || !isHostPath(argument)) return argument;
    int length = std::snprintf(name, sizeof name, "C:%s", argument);
    // snprintf returns the length the whole name needs, so a length of the buffer size or more
    // means it was cut off.
    return length > 0 && length < static_cast<int>(sizeof name) ? name : nullptr;
}
