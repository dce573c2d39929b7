// The start-up sequence of the program.
#include "app/startup.h"

#include <memory>

#include "app/appstate.h"
#include "app/chooser.h"
#include "app/fatalerror.h"
#include "app/ladderapp.h"
#include "config/l1installation.h"
#include "config/settings.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/sjis.h"
#include "platform/ui.h"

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

// The located L1 folder is used for this run even when it could not be
// stored; the user is told once why it will be looked for again next time.
void reportUnsavedSettings() {
  const int errorNumber = l1Installation().settingsSaveError;
  if (errorNumber == 0) return;
  const std::string text = platform::formatText(platform::sjis("設定を保存できませんでした : %s"),
                                                platform::errorText(errorNumber).c_str());
  platform::messageBox(nullptr, text, kApplicationName, platform::kMbOk | platform::kMbIconExclamation);
}

}  // namespace

int RunLadder() {
  auto application = std::make_unique<ladderApp>();
  LoadToolsetSettings();

  LadderPathUserInterface pathInterface;
  int result = kExitStartupCancelled;
  {
    Publication published(*application, pathInterface);
    if (!appState().memoryPool.reserve()) FatalError(platform::sjis("メモリ初期化に失敗しました。"));
    if (LocateL1Installation()) {
      reportUnsavedSettings();
      result = application->Run();
    }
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
