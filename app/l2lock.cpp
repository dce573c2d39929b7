// The L2 installation's lock, and what the user is told of the run that has it.
#include "app/l2lock.h"

#include "app/appstate.h"
#include "app/ladderapp.h"
#include "platform/format.h"
#include "platform/hostpath.h"
#include "platform/sjis.h"
#include "platform/translation.h"
#include "platform/ui.h"

std::string L2InstallationFolder() {
  const std::string& program = platform::programPath();
  const std::size_t slash = platform::lastBackslash(program);
  return slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
}

namespace {

// Long enough for any command line a user types; a longer one (a list of
// thousands of files) is cut, on a character's boundary.
constexpr std::size_t kShownCommandLine = 160;

// The command line as it can be shown: control characters (a newline in an
// argument) as blanks, cut to kShownCommandLine bytes.
std::string shownCommandLine(std::string text) {
  for (char& ch : text) {
    const unsigned char byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7F) ch = ' ';
  }
  if (text.size() <= kShownCommandLine) return text;
  std::size_t cut = kShownCommandLine;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "...";
}

}  // namespace

std::optional<std::string> LockL2Installation(platform::FolderLock& lock) {
  const std::string folder = L2InstallationFolder();
  if (lock.tryAcquire(folder) != platform::FolderLock::Result::kBusy) return std::nullopt;
  const std::optional<platform::FolderLockHolder> holder = platform::folderLockHolder(folder);
  if (!holder) return std::string();
  const long long process = holder->processId;
  if (holder->commandLine.empty()) return platform::formatText(platform::tr("process %lld"), process);
  // TRANSLATORS: the number of the process that holds the lock, then its command line.
  return platform::formatText(platform::tr("process %lld: %s"), process, shownCommandLine(holder->commandLine).c_str());
}

bool LockL2InstallationForDialog(platform::FolderLock& lock) {
  const std::optional<std::string> other = LockL2Installation(lock);
  if (!other) return true;
  const std::string holder = other->empty() ? std::string() : " (" + platform::toSjis(*other) + ")";
  const std::string text = platform::formatText(
      // TRANSLATORS: %s is empty, or the run that holds the lock in parentheses, after a blank.
      platform::trSjis("Another conversion is running%s.\nConvert again once it has finished."), holder.c_str());
  platform::messageBox(DialogOwner(), text, kApplicationName, platform::kMbOk | platform::kMbIconExclamation);
  return false;
}
