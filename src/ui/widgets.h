#pragma once
// What the list and text-field widgets share with the rest of the editor.
#include <cstdint>

constexpr int fieldTextSize = 80;  // at most 79 characters
// The entry under the caret of the list last used.
extern int32_t listSelection;
