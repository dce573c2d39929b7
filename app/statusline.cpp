// The main window's status line: what the dialog's last conversion wrote,
// kept or could not write.
#include "app/statusline.h"

#include <optional>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/conversioncontext.h"
#include "platform/format.h"
#include "platform/hostpath.h"
#include "platform/process.h"
#include "platform/sjis.h"
#include "platform/translation.h"
#include "platform/ui.h"
#include "resources/resources.h"

namespace {

// Turns the outcome of a conversion into the status line's text and keeps the offer of a preview
// that goes with it. ShowConversionStatus sets the text, the tip and the application state's
// previewMotion together, and PreviewStatusLineMotion later starts a process from that stored
// path, not from the text shown. The main dialog is looked up anew on each call, so a missing
// window means nothing is shown and an empty status is returned.
platform::TDialog* mainDialog() {
  platform::TFrameWindow* main = MainFrameWindow();
  if (main == nullptr) return nullptr;
  // The cast gives null when the client window is null or no TDialog, so callers need just one
  // check.
  return dynamic_cast<platform::TDialog*>(main->GetClientWindow());
}

}  // namespace

// A negative size drops the byte count: untranslated, a motion "a" of 1200 bytes gives "Wrote
// motion a (1200 bytes)", with -1 "Wrote motion a".
std::string ConversionStatusText(ConvertedFile kind, std::string_view shownTarget, const ConversionOutcome& outcome,
                                 long long size) {
  using platform::formatText;
  using platform::trSjis;
  const std::string name(shownTarget);
  const bool mecha = kind == ConvertedFile::kMecha;
  switch (outcome.result) {
    case ConversionResult::kWritten:
      if (size < 0)
        return formatText(mecha ? trSjis("Wrote mecha %s") : trSjis("Wrote motion %s"), name.c_str());
      return formatText(mecha ? trSjis("Wrote mecha %s (%lld bytes)")
                              : trSjis("Wrote motion %s (%lld bytes)"),
                        name.c_str(), size);
    case ConversionResult::kKept:
      return formatText(mecha ? trSjis("Kept mecha %s as it was") : trSjis("Kept motion %s as it was"), name.c_str());
    case ConversionResult::kRefused:
    case ConversionResult::kFailed:
      return formatText(mecha ? trSjis("Could not write mecha %s") : trSjis("Could not write motion %s"),
                        name.c_str());
    case ConversionResult::kCancelled:
      return formatText(mecha ? trSjis("Stopped converting mecha %s")
                              : trSjis("Stopped converting motion %s"),
                        name.c_str());
  }
  return {};
}

void ShowConversionStatus(ConvertedFile kind, std::string_view target, std::string_view shownTarget,
                          const ConversionOutcome& outcome) {
  platform::TDialog* dialog = mainDialog();
  if (dialog == nullptr) return;
  long long size = -1;
  if (outcome.result == ConversionResult::kWritten) {
    // The size is looked up under target, not shownTarget, and stays -1 when no state comes back.
    if (const std::optional<platform::FileState> state = platform::fileState(target)) size = state->size;
  }
  dialog->SetControlText(kMainStatusLineId, ConversionStatusText(kind, shownTarget, outcome, size));
  const bool previewable = kind == ConvertedFile::kMotion && outcome.result == ConversionResult::kWritten;
  // Any other outcome, a written mecha included, clears the earlier offer, so a double click
  // cannot open a motion the line no longer names.
  appState().previewMotion = previewable ? std::string(target) : std::string();
  dialog->SetControlTip(kMainStatusLineId, previewable ? platform::trSjis("Double-click to preview the motion") : "");
}

bool PreviewStatusLineMotion() {
  AppState& state = appState();
  // The null check must come before the settings are read through conversion below.
  if (state.previewMotion.empty() || state.conversion == nullptr) return false;
  // The previews closed meanwhile are reaped.
  std::erase_if(state.previews, [](platform::Process& preview) {
    preview.wait(0);
    return preview.ended();
  });
  const ToolsetSettings& settings = state.conversion->settings();
  // The installed program stands in the L2 folder for the run (ProgramDir):
  // the preview is the program's own file, told the folders of this run.
  std::string program = platform::runningProgramFile();
  if (program.empty()) program = platform::programPath();
  std::vector<std::string> arguments{program, "preview", "--l2=" + platform::toHostPath(settings.ProgramDir)};
  if (!settings.L1Dir.empty()) arguments.push_back("--l1=" + platform::toHostPath(settings.L1Dir));
  // By the usual convention, "--" ends the options, so a file name starting with a dash is not
  // taken for one.
  arguments.push_back("--");
  arguments.push_back(platform::toHostPath(state.previewMotion));
  platform::Process preview;
  if (!preview.start(std::move(arguments))) return false;
  // The state keeps the started process beyond this call; a later call removes it once it has
  // ended.
  state.previews.push_back(std::move(preview));
  return true;
}

std::string ConversionStatus() {
  platform::TDialog* dialog = mainDialog();
  if (dialog == nullptr) return {};
  const platform::DialogControl* line = dialog->FindControl(kMainStatusLineId);
  return line != nullptr ? line->text : std::string();
}
