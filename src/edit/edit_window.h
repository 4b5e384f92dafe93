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
