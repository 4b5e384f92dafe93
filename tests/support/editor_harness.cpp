/*
 * Steps wait as closures in one queue, and the headless backend's idle hook takes them off one at
 * a time while main loop passes run. The queue functions only store work, so a key reaches the
 * backend when its step runs, not when the test queues it. A test sets the configuration first,
 * starts the editor, queues its steps and then pumps them with runScript. The screen helpers read
 * video memory directly and so show what the editor has drawn by the moment they are called.
 */
#include "support/editor_harness.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>

#include "app/main_loop.h"
#include "config/settings.h"
#include "input/mouse.h"
#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/session_table.h"
#include "platform/video.h"
#include "support/scratch_dir.h"
#include "ui/message_boxes.h"

namespace harness {

namespace {

std::deque<std::function<void()>> script;

// The step leaves the queue before it runs, so it may itself queue more steps or drop the script.
// False tells the backend that nothing was left to run.
bool runNextStep() {
    if (script.empty()) return false;
    std::function<void()> step = std::move(script.front());
    script.pop_front();
    step();
    return true;
}

}  // namespace

std::string makeTempDir() { return scratch::makeDir("kobtest"); }

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The settings that change how files are read and written, and those of the
// terminal, start from their defaults with each configuration: a run before
// may have turned them on.
void resetFileSettings() {
    keepFormat = longNames = utf8 = 0;
    screenFit = mouseWheel = pasteLiteral = escapeCloses = clipboard = modifiedMark = 0;
}

std::string useConfiguration(const std::string& contents) {
    resetFileSettings();
    std::string dir = makeTempDir();
    writeFile(dir + "e_config.dat", contents);
    setenv("EPATH", dir.c_str(), 1);
    return dir;
}

void useNoConfiguration() {
    resetFileSettings();
    unsetenv("EPATH");
    setenv("XDG_CONFIG_HOME", makeTempDir().c_str(), 1);
}

// The strings and the pointer array are static because the editor gets pointers into them; they
// stay valid until the next start. The pointers are taken only after the program name is inserted,
// as the insertion moves the strings.
void startEditor(const std::vector<std::string>& args) {
    static std::vector<std::string> arguments;
    static std::vector<char*> argv;
    arguments = args;
    arguments.insert(arguments.begin(), "kob");
    argv.clear();
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    headlessSetIdleHook(runNextStep);
    sessionTableReset();  // a session's characters start afresh
    startUp(static_cast<int>(arguments.size()), argv.data());
    beginMainLoop();
}

void queueStep(std::function<void()> step) { script.push_back(std::move(step)); }
void resetScript() { script.clear(); }

void queueKey(BiosKey key) {
    queueStep([=] { headlessPushKey(key.character, key.scan, key.shift); });
}

// The whole text is one step: no other step comes between its characters.
void queueText(const std::string& text) {
    queueStep([text] {
        for (char c : text) headlessPushKey(static_cast<uint8_t>(c), 0, 0);
    });
}

void queueMouse(uint8_t buttons, int column, int row) {
    queueStep([=] { headlessPushMouse(buttons, column, row); });
}

// The button's cell is the box's origin plus the widget's offset: a box at column 20 with the
// button at 5 is clicked at column 25. Press and release are separate steps.
void queueBoxAnswer(int index, int answer) {
    const Dialog& box = messageBoxTable[index];
    int column = -1, row = -1;
    for (int i = 0; i < box.count; ++i) {
        const Widget& w = box.widgets[i];
        if (w.focusable && w.code == answer) {
            column = box.x + w.x;
            row = box.y + w.y;
            break;
        }
    }
    mouseDriverSetAvailable(true);
    if (!mouseState.mousePresent) resetMouse();
    headlessSetIdleHook(runNextStep);
    queueMouse(mouseLeft, column, row);
    queueMouse(0, column, row);
}

// An accepted exit ends the loop early and leaves the steps not yet run in the queue.
bool runScript() {
    headlessSetIdleHook(runNextStep);
    bool running = true;
    while (running && !headlessScriptDone()) running = mainLoopPass();
    return running;
}

void shutDownEditor() { shutDown(); }

// A cell is two bytes, character then attribute: with 80 columns, column 5 of row 2 has its
// character at (2 * 80 + 5) * 2 = 330 and its attribute at 331.
uint8_t characterAt(int column, int row) { return videoMemory[(row * videoColumns + column) * 2]; }
uint8_t attributeAt(int column, int row) { return videoMemory[(row * videoColumns + column) * 2 + 1]; }

std::string screenText(int column, int row, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(characterAt(column + i, row));
    return text;
}

std::string screenRow(int row) { return screenText(0, row, videoColumns); }

void cursorPosition(int* column, int* row) {
    uint8_t c, r;
    biosReadCursor(&c, &r, nullptr, nullptr);
    *column = c;
    *row = r;
}

}  // namespace harness
