/*
 * Queues mouse reports in a ring and lets status reads replay them into the current buttons,
 * position and wheel total. Reports are dropped until the driver is made available. The wheel
 * total builds up over status reads until it is asked for, which sets it back to zero.
 */
#include "platform/mouse.h"

#include "platform/console.h"

namespace {

constexpr int queueSize = 1024;

struct MouseReport {
    uint8_t buttons;
    int8_t wheel;
    int16_t column;
    int16_t row;
};

struct MouseDriver {
    bool available = false;
    int showCount = 0;
    uint8_t buttons = 0;
    int column = 0;
    int row = 0;
    int wheel = 0;  // notches taken by status reads and not yet asked for
    MouseReport queue[queueSize];
    int head = 0;
    int count = 0;
    bool statusRead = false;  // since the last look of mouseDriverReadAgain
};
MouseDriver driver;

void applyReport(const MouseReport& report) {
    driver.buttons = report.buttons;
    driver.column = report.column;
    driver.row = report.row;
}

// Stops at -127 rather than -128, so both directions have the same range.
int8_t clampNotches(int notches) { return static_cast<int8_t>(notches < -127 ? -127 : notches > 127 ? 127 : notches); }

}  // namespace

void mouseDriverSetAvailable(bool available) { driver.available = available; }
int mouseDriverShowCount() { return driver.showCount; }
void mouseDriverResetState() { driver = MouseDriver(); }

void mouseDriverQueueReport(uint8_t buttons, int column, int row, int wheel) {
    if (!driver.available) return;
    MouseReport report{buttons, clampNotches(wheel), static_cast<int16_t>(column), static_cast<int16_t>(row)};
    if (driver.count == queueSize) {
        // A full queue keeps its button changes; a motion report replaces
        // the newest, the wheel's notches added up.
        MouseReport& last = driver.queue[(driver.head + driver.count - 1) % queueSize];
        // Only the newest report is compared: merging into an older one would move motion across a
        // button change.
        if (last.buttons == buttons) {
            report.wheel = clampNotches(last.wheel + wheel);
            last = report;
        }
        return;
    }
    driver.queue[(driver.head + driver.count) % queueSize] = report;
    ++driver.count;
}

uint16_t mouseDriverReset(uint16_t* buttonCount) {
    consoleStart();
    if (!driver.available) {
        *buttonCount = 0;
        return 0;
    }
    // The position stays, and so does head: the ring can start at any index once count is 0.
    driver.showCount = 0;
    driver.count = 0;
    driver.buttons = 0;
    driver.wheel = 0;
    *buttonCount = 3;
    return 0xFFFF;
}

void mouseDriverShow() { ++driver.showCount; }
void mouseDriverHide() { --driver.showCount; }

void mouseDriverStatus(uint16_t* buttons, uint16_t* x, uint16_t* y) {
    driver.statusRead = true;
    while (driver.count > 0) {
        MouseReport report = driver.queue[driver.head];
        driver.head = (driver.head + 1) % queueSize;
        --driver.count;
        bool changesButtons = report.buttons != driver.buttons;
        applyReport(report);
        driver.wheel += report.wheel;
        // Stopping here lets a press and its release reach the program in separate reads. With two
        // motions, a press at column 5 and a release queued, one read skips to the press and gives
        // x = 40; the next gives the release.
        if (changesButtons || report.wheel) break;
    }
    *buttons = driver.buttons;
    *x = static_cast<uint16_t>(driver.column * 8);
    *y = static_cast<uint16_t>(driver.row * 8);
}

bool mouseDriverReadAgain() {
    bool again = driver.statusRead && driver.count > 0;
    // Each true answer needs a new status read, so a program that ignores the mouse is not kept
    // from waiting by queued reports.
    driver.statusRead = false;
    return again;
}

int8_t mouseDriverWheel() {
    int8_t notches = clampNotches(driver.wheel);
    driver.wheel = 0;
    return notches;
}

void mouseDriverSetPosition(uint16_t x, uint16_t y) {
    // Division drops the part within a cell: x = 47 is column 5 and reads back as 40. Reports
    // still queued replace this position when read.
    driver.column = x / 8;
    driver.row = y / 8;
}
