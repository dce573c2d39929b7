// The user-interface classes: window state, command routing and dialog
// controls; drawing and answers are left to the backend.
#include "platform/ui.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/sjis.h"
#include "platform/translation.h"
#include "platform/uibackend.h"

namespace platform {

namespace {

// A frame's border and caption bar around its client, in pixels.
constexpr int kFrameBorder = 4;
// Counted once in the frame's height, while the border counts on both sides: a client of 300 x 200
// pixels gets a frame of 308 x 227 (200 + 2 * 4 + 19).
constexpr int kCaptionBarHeight = 19;

}  // namespace

// Handling nothing is the default, so HandleCommand goes on to the next parent.
bool TEventHandler::Find(int) { return false; }

// --- TModule

TModule::TModule(std::string_view name, std::string_view fileName, const ResourceTable* resources)
    : name_(name), fileName_(fileName), resources_(resources) {}

std::string TModule::GetModuleFileName(std::size_t capacity) const {
  return cutText(fileName_.empty() ? programPath() : fileName_, capacity);
}

// Resolved at each call, not stored. The result can still be null, which is why FindDialog and
// FindIcon test it before the lookup.
const ResourceTable* TModule::Resources() const { return resources_ != nullptr ? resources_ : programResources(); }

const DialogTemplate* TModule::FindDialog(int id) const {
  const ResourceTable* table = Resources();
  return table != nullptr ? table->findDialog(id) : nullptr;
}

const IconResource* TModule::FindIcon(int id) const {
  const ResourceTable* table = Resources();
  return table != nullptr ? table->findIcon(id) : nullptr;
}

// --- TWindow

TWindow::TWindow(TWindow* parent, std::string_view title, TModule* module)
    : parent_(nullptr), module_(module), caption_(title) {
  // parent_ starts as null so that SetParent sees a change and enters this window in the parent's
  // child list; initializing it to `parent` would make SetParent return early.
  SetParent(parent);
}

// By now the derived parts are gone, so TDialog and TFrameWindow take themselves off the screen in
// their own destructors; this branch serves windows that have not done so.
TWindow::~TWindow() {
  if (created_) {
    created_ = false;
    visible_ = false;
    uiBackend().windowDestroyed(*this);
  }
  // Children are not owned: they outlive this window as parentless windows, and a later destructor
  // of theirs must not reach back into this object.
  for (TWindow* child : children_) child->parent_ = nullptr;
  if (parent_ != nullptr) parent_->detachChild(this);
}

// Returning early for the same parent keeps a child from being listed twice. A null parent just
// detaches the window.
void TWindow::SetParent(TWindow* parent) {
  if (parent_ == parent) return;
  if (parent_ != nullptr) parent_->detachChild(this);
  parent_ = parent;
  if (parent_ != nullptr) parent_->children_.push_back(this);
}

void TWindow::detachChild(TWindow* child) { std::erase(children_, child); }

// The nearest module wins, starting with the window's own. The fallback works because an
// application is itself a module; the result is null for a window outside any application.
TModule* TWindow::GetModule() const {
  for (const TWindow* window = this; window != nullptr; window = window->parent_) {
    if (window->module_ != nullptr) return window->module_;
  }
  return GetApplication();
}

TApplication* TWindow::GetApplication() const {
  for (const TWindow* window = this; window != nullptr; window = window->parent_) {
    if (window->application_ != nullptr) return window->application_;
  }
  return nullptr;
}

bool TWindow::Create() {
  if (created_) return true;
  // Set before the backend and SetupWindow run, since Show, SetCaption and the activation calls
  // reach the backend only for a created window.
  created_ = true;
  uiBackend().windowCreated(*this);
  SetupWindow();
  return true;
}

void TWindow::Destroy(int) {
  if (!created_) return;
  // A copy: a child's Destroy may change the list.
  std::vector<TWindow*> children = children_;
  for (TWindow* child : children) {
    // Destroying one child may have removed or deleted another from the copy. The pointer is only
    // compared with the current list and not followed unless it is still there.
    if (std::find(children_.begin(), children_.end(), child) != children_.end()) child->Destroy();
  }
  // The children are gone first, so the backend hears of them before their parent. The flags
  // change before the call, so the backend finds the window already marked as not created.
  created_ = false;
  visible_ = false;
  uiBackend().windowDestroyed(*this);
}

void TWindow::CloseWindow(int returnValue) { Destroy(returnValue); }

void TWindow::Show(int showCommand) {
  if (!created_) return;
  // Every command but hiding counts as visible, minimizing included.
  visible_ = showCommand != kSwHide;
  uiBackend().windowShown(*this, showCommand);
}

void TWindow::SetCaption(std::string_view caption) {
  caption_ = caption;
  if (created_) uiBackend().captionSet(*this);
}

void TWindow::MoveWindow(int x, int y) { MoveWindow(x, y, rect_.width, rect_.height); }

// Unlike SetCaption, this tells the backend even when the window has not been created yet.
void TWindow::MoveWindow(int x, int y, int width, int height) {
  rect_ = WindowRect{x, y, width, height};
  uiBackend().windowMoved(*this);
}

void TWindow::SetActiveWindow() {
  if (created_) uiBackend().windowActivated(*this, false);
}

void TWindow::SetForegroundWindow() {
  if (created_) uiBackend().windowActivated(*this, true);
}

int TWindow::MessageBox(std::string_view text, std::string_view caption, unsigned type) {
  return messageBox(this, text, caption, type);
}

bool TWindow::HandleCommand(int commandId) {
  uiBackend().commandSent(*this, commandId);
  // The application is looked up first: a handler may destroy the windows.
  TApplication* application = GetApplication();
  // The walk reads parent_ only after Find returned false. Once a handler has run, it returns
  // without touching the window again, because the handler may have deleted it.
  for (TWindow* window = this; window != nullptr; window = window->parent_) {
    if (window->Find(commandId)) return true;
  }
  return application != nullptr && application->Find(commandId);
}

// --- TDialog

TDialog::TDialog(TWindow* parent, int resourceId, TModule* module)
    : TWindow(parent, {}, module), resourceId_(resourceId), template_(nullptr) {
  // The base constructor has already linked the parent, so its module can be found here. The
  // template is looked up this once; moving the dialog to another parent later does not change it.
  TModule* owner = GetModule();
  const ResourceTable* table = owner != nullptr ? owner->Resources() : programResources();
  template_ = table != nullptr ? table->findDialog(resourceId) : nullptr;
  if (template_ != nullptr) SetCaptionQuietly(template_->caption);
}

TDialog::~TDialog() {
  // Done here while controls_ and the template pointer still exist, since the backend receives
  // this dialog in windowDestroyed.
  if (IsCreated()) TDialog::Destroy();
}

bool TDialog::Create() {
  if (IsCreated()) return true;
  if (template_ == nullptr) return false;

  // Each creation starts again from the template, so texts, tips and progress values from an
  // earlier showing are dropped.
  controls_.clear();
  for (const ControlTemplate& control : template_->controls) {
    DialogControl created;
    created.source = control;
    created.text = control.text;
    controls_.push_back(std::move(created));
  }

  WindowRect rect = dialogUnitsToPixels(*template_, 0, 0, template_->width, template_->height);
  if (template_->centered) {
    ScreenSize screen = screenSize();
    // A dialog larger than the screen starts at the edge instead of off it: 800 pixels on a
    // 640-pixel screen would give -80, which becomes 0.
    rect.x = std::max(0, (screen.width - rect.width) / 2);
    rect.y = std::max(0, (screen.height - rect.height) / 2);
  }
  // Stored before windowCreated, so the backend finds the final place and size in the dialog it is
  // given.
  SetWindowRectQuietly(rect);

  MarkCreated(true);
  uiBackend().windowCreated(*this);
  SetupWindow();
  // SetupWindow may have destroyed the dialog, which then counts as a failed creation. A modal
  // dialog is left hidden here because Execute shows it.
  if (!IsCreated() || modal_) return IsCreated();
  if (template_->child) {
    MarkVisible(true);  // seen with its frame
  } else if (template_->visible) {
    Show(kSwShow);
  }
  return true;
}

void TDialog::Destroy(int returnValue) {
  // Destroying a modal dialog directly also ends its run, but a value already recorded by
  // CloseWindow is kept.
  if (modal_ && !modalResult_) modalResult_ = returnValue;
  TWindow::Destroy(returnValue);
}

int TDialog::Execute() {
  // Set before Create, which leaves showing to Execute when it sees this flag. Clearing the old
  // result lets the same dialog be run again.
  modal_ = true;
  modalResult_.reset();
  if (!Create()) {
    modal_ = false;
    return -1;
  }
  // SetupWindow may already have closed the dialog; it is then never shown and its value is
  // returned at once.
  if (!modalResult_) {
    Show(kSwShow);
    uiBackend().runModalDialog(*this);
  }
  // Gives -1 when the backend's loop ended without anyone closing the dialog.
  int result = ModalResult();
  TDialog::Destroy(result);
  modal_ = false;
  return result;
}

void TDialog::CloseWindow(int returnValue) {
  // Only the value is recorded; the window and its controls stay until Execute destroys them, so a
  // command handler may still use them after this call. A later call replaces the value.
  if (modal_) {
    modalResult_ = returnValue;
    return;
  }
  auto* frame = dynamic_cast<TFrameWindow*>(Parent());
  // Being placed in a frame is not enough: a dialog that is merely a child of the frame, not its
  // client, is destroyed alone and the frame stays open.
  if (frame != nullptr && frame->GetClientWindow() == this) {
    frame->CloseWindow(returnValue);
    return;
  }
  Destroy(returnValue);
}

bool TDialog::Find(int commandId) {
  // Built once and shared by all dialogs. The entries point to virtual methods, so a derived class
  // that overrides CmOk or CmCancel gets its own version called.
  static const ResponseTable<TDialog> table{{kIdOk, &TDialog::CmOk}, {kIdCancel, &TDialog::CmCancel}};
  return table.dispatch(*this, commandId);
}

void TDialog::CmOk() { CloseWindow(kIdOk); }
void TDialog::CmCancel() { CloseWindow(kIdCancel); }

const DialogControl* TDialog::FindControl(int controlId) const {
  if (controlId == kNoControlId) return nullptr;
  for (const DialogControl& control : controls_) {
    if (control.source.id == controlId) return &control;
  }
  return nullptr;
}

// The search goes by index because the backend is told the control's position in Controls(). Only
// the first control with the id is changed.
bool TDialog::SetControlTip(int controlId, std::string_view text) {
  if (controlId == kNoControlId) return false;
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    if (controls_[i].source.id != controlId) continue;
    controls_[i].tip = text;
    if (IsCreated()) uiBackend().controlTipSet(*this, i);
    return true;
  }
  return false;
}

