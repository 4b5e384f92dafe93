// A text field whose text is changed from outside (a list choice copied into
// it) keeps its caret within the new text: the next key writes inside it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "search/find_change.h"
#include "support/editor_harness.h"
#include "ui/dialog.h"
#include "ui/find_dialogs.h"
#include "ui/widgets.h"
#include "vocabulary/commands.h"

TEST(TextFieldState, ATextShortenedUnderTheCaretTakesTheNextKeyAtItsEnd) {
    harness::useNoConfiguration();
    harness::startEditor();
    std::memset(findText, 0, fieldTextSize);
    std::memset(findText, 'x', 40);
    dialogLoop.currentDialog = &findDialog;
    dialogLoop.originColumn = findDialog.x;
    dialogLoop.originRow = findDialog.y;
    dialogLoop.focusedWidget = nullptr;
    setFocus(3, 0, 0);  // the "Find What:" field, its caret after the 40th character
    const Widget& field = *dialogLoop.focusedWidget;
    fieldKey(cmdLineEnd, &field);
    std::strcpy(findText, "ab");
    fieldKey('c', &field);
    EXPECT_EQ(std::string(findText), "abc");
    EXPECT_EQ(fieldState.caretIndex, 3);
    fieldKey(cmdBackSpc, &field);
    EXPECT_EQ(std::string(findText), "ab");
    dialogLoop.focusedWidget = nullptr;
    dialogLoop.currentDialog = nullptr;
}
