#pragma once
// The configuration file "e_config.dat".
#include <cstdint>

#include "platform/dos.h"

// EPATH followed directly by "e_config.dat" (104-byte buffer); false when
// EPATH is missing or too long.
constexpr int configNameSize = 104;
bool epathFileName(char* buffer);

// Where the configuration comes from, for the start-up and the help screen
// alike: when EPATH is set, its file alone; otherwise kob/e_config.dat in the
// user's configuration directory, else share/kob/e_config.dat beside the
// program's bin/ directory. The first that opens; null when none does.
DosFile* openConfigFile();

struct ConfigFileState {
    uint8_t fileRead;  // 0: the editor runs on the built-in defaults
};
extern ConfigFileState configFileState;
// No file read, as at start (for the tests).
void resetConfigFile();

void loadConfiguration();
void readConfigLines(DosFile* file);
void applySetting(const char* name, const char* const* values);
void parseTabStops(const char* value);
void parseDrives(const char* value);
