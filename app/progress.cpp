// The progress dialog of the conversions.
#include "app/progress.h"

#include <memory>

#include "app/appstate.h"
#include "resources/resources.h"

// Keeps the progress dialog in the shared AppState: opening stores the dialog and its three text
// lines there, SetProgressLine writes through those pointers, and closing clears them again. The
// lines are built on the dialog, so closing drops them before the dialog is destroyed.
bool OpenProgressDialog() {
  AppState& state = appState();
  if (state.MainFrameWindow != nullptr) state.MainFrameWindow->Show(platform::kSwHide);
  if (state.ProgressDialog) return false;

  auto dialog = std::make_unique<platform::TDialog>(nullptr, kProgressDialogResource);
  // A failure here leaves the lines null but the main window already hidden; CloseProgressDialog
  // shows it again.
  if (!dialog->Create()) return false;
  state.StatusLine = std::make_unique<platform::TStatic>(dialog.get(), kStatusLineId);
  state.SourceLine = std::make_unique<platform::TStatic>(dialog.get(), kSourceLineId);
  state.TargetLine = std::make_unique<platform::TStatic>(dialog.get(), kTargetLineId);
  if (!dialog->IsVisible()) dialog->Show(platform::kSwShow);
  // Set before the move, which leaves dialog null.
  state.DialogOwner = dialog.get();
  state.ProgressDialog = std::move(dialog);
  return true;
}

void CloseProgressDialog() {
  AppState& state = appState();
  if (state.MainFrameWindow != nullptr) state.MainFrameWindow->Show(platform::kSwShow);
  state.StatusLine.reset();
  state.SourceLine.reset();
  state.TargetLine.reset();
  if (state.ProgressDialog) {
    state.ProgressDialog->Destroy();
    state.ProgressDialog.reset();
  }
  // DialogOwner would otherwise still point to the destroyed dialog.
  state.DialogOwner = state.MainFrameWindow;
}

void SetProgressLine(int controlId, std::string_view text) {
  AppState& state = appState();
  platform::TStatic* line = nullptr;
  switch (controlId) {
    case kStatusLineId: line = state.StatusLine.get(); break;
    case kSourceLineId: line = state.SourceLine.get(); break;
    case kTargetLineId: line = state.TargetLine.get(); break;
    default: break;
  }
  if (line != nullptr) line->SetText(text);
}
