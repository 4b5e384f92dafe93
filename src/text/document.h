#pragma once
// Documents, the document table and the files behind them.
#include <cstdint>

#include "text/line_store.h"

struct Document {
    LineNode* firstLine;
    char* path;
    LineNode* currentLine;
    int32_t leftColumn;
    int32_t topLine;
    int32_t cursorColumn;
    int32_t cursorRow;
    uint8_t modified;
    uint8_t pastEnd;
};

constexpr int shortNameSize = 13;

struct DocumentTable {
    int32_t documentCount;
    Document** documents;
    char (*shortNames)[shortNameSize];
    int32_t currentIndex;
};
extern DocumentTable documentTable;
