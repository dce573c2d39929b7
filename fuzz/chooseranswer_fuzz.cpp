// The chooser's answer file: the L1 chooser exchange run end to end with a
// stand-in chooser (a small script in the L1 folder) that answers with the
// input's bytes; the result and the chosen path must follow from the answer's
// first line.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/chooser.h"
#include "config/settings.h"
#include "fuzz/support.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "platform/ui.h"

namespace {

// Writes the stand-in chooser once: it checks that the request is there and
// copies the prepared answer into place.
void writeChooser() {
  static bool written = false;
  if (written) return;
  written = true;
  const std::string& host = fuzz::hostFolder();
  std::string script = "#!/bin/sh\n[ -f '" + host + "/L2/temp/__gtmp1.txt' ] || exit 1\nexec cp '" + host +
                       "/answer.input' '" + host + "/L2/temp/__gtmp2.txt'\n";
  fuzz::writeFile("L1\\PIK.EXE", script);
  ::chmod((host + "/L1/PIK.EXE").c_str(), 0755);
  toolsetSettings().L1Dir = fuzz::folder() + "L1\\";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::installation();
  fuzz::installUserInterface();
  fuzz::resetUserInterface();
  writeChooser();

  std::string_view answer(reinterpret_cast<const char*>(data), size);
  fuzz::writeFile("answer.input", answer);
  std::string chosen = "unchanged";
  int result = RunChooser({.flags = platform::kOfnFileMustExist | platform::kOfnHideReadOnly,
                           .filter = "KIRO-L1 motion(*.FRM)|*.FRM|",
                           .initialDirectory = fuzz::folder(),
                           .extension = "FRM"},
                          chosen);

  // The first line, its line feed removed and a carriage return before it
  // dropped, cut to 259 bytes without splitting a character.
  std::size_t feed = answer.find('\n');
  std::string_view line = answer.substr(0, feed);
  if (feed != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (size == 0) {
    fuzz::check(result == kChooserUnusable && chosen == "unchanged", "an empty answer makes the chooser unusable");
  } else if (line.empty()) {
    fuzz::check(result == kChooserCancelled && chosen == "unchanged", "an empty first line is a cancel");
  } else {
    fuzz::check(result == kChooserChosen, "a first line with text is a choice");
    fuzz::check(chosen == platform::cutText(line, platform::kMaxPath), "the choice is the first line, cut to 259");
  }
  fuzz::check(!platform::fileExists(toolsetSettings().TempDir + kChooserRequestFile) &&
                  !platform::fileExists(toolsetSettings().TempDir + kChooserAnswerFile),
              "both exchange files are gone after the answer was read");
  return 0;
}
