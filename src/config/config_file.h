#pragma once
// The configuration file "e_config.dat" in the EPATH directory.
#include <cstdint>

#include "platform/dos.h"

// EPATH followed directly by "e_config.dat" (104-byte buffer); false when
// EPATH is missing or too long.
constexpr int configNameSize = 104;
bool configFileName(char* buffer);

void loadConfiguration();
void readConfigLines(DosFile* file);
void applySetting(const char* name, const char* const* values);
uint8_t parseNumber(const char* token, int32_t* result);
void parseTabStops(const char* value);
void parseDrives(const char* value);
