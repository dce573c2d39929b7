// The start-up sequence of the program.
#pragma once

#include <optional>
#include <string>

#include "text/path.h"

// Exit status when start-up ends because the user cancelled the choice of the
// L2 or the L1 installation (nothing was shown and nothing changed). A fatal error ends
// with 1, a normal run with the message loop's result (0).
inline constexpr int kExitStartupCancelled = 2;

// Constructs the application, locates the L2 installation (l2Dir when given,
// absolute in program form; the installed program may ask and remembers the
// folder), loads the toolset settings, publishes the application, reserves the
// working memory pool, locates the L1 installation and runs the message loop.
// The program path and resources must be set.
int RunLadder(const std::optional<std::string>& l2Dir = std::nullopt);

// What the search paths need of the application: its main window, its name
// and the L2 chooser. Given to the dialog's run by RunLadder.
class LadderPathUserInterface : public PathUserInterface {
 public:
  platform::TWindow* mainWindow() override;
  std::string applicationName() override;
  int chooseFileL2(const platform::ChooserRequest& request, std::string& chosen) override;
};
