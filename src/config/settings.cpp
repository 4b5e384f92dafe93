#include "config/settings.h"

uint8_t menuBarColor = 0x70, pageColor = 0x17, pageColorTag = 0x71, pageColorBot = 0x30,
        pageColorBotAct = 0x34;
uint8_t menuColorText = 0x47, menuColorSelect = 0x71;
uint8_t menuON = 0, statusON = 0, borderON = 0, keyCode = 0;
uint8_t topLeftCorner = ' ', topRightCorner = ' ', sideBorder = ' ', topBorder = ' ';
uint8_t menuTop = ' ', menuSide = ' ', menuSideLint = ' ', menuSideRint = ' ';
uint8_t menuTopLeft = ' ', menuTopRight = ' ', menuBotLeft = ' ', menuBotRight = ' ';

uint8_t keepFormat = 0, longNames = 0;
int32_t undoLimit = 16384;

int32_t* tabStops = nullptr;
int32_t driveCount = 0;
DriveEntry* driveEntries = nullptr;

char source[filterSize] = "*.c;*.asm";
char include[filterSize] = "*.h;*.inc";
char data[filterSize] = "*.dat";
