// The application object and the main dialog.
#include "app/ladderapp.h"

#include <algorithm>
#include <memory>

#include "app/about.h"
#include "app/appstate.h"
#include "app/conversioncontext.h"
#include "app/manyfiles.h"
#include "app/mechaconversion.h"
#include "app/motionconversion.h"
#include "app/statusline.h"
#include "resources/resources.h"

// The size the placement centres (pixels), not the frame's real size.
constexpr int kPlacementWidth = 500;
constexpr int kPlacementHeight = 400;

ladderApp::ladderApp() : TApplication(kApplicationName) {}

ladderApp::~ladderApp() {
  // The main window goes with the application; nothing may point at it.
  AppState& state = appState();
  // Compared before MainFrameWindow is cleared below. The other way round the test would be
  // against null, and DialogOwner would go on pointing at the destroyed frame. An owner other than
  // the main frame is left as it is.
  if (state.DialogOwner == state.MainFrameWindow) state.DialogOwner = nullptr;
  state.MainFrameWindow = nullptr;
}

bool ladderApp::Find(int commandId) {
  // Built once, at the first command. What the table doesn't hold goes on to the base class.
  static const platform::ResponseTable<ladderApp> table{{kCmShowAbout, &ladderApp::CmShowAbout}};
  return table.dispatch(*this, commandId) || TApplication::Find(commandId);
}

platform::WindowRect MainWindowPlacement(platform::ScreenSize screen) {
  platform::WindowRect place;
  // On a 1280 x 1024 screen this gives x = (1280 - 500) / 2 = 390 and y = (1024 - 400) / 2 = 312.
  // On one 400 pixels wide, (400 - 500) / 2 = -50 becomes 0.
  place.x = std::max(0, (screen.width - kPlacementWidth) / 2);
  place.y = std::max(0, (screen.height - kPlacementHeight) / 2);
  return place;
}

void ladderApp::InitMainWindow() {
  auto dialog = std::make_unique<TDMain>(nullptr);
  auto frame = std::make_unique<platform::TFrameWindow>(nullptr, GetName(), std::move(dialog), true);
  const platform::WindowRect place = MainWindowPlacement(platform::screenSize());
  frame->MoveWindow(place.x, place.y);
  // Published while frame still owns the window: SetMainWindow takes it over below and leaves
  // frame null. The pointer in the state owns nothing, and the destructor clears it.
  appState().MainFrameWindow = frame.get();
  // Without a show command from the start-up, nCmdShow keeps the value it has.
  if (const std::optional<int> show = platform::startupShowCommand()) nCmdShow = *show;
  frame->SetIcon(this, kApplicationIconResource);
  SetMainWindow(std::move(frame));
}

void ladderApp::CmShowAbout() {
  ladderAboutDlg about(GetMainWindow(), kAboutDialogResource);
  about.Execute();
}

TDMain::TDMain(platform::TWindow* parent) : TDialog(parent, kMainDialogResource) {}

bool TDMain::Find(int commandId) {
  static const platform::ResponseTable<TDMain> table{{kCmConvertMecha, &TDMain::CmConvertMecha},
                                                      {kCmConvertMotion, &TDMain::CmConvertMotion}};
  return table.dispatch(*this, commandId) || TDialog::Find(commandId);
}

void TDMain::CmConvertMecha() {
  if (ConversionContext* run = appState().conversion) RunMechaConversion(*run);
}

void TDMain::CmConvertMotion() {
  if (ConversionContext* run = appState().conversion) RunMotionConversion(*run);
}

void TDMain::ControlDoubleClicked(int controlId) {
  if (controlId == kMainStatusLineId && appState().ProgressDialog == nullptr) PreviewStatusLineMotion();
}

void TDMain::FilesDropped(const std::vector<std::string>& files) {
  AppState& state = appState();
  // An open progress dialog is the sign that a conversion is running, so a drop can't start a
  // second one inside it.
  if (state.conversion == nullptr || state.ProgressDialog != nullptr) return;
  // No kind is passed, so each file's extension decides and one drop may mix designs and motions.
  ConvertManyFiles(*state.conversion, files);
}
