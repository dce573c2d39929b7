// One reset of everything the application keeps for the whole process, so
// that every test case of it starts from the state of a fresh run.
#pragma once

// Back to the state before start-up: the application shell (progress dialog,
// main window, DialogOwner, memory pool, the dialog's published run) and the
// platform's state (resetPlatformState). Settings, installations, caches, budgets and prompts
// belong to the run a test builds (a ConversionContext, or the pieces of it a
// lower layer takes). A fixture calls it before it installs what its cases
// need and once they are done.
void resetProcessState();
