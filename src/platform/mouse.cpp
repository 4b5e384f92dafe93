#include "platform/mouse.h"

#include "platform/console.h"

namespace {

constexpr int queueSize = 1024;

struct MouseReport {
    uint8_t buttons;
    int16_t column;
    int16_t row;
};

struct MouseDriver {
    bool available = false;
    int showCount = 0;
    uint8_t buttons = 0;
    int column = 0;
    int row = 0;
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

}  // namespace

void mouseDriverSetAvailable(bool available) { driver.available = available; }
int mouseDriverShowCount() { return driver.showCount; }

void mouseDriverQueueReport(uint8_t buttons, int column, int row) {
    if (!driver.available) return;
    MouseReport report{buttons, static_cast<int16_t>(column), static_cast<int16_t>(row)};
    if (driver.count == queueSize) {
        // A full queue keeps its button changes; a motion report replaces the newest.
        MouseReport& last = driver.queue[(driver.head + driver.count - 1) % queueSize];
        if (last.buttons == buttons) last = report;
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
    driver.showCount = 0;
    driver.count = 0;
    driver.buttons = 0;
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
        if (changesButtons) break;
    }
    *buttons = driver.buttons;
    *x = static_cast<uint16_t>(driver.column * 8);
    *y = static_cast<uint16_t>(driver.row * 8);
}

bool mouseDriverReadAgain() {
    bool again = driver.statusRead && driver.count > 0;
    driver.statusRead = false;
    return again;
}

void mouseDriverSetPosition(uint16_t x, uint16_t y) {
    driver.column = x / 8;
    driver.row = y / 8;
}
