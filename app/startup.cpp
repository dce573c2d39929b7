// The start-up sequence of the program.
#include "app/startup.h"

#include <memory>

#include "app/appstate.h"
#include "app/chooser.h"
#include "app/fatalerror.h"
#include "app/ladderapp.h"
#include "config/l1installation.h"
#include "config/settings.h"
#include "platform/sjis.h"

namespace {

// Leaves no pointer to the application behind once it is gone.
struct Publication {
  explicit Publication(ladderApp& application, PathUserInterface& pathInterface) {
    appState().application = &application;
    setPathUserInterface(&pathInterface);
  }
  ~Publication() {
    setPathUserInterface(nullptr);
    appState().application = nullptr;
  }
  Publication(const Publication&) = delete;
  Publication& operator=(const Publication&) = delete;
};

}  // namespace

int RunLadder() {
  auto application = std::make_unique<ladderApp>();
  LoadToolsetSettings();

  LadderPathUserInterface pathInterface;
  int result = kExitStartupCancelled;
  {
    Publication published(*application, pathInterface);
    if (!appState().memoryPool.reserve()) FatalError(platform::sjis("メモリ初期化に失敗しました。"));
    if (LocateL1Installation()) result = application->Run();
    // The application goes first, while it is still published.
    application.reset();
  }
  return result;
}

platform::TWindow* LadderPathUserInterface::mainWindow() { return MainFrameWindow(); }

std::string LadderPathUserInterface::applicationName() { return kApplicationName; }

int LadderPathUserInterface::chooseFileL2(const platform::ChooserRequest& request, std::string& chosen) {
  return ChooseFileL2(request, chosen);
}
