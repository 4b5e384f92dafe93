#pragma once
// Recovery files: when the run has to end against the user's will, every
// modified document is written beside its file under a name that was free,
// "NAME.kob-recovered" or "NAME.kob-recovered.1" ... ".99", or into the home
// directory when its own directory takes no new file. Nothing the user has
// is ever replaced, and no heap memory is used: memory may be what ran out.
#include <cstdint>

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
