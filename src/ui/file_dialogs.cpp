#include "ui/file_dialogs.h"

#include <cctype>
#include <cstring>
#include <initializer_list>

#include "config/settings.h"
#include "heap/heap.h"
#include "platform/dos.h"
#include "screen/screen.h"
#include "text/document.h"
#include "text/document_paths.h"
#include "ui/message_boxes.h"
#include "vocabulary/commands.h"

char currentFilter[filterTextSize];

namespace {

constexpr int entrySize = listEntryWidth + 1;  // an 8.3 name or a drive
const char entryBlank[entrySize] = "            ";
// With long names: an entry holds any name the name field can take, and the
// file list shows two columns of 20 characters instead of three of 12.
constexpr int longEntrySize = fieldTextSize;
constexpr int longFileWidth = 20;

// The smaller part of each partition is sorted first, so a range d places up
// the stack holds at most 1/2^d of the entries: 32 places cover any count.
constexpr int sortStackSize = 100;

}  // namespace

ItemGrid directoryGrid = {.itemWidth = listEntryWidth, .xOffset = 1, .columns = 1, .rows = 8, .gap = 4,
                          .scrollRows = flagOn, .blank = entryBlank};
ItemGrid fileGrid = {.itemWidth = listEntryWidth, .xOffset = 1, .columns = 3, .rows = 8, .gap = 4,
                     .scrollColumns = flagOn, .blank = entryBlank};
ItemGrid reopenGrid = {.itemWidth = listEntryWidth, .xOffset = 1, .columns = 1, .rows = 8, .scrollRows = flagOn,
                       .blank = entryBlank};

