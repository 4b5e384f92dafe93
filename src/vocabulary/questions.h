#pragma once
// The questions and reports the editor puts to the user, one message box
// each, and the one hook through which the layers below the application put
// them: the application sets it to its message boxes at start-up.

enum : int {
    boxNotSaved = 0,
    boxMatchNotFound = 1,
    boxChangeTop = 2,
    boxChangeBottom = 3,
    boxChangeComplete = 4,
    boxInvalidName = 5,
    boxFileExists = 6,
    boxAlreadyOpen = 7,
    boxTooLarge = 8,  // a file the memory cannot hold, not opened
};

// Shows the box of the question until the user answers it: answerYes,
// answerCancel or 0. Until the application sets it, nothing is shown and the
// answer is 0.
extern int (*askUser)(int question);
// Back to asking nobody, as at start (for the tests).
void resetQuestions();
