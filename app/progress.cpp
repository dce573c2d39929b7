// The progress dialog of the conversions.
#include "app/progress.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "app/appstate.h"
#include "platform/format.h"
#include "resources/resources.h"

// Keeps the progress dialog, its three text lines and the file count in the shared AppState, so
// callers pass no handles around. Opening fills that state, setting a line reads it, and closing
// clears it and hands prompts back to the main window. A long write runs on a second thread that
// reports through atomic counters, while the calling thread polls them, moves the bar and joins
// the writer before returning its result.
bool OpenProgressDialog() {
  AppState& state = appState();
  if (state.MainFrameWindow != nullptr) state.MainFrameWindow->Show(platform::kSwHide);
  if (state.ProgressDialog) return false;

  auto dialog = std::make_unique<platform::TDialog>(nullptr, kProgressDialogResource);
  if (!dialog->Create()) return false;
  state.StatusLine = std::make_unique<platform::TStatic>(dialog.get(), kStatusLineId);
  state.SourceLine = std::make_unique<platform::TStatic>(dialog.get(), kSourceLineId);
  state.TargetLine = std::make_unique<platform::TStatic>(dialog.get(), kTargetLineId);
  if (!dialog->IsVisible()) dialog->Show(platform::kSwShow);
  state.DialogOwner = dialog.get();
  state.ProgressDialog = std::move(dialog);
  return true;
}

void CloseProgressDialog() {
  AppState& state = appState();
  if (state.MainFrameWindow != nullptr) state.MainFrameWindow->Show(platform::kSwShow);
  // The lines were built with the dialog as their parent, so they are released before it.
  state.StatusLine.reset();
  state.SourceLine.reset();
  state.TargetLine.reset();
  state.progressFile = 0;
  state.progressFiles = 0;
  if (state.ProgressDialog) {
    state.ProgressDialog->Destroy();
    state.ProgressDialog.reset();
  }
  // DialogOwner is a plain pointer to the dialog just freed, so it must be redirected here.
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
  if (line == nullptr) return;
  // With file 2 of 5 the status line gains " (2/5)"; source and target lines stay as given.
  if (controlId != kStatusLineId || state.progressFiles <= 1) {
    line->SetText(text);
    return;
  }
  line->SetText(std::string(text) + platform::formatText(" (%d/%d)", state.progressFile, state.progressFiles));
}

// Nothing is redrawn here: the count appears when the status line is next set.
void SetProgressCount(int file, int files) {
  AppState& state = appState();
  state.progressFile = file;
  state.progressFiles = files;
}

namespace {

// The bar's range and position are ints; the rows of a write stay far below
// INT_MAX (kMaxWrittenValues), but are cut to it all the same.
int barValue(long long rows) { return static_cast<int>(std::clamp<long long>(rows, 0, INT_MAX)); }

// The bar as far as the write has come.
void showRows(platform::TDialog& dialog, const MotionWriteProgress& progress, int& shownRange) {
  const int rows = barValue(progress.rows.load(std::memory_order_relaxed));
  // The range is sent only when it changes; the caller's initial -1 never equals a clamped value,
  // so the first call sets it.
  if (rows != shownRange) {
    dialog.SetControlRange(kProgressBarId, rows);
    shownRange = rows;
  }
  dialog.SetControlPosition(kProgressBarId, barValue(progress.written.load(std::memory_order_relaxed)));
}

}  // namespace

MotionWriteResult WriteShowingProgress(const MotionWriteOptions& writing,
                                       const std::function<MotionWriteResult(const MotionWriteOptions&)>& write) {
  platform::TDialog* dialog = appState().ProgressDialog.get();
  if (dialog == nullptr) return write(writing);
  // Ten redraws a second keep the bar moving at a cost the write does not feel.
  constexpr std::chrono::milliseconds kRedrawInterval{100};
  MotionWriteProgress progress;
  MotionWriteOptions watched = writing;
  watched.progress = &progress;
  int shownRange = -1;
  dialog->SetControlRange(kProgressBarId, 0);

  std::mutex lock;
  std::condition_variable finished;
  bool done = false;
  MotionWriteResult result;
  // Only this thread draws: the writing thread reports through the counters.
  std::thread writer([&] {
    MotionWriteResult written;
    try {
      written = write(watched);
    } catch (const std::bad_alloc&) {
      // An exception leaving a thread's function would terminate the program, so exhausted memory
      // becomes a failure result.
      written = MotionWriteFailure(ENOMEM);
    }
    const std::lock_guard<std::mutex> held(lock);
    result = std::move(written);
    done = true;
    finished.notify_one();
  });
  {
    std::unique_lock<std::mutex> held(lock);
    // Testing done also covers a writer that finished before the wait began; a timeout yields
    // false and leads to a redraw.
    while (!finished.wait_for(held, kRedrawInterval, [&done] { return done; })) {
      // Drawing happens unlocked so that the writer can deliver its result meanwhile.
      held.unlock();
      showRows(*dialog, progress, shownRange);
      held.lock();
    }
  }
  writer.join();
  // A write shorter than one interval may never have been drawn, so the final counts are shown
  // here.
  showRows(*dialog, progress, shownRange);
  return result;
}