namespace {

ItemGrid fileNameGrid = textFieldGrid(fileNameText);

int strideOf(const ItemGrid* grid) { return grid->entrySize ? grid->entrySize : entrySize; }
char* entryOf(ItemGrid* grid, int index) { return grid->items + index * strideOf(grid); }

// Cut to fit: the texts given may be longer than the buffer.
void copyCut(char* buffer, int size, const char* text) {
    int length = static_cast<int>(strnlen(text, static_cast<size_t>(size - 1)));
    std::memcpy(buffer, text, static_cast<size_t>(length));
    buffer[length] = 0;
}

// A search left unfinished would stay with the platform until the record
// starts another.
void finishSearch(DosFindData* data) {
    while (dosFindNext(data)) {
    }
}

// A fresh, empty grid with room for the given number of entries; the old
// entries go, and with them what was selected in them.
int resetGrid(ItemGrid* grid, int32_t room) {
    selectionText[0] = 0;
    memFree(grid->items);
    grid->items = nullptr;
    grid->count = grid->firstRow = grid->firstColumn = 0;
    grid->entrySize = longNames ? longEntrySize : 0;
    uint64_t bytes = static_cast<uint64_t>(room) * static_cast<uint64_t>(strideOf(grid));
    if (room <= 0 || bytes > UINT32_MAX) return 0;
    grid->items = static_cast<char*>(memAlloc(static_cast<uint32_t>(bytes)));
    return grid->items ? room : 0;
}

// A long name that the name field could not hold is left out: cut, it
// would name another file.
void appendEntry(ItemGrid* grid, int room, const char* name) {
    if (grid->count >= room) return;  // the directory grew between counting and listing
    if (longNames && std::strlen(name) >= static_cast<size_t>(longEntrySize)) return;
    copyCut(entryOf(grid, grid->count++), strideOf(grid), name);
}

bool isSubdirectory(const DosFindData& found) {
    return (found.attribute & dosAttrDirectory) && std::strcmp(found.name, ".") != 0;
}

// The subdirectories of the current directory; with a grid, they are also
// appended to it. "." is passed over: a root directory has none, and its
// first entry is a real one. hasParent tells whether ".." was among them.
int32_t listSubdirectories(ItemGrid* grid, int room, bool* hasParent = nullptr) {
    int32_t count = 0;
    DosFindData found;
    for (bool more = dosFindFirst("*.*", dosAttrDirectory, &found); more; more = dosFindNext(&found)) {
        if (!isSubdirectory(found)) continue;
        ++count;
        if (hasParent && std::strcmp(found.name, "..") == 0) *hasParent = true;
        if (grid) appendEntry(grid, room, found.name);
    }
    return count;
}

bool inRootDirectory() {
    char directory[dosPathSize];
    return !dosGetCurrentDirectory(directory, dosPathSize) || std::strlen(directory) <= 3;
}

// Calls each ";"-separated pattern of the list in turn; empty pieces are skipped.
template <typename Visit>
void forEachPattern(const char* patternList, Visit visit) {
    char work[filterTextSize];
    copyCut(work, filterTextSize, patternList);
    char* piece = work;
    while (*piece) {
        char* end = std::strchr(piece, ';');
        bool last = !end;
        if (end) *end = 0;
        if (*piece) visit(piece);
        if (last) break;
        piece = end + 1;
    }
}

int32_t listFiles(const char* patternList, ItemGrid* grid, int room) {
    int32_t count = 0;
    forEachPattern(patternList, [&](const char* pattern) {
        DosFindData found;
        for (bool more = dosFindFirst(pattern, 0, &found); more; more = dosFindNext(&found)) {
            ++count;
            if (grid) appendEntry(grid, room, found.name);
        }
    });
    return count;
}

void appendDrives(ItemGrid* grid, int room) {
    for (int32_t i = 0; i < driveCount; ++i) appendEntry(grid, room, driveEntries[i].text);
}

// The drive entries alone: what a drive that is not ready shows.
void listNothingButDrives() {
    int room = resetGrid(&directoryGrid, driveCount);
    appendDrives(&directoryGrid, room);
    resetGrid(&fileGrid, 0);
}

void swapEntries(ItemGrid* grid, int a, int b) {
    char kept[longEntrySize];
    auto size = static_cast<size_t>(strideOf(grid));
    std::memcpy(kept, entryOf(grid, a), size);
    std::memcpy(entryOf(grid, a), entryOf(grid, b), size);
    std::memcpy(entryOf(grid, b), kept, size);
}

void layOutFileGrid() {
    fileGrid.columns = longNames ? 2 : 3;
    fileGrid.itemWidth = longNames ? longFileWidth : listEntryWidth;
    fileGrid.gap = longNames ? 2 : 4;
    fileGrid.blank = longNames ? fieldBlank : entryBlank;
}

bool after(ItemGrid* grid, int a, int b) { return entryAfter(entryOf(grid, a), entryOf(grid, b)) != 0; }

// The pivot travels: whichever entry it is swapped with takes its old place.
// Returns the pivot's final place.
int partitionRange(ItemGrid* grid, int lo, int hi) {
    int m = (lo + hi) / 2, i = lo, j = hi;
    while (i <= j && !(i == m && j == m)) {
        for (; i < m; ++i) {
            if (after(grid, i, m)) {
                swapEntries(grid, i, m);
                m = i;
            }
        }
        for (; m < j; --j) {
            if (after(grid, m, j)) {
                swapEntries(grid, m, j);
                m = j;
            }
        }
    }
    return m;
}

int useNameAsPattern(const void* text, int, int) {
    setFileFilter(static_cast<const char*>(text));
    return 0;
}

// A first click on a file puts its name into the name field.
int takeSelectedName(const void* field, int, int) {
    char* text = gridOf(*static_cast<const Widget*>(field))->items;
    copyCut(text, fieldTextSize, selectionText);
    fieldState.caretIndex = static_cast<int32_t>(std::strlen(text));
    return 0;
}

// A subdirectory that can be entered but not listed (no read permission)
// would show nothing but the drives: the dialog stays where it was. Going up
// is always allowed, since every directory below a root offers "..".
int changeDirectoryOrDrive(const void*, int, int) {
    bool listed = true;
    char before[dosPathSize];
    bool enters = selectionText[0] != '[' && std::strcmp(selectionText, "..") != 0 &&
                  dosGetCurrentDirectory(before, dosPathSize);
    if (selectionText[0] == '[') {
        int letter = std::toupper(static_cast<unsigned char>(selectionText[2]));
        listed = dosSetDrive(letter - 'A' + 1);
    } else {
        dosChangeDirectory(selectionText);
    }
    copyCut(fileNameText, fieldTextSize, currentFilter);
    if (!listed) {
        listNothingButDrives();
        return 0;
    }
    if (!buildDirectoryList() && enters) {
        dosChangeDirectory(before);
        buildDirectoryList();
    }
    buildFileList(currentFilter);
    return 0;
}

// Written across to the interior's right edge, so a shorter directory wipes
// the tail of a longer one; a path too long for the dialog is cut there.
int drawDirectoryLine(const void*, int x, int y) {
    char directory[dosPathSize];
    if (!dosGetCurrentDirectory(directory, dosPathSize)) directory[0] = 0;
    char line[fieldTextSize + 1];
    int width = dialogRightEdge() - x + 1;
    if (width > fieldTextSize) width = fieldTextSize;
    if (width < 0) width = 0;
    int length = static_cast<int>(strnlen(directory, static_cast<size_t>(width)));
    std::memcpy(line, directory, static_cast<size_t>(length));
    std::memset(line + length, ' ', static_cast<size_t>(width - length));
    line[width] = 0;
    putText(x, y, menuColorText, line);
    return 0;
}

// The reopen list shows the document table as it is now; a scroll position
// left from a longer table is brought back within it.
int drawReopenList(const void* widget, int x, int y) {
    reopenGrid.count = documentTable.documentCount;
    reopenGrid.items = documentTable.shortNames ? documentTable.shortNames[0] : nullptr;
    int lastRow = reopenGrid.count - reopenGrid.rows;
    if (lastRow < 0) lastRow = 0;
    if (reopenGrid.firstRow > lastRow) reopenGrid.firstRow = lastRow;
    return drawGrid(widget, x, y);
}

// "/" separates directories here as "\\" does, so it is refused with it.
// With long names any other name is one the host takes.
bool isAcceptableName(const char* name) {
    if (std::strpbrk(name, "*?;\\/")) return false;
    if (longNames) return true;
    size_t length = strnlen(name, fieldTextSize);
    const char* dot = std::strchr(name, '.');
    if (!dot) return length <= 8;
    size_t before = static_cast<size_t>(dot - name);
    return before <= 8 && length - before - 1 <= 3;
}

// The path the name is opened or saved under: ".." in a root directory is
// that root.
bool namesDirectory(const char* name) {
    char* path = resolvePath(name);
    bool directory = dosIsDirectory(path);
    memFree(path);
    return directory;
}

// An empty name is refused too, and so is any name of a directory ("." or
// "..", a subdirectory, "C:"): it would open as a document that can never be
// read or written, or save into nothing.
bool namesFile(const char* name) { return name[0] && isAcceptableName(name) && !namesDirectory(name); }

bool fileExists(const char* name) {
    DosFindData found;
    bool exists = dosFindFirst(name, 0, &found);
    finishSearch(&found);
    return exists;
}

constexpr Widget label(const char* text, int x, int y, int width) { return labelWidget(text, x, y, width, flagOn); }

constexpr Widget listBox(const Widget* self, ItemGrid* grid, int x, int y, int width, int height, uint16_t code) {
    return {.content = grid, .x = x, .y = y, .width = width, .height = height, .code = code, .draw = drawBox,
            .activate = listClick, .argument = self, .keepOpen = flagOn};
}

constexpr Widget listView(ItemGrid* grid, int x, int y, int width, int height, WidgetAction draw, WidgetAction action,
                          const void* argument, uint8_t redrawAll) {
    return {.content = grid, .x = x, .y = y, .width = width, .height = height, .draw = draw, .activate = action,
            .argument = argument, .keepOpen = flagOn, .redrawAll = redrawAll, .focusable = flagOn,
            .takesKeys = flagOn};
}

constexpr Widget scrollBar(const Widget* self, ItemGrid* grid, int x, int y, int width, int height) {
    return {.content = grid, .x = x, .y = y, .width = width, .height = height, .draw = drawScrollBar,
            .activate = scrollBarClick, .argument = self, .keepOpen = flagOn, .redrawAll = flagOn};
}

constexpr Widget nameAsPattern(int width) {
    return {.x = 14, .y = 1, .width = width, .activate = useNameAsPattern, .argument = fileNameText, .keepOpen = flagOn,
            .redrawAll = flagOn};
}

constexpr Widget directoryLine() { return {.x = 1, .y = 3, .draw = drawDirectoryLine, .keepOpen = flagOn}; }

constexpr Widget okButton(int x, WidgetAction check, uint16_t code) {
    return {.content = "< OK >", .x = x, .y = 17, .width = 5, .code = code, .draw = drawLabel, .activate = check,
            .keepOpen = flagOn, .focusable = flagOn};
}

// The records that others point at by index: the name field, and the boxes
// and scroll bars, each its own argument.
enum : int {
    openNameField = 2,
    openFileBox = 7,
    openFileBar = 9,
    openDirectoryBox = 10,
    openDirectoryBar = 12,
    openCancel = 15,
    openWidgetCount = 17,
};

// Enter in the name field rebuilds the lists from it; a name is opened only
// through OK or a second click on a file.
constexpr Widget openWidgets[openWidgetCount] = {
    label(" File Name :", 0, 1, 11),
    boxWidget(14, 1, 48, 0, flagOn),
    textFieldWidget(&openWidgets[openNameField], &fileNameGrid, 14, 1, 48),
    nameAsPattern(48),
    directoryLine(),
    label("Files", 20, 4, 4),
    label("Dirs/Drives", 54, 4, 10),
    listBox(&openWidgets[openFileBox], &fileGrid, 2, 6, 45, 7, cmdFileOpen),
    listView(&fileGrid, 2, 6, 45, 7, drawGrid, takeSelectedName, &openWidgets[openNameField], flagOn),
    scrollBar(&openWidgets[openFileBar], &fileGrid, 2, 14, 45, 0),
    listBox(&openWidgets[openDirectoryBox], &directoryGrid, 52, 6, 14, 7, 0),
    listView(&directoryGrid, 52, 6, 14, 7, drawGrid, changeDirectoryOrDrive, nullptr, flagOn),
    scrollBar(&openWidgets[openDirectoryBar], &directoryGrid, 67, 6, 0, 7),
    separatorWidget(16, 68, flagOn),
    okButton(7, checkOpenName, cmdFileOpen),
    buttonWidget("< Cancel >", 28, 17, 9, 0),
    buttonWidget("< Help >", 50, 17, 8, 0, flagOn),
};
static_assert(noneLeftOut(openWidgets) && openWidgets[openNameField].content == &fileNameGrid &&
              isOwnArgument(openWidgets, openNameField) && isOwnArgument(openWidgets, openFileBox) &&
              isOwnArgument(openWidgets, openFileBar) && isOwnArgument(openWidgets, openDirectoryBox) &&
              isOwnArgument(openWidgets, openDirectoryBar));

enum : int {
    saveAsNameField = 2,
    saveAsDirectoryBox = 6,
    saveAsDirectoryBar = 8,
    saveAsCancel = 11,
    saveAsWidgetCount = 13,
};

constexpr Widget saveAsWidgets[saveAsWidgetCount] = {
    label(" File Name :", 0, 1, 11),
    boxWidget(14, 1, 14, 0, flagOn),
    textFieldWidget(&saveAsWidgets[saveAsNameField], &fileNameGrid, 14, 1, 14),
    nameAsPattern(14),
    directoryLine(),
    label("Dirs/Drives", 12, 4, 10),
    listBox(&saveAsWidgets[saveAsDirectoryBox], &directoryGrid, 13, 6, 14, 7, 0),
    listView(&directoryGrid, 13, 6, 14, 7, drawGrid, changeDirectoryOrDrive, nullptr, flagOn),
    scrollBar(&saveAsWidgets[saveAsDirectoryBar], &directoryGrid, 28, 6, 0, 7),
    separatorWidget(16, 40, flagOn),
    okButton(3, checkSaveName, cmdFileSaveAs),
    buttonWidget("< Cancel >", 15, 17, 9, 0),
    buttonWidget("< Help >", 30, 17, 8, 0, flagOn),
};
static_assert(noneLeftOut(saveAsWidgets) && saveAsWidgets[saveAsNameField].content == &fileNameGrid &&
              isOwnArgument(saveAsWidgets, saveAsNameField) && isOwnArgument(saveAsWidgets, saveAsDirectoryBox) &&
              isOwnArgument(saveAsWidgets, saveAsDirectoryBar));

// The list repaints itself when hit.
enum : int { reopenBox = 1, reopenList = 2, reopenBar = 3, reopenCancel = 6, reopenWidgetCount = 7 };

constexpr Widget reopenWidgets[reopenWidgetCount] = {
    label("Files", 2, 0, 4),
    listBox(&reopenWidgets[reopenBox], &reopenGrid, 2, 2, 14, 7, cmdFileReopen),
    listView(&reopenGrid, 2, 2, 14, 7, drawReopenList, drawReopenList, &reopenWidgets[reopenList], 0),
    scrollBar(&reopenWidgets[reopenBar], &reopenGrid, 17, 2, 0, 7),
    separatorWidget(11, 18, flagOn),
    buttonWidget("< OK >", 1, 12, 5, cmdFileReopen),
    buttonWidget("< Cancel >", 8, 12, 9, 0),
};
static_assert(noneLeftOut(reopenWidgets) && isOwnArgument(reopenWidgets, reopenBox) &&
              isOwnArgument(reopenWidgets, reopenList) && isOwnArgument(reopenWidgets, reopenBar));

}  // namespace

