// Search paths and the question for a replacement of a missing file.
#include "text/path.h"

#include <utility>

#include "config/settings.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/sjis.h"
#include "platform/translation.h"
#include "platform/ui.h"

namespace {

// Explicit ranges keep the test independent of the locale, and the bytes of two-byte characters
// from 0x80 up fail it.
bool isAsciiLetterOrDigit(char ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

// True for a name that ends in a full stop and three ASCII letters or digits.
bool endsWithThreeCharacterExtension(std::string_view text) {
  // Shorter text would make the unsigned subtraction below wrap to a huge index.
  if (text.size() < 4) return false;
  std::size_t dot = text.size() - 4;
  if (text[dot] != '.') return false;
  // The full stop must not be the trail byte of a two-byte character.
  if (platform::findLast(text, '.') != dot) return false;
  return isAsciiLetterOrDigit(text[dot + 1]) && isAsciiLetterOrDigit(text[dot + 2]) &&
         isAsciiLetterOrDigit(text[dot + 3]);
}

// The full path of an existing name, or nothing when it does not fit a path
// buffer (a cut path would name another file).
std::optional<std::string> fullPathOf(std::string_view name) {
  std::string full = platform::fullPathName(name);
  if (full.size() > platform::kMaxPath) return std::nullopt;
  return full;
}

// The part after the last backslash, or after a drive prefix: "C:\a\b.txt" and "C:b.txt" both give
// "b.txt". A name ending in a backslash gives an empty string.
std::string baseNameOf(std::string_view name) {
  std::size_t slash = platform::lastBackslash(name);
  if (slash != std::string_view::npos) return std::string(name.substr(slash + 1));
  if (name.size() >= 2 && name[1] == ':' && !platform::isLeadByte(name[0])) return std::string(name.substr(2));
  return std::string(name);
}

}  // namespace

// Turns a folder or file name into a folder entry ending in a backslash, which lets search join
// names by plain concatenation. A file is recognised by its spelling: "C:\parts\a.fsc" becomes
// "C:\parts\", while "C:\parts" gains a backslash.
std::string Path::normalizeEntry(std::string_view name) {
  std::string full = platform::cutText(platform::fullPathName(name), platform::kMaxPath);
  std::size_t slash = platform::lastBackslash(full);
  if (slash != std::string::npos && full.size() > 4 && endsWithThreeCharacterExtension(full)) {
    full.erase(slash + 1);
    return full;
  }
  // A final 0x5C byte may be the trail byte of a two-byte character, as in 0x95 0x5C. The position
  // check tells it from a real separator, which is then still added.
  if (full.empty() || full.back() != '\\' || platform::lastBackslash(full) != full.size() - 1) {
    // Makes room first, so that the added backslash does not push the entry past kMaxPath.
    if (full.size() >= platform::kMaxPath) full = platform::cutText(full, platform::kMaxPath - 1);
    full.push_back('\\');
  }
  return full;
}

// Takes a copy, so later changes to the caller's object do not show here; the overload below
// shares the object instead.
void Path::useSettings(const ConversionSettings& settings) {
  settings_ = std::make_shared<const ConversionSettings>(settings);
}

void Path::useSettings(std::shared_ptr<const ConversionSettings> settings) { settings_ = std::move(settings); }

// Falls back to default settings when none were given or a null pointer was passed, so callers
// need no check.
const ConversionSettings& Path::settings() const {
  static const ConversionSettings kNoSettings;
  return settings_ ? *settings_ : kNoSettings;
}

void Path::append(std::string_view directory) { directories_.push_back(normalizeEntry(directory)); }

// The front entry is tried first by search and is also the folder where locate may open its
// chooser.
void Path::prepend(std::string_view directory) {
  directories_.insert(directories_.begin(), normalizeEntry(directory));
}

// Keeps one entry per name, ignoring case: a second call for the same name overwrites the first
// replacement.
void Path::setConv(std::string_view name, std::string_view replacement) {
  for (Conv& conv : substitutions_) {
    if (platform::equalsIgnoreCase(conv.name, name)) {
      conv.replacement = std::string(replacement);
      return;
    }
  }
  substitutions_.push_back({std::string(name), std::string(replacement)});
}

// The pointer leads into substitutions_, so copy the text before the next setConv, which may move
// or overwrite it.
const std::string* Path::findConv(std::string_view name) const {
  for (const Conv& conv : substitutions_) {
    if (platform::equalsIgnoreCase(conv.name, name)) return &conv.replacement;
  }
  return nullptr;
}

// Tries the name as given, then under each folder in list order, then its last component under
// each folder. With "C:\p\" listed, "sub\a.dat" is tried as itself, "C:\p\sub\a.dat" and
// "C:\p\a.dat". A hit whose full path is too long is passed over and the search goes on.
std::optional<std::string> Path::search(std::string_view name) const {
  if (name.empty()) return std::nullopt;
  if (platform::fileExists(name, listings_)) {
    if (auto full = fullPathOf(name)) return full;
  }
  // A folder listed twice (the parts folders are often one) gives the same
  // answer the second time: it is tried once.
  auto seenBefore = [this](std::size_t index) {
    for (std::size_t earlier = 0; earlier < index; ++earlier) {
      if (directories_[earlier] == directories_[index]) return true;
    }
    return false;
  };
  std::string candidate;
  auto tryUnder = [&](std::string_view fileName) -> std::optional<std::string> {
    for (std::size_t i = 0; i < directories_.size(); ++i) {
      if (seenBefore(i)) continue;
      candidate.assign(directories_[i]).append(fileName);
      if (!platform::fileExists(candidate, listings_)) continue;
      if (auto full = fullPathOf(candidate)) return full;
    }
    return std::nullopt;
  };
  if (auto found = tryUnder(name)) return found;
  std::size_t slash = platform::lastBackslash(name);
  if (slash != std::string_view::npos) {
    std::string_view base = name.substr(slash + 1);
    // A name ending in a backslash has no last component; going on would test the listed folders
    // themselves.
    if (base.empty()) return std::nullopt;
    if (auto found = tryUnder(base)) return found;
  }
  return std::nullopt;
}

// Without a filter text locate returns before any question, though missingFile is still told of
// the failure.
std::optional<std::string> Path::locateQuietly(std::string_view name) {
  return locate(nullptr, name, std::nullopt, std::nullopt);
}

std::optional<std::string> Path::locate(platform::TWindow* owner, std::string_view name,
                                        std::optional<std::string_view> filterText,
                                        std::optional<std::string_view> defaultExtension) {
  if (auto found = search(name)) return found;
  // A real file wins over a remembered replacement, and a remembered one spares the user a second
  // question.
  if (const std::string* replacement = findConv(name)) return *replacement;

  PathUserInterface* userInterface = questions_;
  if (userInterface == nullptr) return std::nullopt;
  // Called before the filter is checked, so that a miss is reported even when no question can
  // follow.
  const bool mayAsk = userInterface->missingFile(name, filterText.has_value());
  if (!filterText || !mayAsk) return std::nullopt;
  if (owner == nullptr) owner = userInterface->mainWindow();
  if (owner == nullptr) return std::nullopt;

  std::string baseName = baseNameOf(name);
  std::string extension;
  if (defaultExtension) {
    extension = std::string(*defaultExtension);
  } else if (std::size_t dot = platform::findLast(baseName, '.'); dot != std::string::npos) {
    // "arm.fsc" gives "fsc", and "arm." gives an empty extension.
    extension = baseName.substr(dot + 1);
  } else {
    extension = "???";
  }

  // The "this->" is needed: the new variable already hides the method of the same name in its own
  // initializer.
  const ConversionSettings& settings = this->settings();
  std::string initialDirectory;
  if (platform::equalsIgnoreCase(extension, "FSC") || platform::equalsIgnoreCase(extension, "L2P")) {
    initialDirectory = settings.MechaDir;
  } else if (platform::equalsIgnoreCase(extension, "L2C")) {
    initialDirectory = settings.ConnectionDir;
  } else if (platform::equalsIgnoreCase(extension, "FRM") || platform::equalsIgnoreCase(extension, "L2M")) {
    initialDirectory = settings.MotionDir;
  } else if (!directories_.empty()) {
    initialDirectory = directories_.front();
  }

  std::string question = platform::formatText(platform::trSjis("File '%s' was not found.\nChoose another file?"),
                                              platform::displayPath(name).c_str());
  int answer = platform::messageBox(owner, question, userInterface->applicationName(),
                                    platform::kMbYesNo | platform::kMbIconExclamation);
  if (answer != platform::kIdYes) return std::nullopt;

  std::string title = platform::formatText(platform::trSjis("Choose a file to use in place of '%s'"), baseName.c_str());
  std::string chosen;
  // The extension is passed as a view of the local string, which must stay unchanged until the
  // chooser returns.
  const platform::ChooserRequest request{
      .owner = owner,
      .flags = platform::kOfnFileMustExist | platform::kOfnHideReadOnly,
      .filter = *filterText,
      .initialDirectory = initialDirectory,
      // A name ending in a full stop has no extension to give.
      .extension = extension.empty() ? std::nullopt : std::optional<std::string_view>(extension),
      .prompt = title,
  };
  int result = userInterface->chooseFileL2(request, chosen);
  if (result != 1 || chosen.empty()) return std::nullopt;

  std::string full = platform::cutText(platform::fullPathName(chosen), platform::kMaxPath);
  // Stored under the name as asked for, so the next locate for it finds the choice through
  // findConv.
  setConv(name, full);
  // For a choice such as "C:\parts\x.fsc" this lists "C:\parts\", so later searches also find its
  // neighbours, after all folders listed earlier.
  append(full);
  return full;
}
