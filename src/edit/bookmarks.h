#pragma once
// Bookmarks: copies of a document's position fields, one list for the whole
// editor in the order they were set. They name places by numbers, so edits
// above a bookmark shift the text it lands on.
#include <cstdint>

#include "edit/edit_window.h"

struct Bookmark {
    Document* document;
    int32_t leftColumn;
    int32_t topLine;
    int32_t cursorColumn;
    int32_t cursorRow;
};

// Exactly bookmarkCount records; currentBookmark is -1 when there are none.
extern Bookmark* bookmarks;
extern int32_t bookmarkCount;
extern int32_t currentBookmark;

void addBookmark(EditWindow* window);
void deleteBookmark();
void nextBookmark(EditWindow* window);
void prevBookmark(EditWindow* window);
void visitBookmark(EditWindow* window, int32_t index);
void removeBookmarksOf(const Document* document);
// No bookmarks, as at start (for the tests); the list is forgotten, not freed.
void resetBookmarks();
