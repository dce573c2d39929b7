// The application object and the main dialog with its three buttons.
#pragma once

#include <string>
#include <vector>

#include "platform/ui.h"

inline constexpr const char* kApplicationName = "KIRO-L1 to L2 Converter";

// Commands of the main dialog and of the application.
inline constexpr int kCmConvertMecha = 101;
inline constexpr int kCmConvertMotion = 102;
inline constexpr int kCmShowAbout = 2009;

class ladderApp : public platform::TApplication {
 public:
  ladderApp();
  ~ladderApp() override;

  bool Find(int commandId) override;
  // Creates the main window: the frame around TDMain, placed and published.
  void InitMainWindow() override;

  // Runs the about box modally over the main window.
  void CmShowAbout();
};

// The main dialog (resource 128), the client of the main frame window.
// Command 2 ("終了") is the base dialog's cancel, which closes the frame.
class TDMain : public platform::TDialog {
 public:
  explicit TDMain(platform::TWindow* parent);

  bool Find(int commandId) override;
  void CmConvertMecha();
  void CmConvertMotion();
  // Designs and motions dropped onto the main window are converted, designs
  // first; a drop while a conversion runs is passed over.
  void FilesDropped(const std::vector<std::string>& files) override;
  // A double click on the status line opens the preview of the motion it
  // tells was written.
  void ControlDoubleClicked(int controlId) override;
};

// Where the main window goes on a screen of this size: centred for a window
// of 500 x 400 pixels, never above or left of the screen's corner.
platform::WindowRect MainWindowPlacement(platform::ScreenSize screen);
