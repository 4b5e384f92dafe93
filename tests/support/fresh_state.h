#pragma once
// Every test starts as in a process of its own: the state of every piece of
// the editor, the platform and the headless backend as at start, and the
// process's working directory, environment and file mode mask as the test
// program found them. main installs the listener; no test has to ask.
namespace fresh {

// Notes the working directory, the environment and the mask; main calls it
// before any test runs.
void noteProcessStart();
// Puts all of it back. The owners of heap blocks forget them before the heap
// and its DPMI memory start over, so that nothing points into the old heap;
// then the heap options of KOB_HEAP apply again and the application connects
// the layers below, as at the test program's start.
void startFresh();
// A test event listener that calls startFresh before each test.
void installListener();

}  // namespace fresh
