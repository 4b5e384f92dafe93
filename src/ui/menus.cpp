/*
 * Describes the menu bar and the pull-down menus as constant tables and runs what is chosen in
 * them. openMenu notes the edit window in menuWindow and calls the title's action, which for the
 * menus is runDialog; the code of the chosen entry comes back to the caller as a command to carry
 * out. Before the Open and Save As dialogs run, the prepare functions fill the shared name field
 * and build the file lists from it. The bar itself is a line of text whose title positions depend
 * on its length.
 */
#include "ui/menus.h"

#include <cstring>
#include <initializer_list>

#include "config/settings.h"
#include "heap/heap.h"
#include "ui/file_dialogs.h"
#include "ui/find_dialogs.h"
#include "ui/help_screen.h"
#include "ui/widgets.h"
#include "vocabulary/commands.h"

// buildMenuBar allocates this block and releaseMenuBar frees it.
char* menuBarLine;
int32_t menuBarLength;

namespace {

const char allFilesPattern[] = "*.*";

// strncpy leaves a text that is too long without a closing zero, so the last byte is set by hand;
// such a text is cut to fieldTextSize - 1 characters.
void copyIntoFileName(const char* text) {
    std::strncpy(fileNameText, text, fieldTextSize - 1);
    fileNameText[fieldTextSize - 1] = 0;
}

// The open dialog starts with the pattern in its name field and the lists
// built from it.
int prepareOpen(const void* pattern, int, int) {
    copyIntoFileName(static_cast<const char*>(pattern));
    setFileFilter(fileNameText);
    return 0;
}

// The save-as dialog starts with the document's file name in its field.
int prepareSaveAs(const void*, int, int) {
    // Stays empty for a window without a document or a document without a path.
    const char* path = "";
    if (menuWindow && menuWindow->document && menuWindow->document->path) path = menuWindow->document->path;
    const char* name = std::strrchr(path, '\\');
    // Only the part after the last backslash is taken: C:\SRC\A.C gives A.C, and a path without a
    // backslash is used whole.
    copyIntoFileName(name ? name + 1 : path);
    // The name also serves as the pattern, so the file list holds the existing files that match
    // it.
    setFileFilter(fileNameText);
    return 0;
}

// An invisible record over entries of the File menu that runs a dialog in
// the menu's place.
constexpr Widget dialogInPlace(const Dialog* dialog, int y, int height) {
    // The height counts the rows after the first: y 1 with height 3 covers rows 1 to 4, the four
    // Open entries, and height 0 covers the single Save As row.
    return {.y = y, .width = 16, .height = height, .activate = runDialog, .argument = dialog, .hideFirst = flagOn};
}

// Entries are padded to the menu's width, so the focused one is a full bar.
// Each Open entry keeps the menu open for the invisible widget under all four,
// which runs the open dialog in the menu's place.
const Widget fileMenuWidgets[] = {
    buttonWidget(" New             ", 0, 0, 16, cmdFileNew),
    actionWidget(" Open...         ", 0, 1, 16, prepareOpen, allFilesPattern, flagOn, 0),
    actionWidget(" Open Source...  ", 0, 2, 16, prepareOpen, source, flagOn, 0),
    actionWidget(" Open Include... ", 0, 3, 16, prepareOpen, include, flagOn, 0),
    actionWidget(" Open Data...    ", 0, 4, 16, prepareOpen, data, flagOn, 0),
    dialogInPlace(&openDialog, 1, 3),
    separatorWidget(5, 16, 0),
    actionWidget(" Reopen...       ", 0, 6, 16, runDialog, &reopenDialog, 0, flagOn),
    separatorWidget(7, 16, 0),
    buttonWidget(" Save            ", 0, 8, 16, cmdFileSave),
    actionWidget(" Save As...      ", 0, 9, 16, prepareSaveAs, nullptr, flagOn, 0),
    dialogInPlace(&saveAsDialog, 9, 0),
    separatorWidget(10, 16, 0),
    buttonWidget(" Close           ", 0, 11, 16, cmdFileClose),
    separatorWidget(12, 16, 0),
    buttonWidget(" Save & Exit     ", 0, 13, 16, cmdSaveExit),
    buttonWidget(" Exit            ", 0, 14, 16, cmdConfExit),
};

// These entries only return their command codes; the editing itself is left to whoever opened the
// menu.
const Widget editMenuWidgets[] = {
    buttonWidget(" Cut       Shift+Del ", 0, 0, 20, cmdCut),
    buttonWidget(" Copy                ", 0, 1, 20, cmdCopy),
    buttonWidget(" Paste     Shift+Ins ", 0, 2, 20, cmdPaste),
    buttonWidget(" Clear           Del ", 0, 3, 20, cmdClear),
};

// Repeat Last Find returns the same cmdFind as the OK button of the Find dialog, but without
// opening it, so the search uses the texts as they stand.
const Widget searchMenuWidgets[] = {
    actionWidget(" Find...                ", 0, 0, 23, runDialog, &findDialog, 0, flagOn),
    buttonWidget(" Repeat Last Find    F3 ", 0, 1, 23, cmdFind),
    actionWidget(" Change...              ", 0, 2, 23, runDialog, &changeDialog, 0, flagOn),
};

// These are the same texts that the Open Source, Open Include and Open Data entries pass as
// patterns, so an edit in the Options dialog takes effect the next time one of them is chosen.
ItemGrid sourceFieldGrid = textFieldGrid(source);
ItemGrid includeFieldGrid = textFieldGrid(include);
ItemGrid dataFieldGrid = textFieldGrid(data);

// The fields, each its own argument.
enum : int { sourceField = 2, includeField = 5, dataField = 8, optionsWidgetCount = 11 };

// The fields edit the filter texts in place: a change lasts until the program
// ends. OK closes the dialog and runs nothing.
constexpr Widget optionsWidgets[optionsWidgetCount] = {
    labelWidget(" Source filter:", 0, 1, 16, flagOn),
    boxWidget(18, 1, 32, 0, flagOn),
    textFieldWidget(&optionsWidgets[sourceField], &sourceFieldGrid, 18, 1, 32),
    labelWidget(" Include filter:", 0, 4, 16, flagOn),
    boxWidget(18, 4, 32, 0, flagOn),
    textFieldWidget(&optionsWidgets[includeField], &includeFieldGrid, 18, 4, 32),
    labelWidget(" Data filter:", 0, 7, 16, flagOn),
    boxWidget(18, 7, 32, 0, flagOn),
    textFieldWidget(&optionsWidgets[dataField], &dataFieldGrid, 18, 7, 32),
    buttonWidget("< OK >", 7, 9, 5, 0),
    buttonWidget("< Help >", 38, 9, 8, 0, flagOn),
};
// The enum values must match the table order, because each field passes the address of its own
// entry.
static_assert(noneLeftOut(optionsWidgets) && isOwnArgument(optionsWidgets, sourceField) &&
              isOwnArgument(optionsWidgets, includeField) && isOwnArgument(optionsWidgets, dataField));

}  // namespace

