#include "ui/find_dialogs.h"

#include "search/find_change.h"
#include "ui/menus.h"
#include "ui/widgets.h"
#include "vocabulary/commands.h"

namespace {

// The first widget of each dialog: painting it puts the text selected in the
// document into the field, before the field is painted.
int copySelectionIntoFind(const void* widget, int, int) {
    const Widget& w = *static_cast<const Widget*>(widget);
    copySelectionText(*static_cast<EditWindow* const*>(w.content), findText);
    return 0;
}

int copySelectionIntoChangeFind(const void* widget, int, int) {
    const Widget& w = *static_cast<const Widget*>(widget);
    copySelectionText(*static_cast<EditWindow* const*>(w.content), changeFindText);
    return 0;
}

constexpr Widget selectionCopier(WidgetAction copier) {
    return Widget{&menuWindow, 0, 0, 0, 0, 0, copier, nullptr, nullptr, flagOn, 0, 0, 0, 0, 0};
}

ItemGrid findFieldGrid = textFieldGrid(findText);
ItemGrid changeFindFieldGrid = textFieldGrid(changeFindText);
ItemGrid changeToFieldGrid = textFieldGrid(changeToText);

const char matchCaseLabel[] = " [ ] Match Upper/Lowercase ";

// Enter in a field is a hit on the field only; the buttons start the search.
const Widget findWidgets[] = {
    selectionCopier(copySelectionIntoFind),
    labelWidget(" Find What: ", 0, 1, 11, flagOn),
    boxWidget(13, 1, 48, 0, flagOn),
    textFieldWidget(&findWidgets[3], &findFieldGrid, 13, 1, 48),
    checkBoxLabel(matchCaseLabel, &matchCase, 0, 4, 26),
    checkBoxToggle(&matchCase, 0, 4, 26),
    checkBoxMark(&findWidgets[6], &matchCase, 0, 4, 26),
    separatorWidget(6, 64, flagOn),
    buttonWidget("< OK >", 7, 7, 5, cmdFind),
    buttonWidget("< Cancel >", 28, 7, 9, 0),
    buttonWidget("< Help >", 50, 7, 8, 0, flagOn),
};

const Widget changeWidgets[] = {
    selectionCopier(copySelectionIntoChangeFind),
    labelWidget(" Find What: ", 0, 1, 11, flagOn),
    boxWidget(13, 1, 48, 0, flagOn),
    textFieldWidget(&changeWidgets[3], &changeFindFieldGrid, 13, 1, 48),
    labelWidget(" Change To: ", 0, 4, 11, flagOn),
    boxWidget(13, 4, 48, 0, flagOn),
    textFieldWidget(&changeWidgets[6], &changeToFieldGrid, 13, 4, 48),
    checkBoxLabel(matchCaseLabel, &matchCase, 0, 7, 26),
    checkBoxToggle(&matchCase, 0, 7, 26),
    checkBoxMark(&changeWidgets[9], &matchCase, 0, 7, 26),
    separatorWidget(9, 64, flagOn),
    buttonWidget("< Find & Verify >", 2, 10, 17, cmdFindVerify),
    buttonWidget("< Change All >", 23, 10, 14, cmdChangeAll),
    buttonWidget("< Cancel >", 41, 10, 9, 0),
    buttonWidget("< Help >", 54, 10, 8, 0, flagOn),
};

}  // namespace

const Dialog findDialog = {8, 6, 64, 7, widgetCount(findWidgets), nullptr, findWidgets, flagOn, 0};
const Dialog changeDialog = {8, 4, 64, 10, widgetCount(changeWidgets), nullptr, changeWidgets, flagOn, 0};

void resetFindDialogs() { findDialog.savedArea = changeDialog.savedArea = nullptr; }
