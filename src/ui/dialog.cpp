#include "ui/dialog.h"

#include <cstring>
#include <utility>

#include "config/settings.h"
#include "heap/heap.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "screen/screen.h"
#include "ui/widgets.h"
#include "vocabulary/commands.h"

DialogLoopState dialogLoop;
EditWindow* menuWindow;

namespace {

// Wider than any frame the records ask for.
constexpr int frameRowSize = 256;

const Widget& widgetAt(int index) { return dialogLoop.currentDialog->widgets[index]; }

// The focus marking: the widget painted with the two menu colours exchanged.
void drawHighlighted(const Widget& w, int x, int y) {
    std::swap(menuColorText, menuColorSelect);
    w.draw(&w, x, y);
    std::swap(menuColorText, menuColorSelect);
}

void drawWidget(const Widget& w) {
    w.draw(&w, dialogLoop.originColumn + w.x, dialogLoop.originRow + w.y);
}

void drawFrameRow(int x, int y, int inner, uint8_t left, uint8_t fill, uint8_t right) {
    char row[frameRowSize];
    if (inner > frameRowSize - 3) inner = frameRowSize - 3;
    if (inner < 0) inner = 0;
    row[0] = static_cast<char>(left);
    std::memset(row + 1, fill, static_cast<size_t>(inner));
    row[inner + 1] = static_cast<char>(right);
    row[inner + 2] = 0;
    putText(x, y, menuColorText, row);
}

inline bool covers(int32_t offset, int32_t extent) { return offset >= 0 && offset <= extent; }

struct LoopInput {
    bool hit;
    int cx, cy;
    CommandCode key;
};

// Esc as the dialog's Cancel: a hit on the widget the dialog names for it,
// as Enter on that button would be, or else one outside the dialog. The key
// itself goes no further.
LoopInput escapeHit(const Dialog& d) {
    if (!d.escapeWidget) return LoopInput{true, -1, -1, 0};
    const Widget& cancel = d.widgets[d.escapeWidget - 1];
    return LoopInput{true, cancel.x, cancel.y, 0};
}

// The list (a grid view that takes keys) whose cells the pointer is over.
const Widget* listUnderPointer(const Dialog& d) {
    int cx = mouseState.pointerColumn - d.x, cy = mouseState.pointerRow - d.y;
    for (int i = 0; i < d.count; ++i) {
        const Widget& w = d.widgets[i];
        if (w.takesKeys && !gridOf(w)->editable && covers(cx - w.x, w.width) && covers(cy - w.y, w.height)) return &w;
    }
    return nullptr;
}

// mouseWheel: the wheel over a list scrolls it as its scroll bar's arrows do,
// mouseWheel rows a notch, or a column a notch where it scrolls by columns;
// the caret stays in its cell, on the entry that comes there.
void scrollListByWheel(const Dialog& d, int focus) {
    if (!mouseWheel || !mouseState.wheel) return;
    const Widget* list = listUnderPointer(d);
    if (!list) return;
    ItemGrid* g = gridOf(*list);
    int firstRow = g->firstRow, firstColumn = g->firstColumn;
    int notches = mouseState.wheel < 0 ? -mouseState.wheel : mouseState.wheel;
    for (int step = notches * (g->scrollRows ? mouseWheel : 1); step > 0; --step) {
        if (mouseState.wheel < 0) {
            scrollUp(g);
            scrollLeft(g);
        } else {
            scrollDown(g);
            scrollRight(g);
        }
    }
    if (g->firstRow == firstRow && g->firstColumn == firstColumn) return;
    hideMouse();
    drawAllWidgets(focus);
    if (&d.widgets[focus] == list)
        moveListSelection(g, dialogLoop.originColumn + list->x + g->xOffset, dialogLoop.originRow + list->y + g->yOffset, 0, 0);
    dialogLoop.focusShown = 0xFF;
    showMouse();
}

// One poll: a button release is a hit at the pointer; otherwise at most one key.
LoopInput pollDialogInput(const Dialog& d, int& focus) {
    LoopInput in{false, 0, 0, 0};
    updateMouse();
    scrollListByWheel(d, focus);
    if (mouseState.leftWentUp || mouseState.rightWentUp) {
        in.cx = mouseState.pointerColumn - d.x;
        in.cy = mouseState.pointerRow - d.y;
        in.hit = true;
        return in;
    }
    in.key = readCommand();
    if (in.key == 0) return in;
    if (escapeCloses && in.key == cmdEscape) return escapeHit(d);
    if (in.key == cmdTabFwd) focus = focusNext(focus);
    else if (escapeCloses && in.key == cmdTabBak) focus = focusPrev(focus);
    const Widget& w = d.widgets[focus];
    if (w.takesKeys) {
        if (in.key == cmdEnter) {
            in.cx = fieldState.caretColumn - d.x;
            in.cy = fieldState.caretRow - d.y;
            in.hit = true;
        }
        return in;
    }
    if (in.key == cmdEnter) {
        in.cx = w.x;
        in.cy = w.y;
        in.hit = true;
    } else if (in.key == cmdCurLeft || in.key == cmdCurUp) {
        focus = focusPrev(focus);
    } else if (in.key == cmdCurRight || in.key == cmdCurDown) {
        focus = focusNext(focus);
    }
    return in;
}

struct LoopState {
    const Dialog* dialog;
    int focus;
    int result;
    bool running;
    bool restorePending;  // it shows (an inner dialog with hideFirst has not put its cells back)
    int cursorColumn, cursorRow;
};

// The loops running now, outermost first: what redrawOpenDialogs draws again.
// Dialogs nest a few deep (a menu, a file dialog, a message box).
constexpr int mostOpenDialogs = 16;
struct OpenDialogs {
    LoopState* loops[mostOpenDialogs];
    int count;
};
OpenDialogs openDialogs;

// Runs a widget's hit action; an inner dialog it runs may have taken over the
// shared loop state, which is given back here.
int activateWidget(LoopState& s, const Widget& w, int dx, int dy) {
    if (!w.activate) return 0;
    if (w.hideFirst) {
        restoreDialogArea(s.dialog, s.cursorColumn, s.cursorRow);
        s.restorePending = false;
    }
    DialogLoopState own = dialogLoop;
    dialogLoop.clickColumn = dx;
    dialogLoop.clickRow = dy;
    int result = w.activate(w.argument, s.dialog->x + w.x, s.dialog->y + w.y);
    dialogLoop.currentDialog = own.currentDialog;
    dialogLoop.originColumn = own.originColumn;
    dialogLoop.originRow = own.originRow;
    dialogLoop.focusedWidget = own.focusedWidget;
    dialogLoop.focusShown = own.focusShown;
    return result;
}

void hitWidget(LoopState& s, int index, int dx, int dy) {
    const Widget& w = s.dialog->widgets[index];
    s.running = s.dialog->stayOnMiss != 0;
    s.result = activateWidget(s, w, dx, dy);
    if (s.result != 0) {
        s.running = false;
        return;
    }
    s.running = w.keepOpen != 0;
    if (w.code != 0) s.result = w.code;
    if (!s.running) return;
    if (w.redrawAll) {
        hideMouse();
        drawAllWidgets(s.focus);
        showMouse();
    }
    if (w.focusable) {
        if (index != s.focus) {
            clearFocus(s.focus);
            s.focus = index;
        }
        setFocus(s.focus, dx, dy);
    }
}

// Every widget that covers the cell is hit, in array order, until one closes
// the dialog.
void hitCell(LoopState& s, int cx, int cy) {
    const Dialog& d = *s.dialog;
    s.running = true;
    bool anyHit = false;
    if (covers(cx, d.width) && covers(cy, d.height)) {
        for (int i = 0; i < d.count && s.running; ++i) {
            const Widget& w = d.widgets[i];
            int dx = cx - w.x, dy = cy - w.y;
            if (!covers(dx, w.width) || !covers(dy, w.height)) continue;
            anyHit = true;
            hitWidget(s, i, dx, dy);
        }
    }
    if (!anyHit) s.running = d.stayOnMiss != 0;
}

bool openDialog(LoopState& s) {
    const Dialog& d = *s.dialog;
    int x1 = d.x + d.width, y1 = d.y + d.height;
    d.savedArea = static_cast<uint8_t*>(memAlloc(static_cast<uint32_t>(rectBufferSize(d.x - 1, d.y - 1, x1 + 1, y1 + 1))));
    if (!d.savedArea) return false;
    hideCursor();
    readCursorPos(&s.cursorColumn, &s.cursorRow);
    hideMouse();
    saveRect(d.x - 1, d.y - 1, x1 + 1, y1 + 1, d.savedArea);
    dialogLoop.focusedWidget = nullptr;
    dialogLoop.currentDialog = &d;
    // The first click in a list of this dialog only selects, whatever a list
    // of an earlier dialog had selected.
    selectionText[0] = 0;
    dialogLoop.originColumn = d.x;
    dialogLoop.originRow = d.y;
    drawFrame(d.x - 1, d.y - 1, x1 + 1, y1 + 1);
    drawAllWidgets(-1);
    s.focus = focusNext(-1);
    s.restorePending = s.running = true;
    showMouse();
    if (openDialogs.count < mostOpenDialogs) openDialogs.loops[openDialogs.count] = &s;
    ++openDialogs.count;
    return true;
}

// The dialog drawn again over what the screen shows now, which its saved
// cells take anew; the cursor it gives back is the screen's when no dialog
// shows below it.
void drawAgain(LoopState& s, bool onTheScreen, const Widget* focused) {
    const Dialog& d = *s.dialog;
    int x1 = d.x + d.width, y1 = d.y + d.height;
    if (onTheScreen) readCursorPos(&s.cursorColumn, &s.cursorRow);
    saveRect(d.x - 1, d.y - 1, x1 + 1, y1 + 1, d.savedArea);
    dialogLoop.currentDialog = &d;
    dialogLoop.originColumn = d.x;
    dialogLoop.originRow = d.y;
    dialogLoop.focusedWidget = focused;
    drawFrame(d.x - 1, d.y - 1, x1 + 1, y1 + 1);
    drawAllWidgets(s.focus);
}

}  // namespace

