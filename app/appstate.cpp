// The process-wide state of the application shell.
#include "app/appstate.h"

// Holds one state object, built at the first call; the reset works on it in place, so references
// to it stay valid.
AppState& appState() {
  static AppState state;
  return state;
}

void resetAppState() {
  AppState& state = appState();
  // The lines stand for controls of the progress dialog, so they go before it.
  state.StatusLine.reset();
  state.SourceLine.reset();
  state.TargetLine.reset();
  if (state.ProgressDialog && state.ProgressDialog->IsCreated()) state.ProgressDialog->Destroy();
  state.ProgressDialog.reset();
  state.application = nullptr;
  state.MainFrameWindow = nullptr;
  state.DialogOwner = nullptr;
  state.conversion = nullptr;
  state.previewMotion.clear();
  state.previews.clear();
  state.memoryPool.release();
}
