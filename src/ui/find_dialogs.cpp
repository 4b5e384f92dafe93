/*
 * Lays out the Find and Change dialogs as constant widget tables and ties their fields to the
 * shared search texts. When a dialog is painted, its first widget copies the document's selection
 * into the find text, and the field painted after it shows the result. The fields and the check
 * mark work directly on findText, changeFindText, changeToText and matchCase, so a button has only
 * to hand back a command code. Positions inside the tables are named by enums that must follow the
 * order of the entries.
 */
#include "ui/find_dialogs.h"

#include "search/find_change.h"
#include "ui/widgets.h"
#include "vocabulary/commands.h"

namespace {

// The first widget of each dialog: painting it puts the text selected in the
// document into the field, before the field is painted.
int copySelectionIntoFind(const void* widget, int, int) {
    // The content is the address of the variable menuWindow, not of a window, so the window is
    // looked up at each painting and the table can stay constant.
    const Widget& w = *static_cast<const Widget*>(widget);
    copySelectionText(*static_cast<EditWindow* const*>(w.content), findText);
    return 0;
}

// Fills changeFindText instead of findText: the two dialogs keep separate find texts, though they
// share the matchCase flag.
int copySelectionIntoChangeFind(const void* widget, int, int) {
    const Widget& w = *static_cast<const Widget*>(widget);
    copySelectionText(*static_cast<EditWindow* const*>(w.content), changeFindText);
    return 0;
}

constexpr Widget selectionCopier(WidgetAction copier) {
    return {.content = &menuWindow, .draw = copier, .keepOpen = flagOn};
}

ItemGrid findFieldGrid = textFieldGrid(findText);
ItemGrid changeFindFieldGrid = textFieldGrid(changeFindText);
ItemGrid changeToFieldGrid = textFieldGrid(changeToText);

// Used by both dialogs, whose check boxes are all bound to matchCase: a change made in one shows
// in the other.
const char matchCaseLabel[] = " [ ] Match Upper/Lowercase ";

// The fields and the check marks, each its own argument.
enum : int { findField = 3, findCaseMark = 6, findCancel = 9, findWidgetCount = 11 };

// Enter in a field is a hit on the field only; the buttons start the search.
constexpr Widget findWidgets[findWidgetCount] = {
    selectionCopier(copySelectionIntoFind),
    labelWidget(" Find What: ", 0, 1, 11, flagOn),
    boxWidget(13, 1, 48, 0, flagOn),
    textFieldWidget(&findWidgets[findField], &findFieldGrid, 13, 1, 48),
    checkBoxLabel(matchCaseLabel, &matchCase, 0, 4, 26),
    checkBoxToggle(&matchCase, 0, 4, 26),
    checkBoxMark(&findWidgets[findCaseMark], &matchCase, 0, 4, 26),
    separatorWidget(6, 64, flagOn),
    buttonWidget("< OK >", 7, 7, 5, cmdFind),
    buttonWidget("< Cancel >", 28, 7, 9, 0),
    buttonWidget("< Help >", 50, 7, 8, 0, flagOn),
};
// Stops the build when an entry is inserted or moved without its enum value: the field and the
// mark each pass their own address, which is right only at the named index.
static_assert(noneLeftOut(findWidgets) && findWidgets[findField].content == &findFieldGrid &&
              isOwnArgument(findWidgets, findField) && isOwnArgument(findWidgets, findCaseMark));

// Positions in changeWidgets; those of the two fields, 3 and 6, come from the header.
enum : int { changeCaseMark = 9, changeCancel = 13, changeWidgetCount = 15 };

constexpr Widget changeWidgets[changeWidgetCount] = {
    selectionCopier(copySelectionIntoChangeFind),
    labelWidget(" Find What: ", 0, 1, 11, flagOn),
    boxWidget(13, 1, 48, 0, flagOn),
    textFieldWidget(&changeWidgets[changeFindField], &changeFindFieldGrid, 13, 1, 48),
    labelWidget(" Change To: ", 0, 4, 11, flagOn),
    boxWidget(13, 4, 48, 0, flagOn),
    textFieldWidget(&changeWidgets[changeToField], &changeToFieldGrid, 13, 4, 48),
    checkBoxLabel(matchCaseLabel, &matchCase, 0, 7, 26),
    checkBoxToggle(&matchCase, 0, 7, 26),
    checkBoxMark(&changeWidgets[changeCaseMark], &matchCase, 0, 7, 26),
    separatorWidget(9, 64, flagOn),
    buttonWidget("< Find & Verify >", 2, 10, 17, cmdFindVerify),
    buttonWidget("< Change All >", 23, 10, 14, cmdChangeAll),
    buttonWidget("< Cancel >", 41, 10, 9, 0),
    buttonWidget("< Help >", 54, 10, 8, 0, flagOn),
};
static_assert(noneLeftOut(changeWidgets) && changeWidgets[changeFindField].content == &changeFindFieldGrid &&
              changeWidgets[changeToField].content == &changeToFieldGrid &&
              isOwnArgument(changeWidgets, changeFindField) && isOwnArgument(changeWidgets, changeToField) &&
              isOwnArgument(changeWidgets, changeCaseMark));

}  // namespace

// escapeWidget counts from one, so Cancel at index 9 is given as 10. Moving Cancel means changing
// findCancel too.
const Dialog findDialog = {.x = 8, .y = 6, .width = 64, .height = 7, .count = widgetCount(findWidgets),
                           .widgets = findWidgets, .stayOnMiss = flagOn, .escapeWidget = findCancel + 1};
const Dialog changeDialog = {.x = 8, .y = 4, .width = 64, .height = 10, .count = widgetCount(changeWidgets),
                             .widgets = changeWidgets, .stayOnMiss = flagOn, .escapeWidget = changeCancel + 1};

// The dialogs are const, yet savedArea can be assigned, since it is state of the running dialog
// and not part of its layout.
void resetFindDialogs() { findDialog.savedArea = changeDialog.savedArea = nullptr; }
