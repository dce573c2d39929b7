// One reset of everything the program keeps for the whole process, so that
// every test case starts from the state of a fresh run.
#pragma once

// Back to the state before start-up: the application shell (progress dialog,
// main window, DialogOwner, memory pool), the toolset settings, the L1
// installation's folders, the mecha and shape caches, the model's memory
// budget (its limit included), the search path's user interface, the text of
// the last failed write, the UI backend and the program's resources (none
// installed), the program path (empty), the exit-status queries (on) and the
// write-fault plan (off). A fixture calls it before it installs what its cases
// need and once they are done.
void resetProcessState();
