#pragma once
// The one edit window, the document it shows and everything that paints
// document text.
#include <cstdint>

#include "text/document.h"

struct EditWindow {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    Document* document;
};

// The document in the window, painted with its title and the memory field;
// with enterDirectory its directory becomes the current one.
void showInWindow(EditWindow* window, Document* document, bool enterDirectory);
// The document at that index of the document table becomes the current one
// and is shown, its directory current.
void showDocumentAt(EditWindow* window, int32_t index);
// As showDocumentAt for a document of the table; any other does nothing.
void showDocument(EditWindow* window, Document* document);
// The text from window column `column` on, cut at the right edge, the rest of
// the row blank; rows at or below the window's height are left alone.
void putLineText(EditWindow* window, int column, int row, uint8_t attr, const char* text);
// As putLineText; cells whose text column (textColumn + window column) lies in
// the box selection's columns get tagAttr.
void putLineTextBlock(EditWindow* window, int column, int row, int32_t textColumn, uint8_t normalAttr,
                      uint8_t tagAttr, const char* text);
// Rewrites the attributes of the whole window from the selection extents.
void paintSelection(EditWindow* window, uint8_t normalAttr, uint8_t tagAttr);
void redrawWindow(EditWindow* window);
// The window rows firstRow … lastRow alone (cut to the window), the hardware
// cursor and the position field, as redrawWindow does them.
void redrawRows(EditWindow* window, int firstRow, int lastRow);
// The window over the text area as it is now (laid out again at a new
// size), with the paste buffer's saved window while it is edited; every
// document's view (those of the table and the paste buffer) cut to the
// window: the cursor keeps its line and column, the view moves as little as
// it must to keep it inside.
void fitWindowToTextArea(EditWindow* window);

// The shown document's file name, centred in brackets on the top border;
// with modifiedMark a "*" after the brackets while it has unsaved changes.
void drawTitle(EditWindow* window);
// The title drawn again when its mark no longer says whether the shown
// document has unsaved changes: after every command.
void refreshModifiedMark(EditWindow* window);

// What the title shows: the document whose name it is, and its mark.
struct TitleState {
    const Document* document;
    uint8_t marked;
};
extern TitleState titleState;
// No title drawn yet, as at start (for the tests).
void resetTitleState();
