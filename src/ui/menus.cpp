#include "ui/menus.h"

#include <cstring>

#include "heap/heap.h"

char* menuBarLine;
int32_t menuBarLength;

const MenuTitle menuTitleTable[menuTitleCount] = {
    {" File ", 1, 6, nullptr, nullptr},
    {" Edit ", 7, 6, nullptr, nullptr},
    {" Search ", 13, 8, nullptr, nullptr},
    {" Options ", 21, 9, nullptr, nullptr},
    {" Help ", 73, 7, nullptr, nullptr},
};

void buildMenuBar() {
    int length = 0;
    for (const MenuTitle& entry : menuTitleTable) {
        if (entry.column + entry.width > length) length = entry.column + entry.width;
    }
    menuBarLine = static_cast<char*>(memAlloc(static_cast<uint32_t>(length + 1)));
    std::memset(menuBarLine, ' ', static_cast<size_t>(length));
    menuBarLine[length] = 0;
    for (const MenuTitle& entry : menuTitleTable) {
        std::memcpy(menuBarLine + entry.column, entry.title, std::strlen(entry.title));
    }
    menuBarLength = length;
}

void releaseMenuBar() {
    memFree(menuBarLine);
    menuBarLine = nullptr;
}
