// File choice through the toolset's external chooser programs, with the
// standard file dialog as fallback.
#include "app/chooser.h"

#include <array>
#include <vector>

#include "app/appstate.h"
#include "app/conversioncontext.h"
#include "platform/format.h"
#include "app/ladderapp.h"
#include "config/settings.h"
#include "platform/files.h"
#include "platform/folderlock.h"
#include "platform/process.h"
#include "platform/sjis.h"
#include "platform/translation.h"

namespace {

enum class Chooser { L1, L2 };

// The wait for a chooser runs in steps of this many milliseconds.
constexpr int kWaitStep = 50;

constexpr std::array<std::string_view, 2> kL1Extensions{"FRM", "FSC"};
constexpr std::array<std::string_view, 5> kL2Extensions{"FRM", "FSC", "L2P", "L2C", "L2M"};

bool acceptedExtension(Chooser chooser, std::string_view extension) {
  const auto accepts = [&](const auto& list) {
    for (std::string_view accepted : list) {
      if (platform::equalsIgnoreCase(extension, accepted)) return true;
    }
    return false;
  };
  return chooser == Chooser::L1 ? accepts(kL1Extensions) : accepts(kL2Extensions);
}

const char* defaultPrompt(bool save, std::string_view extension) {
  const bool motion = platform::equalsIgnoreCase(extension, "FRM");
  if (save) {
    return motion ? platform::trSjis("Enter the name of the motion file to save")
                  : platform::trSjis("Enter the name of the mecha design file to save");
  }
  return motion ? platform::trSjis("Choose the motion file to read")
                : platform::trSjis("Choose the mecha design file to read");
}

platform::TApplication* applicationOf(platform::TWindow* owner) {
  if (owner != nullptr && owner->GetApplication() != nullptr) return owner->GetApplication();
  return appState().application;
}

std::string applicationNameOf(platform::TWindow* owner) {
  if (platform::TApplication* application = applicationOf(owner)) return application->GetName();
  return kApplicationName;
}

platform::TWindow* mainWindowOf(platform::TWindow* owner) {
  platform::TApplication* application = applicationOf(owner);
  if (application != nullptr && application->GetMainWindow() != nullptr) return application->GetMainWindow();
  return appState().MainFrameWindow;
}

bool containsSpace(std::string_view text) { return text.find(' ') != std::string_view::npos; }

void deleteExchangeFiles(const std::string& requestPath, const std::string& answerPath) {
  platform::deleteFile(requestPath);
  platform::deleteFile(answerPath);
}

int runExchange(Chooser chooser, const platform::ChooserRequest& asked, std::string& chosen) {
  platform::TWindow* const owner = asked.owner;
  const unsigned long flags = asked.flags;
  const std::string_view initialDirectory = asked.initialDirectory;
  const std::optional<std::string_view> extension = asked.extension;
  const std::optional<std::string_view> prompt = asked.prompt;
  // The dialog's settings; before its run is published, the defaults.
  static const ToolsetSettings kNoSettings;
  const ToolsetSettings& settings = appState().conversion != nullptr ? appState().conversion->settings() : kNoSettings;
  const std::string requestPath = settings.TempDir + kChooserRequestFile;
  const std::string answerPath = settings.TempDir + kChooserAnswerFile;

  if (!extension || !acceptedExtension(chooser, *extension)) return kChooserUnusable;
  if ((flags & (platform::kOfnFileMustExist | platform::kOfnOverwritePrompt)) == 0) return kChooserUnusable;
  // A chooser cannot be told of an exchange file it could not name.
  if (requestPath.size() > platform::kMaxPath || answerPath.size() > platform::kMaxPath) return kChooserUnusable;

  // Programs sharing TempDir would read each other's answer: the exchange,
  // from the request to the reading of the answer, is held by one at a time,
  // and the next one waits for it with its windows painted. The lock is on
  // the folder itself, so that the exchange leaves no file of its own there.
  platform::FolderLock exchange;
  while (exchange.tryAcquire(settings.TempDir) == platform::FolderLock::Result::kBusy) {
    PumpWhileWaiting(owner);
    platform::sleepMilliseconds(kWaitStep);
  }

  deleteExchangeFiles(requestPath, answerPath);

  const bool save = chooser == Chooser::L2 && (flags & platform::kOfnFileMustExist) == 0;
  {
    platform::TextWriter request(requestPath);
    if (!request.isOpen()) return kChooserUnusable;
    request.print("%s\n", std::string(initialDirectory).c_str());
    request.print(".%s\n", std::string(*extension).c_str());
    request.print("%s\n", applicationNameOf(owner).c_str());
    request.print("%s\n", prompt ? std::string(*prompt).c_str() : defaultPrompt(save, *extension));
    request.print("%s\n", save ? "save" : "open");
    request.print("%s\n", answerPath.c_str());
    // A request that did not reach the disk whole is no request.
    if (!request.commit()) return kChooserUnusable;
  }

  const std::string commandLine = chooser == Chooser::L1 ? ChooserCommandLine(settings.L1Dir, requestPath)
                                                         : ChooserCommandLineL2(settings.ExecDir, requestPath);
  if (!LaunchAndWait(owner, commandLine, platform::kSwShowDefault, answerPath)) {
    deleteExchangeFiles(requestPath, answerPath);
    return kChooserUnusable;
  }

  const std::optional<int> result = ReadChooserAnswer(answerPath, chosen);
  if (!result) return kChooserUnusable;
  deleteExchangeFiles(requestPath, answerPath);
  return *result;
}

}  // namespace