// Before the first Create there are no controls, so this returns false. After Destroy they remain,
// and a text can still be set, without a backend call, until the next Create rebuilds them.
bool TDialog::SetControlText(int controlId, std::string_view text) {
  if (controlId == kNoControlId) return false;
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    if (controls_[i].source.id != controlId) continue;
    controls_[i].text = text;
    if (IsCreated()) uiBackend().controlTextSet(*this, i);
    return true;
  }
  return false;
}

namespace {

// Matches id and kind together, so a control of another kind with the same id is passed over,
// where FindControl would stop at it.
DialogControl* progressBarOf(std::vector<DialogControl>& controls, int controlId) {
  if (controlId == kNoControlId) return nullptr;
  for (DialogControl& control : controls) {
    if (control.source.id == controlId && control.source.kind == ControlKind::ProgressBar) return &control;
  }
  return nullptr;
}

}  // namespace

bool TDialog::SetControlRange(int controlId, int rangeMax) {
  DialogControl* bar = progressBarOf(controls_, controlId);
  if (bar == nullptr) return false;
  // A negative range becomes 0, which keeps the bounds that SetControlPosition hands to std::clamp
  // in order.
  bar->rangeMax = std::max(rangeMax, 0);
  bar->position = 0;
  // The bar points into controls_, so its distance from the first element is its index.
  if (IsCreated()) uiBackend().controlValueSet(*this, static_cast<std::size_t>(bar - controls_.data()));
  return true;
}

