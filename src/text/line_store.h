#pragma once
// Lines: doubly linked, each with its own zero-terminated text block whose
// capacity is a multiple of 8.
#include <cstdint>

struct LineNode {
    char* text;
    int32_t capacity;
    int32_t length;
    LineNode* prev;
    LineNode* next;
};
