// Search paths: an ordered list of search directories with the substitutions the
// user chose for missing files, resolving the names that files give each other.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/chooserrequest.h"

namespace platform {
class FolderListings;
}

struct ConversionSettings;

// What resolving a missing file needs from the application: the window that
// owns the question when the caller names none, the caption of the question,
// and the L2 file chooser. A run gives its search paths one (text/ never sees
// the application itself); tests give a fake. Without one, a lookup that would
// have to ask the user fails instead.
class PathUserInterface {
 public:
  virtual ~PathUserInterface() = default;

  // The application's main window, or null when there is none.
  virtual platform::TWindow* mainWindow() = 0;
  // The application's name, the caption of the missing-file question.
  virtual std::string applicationName() = 0;
  // The L2 chooser (external program, standard dialog as fallback). On 1 the
  // chosen full path is in chosen; 2 means cancelled; anything else failed.
  virtual int chooseFileL2(const platform::ChooserRequest& request, std::string& chosen) = 0;
  // Told of every name a lookup could not find. wouldAsk says whether the
  // lookup would now ask the user for another file; the result says whether it
  // may. A run that must not ask records the name and answers false, which
  // counts as the user's "No". The default asks as usual.
  virtual bool missingFile(std::string_view name, bool wouldAsk) {
    (void)name;
    (void)wouldAsk;
    return true;
  }
};

// A search list for one loading step. Each step copies the Path of its caller
// and adds its own directories, so additions (and substitutions recorded while
// the step runs) are seen by the steps below it and never by the one above.
// Copies are deep (plain values), except for what the run gives every copy:
// the settings, which nobody changes, and the questions for missing files.
class Path {
 public:
  // One substitution: the name as asked for and the file chosen in its place.
  struct Conv {
    std::string name;
    std::string replacement;
  };

  Path() = default;
  // A copy of source, or an empty Path when there is none.
  explicit Path(const Path* source) {
    if (source != nullptr) *this = *source;
  }

  // Normalise directory (see normalizeEntry) and add it at the end / front.
  void append(std::string_view directory);
  void prepend(std::string_view directory);

  // Full name of an existing file for name: the name itself (relative to the
  // current directory), then the name under each search directory, then (for
  // a name with a backslash) its base name under each directory, then a
  // recorded substitution. When all fail and filterText is given, asks the
  // user whether to choose another file and shows the L2 chooser with that
  // filter; the choice is recorded as a substitution and its directory
  // appended. owner owns the question (null: the application's main window).
  // Nothing on failure, and then nothing is recorded.
  std::optional<std::string> locate(platform::TWindow* owner, std::string_view name,
                                    std::optional<std::string_view> filterText,
                                    std::optional<std::string_view> defaultExtension = std::nullopt);
  // The same lookup without any question.
  std::optional<std::string> locateQuietly(std::string_view name);

  // Records replacement for name (names compared ignoring ASCII case); an entry
  // for the same name has its replacement replaced.
  void setConv(std::string_view name, std::string_view replacement);
  // The replacement recorded for name, or null.
  const std::string* findConv(std::string_view name) const;

  // The settings the loading steps read (the L2 folders they add to their
  // copies, the attribute names of design files, the folder a question for a
  // replacement opens in): the ones given to useSettings, or for a Path given
  // none empty folders and no attributes.
  void useSettings(const ConversionSettings& settings);
  void useSettings(std::shared_ptr<const ConversionSettings> settings);
  const ConversionSettings& settings() const;
  // The run's folder listings, through which names are resolved ignoring case
  // (not owned; null: every lookup reads the folders afresh).
  void useListings(platform::FolderListings* listings) { listings_ = listings; }
  platform::FolderListings* listings() const { return listings_; }
  // Where a missing file is asked about (not owned; null: nothing is asked,
  // and a lookup that would ask fails).
  void useQuestions(PathUserInterface* questions) { questions_ = questions; }
  PathUserInterface* questions() const { return questions_; }

  const std::vector<std::string>& directories() const { return directories_; }
  const std::vector<Conv>& substitutions() const { return substitutions_; }

  // The search-list entry for a name: its full path (at most 259 characters);
  // a full path with a backslash, longer than four characters and ending in a
  // full stop and three ASCII letters or digits is a file name and gives its
  // directory; anything else gains a trailing backslash unless it has one.
  static std::string normalizeEntry(std::string_view name);

 private:
  std::optional<std::string> search(std::string_view name) const;

  std::vector<std::string> directories_;
  std::vector<Conv> substitutions_;
  std::shared_ptr<const ConversionSettings> settings_;
  PathUserInterface* questions_ = nullptr;
  platform::FolderListings* listings_ = nullptr;
};