// As with the widgets, height is the number of the last row: entries on rows 0 to 14 give 14.
const Dialog fileMenu = {.x = 2, .y = 2, .width = 16, .height = 14, .count = widgetCount(fileMenuWidgets),
                         .widgets = fileMenuWidgets};
const Dialog editMenu = {.x = 8, .y = 2, .width = 20, .height = 3, .count = widgetCount(editMenuWidgets),
                         .widgets = editMenuWidgets};
const Dialog searchMenu = {.x = 14, .y = 2, .width = 23, .height = 2, .count = widgetCount(searchMenuWidgets),
                           .widgets = searchMenuWidgets};
const Dialog optionsDialog = {.x = 22, .y = 2, .width = 52, .height = 9, .count = widgetCount(optionsWidgets),
                              .widgets = optionsWidgets};

// Help has no argument: it is run over the edit window.
const MenuTitle menuTitleTable[menuTitleCount] = {
    {" File ", 1, 6, runDialog, &fileMenu},
    {" Edit ", 7, 6, runDialog, &editMenu},
    {" Search ", 13, 8, runDialog, &searchMenu},
    {" Options ", 21, 9, runDialog, &optionsDialog},
    {" Help ", 73, 7, showHelp, nullptr, flagOn},
};

namespace {

// The farthest right end of any title, whatever their order in the table; Help, at column 73 with
// width 7, makes it 80.
int titlesLength() {
    int length = 0;
    for (const MenuTitle& entry : menuTitleTable) {
        if (entry.column + entry.width > length) length = entry.column + entry.width;
    }
    return length;
}

}  // namespace

// On a bar of 100 columns the titles' 80 leave 20 over, so Help moves from 73 to 93. With no bar
// built the length is 0 and the table's column is used.
int menuTitleColumn(const MenuTitle& entry) {
    int beyond = menuBarLength > titlesLength() ? menuBarLength - titlesLength() : 0;
    return entry.column + (entry.atRightEnd ? beyond : 0);
}

// Does not free an earlier bar: call releaseMenuBar before building again.
void buildMenuBar(int screenWidth) {
    int length = titlesLength() > screenWidth ? titlesLength() : screenWidth;
    menuBarLine = static_cast<char*>(memAlloc(static_cast<uint32_t>(length + 1)));
    std::memset(menuBarLine, ' ', static_cast<size_t>(length));
    menuBarLine[length] = 0;
    // Must be set before the titles are placed, since menuTitleColumn works from it.
    menuBarLength = length;
    for (const MenuTitle& entry : menuTitleTable) {
        // Copies the title without its closing zero, which would otherwise cut the bar short after
        // the first title.
        std::memcpy(menuBarLine + menuTitleColumn(entry), entry.title, std::strlen(entry.title));
    }
}

void releaseMenuBar() {
    memFree(menuBarLine);
    menuBarLine = nullptr;
}

CommandCode runOpenDialog(EditWindow* window) {
    // Set before the preparation, as openMenu does, because prepareSaveAs and the dialogs' widgets
    // look the window up there.
    menuWindow = window;
    prepareOpen(allFilesPattern, 0, 0);
    return static_cast<CommandCode>(runDialog(&openDialog, 0, 0));
}

CommandCode runSaveAsDialog(EditWindow* window) {
    menuWindow = window;
    prepareSaveAs(nullptr, 0, 0);
    return static_cast<CommandCode>(runDialog(&saveAsDialog, 0, 0));
}

// Only the pointers are cleared, so a block still in use must be released beforehand if its memory
// matters.
void resetMenus() {
    menuBarLine = nullptr;
    menuBarLength = 0;
    for (const Dialog* menu : {&fileMenu, &editMenu, &searchMenu, &optionsDialog}) menu->savedArea = nullptr;
}

CommandCode openMenu(EditWindow* window, int n) {
    menuWindow = window;
    if (n < 0 || n >= menuTitleCount || !menuTitleTable[n].action) return 0;
    const MenuTitle& entry = menuTitleTable[n];
    // A title without an argument gets the window instead, which is how showHelp learns where to
    // draw.
    return static_cast<CommandCode>(entry.action(entry.argument ? entry.argument : window, 0, 0));
}
