#pragma once
// The texts that the dialogs and the commands pass to each other: a dialog
// leaves a name in one, a command takes it from there. Each holds at most 79
// characters and the terminator.
constexpr int fieldTextSize = 80;

// The file name of the file dialogs, of Open and Save As, and the path that
// the "not saved" question names.
extern char fileNameText[fieldTextSize];

// Every text empty, as at start (for the tests).
void resetSharedTexts();
