#pragma once
// The ends of a run that the user did not ask for: the terminal hung up, the
// system asked the editor to end, memory ran out. Each writes the modified
// documents to recovery files first (text/recovery.h).
#include <cstdint>

constexpr int outOfMemoryStatus = 3;

// Installed at start-up, once the documents can exist.
void installEmergencyExits();
// Memory ran out for a request the editor cannot do without.
[[noreturn]] void endOutOfMemory();
