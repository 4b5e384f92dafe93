#pragma once
// The static widget records of every menu, dialog and message box, and the one
// loop that runs any of them.
#include <cstdint>

// Both the painter and the hit action of a widget have this shape, so that
// one function can serve in either field and a dialog can be run by a widget.
// A painter gets the widget; a hit action gets the widget's argument. Both get
// the widget's screen cell. A non-zero return of a hit action closes the dialog.
using WidgetAction = int (*)(const void* subject, int x, int y);

struct Widget {
    const void* content;  // label text, ItemGrid, flag byte, ... or null
    int32_t x, y;         // relative to the dialog's interior
    int32_t width, height;  // hit area: x..x+width, y..y+height inclusive
    uint16_t code;
    WidgetAction draw;
    WidgetAction activate;
    const void* argument;
    uint8_t keepOpen;
    uint8_t hideFirst;
    uint8_t redrawAll;
    uint8_t focusable;
    uint8_t takesKeys;
};

struct Dialog {
    int32_t x, y;           // screen cell of the interior's top-left
    int32_t width, height;  // interior: x..x+width, y..y+height inclusive
    int32_t count;
    mutable uint8_t* savedArea;  // the cells under the dialog while it is open
    const Widget* widgets;
    uint8_t stayOnMiss;
    // With escapeCloses, Esc hits this widget, counted from 1: the Cancel
    // button. 0: Esc closes the dialog as a click outside it does.
    uint8_t escapeWidget;
};

// The records' flag bytes: 0 is off, any other value on.
constexpr uint8_t flagOn = 0xFF;

template <int n>
constexpr int widgetCount(const Widget (&)[n]) {
    return n;
}

// For the tables' static_asserts: records that others point at by index are
// where the index says, and a table sized by a named count has no record its
// initialiser left out (all zero). Only numbers and flags are read: under the
// null-pointer sanitizer the compiler cannot compare an address with null.
constexpr bool isOwnArgument(const Widget* widgets, int index) { return widgets[index].argument == &widgets[index]; }
constexpr bool isLeftOut(const Widget& w) {
    return !w.x && !w.y && !w.width && !w.height && !w.code && !w.keepOpen && !w.hideFirst && !w.redrawAll &&
           !w.focusable && !w.takesKeys;
}
template <int n>
constexpr bool noneLeftOut(const Widget (&widgets)[n]) {
    for (const Widget& w : widgets)
        if (isLeftOut(w)) return false;
    return true;
}

// Shared by all nested loops; an outer loop takes its part back after a hit
// action returns.
struct DialogLoopState {
    const Dialog* currentDialog;
    int32_t originColumn, originRow;  // the current dialog's interior top-left
    const Widget* focusedWidget;
    uint8_t focusShown;
    int32_t clickColumn, clickRow;    // the hit relative to the widget being hit
};
extern DialogLoopState dialogLoop;

struct EditWindow;
// The window the open menu acts on; the Find, Change and Save As dialogs read
// the current document through it.
extern EditWindow* menuWindow;
// No dialog running and no window to act on, as at start (for the tests).
// Each dialog's saved area is forgotten by the reset of the piece that
// defines the dialog.
void resetDialogLoop();

// Runs the dialog given as argument until a hit closes it; column and row are
// unused (the shape of a hit action). A dialog whose saved area cannot be
// allocated is not opened and gives 0.
int runDialog(const void* dialog, int column, int row);
void drawFrame(int x1, int y1, int x2, int y2);
void drawAllWidgets(int focus);
void setFocus(int index, int column, int row);
void clearFocus(int index);
int focusNext(int index);
int focusPrev(int index);
void restoreDialogArea(const Dialog* dialog, int column, int row);

// The rightmost screen column the current dialog may paint: text longer than
// a field would otherwise run over the frame onto cells the dialog never saved.
int dialogRightEdge();

// The dialogs open now, outermost first, each saving anew the cells under it
// and drawn again, the innermost with its focus (after the screen was laid out
// again at a new size: the cells they saved are gone). False when none is open.
bool redrawOpenDialogs();