const Dialog openDialog = {.x = 5, .y = 3, .width = 68, .height = 17, .count = widgetCount(openWidgets),
                           .widgets = openWidgets, .stayOnMiss = flagOn, .escapeWidget = openCancel + 1};
const Dialog saveAsDialog = {.x = 20, .y = 3, .width = 40, .height = 17, .count = widgetCount(saveAsWidgets),
                             .widgets = saveAsWidgets, .stayOnMiss = flagOn, .escapeWidget = saveAsCancel + 1};
const Dialog reopenDialog = {.x = 30, .y = 6, .width = 18, .height = 12, .count = widgetCount(reopenWidgets),
                             .widgets = reopenWidgets, .stayOnMiss = flagOn, .escapeWidget = reopenCancel + 1};

void resetFileDialogs() {
    std::memset(currentFilter, 0, sizeof currentFilter);
    // Only these fields of a list change.
    for (ItemGrid* grid : {&directoryGrid, &fileGrid, &reopenGrid}) {
        grid->items = nullptr;
        grid->count = grid->firstRow = grid->firstColumn = 0;
    }
    for (const Dialog* dialog : {&openDialog, &saveAsDialog, &reopenDialog}) dialog->savedArea = nullptr;
}

void setFileFilter(const char* text) {
    copyCut(currentFilter, filterTextSize, text);
    buildDirectoryList();
    buildFileList(currentFilter);
}

