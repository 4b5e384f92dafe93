#pragma once
// The widget kinds: labels, separators, boxes, grids that show a list or a
// text field, scroll bars and check boxes, and the keys a focused list or
// text field takes.
#include <cstdint>

#include "ui/dialog.h"
#include "vocabulary/commands.h"
#include "vocabulary/shared_texts.h"

// Fixed-width entries shown column by column. Entry (c, r) of the visible
// cells has index (firstColumn + c) * rows + firstRow + r.
struct ItemGrid {
    int32_t count;
    int32_t itemWidth;  // each entry takes itemWidth + 1 bytes
    int32_t xOffset, yOffset;
    int32_t columns, rows;
    int32_t gap;
    int32_t firstRow;
    int32_t firstColumn;
    uint8_t editable;
    uint8_t scrollColumns;
    uint8_t scrollRows;
    char* items;
    const char* blank;  // itemWidth blanks, shown in cells without an entry
    int32_t entrySize;  // bytes from one entry to the next; 0: itemWidth + 1
};

constexpr int textFieldWidth = 48;
extern const char fieldBlank[textFieldWidth + 1];

// A text field: one entry, edited in place in its 80-byte buffer.
constexpr ItemGrid textFieldGrid(char* text) {
    return {.count = 1, .itemWidth = textFieldWidth, .columns = 1, .rows = 1, .editable = flagOn, .items = text,
            .blank = fieldBlank};
}

// The focused list or text field.
struct FieldState {
    int32_t caretColumn, caretRow;  // list: the caret cell; text field: its first cell
    int32_t caretIndex;             // text field: cursor position in the text
    uint8_t freshSelection;         // text field: the whole text is marked
    int32_t markFirst, markLast;
    int32_t viewStart;              // text field: the text index shown in its first cell
};
extern FieldState fieldState;

// The entry under a list's caret (may lie past the last entry), and the text
// of the entry selected last, shared by all lists.
extern int32_t listSelection;
constexpr int selectionTextSize = 80;
extern char selectionText[selectionTextSize];
// No field focused and nothing selected in a list, as at start (for the tests).
void resetWidgets();

inline ItemGrid* gridOf(const Widget& w) { return static_cast<ItemGrid*>(const_cast<void*>(w.content)); }

// Painters (widget, screen column, screen row); drawGrid and drawCheckMark
// also serve as hit actions with the widget itself as argument.
int drawLabel(const void* widget, int x, int y);
int drawSeparator(const void* widget, int x, int y);
int drawBox(const void* widget, int x, int y);
int drawGrid(const void* widget, int x, int y);
int drawScrollBar(const void* widget, int x, int y);
int drawCheckMark(const void* widget, int x, int y);
// A check box's label with the mark of the flag in its argument.
int drawCheckBoxLabel(const void* widget, int x, int y);

// Hit actions (argument, screen column, screen row).
int listClick(const void* widget, int x, int y);
int scrollBarClick(const void* widget, int x, int y);
int toggleFlag(const void* flag, int x, int y);

// Focus and keys of the widgets that take keys; the dialog loop calls these.
void placeFieldFocus(const Widget& w, bool changed, int column, int row);
void unmarkFieldCaret(const Widget& w);
// The focused list's caret cell, or the focused field's text, marking and
// cursor, shown again as the field state says (after the dialog was drawn again).
void showFieldFocus(const Widget& w);
void fieldKey(CommandCode key, const Widget* w);

void moveListSelection(ItemGrid* grid, int x0, int y0, int dc, int dr);
void scrollUp(ItemGrid* grid);
void scrollDown(ItemGrid* grid);
void scrollLeft(ItemGrid* grid);
void scrollRight(ItemGrid* grid);
// The marking of the focused text field; the field is painted after the key.
void selectAllText(const ItemGrid* grid);
void dropTextMarking();
void deleteMarkedText(ItemGrid* grid);

// Glyphs the widgets draw beside the configured frames: the scroll bars'
// track and the mark of a list entry cut at its cell's end.
constexpr uint8_t widgetShade = 0xB0, widgetContinues = 0xAF;

// Builders for the constant widget records.
constexpr Widget labelWidget(const char* text, int x, int y, int width, uint8_t keepOpen) {
    return {.content = text, .x = x, .y = y, .width = width, .draw = drawLabel, .keepOpen = keepOpen};
}

// A focusable label; the menus' entries, the dialogs' buttons.
constexpr Widget buttonWidget(const char* text, int x, int y, int width, uint16_t code, uint8_t keepOpen = 0) {
    return {.content = text, .x = x, .y = y, .width = width, .code = code, .draw = drawLabel, .keepOpen = keepOpen,
            .focusable = flagOn};
}

// A focusable label whose hit runs an action (a dialog, a preparing step).
constexpr Widget actionWidget(const char* text, int x, int y, int width, WidgetAction action, const void* argument,
                              uint8_t keepOpen, uint8_t hideFirst) {
    return {.content = text, .x = x, .y = y, .width = width, .draw = drawLabel, .activate = action,
            .argument = argument, .keepOpen = keepOpen, .hideFirst = hideFirst, .focusable = flagOn};
}

constexpr Widget separatorWidget(int y, int width, uint8_t keepOpen) {
    return {.y = y, .width = width, .draw = drawSeparator, .keepOpen = keepOpen};
}

constexpr Widget boxWidget(int x, int y, int width, int height, uint8_t keepOpen) {
    return {.x = x, .y = y, .width = width, .height = height, .draw = drawBox, .keepOpen = keepOpen};
}

// self is the address of the record being built: the grid's hit action
// repaints the widget it is given.
constexpr Widget textFieldWidget(const Widget* self, ItemGrid* grid, int x, int y, int width) {
    return {.content = grid, .x = x, .y = y, .width = width, .draw = drawGrid, .activate = drawGrid, .argument = self,
            .keepOpen = flagOn, .focusable = flagOn, .takesKeys = flagOn};
}

// A check box: a focusable label with "[ ]" from its second character, an
// invisible toggle of the flag, and the mark written between the brackets.
// The label's painter writes the mark too, so the box shows its state also
// while the focus marking comes and goes.
constexpr Widget checkBoxLabel(const char* text, const uint8_t* flag, int x, int y, int width) {
    return {.content = text, .x = x, .y = y, .width = width, .draw = drawCheckBoxLabel, .argument = flag,
            .keepOpen = flagOn, .focusable = flagOn};
}

constexpr Widget checkBoxToggle(uint8_t* flag, int x, int y, int width) {
    return {.x = x, .y = y, .width = width, .activate = toggleFlag, .argument = flag, .keepOpen = flagOn};
}

constexpr Widget checkBoxMark(const Widget* self, uint8_t* flag, int x, int y, int width) {
    return {.content = flag, .x = x, .y = y, .width = width, .draw = drawCheckMark, .activate = drawCheckMark,
            .argument = self, .keepOpen = flagOn};
}
