// The start-up sequence of the program.
#include "app/startup.h"

#include <memory>

#include "app/appstate.h"
#include "app/chooser.h"
#include "app/conversioncontext.h"
#include "app/conversionprompts.h"
#include "app/fatalerror.h"
#include "app/ladderapp.h"
#include "config/l1installation.h"
#include "config/l2installation.h"
#include "config/paths.h"
#include "config/settings.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/sjis.h"
#include "platform/translation.h"
#include "platform/ui.h"

namespace {

// Leaves no pointer to the application behind once it is gone.
struct Publication {
  explicit Publication(ladderApp& application) { appState().application = &application; }
  ~Publication() { appState().application = nullptr; }
  Publication(const Publication&) = delete;
  Publication& operator=(const Publication&) = delete;
};

// A located folder is used for this run even when it could not be stored; the
// user is told once why it will be looked for again next time.
void reportUnsavedSettings(int errorNumber) {
  if (errorNumber == 0) return;
  const std::string text = platform::formatText(platform::trSjis("Could not save the settings : %s"),
                                                platform::errorText(errorNumber).c_str());
  platform::messageBox(nullptr, text, kApplicationName, platform::kMbOk | platform::kMbIconExclamation);
}

// Asks for the L2 settings file until the folder of the file chosen holds
// one; that folder, or false when the user cancelled.
bool askForL2Dir(const std::string& initialDir, std::string& folder) {
  platform::TOpenSaveDialog::TData data;
  data.Flags = platform::kOfnHideReadOnly | platform::kOfnFileMustExist;
  data.Filter = platform::trSjis("Settings files(*.INI)|*.INI|");
  data.InitialDir = initialDir;
  data.FileName = kL2SettingsFileName;
  data.Title = platform::trSjis("Choose rezir2.ini in the folder where KIRO-L2 is installed");
  for (;;) {
    platform::TFileOpenDialog dialog(nullptr, data);
    if (dialog.Execute() != platform::kIdOk) return false;
    folder = FolderOf(data.FileName);
    if (HoldsL2Settings(folder)) return true;
    const std::string text = platform::formatText(platform::trSjis("%s holds no rezir2.ini"),
                                                  platform::displayPath(folder).c_str());
    platform::messageBox(nullptr, text, kApplicationName, platform::kMbOk | platform::kMbIconExclamation);
    data.InitialDir = folder;
    data.FileName = kL2SettingsFileName;
  }
}

// The L2 installation of the run, asked for when the installed program knows
// none. False when the user cancelled, with nothing written. `toRemember` is
// the folder an installed program was given or pointed to when it differs
// from the one remembered: it is stored only once the start has succeeded, so
// a start cancelled later (at the L1 question) leaves the remembered one as it was.
bool locateL2Installation(const std::optional<std::string>& named, std::optional<std::string>& toRemember) {
  const bool installed = IsInstalledProgram();
  L2Dir found = FindL2Dir(named);
  if (found.source == L2DirSource::kProgramFolder) return true;
  if (found.source == L2DirSource::kUnknown) {
    const std::string start = platform::isDirectory(found.remembered) ? found.remembered : platform::currentDirectory();
    if (!askForL2Dir(start, found.folder)) return false;
  }
  UseL2Dir(found.folder);
  if (!installed || found.source == L2DirSource::kRemembered) return true;
  const std::optional<std::string> remembered = RememberedL2Dir();
  if (!remembered || *remembered != found.folder) toRemember = found.folder;
  return true;
}

}  // namespace

int RunLadder(const std::optional<std::string>& l2Dir) {
  auto application = std::make_unique<ladderApp>();
  std::optional<std::string> l2DirToRemember;
  if (!locateL2Installation(l2Dir, l2DirToRemember)) return kExitStartupCancelled;
  ToolsetSettings settings = LoadToolsetSettings();

  LadderPathUserInterface pathInterface;
  MessageBoxPrompts prompts;
  int result = kExitStartupCancelled;
  {
    Publication published(*application);
    if (!appState().memoryPool.reserve()) FatalError(platform::trSjis("Could not set up the memory."));
    L1Installation l1;
    if (LocateL1Installation(settings, l1)) {
      if (l2DirToRemember) reportUnsavedSettings(RememberL2Dir(*l2DirToRemember));
      reportUnsavedSettings(l1.settingsSaveError);
      // The dialog's conversions share one run for as long as the dialog is
      // open: a mecha read once keeps its first spelling from one click to
      // the next.
      ConversionContext run(std::move(settings), std::move(l1), prompts, &pathInterface);
      appState().conversion = &run;
      result = application->Run();
      // The application goes first, while the run is still published.
      application.reset();
      appState().conversion = nullptr;
    }
    application.reset();
  }
  return result;
}

platform::TWindow* LadderPathUserInterface::mainWindow() { return MainFrameWindow(); }

std::string LadderPathUserInterface::applicationName() { return kApplicationName; }

int LadderPathUserInterface::chooseFileL2(const platform::ChooserRequest& request, std::string& chosen) {
  return ChooseFileL2(request, chosen);
}
