#pragma once
// The nine fixed message boxes, one for each question of
// vocabulary/questions.h. The answer is answerYes, answerCancel or 0.
#include "ui/dialog.h"
#include "vocabulary/questions.h"

constexpr int messageBoxCount = 9;
extern const Dialog messageBoxTable[messageBoxCount];

// An index above 8 shows nothing and gives 0.
int messageBox(int index);
// No box open, as at start (for the tests); a saved area is forgotten, not freed.
void resetMessageBoxes();