// With a range of 50, a position of 70 becomes 50 and -3 becomes 0. Until a range is set it is 0,
// so every position ends up as 0: call SetControlRange first.
bool TDialog::SetControlPosition(int controlId, int position) {
  DialogControl* bar = progressBarOf(controls_, controlId);
  if (bar == nullptr) return false;
  // The backend hears of every setting, also of the same position: a
  // waiting loop that sets it now and then keeps the window drawn by it.
  bar->position = std::clamp(position, 0, bar->rangeMax);
  if (IsCreated()) uiBackend().controlValueSet(*this, static_cast<std::size_t>(bar - controls_.data()));
  return true;
}

// --- TFrameWindow

TFrameWindow::TFrameWindow(TWindow* parent, std::string_view title, std::unique_ptr<TWindow> client,
                           bool shrinkToClient, TModule* module)
    : TWindow(parent, title, module), client_(std::move(client)), shrinkToClient_(shrinkToClient) {
  if (client_ != nullptr) client_->SetParent(this);
}

TFrameWindow::~TFrameWindow() {
  // client_ is freed only after this body, so the client is still alive to be destroyed on the
  // screen as a child. Its destructor then leaves the child list, which the base class still
  // holds.
  if (IsCreated()) TFrameWindow::Destroy();
}

bool TFrameWindow::Create() {
  if (IsCreated()) return true;
  MarkCreated(true);
  uiBackend().windowCreated(*this);
  // The client is created whether or not the frame shrinks, and after the frame, so its parent
  // exists first. Its size is read only afterwards because a dialog computes it in Create. If the
  // client fails, the frame stays with its own size.
  if (client_ != nullptr && client_->Create() && shrinkToClient_) {
    const WindowRect& rect = GetWindowRect();
    const WindowRect& inner = client_->GetWindowRect();
    MoveWindow(rect.x, rect.y, inner.width + 2 * kFrameBorder, inner.height + 2 * kFrameBorder + kCaptionBarHeight);
  }
  SetupWindow();
  return IsCreated();
}