void resetDialogLoop() {
    dialogLoop = DialogLoopState{};
    openDialogs = OpenDialogs{};
    menuWindow = nullptr;
}

int dialogRightEdge() {
    const Dialog* d = dialogLoop.currentDialog;
    int edge = d ? d->x + d->width : screenColumns - 1;
    return edge < screenColumns ? edge : screenColumns - 1;
}

bool redrawOpenDialogs() {
    int count = openDialogs.count < mostOpenDialogs ? openDialogs.count : mostOpenDialogs;
    if (count == 0) return false;
    DialogLoopState own = dialogLoop;
    hideMouse();
    bool below = false;
    for (int i = 0; i < count; ++i) {
        LoopState& s = *openDialogs.loops[i];
        if (!s.restorePending) continue;
        bool innermost = i == count - 1;
        // Only the innermost's focused list or field has its state in fieldState.
        drawAgain(s, !below, innermost ? own.focusedWidget : nullptr);
        below = true;
    }
    dialogLoop = own;
    const Widget* focused = own.focusedWidget;
    if (focused && focused->takesKeys && own.focusShown) showFieldFocus(*focused);
    showMouse();
    return true;
}

int runDialog(const void* dialog, int, int) {
    LoopState s{static_cast<const Dialog*>(dialog), -1, 0, false, false, 0, 0};
    if (!openDialog(s)) return 0;
    while (s.running) {
        LoopInput in = pollDialogInput(*s.dialog, s.focus);
        if (in.hit) hitCell(s, in.cx, in.cy);
        if (in.key != 0 && dialogLoop.focusedWidget && dialogLoop.focusedWidget->takesKeys) {
            fieldKey(in.key, dialogLoop.focusedWidget);
        }
    }
    if (s.restorePending) restoreDialogArea(s.dialog, s.cursorColumn, s.cursorRow);
    --openDialogs.count;
    memFree(s.dialog->savedArea);
    s.dialog->savedArea = nullptr;
    // The release that closed the dialog is used up. Left set, it would come
    // back with the next press, which may be the next report the main loop
    // reads when it waited for input in between.
    clearMouseEvents();
    return s.result;
}

