// Shared set-up of the application-shell tests: the script backend, a
// temporary folder holding an L2 program folder and an L1 installation, and
// the whole process-wide state reset before and after each case.
#pragma once

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/appstate.h"
#include "app/conversioncontext.h"
#include "app/conversionprompts.h"
#include "app/startup.h"
#include "platform/resource.h"
#include "resources/resources.h"
#include "tests/support/processstate.h"
#include "config/l1installation.h"
#include "config/settings.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/sjis.h"
#include "tests/support/scriptbackend.h"
#include "tests/support/scriptedui.h"
#include "tests/support/sourcetree.h"
#include "text/path.h"

class AppTest : public ScriptedUiFolderTest {
 protected:
  void SetUp() override {
    ScriptedUiFolderTest::SetUp();
    useProgramFolder();
    script.atMessageLoop = [this] {
      if (const ConversionContext* run = appState().conversion) {
        dialogRun_ = DialogRun{run->settings(), run->l1(), run->questions() != nullptr};
      }
    };
  }

  void TearDown() override {
    appState().conversion = nullptr;
    run_.reset();
    ScriptedUiFolderTest::TearDown();
  }

  void resetState() override { resetProcessState(); }
  void installResources() override { platform::setProgramResources(&ladderResources()); }

  // The run start-up builds, for calling the conversions directly: the
  // settings of temp\L2\rezir2.ini, the L1 installation located (asserted),
  // the dialog's message boxes and missing-file questions; published as the
  // dialog's run. A second call starts a new run.
  ConversionContext& startRun() {
    appState().conversion = nullptr;
    run_.reset();
    ToolsetSettings settings = LoadToolsetSettings();
    L1Installation l1;
    EXPECT_TRUE(LocateL1Installation(settings, l1));
    return startRun(std::move(settings), std::move(l1));
  }
  // The same with the settings and L1 installation given.
  ConversionContext& startRun(ToolsetSettings settings, L1Installation l1) {
    appState().conversion = nullptr;
    run_.reset();
    run_ = std::make_unique<ConversionContext>(std::move(settings), std::move(l1), prompts_, &questions_);
    appState().conversion = run_.get();
    return *run_;
  }
  ConversionContext& run() { return *run_; }
  const ConversionContext& run() const { return *run_; }

  // What the dialog's run of RunLadder held as the main window's message loop
  // started (the run is gone once RunLadder returns); nothing before that.
  struct DialogRun {
    ToolsetSettings settings;
    L1Installation l1;
    bool asks = false;  // it was given the missing-file questions
  };
  const std::optional<DialogRun>& dialogRun() const { return dialogRun_; }

  // The program lives in temp\L2\; its settings file is temp\L2\rezir2.ini.
  void useProgramFolder() const { platform::setProgramPath(temp.file("L2\\ladder")); }

  // rezir2.ini of the L2 folder with relative folders below it and the given
  // L1Dir; the temp folder of the exchange files exists.
  void writeSettings(std::string_view l1Dir) const {
    temp.write("L2\\rezir2.ini", "[KIRO-L2]\r\nExecDir=bin\r\nMechaDir=mecha\r\nMotionDir=motion\r\nTempDir=temp\r\nL1Dir=" +
                                     std::string(l1Dir) + "\r\n");
    temp.write("L2\\temp\\.keep", "");
  }

  // An L1 installation in folder (relative to temp): the chooser marker, which
  // is no program, and VIREV1.INI naming its mecha and motion folders.
  void writeL1Installation(std::string_view folder) const {
    const std::string base(folder);
    temp.write(base + "\\PIK.EXE", "not a program");
    temp.write(base + "\\VIREV1.INI", "[KIRO-L1]\r\nMechaDir=mecha\r\nMotionDir=motion\r\n");
  }

  // The sample's mechas in the L1 installation in folder (relative to temp).
  void writeSampleMechas(std::string_view folder) const {
    const std::filesystem::path l1Mecha = std::filesystem::path(temp.hostPath()) / folder / "mecha";
    std::filesystem::create_directories(l1Mecha);
    std::filesystem::copy(sourceTree() / "examples/VIREV1/mecha", l1Mecha, std::filesystem::copy_options::recursive);
  }

  // The sample's installations: the L1 one in VIREV1 with the sample's
  // mechas, the L2 settings naming no L1Dir (VIREV1 beside L2 is found).
  void writeSampleInstallations() const {
    writeL1Installation("VIREV1");
    writeSettings("");
    writeSampleMechas("VIREV1");
  }

  std::vector<platform::UiEvent> events(platform::UiEvent::Kind kind) const { return script.eventsOf(kind); }

  // Kinds of the recorded events that concern the window, in order.
  std::vector<platform::UiEvent::Kind> historyOf(const platform::TWindow* window) const {
    std::vector<platform::UiEvent::Kind> kinds;
    for (const platform::UiEvent& event : script.events()) {
      if (event.window == window) kinds.push_back(event.kind);
    }
    return kinds;
  }

  static std::string utf8(std::string_view sjisText) { return platform::toUtf8(sjisText); }

 private:
  MessageBoxPrompts prompts_;
  LadderPathUserInterface questions_;
  std::unique_ptr<ConversionContext> run_;
  std::optional<DialogRun> dialogRun_;
};

// Makes a folder (host form) read-only, as a read-only mount of itself seen
// by this test process only; false where the process may not mount. Undone by
// unmountReadOnly.
inline bool mountReadOnly(const std::string& host) {
  static const bool ownNamespace =
      ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  if (!ownNamespace || ::mount(host.c_str(), host.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
  if (::mount(nullptr, host.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0) return true;
  ::umount2(host.c_str(), MNT_DETACH);
  return false;
}
inline void unmountReadOnly(const std::string& host) { ::umount2(host.c_str(), MNT_DETACH); }