std::optional<int> ReadChooserAnswer(std::string_view answerPath, std::string& chosen) {
  platform::TextReader answer(answerPath);
  if (!answer.isOpen()) return std::nullopt;
  // Read more than a path can hold, so the cut below never splits a two-byte
  // character, and no further than a few times that: an answer of any size
  // is read in no time.
  constexpr std::size_t kAnswerReadLimit = 4096;
  const std::optional<std::string> line = answer.readLine(platform::kMaxPath + 1, kAnswerReadLimit);
  if (!line) return kChooserUnusable;
  if (line->empty()) return kChooserCancelled;
  chosen = platform::cutText(*line, platform::kMaxPath);
  return kChooserChosen;
}

namespace {

// The standard file dialog in place of a chooser that could not be used.
int runFallbackDialog(const platform::ChooserRequest& request, std::string& chosen) {
  platform::TOpenSaveDialog::TData data;
  data.Flags = request.flags;
  data.Filter = request.filter;
  data.InitialDir = request.initialDirectory;
  data.DefExt = request.extension.value_or("");
  data.Title = request.prompt.value_or("");
  const int result = platform::TFileOpenDialog(request.owner, data).Execute();
  if (result == platform::kIdOk) chosen = platform::cutText(data.FileName, platform::kMaxPath);
  return result;
}

// The same dialog with several files to choose.
int runFallbackDialog(const platform::ChooserRequest& request, std::vector<std::string>& chosen) {
  platform::TOpenSaveDialog::TData data;
  data.Flags = request.flags | platform::kOfnAllowMultiSelect;
  data.Filter = request.filter;
  data.InitialDir = request.initialDirectory;
  data.DefExt = request.extension.value_or("");
  data.Title = request.prompt.value_or("");
  const int result = platform::TFileOpenDialog(request.owner, data).Execute();
  if (result != platform::kIdOk) return result;
  chosen.clear();
  for (const std::string& file : data.FileNames) chosen.push_back(platform::cutText(file, platform::kMaxPath));
  return result;
}

}  // namespace

int RunChooser(const platform::ChooserRequest& request, std::string& chosen) {
  return runExchange(Chooser::L1, request, chosen);
}

int RunChooserL2(const platform::ChooserRequest& request, std::string& chosen) {
  return runExchange(Chooser::L2, request, chosen);
}

int ChooseFile(const platform::ChooserRequest& request, std::string& chosen) {
  const int result = RunChooser(request, chosen);
  if (result == kChooserChosen || result == kChooserCancelled) return result;
  return runFallbackDialog(request, chosen);
}