void restoreDialogArea(const Dialog* dialog, int column, int row) {
    hideMouse();
    restoreRect(dialog->x - 1, dialog->y - 1, dialog->savedArea);
    showMouse();
    setCursorPos(column, row);
    showCursor();
}

void drawFrame(int x1, int y1, int x2, int y2) {
    int inner = x2 - x1 - 1;
    drawFrameRow(x1, y1, inner, menuTopLeft, menuTop, menuTopRight);
    for (int y = y1 + 1; y < y2; ++y) drawFrameRow(x1, y, inner, menuSide, ' ', menuSide);
    drawFrameRow(x1, y2, inner, menuBotLeft, menuTop, menuBotRight);
}

void drawAllWidgets(int focus) {
    const Dialog& d = *dialogLoop.currentDialog;
    for (int i = 0; i < d.count; ++i) {
        const Widget& w = d.widgets[i];
        if (!w.draw) continue;
        if (i == focus && !w.takesKeys) drawHighlighted(w, dialogLoop.originColumn + w.x, dialogLoop.originRow + w.y);
        else drawWidget(w);
    }
    dialogLoop.focusShown = 0;
}

void setFocus(int index, int column, int row) {
    const Widget& w = widgetAt(index);
    bool changed = &w != dialogLoop.focusedWidget;
    dialogLoop.focusedWidget = &w;
    if (w.draw && !w.takesKeys) {
        hideMouse();
        drawHighlighted(w, dialogLoop.originColumn + w.x, dialogLoop.originRow + w.y);
        showMouse();
    }
    if (w.takesKeys) placeFieldFocus(w, changed, column, row);
    dialogLoop.focusShown = 0xFF;
}

void clearFocus(int index) {
    if (index == -1 || !dialogLoop.focusShown) return;
    const Widget* focused = dialogLoop.focusedWidget;
    if (focused && focused->draw && !focused->takesKeys) {
        hideMouse();
        drawWidget(*focused);
        showMouse();
    } else if (widgetAt(index).takesKeys) {
        unmarkFieldCaret(widgetAt(index));
        hideCursor();
    }
}

int focusNext(int index) {
    clearFocus(index);
    int count = dialogLoop.currentDialog->count;
    int j = index + 1;
    while (true) {
        if (j >= count) j = 0;
        if (widgetAt(j).focusable) break;
        ++j;
    }
    setFocus(j, 0, 0);
    return j;
}

int focusPrev(int index) {
    clearFocus(index);
    int count = dialogLoop.currentDialog->count;
    int j = index - 1;
    while (true) {
        if (j < 0) j = count - 1;
        if (widgetAt(j).focusable) break;
        --j;
    }
    setFocus(j, 0, 0);
    return j;
}
