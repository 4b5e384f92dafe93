/*
 * Hooks the console's end action and the heap's failure and reclaim actions; a failed allocation
 * ends the session with outOfMemoryStatus, 3.
 */
#include "app/emergency.h"

#include "heap/heap.h"
#include "platform/console.h"
#include "text/recovery.h"
#include "text/undo_history.h"

void installEmergencyExits() {
    consoleSetEndAction(writeRecoveryFiles);
    memSetFailureAction(endOutOfMemory);
    memSetReclaimAction(undoReclaim);  // undo histories go before the run does
}

void endOutOfMemory() {
    consoleEndSession("KOB-Editor: out of memory; the editor has ended.\n", outOfMemoryStatus);
}