// Below a root the search always gives ".." unless the directory cannot be
// listed; ".." is offered then all the same, so the dialog is never stuck.
uint8_t buildDirectoryList() {
    bool hasParent = false;
    int32_t subdirectories = listSubdirectories(nullptr, 0, &hasParent);
    bool listed = hasParent || inRootDirectory();
    int room = resetGrid(&directoryGrid, subdirectories + !listed + driveCount);
    if (!listed) appendEntry(&directoryGrid, room, "..");
    listSubdirectories(&directoryGrid, room - driveCount);
    if (directoryGrid.count > 1) sortEntries(&directoryGrid, 0, directoryGrid.count - 1);
    appendDrives(&directoryGrid, room);
    return listed ? 0xFF : 0;
}

void buildFileList(const char* patternList) {
    layOutFileGrid();
    int room = resetGrid(&fileGrid, listFiles(patternList, nullptr, 0));
    listFiles(patternList, &fileGrid, room);
    if (fileGrid.count > 1) sortEntries(&fileGrid, 0, fileGrid.count - 1);
}

uint8_t entryAfter(const char* a, const char* b) {
    if (std::strcmp(a, "..") == 0) return 0;
    if (std::strcmp(b, "..") == 0) return 0xFF;
    const char* ea = std::strchr(a, '.');
    const char* eb = std::strchr(b, '.');
    if (!ea && !eb) return std::strcmp(a, b) > 0 ? 0xFF : 0;
    if (!ea) return 0;
    if (!eb) return 0xFF;
    int byExtension = std::strcmp(ea, eb);
    if (byExtension != 0) return byExtension > 0 ? 0xFF : 0;
    return std::strcmp(a, b) > 0 ? 0xFF : 0;
}