void TFrameWindow::Destroy(int returnValue) { TWindow::Destroy(returnValue); }

// A null module means the program's resources, not the frame's own module. On failure the previous
// icon id is kept.
bool TFrameWindow::SetIcon(TModule* module, int iconId) {
  const ResourceTable* table = module != nullptr ? module->Resources() : programResources();
  if (table == nullptr || table->findIcon(iconId) == nullptr) return false;
  iconId_ = iconId;
  uiBackend().iconSet(*this, iconId);
  return true;
}

// --- TStatic

TStatic::TStatic(TWindow* parent, int resourceId, std::size_t textLimit)
    : TWindow(parent), id_(resourceId), textLimit_(textLimit) {}

// Looked up at each use because the parent may change or be destroyed; null too when the parent is
// not a dialog.
TDialog* TStatic::dialog() const { return dynamic_cast<TDialog*>(Parent()); }

void TStatic::SetText(std::string_view text) {
  TDialog* owner = dialog();
  if (owner == nullptr) return;
  // The limit counts a terminator, as a buffer size does: 10 leaves room for 9 bytes. 0 means no
  // limit and must be tested first, as 0 - 1 would wrap to a huge number.
  if (textLimit_ > 0) text = text.substr(0, safePrefixLength(text, textLimit_ - 1));
  owner->SetControlText(id_, text);
}

std::string TStatic::GetText(std::size_t maxChars) const {
  TDialog* owner = dialog();
  const DialogControl* control = owner != nullptr ? owner->FindControl(id_) : nullptr;
  if (control == nullptr) return {};
  return cutText(control->text, maxChars);
}

// The length in bytes of the whole stored text, which can exceed what GetText returns for a small
// maxChars.
std::size_t TStatic::GetTextLen() const {
  TDialog* owner = dialog();
  const DialogControl* control = owner != nullptr ? owner->FindControl(id_) : nullptr;
  return control != nullptr ? control->text.size() : 0;
}

// --- TFileOpenDialog

int TFileOpenDialog::Execute() {
  // The caller may reuse its record, and names from an earlier run must not mix with the new
  // choice.
  Data().FileNames.clear();
  int result = uiBackend().openFileDialog(Parent(), Data());
  if (result != kIdOk) return kIdCancel;
  // Covers a backend that fills in only FileName, so after kIdOk callers can go through FileNames
  // alone.
  if (Data().FileNames.empty()) Data().FileNames.push_back(Data().FileName);
  return kIdOk;
}

// --- TApplication

TApplication::TApplication(std::string_view name) : TModule(name) {}

TApplication::~TApplication() = default;

