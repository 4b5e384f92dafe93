#pragma once
// The eight fixed message boxes. The answer is answerYes, answerCancel or 0.
#include "ui/dialog.h"

constexpr int messageBoxCount = 8;
extern const Dialog messageBoxTable[messageBoxCount];

enum : int {
    boxNotSaved = 0,
    boxMatchNotFound = 1,
    boxChangeTop = 2,
    boxChangeBottom = 3,
    boxChangeComplete = 4,
    boxInvalidName = 5,
    boxFileExists = 6,
    boxAlreadyOpen = 7,
};

// An index above 7 shows nothing and gives 0.
int messageBox(int index);
// No box open, as at start (for the tests); a saved area is forgotten, not freed.
void resetMessageBoxes();
