/*
 * Defines the configuration globals and gives them their defaults from two tables, one of single
 * bytes and one of file patterns. A static object's constructor applies both through
 * resetSettings, which can be called again to drop loaded values. The settings outside the tables
 * are assigned there directly.
 */
#include "config/settings.h"

#include <cstring>

// Each takes its built-in default from the tables below before main runs.
uint8_t menuBarColor, pageColor, pageColorTag, pageColorBot, pageColorBotAct;
uint8_t menuColorText, menuColorSelect;
uint8_t menuON, statusON, borderON, keyCode;
uint8_t topLeftCorner, topRightCorner, sideBorder, topBorder;
uint8_t menuTop, menuSide, menuSideLint, menuSideRint;
uint8_t menuTopLeft, menuTopRight, menuBotLeft, menuBotRight;

uint8_t keepFormat, longNames, utf8;
uint8_t screenFit, mouseWheel, pasteLiteral, escapeCloses, clipboard, modifiedMark;
int32_t undoLimit;

int32_t* tabStops;
int32_t driveCount;
DriveEntry* driveEntries;

char source[filterSize], include[filterSize], data[filterSize];

namespace {

struct ByteDefault {
    uint8_t* setting;
    uint8_t value;
};

// A byte setting without a row here keeps its last value across resetSettings.
const ByteDefault byteDefaults[] = {
    {&menuBarColor, 0x70},  {&pageColor, 0x17},     {&pageColorTag, 0x71},   {&pageColorBot, 0x30},
    {&pageColorBotAct, 0x34}, {&menuColorText, 0x47}, {&menuColorSelect, 0x71},
    {&menuON, 0},           {&statusON, 0},         {&borderON, 0},          {&keyCode, 0},
    {&topLeftCorner, ' '},  {&topRightCorner, ' '}, {&sideBorder, ' '},      {&topBorder, ' '},
    {&menuTop, ' '},        {&menuSide, ' '},       {&menuSideLint, ' '},    {&menuSideRint, ' '},
    {&menuTopLeft, ' '},    {&menuTopRight, ' '},   {&menuBotLeft, ' '},     {&menuBotRight, ' '},
    {&keepFormat, 0},       {&longNames, 0},        {&utf8, 0},
    {&screenFit, 0},        {&mouseWheel, 0},       {&pasteLiteral, 0},      {&escapeCloses, 0},
    {&clipboard, 0},        {&modifiedMark, 0},
};

struct FilterDefault {
    char* text;
    const char* value;
};

const FilterDefault filterDefaults[] = {
    {source, "*.c;*.asm"},
    {include, "*.h;*.inc"},
    {data, "*.dat"},
};

// Initializers in other source files may run before this constructor and would then read zeros,
// not the defaults.
struct DefaultsAtStart {
    DefaultsAtStart() { resetSettings(); }
} defaultsAtStart;

}  // namespace

void resetSettings() {
    for (const ByteDefault& d : byteDefaults) *d.setting = d.value;
    // strncpy zeroes the rest of the buffer: "*.dat" takes 5 bytes and the other 75 are cleared. A
    // default must stay shorter than filterSize to be terminated.
    for (const FilterDefault& d : filterDefaults) std::strncpy(d.text, d.value, filterSize);
    undoLimit = 16384;
    tabStops = nullptr;
    driveCount = 0;
    driveEntries = nullptr;
}