void sortEntries(ItemGrid* grid, int first, int last) {
    struct Range {
        int lo, hi;
    };
    Range stack[sortStackSize];
    int top = 0;
    stack[top++] = {first, last};
    while (top > 0) {
        Range range = stack[top - 1];
        if (range.hi <= range.lo) {
            --top;
        } else if (range.hi - range.lo == 1) {
            if (after(grid, range.lo, range.hi)) swapEntries(grid, range.lo, range.hi);
            --top;
        } else {
            int m = partitionRange(grid, range.lo, range.hi);
            Range left = {range.lo, m - 1}, right = {m + 1, range.hi};
            bool leftSmaller = m - range.lo <= range.hi - m;
            stack[top - 1] = leftSmaller ? right : left;
            stack[top++] = leftSmaller ? left : right;
        }
    }
}

int checkOpenName(const void*, int, int) {
    if (namesFile(fileNameText)) return cmdFileOpen;
    messageBox(boxInvalidName);
    return 0;
}

int checkSaveName(const void*, int, int) {
    if (!namesFile(fileNameText)) {
        messageBox(boxInvalidName);
        return 0;
    }
    if (!fileExists(fileNameText)) return cmdFileSaveAs;
    return messageBox(boxFileExists) == answerYes ? cmdFileSaveAs : 0;
}
