// The application's resources: dialogs 128 (main), 256 (progress) and 22000
// (about), icon 1001 and the version block.
#pragma once

#include "platform/resource.h"

inline constexpr int kMainDialogResource = 128;
inline constexpr int kProgressDialogResource = 256;
inline constexpr int kAboutDialogResource = 22000;
inline constexpr int kApplicationIconResource = 1001;

// The main dialog's line that tells what the last conversion came to.
inline constexpr int kMainStatusLineId = 103;
// The progress dialog's bar.
inline constexpr int kProgressBarId = 260;

// The table in the run's language, built once for each; register it with
// platform::setProgramResources once the language is set.
const platform::ResourceTable& ladderResources();