int ChooseFiles(const platform::ChooserRequest& request, std::vector<std::string>& chosen) {
  std::string one;
  const int result = RunChooser(request, one);
  if (result == kChooserCancelled) return result;
  if (result == kChooserChosen) {
    chosen = {one};
    return result;
  }
  return runFallbackDialog(request, chosen);
}

int ChooseFileL2(const platform::ChooserRequest& request, std::string& chosen) {
  const int result = RunChooserL2(request, chosen);
  if (result == kChooserChosen || result == kChooserCancelled) return result;
  return runFallbackDialog(request, chosen);
}

std::string QuoteProgramPath(std::string_view text) {
  std::string quoted = "\"";
  std::size_t i = 0;
  while (i < text.size()) {
    if (platform::startsWithIgnoreCase(text.substr(i), ".EXE -")) {
      quoted += ".EXE\"";
      quoted += text.substr(i + 4);  // from the space after ".EXE" on
      return platform::cutText(quoted, platform::kMaxPath);
    }
    const std::size_t length = platform::isLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1;
    quoted += text.substr(i, length);
    i += length;
  }
  quoted += '"';
  return platform::cutText(quoted, platform::kMaxPath);
}

std::string ChooserCommandLine(std::string_view l1Dir, std::string_view requestPath) {
  const std::string dir(l1Dir);
  const std::string request(requestPath);
  // L1Dir ends with a backslash already; the doubled one counts as one.
  if (containsSpace(dir) || containsSpace(request)) {
    return platform::formatText("\"%s\\PIK.EXE\" -vf \"%s\"", dir.c_str(), request.c_str());
  }
  return platform::formatText("%s\\PIK.EXE -vf %s", dir.c_str(), request.c_str());
}

std::string ChooserCommandLineL2(std::string_view execDir, std::string_view requestPath) {
  const std::string dir(execDir);
  const std::string request(requestPath);
  if (containsSpace(dir) || containsSpace(request)) {
    return platform::formatText("%s \"%s\"", QuoteProgramPath(dir + "REZIR2.EXE -vf").c_str(), request.c_str());
  }
  return platform::formatText("%s%s %s", dir.c_str(), "REZIR2.EXE -vf", request.c_str());
}

bool LaunchAndWait(platform::TWindow* owner, std::string_view commandLine, int showCommand,
                   std::optional<std::string_view> answerPath) {
  platform::Process process;
  if (!process.start(commandLine, showCommand)) return false;

  if (process.exitStatusQueryable()) {
    while (process.wait(kWaitStep) == platform::Process::WaitResult::TimedOut) {
      if (PumpWhileWaiting(owner)) FindProcessWindow(process.id());
    }
  } else if (answerPath) {
    // Where the end of a process cannot be told, the answer file ends the
    // wait. A chooser that is gone without answering ends it too, or the wait
    // would never end.
    while (!platform::fileExists(*answerPath)) {
      if (process.wait(0) != platform::Process::WaitResult::TimedOut) break;
      PumpWhileWaiting(owner);
      platform::sleepMilliseconds(kWaitStep);
    }
    platform::sleepMilliseconds(kWaitStep);
    if (owner != nullptr) {
      if (platform::TWindow* mainWindow = mainWindowOf(owner)) mainWindow->SetActiveWindow();
    }
  }

  if (owner != nullptr) {
    if (platform::TWindow* mainWindow = mainWindowOf(owner)) mainWindow->SetForegroundWindow();
  }
  return true;
}

bool PumpWhileWaiting(platform::TWindow* owner) {
  const platform::WaitingMessages messages = platform::pumpWaitingMessages(owner);
  for (int click = 0; click < messages.clicks; ++click) platform::beep();
  if (owner != nullptr) {
    if (platform::TApplication* application = applicationOf(owner)) application->PumpWaitingMessages();
  }
  return messages.userReached();
}

bool FindProcessWindow(long processId) { return platform::bringProcessWindowToFront(processId); }