int TApplication::Run() {
  // An override is expected to call SetMainWindow here. Show must follow Create, as it ignores a
  // window that has not been created.
  InitMainWindow();
  if (mainWindow_ == nullptr || !mainWindow_->Create()) return -1;
  mainWindow_->Show(nCmdShow);
  return uiBackend().runMessageLoop(*this);
}

void TApplication::SetMainWindow(std::unique_ptr<TFrameWindow> window) {
  // Replacing the pointer deletes any earlier main window. The new one learns its application
  // before Run creates it, so its SetupWindow can already use GetApplication.
  mainWindow_ = std::move(window);
  if (mainWindow_ != nullptr) mainWindow_->SetApplication(this);
}

bool TApplication::Find(int) { return false; }

int TApplication::MessageBox(TWindow* owner, std::string_view text, std::string_view caption, unsigned type) {
  return messageBox(owner, text, caption, type);
}

// Neither backend queues messages of its own: what arrives while a chooser
// runs is handled by pumpWaitingMessages, so nothing is left to process here.
void TApplication::PumpWaitingMessages() {}

// --- Free functions

const std::vector<MessageBoxButton>& messageBoxButtons(unsigned type) {
  static const MessageBoxButton ok{kIdOk, "OK", trLater("OK")};
  static const MessageBoxButton cancel{kIdCancel, "Cancel", trLater("Cancel")};
  static const MessageBoxButton yes{kIdYes, "Yes", trLater("&Yes")};
  static const MessageBoxButton no{kIdNo, "No", trLater("&No")};
  static const MessageBoxButton abort{kIdAbort, "Abort", trLater("&Abort")};
  static const MessageBoxButton retry{kIdRetry, "Retry", trLater("&Retry")};
  static const MessageBoxButton ignore{kIdIgnore, "Ignore", trLater("&Ignore")};
  // Indexed by the button bits of the type, so the order must follow the values from kMbOk to
  // kMbRetryCancel.
  static const std::vector<MessageBoxButton> byType[] = {
      {ok}, {ok, cancel}, {abort, retry, ignore}, {yes, no, cancel}, {yes, no}, {retry, cancel},
  };
  const unsigned buttons = type & kMbButtonMask;
  // The mask drops the icon bits: 0x0034 gives 4, the Yes and No buttons. A value past the table
  // falls back to a single OK.
  return buttons < std::size(byType) ? byType[buttons] : byType[0];
}

std::optional<int> messageBoxEscapeAnswer(unsigned type) {
  const std::vector<MessageBoxButton>& buttons = messageBoxButtons(type);
  for (const MessageBoxButton& button : buttons) {
    if (button.answer == kIdCancel) return kIdCancel;
  }
  if (buttons.size() == 1 && buttons.front().answer == kIdOk) return kIdOk;
  // Reached by Yes/No and Abort/Retry/Ignore, which have no neutral answer.
  return std::nullopt;
}

int messageBox(TWindow* owner, std::string_view text, std::string_view caption, unsigned type) {
  return uiBackend().messageBox(owner, text, caption, type);
}

ScreenSize screenSize() { return uiBackend().screenSize(); }

std::optional<int> startupShowCommand() { return uiBackend().startupShowCommand(); }

void beep() { uiBackend().beep(); }

WaitingMessages pumpWaitingMessages(TWindow* owner) { return uiBackend().pumpWaitingMessages(owner); }

bool bringProcessWindowToFront(long processId) { return uiBackend().bringProcessWindowToFront(processId); }

// For a 9-point font, baseY is (36 + 1) / 3 = 12 and baseX is 6, so 200 x 100 units become 300 x
// 150 pixels. Adding 1 before dividing by 3 rounds to the nearest pixel.
WindowRect dialogUnitsToPixels(const DialogTemplate& dialog, int x, int y, int width, int height) {
  // Base units of the dialog's font: the character height in pixels at 96
  // dots per inch, and half of it as the average character width.
  int baseY = (dialog.fontPointSize * 4 + 1) / 3;
  int baseX = (baseY + 1) / 2;
  // Multiplying before dividing keeps small sizes: 3 units at a baseX of 6 give 18 / 4 = 4 pixels,
  // while 3 / 4 first would give 0.
  return WindowRect{x * baseX / 4, y * baseY / 8, width * baseX / 4, height * baseY / 8};
}

}  // namespace platform
