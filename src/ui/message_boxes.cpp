/*
 * Holds the editor's message boxes as constant widget tables and runs one of them by its number.
 * messageBox hands the chosen button's code back: answerYes, answerCancel, or 0 for the buttons
 * that decide nothing or decline. The button that Esc stands for is worked out from each table at
 * compile time, so it follows when buttons are added or moved.
 */
#include "ui/message_boxes.h"

#include "ui/widgets.h"
#include "vocabulary/commands.h"
#include "vocabulary/shared_texts.h"

namespace {

// The "not saved" box keeps clicks on its text; the others close on them.
constexpr Widget notSavedWidgets[] = {
    labelWidget(" File is not saved! Save it now?", 0, 0, 31, flagOn),
    labelWidget(fileNameText, 1, 2, 63, flagOn),
    separatorWidget(4, 64, flagOn),
    buttonWidget("< Yes >", 7, 5, 6, answerYes),
    buttonWidget("< No >", 29, 5, 5, 0),
    buttonWidget("< Cancel >", 48, 5, 9, answerCancel),
};

// A plain notice: both buttons answer 0, so the caller learns nothing from the result.
constexpr Widget matchNotFoundWidgets[] = {
    labelWidget(" Match not found! ", 0, 1, 17, 0),
    separatorWidget(3, 18, 0),
    buttonWidget("< OK >", 2, 4, 5, 0),
    buttonWidget("< Help > ", 9, 4, 8, 0),
};

// One array for both "Change ?" boxes; they differ only in their row.
constexpr Widget changeWidgets[] = {
    labelWidget(" Change ? ", 18, 0, 9, 0),
    separatorWidget(1, 46, 0),
    buttonWidget("< Change >", 2, 2, 9, answerYes),
    buttonWidget("< Skip >", 14, 2, 7, 0),
    buttonWidget("< Cancel >", 24, 2, 9, answerCancel),
    buttonWidget("< Help > ", 36, 2, 8, 0),
};

constexpr Widget changeCompleteWidgets[] = {
    labelWidget(" Change complete ! ", 1, 1, 18, 0),
    separatorWidget(3, 20, 0),
    buttonWidget("< OK >", 2, 4, 5, 0),
    buttonWidget("< Help >", 10, 4, 7, 0),
};

constexpr Widget invalidNameWidgets[] = {
    labelWidget(" Invalid filename ! ", 1, 1, 19, 0),
    separatorWidget(3, 21, 0),
    buttonWidget("< OK >", 2, 4, 5, 0),
    buttonWidget("< Help >", 10, 4, 7, 0),
};

// Here neither button answers 0, so the caller has to compare with answerYes before overwriting.
constexpr Widget fileExistsWidgets[] = {
    labelWidget(" File exists ! ", 1, 1, 14, 0),
    labelWidget(" Overwrite ? ", 1, 2, 12, 0),
    separatorWidget(3, 21, 0),
    buttonWidget("< OK >", 2, 4, 5, answerYes),
    buttonWidget("< Cancel >", 9, 4, 9, answerCancel),
};

constexpr Widget alreadyOpenWidgets[] = {
    labelWidget(" File already open ! ", 1, 1, 20, 0),
    labelWidget(" Reopen ? ", 1, 2, 9, 0),
    separatorWidget(3, 21, 0),
    buttonWidget("< OK >", 2, 4, 5, answerYes),
    buttonWidget("< Cancel >", 9, 4, 9, answerCancel),
};

// Another notice whose buttons all answer 0; the caller cannot tell OK from Help.
constexpr Widget tooLargeWidgets[] = {
    labelWidget(" Not enough memory ! ", 1, 1, 20, 0),
    labelWidget(" File not opened. ", 1, 2, 17, 0),
    separatorWidget(3, 21, 0),
    buttonWidget("< OK >", 2, 4, 5, 0),
    buttonWidget("< Help >", 10, 4, 7, 0),
};

// Esc (escapeCloses) answers as the box's Cancel, or as its last button where
// it has none: those all answer 0, as OK does.
template <int n>
constexpr uint8_t escapeButton(const Widget (&widgets)[n]) {
    // Stays -1 if no widget can take the focus, which makes the result 0, the value for no button.
    int last = -1;
    for (int i = 0; i < n; ++i) {
        // Results count from one, as escapeWidget does: in the "not saved" box Cancel is at index
        // 5 and gives 6. A Cancel found here wins over any button after it, such as the Help of
        // the "Change ?" boxes.
        if (widgets[i].code == answerCancel) return static_cast<uint8_t>(i + 1);
        if (widgets[i].focusable) last = i;
    }
    return static_cast<uint8_t>(last + 1);
}

}  // namespace

// The position in this table is the number passed to messageBox, so a new box must not shift the
// others. The third and fourth entries share one widget table and differ only in y, 2 and 20. The
// first box shows fileNameText itself, so the file's name has to be there before that box is run.
const Dialog messageBoxTable[messageBoxCount] = {
    {.x = 7, .y = 9, .width = 64, .height = 5, .count = widgetCount(notSavedWidgets),
     .widgets = notSavedWidgets, .stayOnMiss = flagOn, .escapeWidget = escapeButton(notSavedWidgets)},
    {.x = 31, .y = 10, .width = 18, .height = 4, .count = widgetCount(matchNotFoundWidgets),
     .widgets = matchNotFoundWidgets, .escapeWidget = escapeButton(matchNotFoundWidgets)},
    {.x = 16, .y = 2, .width = 46, .height = 2, .count = widgetCount(changeWidgets),
     .widgets = changeWidgets, .escapeWidget = escapeButton(changeWidgets)},
    {.x = 16, .y = 20, .width = 46, .height = 2, .count = widgetCount(changeWidgets),
     .widgets = changeWidgets, .escapeWidget = escapeButton(changeWidgets)},
    {.x = 30, .y = 10, .width = 20, .height = 4, .count = widgetCount(changeCompleteWidgets),
     .widgets = changeCompleteWidgets, .escapeWidget = escapeButton(changeCompleteWidgets)},
    {.x = 30, .y = 10, .width = 21, .height = 4, .count = widgetCount(invalidNameWidgets),
     .widgets = invalidNameWidgets, .escapeWidget = escapeButton(invalidNameWidgets)},
    {.x = 30, .y = 10, .width = 21, .height = 4, .count = widgetCount(fileExistsWidgets),
     .widgets = fileExistsWidgets, .escapeWidget = escapeButton(fileExistsWidgets)},
    {.x = 30, .y = 10, .width = 21, .height = 4, .count = widgetCount(alreadyOpenWidgets),
     .widgets = alreadyOpenWidgets, .escapeWidget = escapeButton(alreadyOpenWidgets)},
    {.x = 30, .y = 10, .width = 21, .height = 4, .count = widgetCount(tooLargeWidgets),
     .widgets = tooLargeWidgets, .escapeWidget = escapeButton(tooLargeWidgets)},
};

// Drops the saved areas without freeing them, so it suits a fresh start and not the closing of an
// open box.
void resetMessageBoxes() {
    for (const Dialog& box : messageBoxTable) box.savedArea = nullptr;
}

int messageBox(int index) {
    // A number outside the table shows nothing and returns 0, which a caller cannot tell from No,
    // Skip or the OK of a notice.
    if (index < 0 || index >= messageBoxCount) return 0;
    return runDialog(&messageBoxTable[index], 0, 0);
}
