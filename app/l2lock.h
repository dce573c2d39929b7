// The lock a conversion holds on its L2 installation, so that two runs never
// write one L2 folder at once: the command line holds it for its whole batch,
// the dialog around each conversion. A dry run and verify write nothing and
// take none.
#pragma once

#include <optional>
#include <string>

#include "platform/folderlock.h"

// The L2 installation's folder: that of the running program's path, where
// rezir2.ini is.
std::string L2InstallationFolder();

// Takes the lock on the L2 installation into lock. Nothing when it is held
// now, or when the system cannot lock the folder at all (a file system
// without locks: the run goes on unguarded, as it would without the lock);
// when another run holds it, that run as "process PID: COMMAND LINE" (UTF-8,
// the command line left out when it cannot be read), empty when the system
// does not tell.
std::optional<std::string> LockL2Installation(platform::FolderLock& lock);

// The dialog's conversion: the lock taken, or false after a box has told the
// user that another conversion is running (nothing is to be converted).
bool LockL2InstallationForDialog(platform::FolderLock& lock);
