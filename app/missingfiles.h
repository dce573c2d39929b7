// The files a reading could not find, sorted by what named them: the mechas of
// a frame file, and the shapes and units of the designs read for them.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/ladderapp.h"
#include "mecha/mechanic.h"
#include "platform/sjis.h"
#include "platform/ui.h"
#include "text/path.h"

// The questions of a reading that must ask nothing: every name a lookup could
// not find is recorded (each once) and told on to the run's questions, if
// any, and the lookup is answered "No" whatever they say.
class MissingFiles : public PathUserInterface {
 public:
  // mechas is the cache the reading loads through; questions may be null.
  MissingFiles(const MechaCache& mechas, PathUserInterface* questions) : mechas_(mechas), questions_(questions) {}

  bool missingFile(std::string_view name, bool wouldAsk) override {
    if (questions_ != nullptr) questions_->missingFile(name, wouldAsk);
    // A frame file's own names are looked up while no design is being read;
    // a design's shapes and units while it is.
    std::vector<std::string>& list = mechas_.readingDepth() == 0 ? mechas : isShapeFile(name) ? shapes : units;
    if (std::find(list.begin(), list.end(), name) == list.end()) list.emplace_back(name);
    return false;
  }
  platform::TWindow* mainWindow() override { return nullptr; }
  std::string applicationName() override { return kApplicationName; }
  int chooseFileL2(const platform::ChooserRequest&, std::string&) override { return platform::kIdCancel; }

  bool empty() const { return mechas.empty() && shapes.empty() && units.empty(); }

  std::vector<std::string> mechas;  // named by the frame file (or the design read)
  std::vector<std::string> shapes;  // *.SUF placed by a design
  std::vector<std::string> units;   // designs and connections placed as units

 private:
  static bool isShapeFile(std::string_view name) {
    return name.size() > 4 && platform::equalsIgnoreCase(name.substr(name.size() - 4), ".SUF");
  }

  const MechaCache& mechas_;
  PathUserInterface* questions_;
};
