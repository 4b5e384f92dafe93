#pragma once
// Runs the editor on the headless backend through its real start-up and main
// loop. Script steps (keys, mouse reports, checks) run one at a time whenever
// the editor waits for input, so each step sees the effect of the ones before.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "support/keys.h"

namespace harness {

// Writes an e_config.dat with these lines into a fresh directory and points
// EPATH at it; returns the directory (with a trailing "/").
std::string useConfiguration(const std::string& contents);
// Unsets EPATH and gives the user an empty configuration directory: the
// built-in defaults.
void useNoConfiguration();
// A fresh temporary directory for files of the test (trailing "/").
std::string makeTempDir();
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

// Start-up with the given command-line arguments (after the program name).
void startEditor(const std::vector<std::string>& args = {});

void queueStep(std::function<void()> step);
// Drops the steps not yet run (the fresh state of each test does).
void resetScript();
// One key, named by keys::key.
void queueKey(BiosKey key);
void queueText(const std::string& text);
void queueMouse(uint8_t buttons, int column, int row);
// A click on the button of message box `index` that gives `answer`, for the
// next time that box is shown; also for tests that call the editor's
// operations directly (it switches the mouse on and arms the script).
void queueBoxAnswer(int index, int answer);

// Runs main-loop passes until the script is used up; false when the editor
// accepted an exit on the way.
bool runScript();
// The editor's own shutdown, as at the end of a run.
void shutDownEditor();

// Screen read-back.
std::string screenRow(int row);
std::string screenText(int column, int row, int length);
uint8_t attributeAt(int column, int row);
uint8_t characterAt(int column, int row);
void cursorPosition(int* column, int* row);

}  // namespace harness
