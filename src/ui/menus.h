#pragma once
// The menu bar and its titles.
#include <cstdint>

#include "edit/edit_window.h"

using MenuAction = int (*)(void* argument, int column, int row);

struct MenuTitle {
    const char* title;
    int32_t column;
    int32_t width;
    MenuAction action;
    void* argument;
};
constexpr int menuTitleCount = 5;
extern const MenuTitle menuTitleTable[menuTitleCount];

// Built at start-up when menuON is set; its length is 0 otherwise.
extern char* menuBarLine;
extern int32_t menuBarLength;
constexpr int menuBarRow = 0;
constexpr int menuBarColumn = 0;

void buildMenuBar();
void releaseMenuBar();
