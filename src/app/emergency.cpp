#include "app/emergency.h"

#include "heap/heap.h"
#include "platform/console.h"
#include "text/recovery.h"

void installEmergencyExits() {
    consoleSetEndAction(writeRecoveryFiles);
    memSetFailureAction(endOutOfMemory);
}

void endOutOfMemory() {
    consoleEndSession("KOB-Editor: out of memory; the editor has ended.\n", outOfMemoryStatus);
}
