// The main window's status line: what the dialog's last conversion wrote,
// kept or could not write.
#include "app/statusline.h"

#include <optional>

#include "app/appstate.h"
#include "platform/format.h"
#include "platform/hostpath.h"
#include "platform/sjis.h"
#include "platform/translation.h"
#include "platform/ui.h"
#include "resources/resources.h"

namespace {

platform::TDialog* mainDialog() {
  platform::TFrameWindow* main = MainFrameWindow();
  if (main == nullptr) return nullptr;
  return dynamic_cast<platform::TDialog*>(main->GetClientWindow());
}

}  // namespace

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
    if (const std::optional<platform::FileState> state = platform::fileState(target)) size = state->size;
  }
  dialog->SetControlText(kMainStatusLineId, ConversionStatusText(kind, shownTarget, outcome, size));
}

std::string ConversionStatus() {
  platform::TDialog* dialog = mainDialog();
  if (dialog == nullptr) return {};
  const platform::DialogControl* line = dialog->FindControl(kMainStatusLineId);
  return line != nullptr ? line->text : std::string();
}
