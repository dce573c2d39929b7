// The process-wide state of the application shell: the application object,
// the main window, the progress dialog with its three text lines, the owner of
// conversion prompts and the working memory pool. One place, one accessor;
// tests set it up and reset it between cases.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/memorypool.h"
#include "platform/process.h"
#include "platform/ui.h"

class ConversionContext;
class ladderApp;

struct AppState {
  // Created first by the entry function and destroyed last; not owned here.
  ladderApp* application = nullptr;
  // Owned by the application; published when the main window is created.
  platform::TFrameWindow* MainFrameWindow = nullptr;
  // Present only while a conversion runs.
  std::unique_ptr<platform::TDialog> ProgressDialog;
  std::unique_ptr<platform::TStatic> StatusLine;  // control 257
  std::unique_ptr<platform::TStatic> SourceLine;  // control 258
  std::unique_ptr<platform::TStatic> TargetLine;  // control 259
  // Which file of how many the progress dialog's conversion is (0 of 0: one
  // file alone).
  int progressFile = 0;
  int progressFiles = 0;
  // The progress dialog while a conversion runs, the main window after one
  // has ended, none before the first.
  platform::TWindow* DialogOwner = nullptr;
  MemoryPool memoryPool;
  // The dialog's conversion run (its settings, installations, caches and
  // prompts), published while the main window runs; not owned here.
  ConversionContext* conversion = nullptr;
  // The L2 motion the main window's status line offers to preview (program
  // form; empty when the last conversion wrote none), and the preview
  // windows opened from it, each a run of the program of its own.
  std::string previewMotion;
  std::vector<platform::Process> previews;
};

AppState& appState();
// Back to the state before start-up: the progress dialog is destroyed, the
// published pointers are forgotten and the pool is released.
void resetAppState();

inline platform::TFrameWindow* MainFrameWindow() { return appState().MainFrameWindow; }
inline platform::TWindow* DialogOwner() { return appState().DialogOwner; }
