#pragma once
// The one edit window and everything that paints document text.
#include <cstdint>

#include "text/document.h"

struct EditWindow {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    Document* document;
};
extern EditWindow* editWindow;

// editWindow over the text area, showing the named file or a new document.
void createEditWindow(const char* fileName);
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
// The shown document's file name, centred in brackets on the top border.
void drawTitle(EditWindow* window);
