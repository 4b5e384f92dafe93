#pragma once
// Recovery files: when the run has to end against the user's will, every
// modified document is written beside its file under a name that was free,
// "NAME.kob-recovered" or "NAME.kob-recovered.1" ... ".99", or into the home
// directory when its own directory takes no new file. Nothing the user has
// is ever replaced, and no heap memory is used: memory may be what ran out.
#include <cstdint>

#include "platform/console.h"
#include "text/document.h"

constexpr int recoveryNumbers = 100;

// The n-th name tried for a recovery file of the path (0: no number); a name
// too long for the suffix is cut and numbered from 1 ("NAM.kob-recovered.1").
// False when it does not fit the buffer.
bool recoveryName(const char* path, int n, char* buffer, int size);
// Writes the document into a new file; the file's name goes into written.
uint8_t writeRecoveryFile(const Document* document, char* written, int size);
// Every modified document of the table; one line per document on the
// standard output says where it went.
void writeRecoveryFiles();
// No change under way, as at start (for the tests).
void resetRecovery();

// Between two steps of a long operation, where every line is whole: a
// request to end (platform/console.h) is acted on here, recovery files and
// all, instead of at the next look at the keyboard. Cheap enough for every
// step: one load of a flag.
inline void endIfRequested() {
    if (consoleEndRequested) consoleEndAsRequested();
}

// A command that changes a document step by step, or asks questions on the
// way, before the dispatcher marks the change: while one lives, a session
// that ends counts the document as modified.
struct ChangeUnderWay {
    explicit ChangeUnderWay(const Document* document);
    ~ChangeUnderWay();
    // A command that changes nothing until it finds something names the
    // document then.
    void begin(const Document* document);
    ChangeUnderWay(const ChangeUnderWay&) = delete;
    ChangeUnderWay& operator=(const ChangeUnderWay&) = delete;
    const Document* outer;
};
