#pragma once
// The configuration values, one global per configuration key, holding the
// built-in defaults until the configuration file is read.
#include <cstdint>

extern uint8_t menuBarColor, pageColor, pageColorTag, pageColorBot, pageColorBotAct;
extern uint8_t menuColorText, menuColorSelect;
extern uint8_t menuON, statusON, borderON, keyCode;
extern uint8_t topLeftCorner, topRightCorner, sideBorder, topBorder;
extern uint8_t menuTop, menuSide, menuSideLint, menuSideRint;
extern uint8_t menuTopLeft, menuTopRight, menuBotLeft, menuBotRight;

// tabpos: text columns ended by 0; null when no list is configured.
extern int32_t* tabStops;

// drives: entries such as "[-C-]".
struct DriveEntry {
    char text[13];
};
extern int32_t driveCount;
extern DriveEntry* driveEntries;

// keepFormat: files are written back as they were read (unchanged lines byte
// for byte, line ends and TABs kept, long lines whole); 0 keeps the DOS form.
// longNames: file names as the host has them (the DOS long-name services).
extern uint8_t keepFormat, longNames;
// utf8: UTF-8 files and typed characters as characters, one byte each
// (platform/session_table.h); 0 keeps every byte code page 437's.
extern uint8_t utf8;

// The terminal as Unix users have it; each 0 keeps the DOS editor's behaviour.
// screenFit: the text screen is the terminal's size (at least 80x25) and
// follows it when it changes. mouseWheel: lines the wheel scrolls per notch
// (0: the wheel does nothing). pasteLiteral: a bracketed paste goes in as
// text, not as keys. escapeCloses: Esc closes menus and dialogs as their
// Cancel, TabBak moves the focus back. clipboard: Copy and Cut also put the
// text on the terminal's clipboard. modifiedMark: the title marks a document
// with unsaved changes.
extern uint8_t screenFit, mouseWheel, pasteLiteral, escapeCloses, clipboard, modifiedMark;

// undoLimit: the most each document's undo history holds, in KiB; 0 or less
// records nothing.
extern int32_t undoLimit;

constexpr int filterSize = 80;
extern char source[filterSize], include[filterSize], data[filterSize];

// Every setting back to its built-in default (for the tests); the tab stops
// and the drives are forgotten, not freed.
void resetSettings();
