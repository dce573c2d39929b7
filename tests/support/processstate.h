// One reset of everything the program keeps for the whole process, so that
// every test case starts from the state of a fresh run.
#pragma once

// Back to the state before start-up: the application shell (progress dialog,
// main window, DialogOwner, memory pool, the dialog's published run), the
// writer's thread count, the UI backend and the program's resources (none
// installed), the program path (empty), the exit-status queries (on) and the
// write-fault plan (off). Settings, installations, caches, budgets and prompts
// belong to the run a test builds (a ConversionContext, or the pieces of it a
// lower layer takes). A fixture calls it before it installs what its cases
// need and once they are done.
void resetProcessState();
