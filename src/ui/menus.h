#pragma once
// The menu bar, its titles and the pull-down menus.
#include <cstdint>

#include "edit/edit_window.h"
#include "ui/dialog.h"
#include "vocabulary/commands.h"

// A title's action has the shape of a widget's hit action.
struct MenuTitle {
    const char* title;
    int32_t column;  // on a bar as long as the table's titles reach
    int32_t width;
    WidgetAction action;
    const void* argument;  // null: the action gets the edit window
    uint8_t atRightEnd;    // on a longer bar the title keeps its place at the right end
};
constexpr int menuTitleCount = 5;
extern const MenuTitle menuTitleTable[menuTitleCount];

// Built at start-up when menuON is set; its length is 0 otherwise.
extern char* menuBarLine;
extern int32_t menuBarLength;
constexpr int menuBarRow = 0;
constexpr int menuBarColumn = 0;

extern const Dialog fileMenu;
extern const Dialog editMenu;
extern const Dialog searchMenu;
extern const Dialog optionsDialog;

// The bar as long as the titles reach, or the screen's columns when they are
// more: the titles at the right end move with it.
void buildMenuBar(int screenWidth);
void releaseMenuBar();
// Where the title stands on the bar as built.
int menuTitleColumn(const MenuTitle& entry);
// No menu bar and no menu open, as at start (for the tests); the blocks are
// forgotten, not freed.
void resetMenus();
// Runs entry n of the title table; the code chosen there, or 0.
CommandCode openMenu(EditWindow* window, int n);
// The File menu's Open... and Save As... without the menu, over the window:
// fileOpen, fileSaveAs or 0, as from the menu.
CommandCode runOpenDialog(EditWindow* window);
CommandCode runSaveAsDialog(EditWindow* window);
