// The graphical backend on FLTK 1.3. Every window of the layer that is on the
// screen has a surface: its FLTK window (or, for a frame's client dialog, a
// group inside the frame's window) and the widgets of its controls in
// template order. FLTK owns the widgets added to a window: they are made with
// new while the window is the current group and go with it.
#include "platform/fltkbackend.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/filename.H>
#include <FL/fl_draw.H>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/filefilter.h"
#include "platform/fltkdrop.h"
#include "platform/fltkfiledialog.h"
#include "platform/files.h"
#include "platform/fltkwidgets.h"
#include "platform/fltkx11.h"
#include "platform/format.h"
#include "platform/sjis.h"
#include "platform/translation.h"

namespace platform {

namespace {

constexpr int kLargeIconSize = 32;  // icons in dialogs, at the default resolution
constexpr int kMessageFontPointSize = 9;
constexpr int kFltkNormalSize = 14;  // FLTK's text size in pixels, at the default resolution
constexpr unsigned char kBackground[] = {0xEF, 0xEF, 0xEF};
constexpr double kExposeWait = 2.0;  // seconds a modeless dialog may take to appear
const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
const char* const kDefaultOpenTitle = trLater("Open");

// FLTK holds one display per process, so at most one backend is open at a time.
bool backendOpen = false;

// The tally of the chooser wait's pump while it runs: FLTK's event dispatch
// takes no argument of ours.
WaitingMessages* waitingTally = nullptr;

// While a chooser runs, this program's windows are painted (expose events are
// no FLTK events and still arrive) but take no input: a left-button press is
// counted, activation from another window is noted, other input is dropped.
int dispatchWhileWaiting(int event, Fl_Window* window) {
  switch (event) {
    case FL_PUSH:
      if (Fl::event_button() == FL_LEFT_MOUSE && waitingTally != nullptr) ++waitingTally->clicks;
      return 1;
    case FL_FOCUS:
      if (waitingTally != nullptr) waitingTally->activated = true;
      return Fl::handle_(event, window);
    case FL_RELEASE:
    case FL_DRAG:
    case FL_MOVE:
    case FL_ENTER:
    case FL_LEAVE:
    case FL_MOUSEWHEEL:
    case FL_KEYDOWN:
    case FL_KEYUP:
    case FL_SHORTCUT:
    case FL_CLOSE:
    case FL_PASTE:
    case FL_DND_ENTER:
    case FL_DND_DRAG:
    case FL_DND_LEAVE:
    case FL_DND_RELEASE: return 1;
    default: return Fl::handle_(event, window);
  }
}

// The families of the installed fonts that cover Japanese.
std::vector<std::string> japaneseFontFamilies() {
  std::vector<std::string> families;
  if (FcInit() == FcFalse) return families;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(":lang=ja"));
  FcObjectSet* properties = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = pattern != nullptr && properties != nullptr ? FcFontList(nullptr, pattern, properties) : nullptr;
  if (fonts != nullptr) {
    for (int i = 0; i < fonts->nfont; ++i) {
      FcChar8* family = nullptr;
      for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n) {
        families.emplace_back(reinterpret_cast<const char*>(family));
      }
    }
    FcFontSetDestroy(fonts);
  }
  if (properties != nullptr) FcObjectSetDestroy(properties);
  if (pattern != nullptr) FcPatternDestroy(pattern);
  return families;
}

// FLTK keeps the names of its faces for the rest of the run. A leading
// blank asks for the plain style, "B" for bold: a bare name would have its
// first letter read as a style ("IPAPGothic" as italic "PAPGothic").
void useFamilyForFltkSans(const std::string& family) {
  static std::string plain;
  static std::string bold;
  plain = " " + family;
  bold = "B" + family;
  Fl::set_font(FL_HELVETICA, plain.c_str());
  Fl::set_font(FL_HELVETICA_BOLD, bold.c_str());
}

struct CommandTarget {
  TWindow* window;
  int commandId;
};

void onButton(Fl_Widget*, void* data) {
  // The handler may destroy the dialog and this target with it.
  const CommandTarget target = *static_cast<CommandTarget*>(data);
  target.window->HandleCommand(target.commandId);
}

bool isFrameClient(const TDialog& dialog) {
  const auto* frame = dynamic_cast<const TFrameWindow*>(dialog.Parent());
  return frame != nullptr && frame->GetClientWindow() == &dialog;
}

bool isModelessDialog(const TWindow& window) {
  const auto* dialog = dynamic_cast<const TDialog*>(&window);
  return dialog != nullptr && !dialog->IsModal() && !isFrameClient(*dialog);
}

// The close button of a frame closes it; its Escape key is the client
// dialog's cancel command, as in a dialog. A modal dialog cancels. A
// modeless dialog stays: the progress dialog of a conversion cannot be
// cancelled.
void onCloseRequest(Fl_Widget*, void* data) {
  auto* window = static_cast<TWindow*>(data);
  if (auto* frame = dynamic_cast<TFrameWindow*>(window)) {
    TWindow* client = frame->GetClientWindow();
    if (Fl::event() != FL_CLOSE && client != nullptr && client->IsCreated()) {
      client->HandleCommand(kIdCancel);
    } else {
      frame->CloseWindow(kIdCancel);
    }
    return;
  }
  auto* dialog = dynamic_cast<TDialog*>(window);
  if (dialog != nullptr && dialog->IsModal()) dialog->HandleCommand(kIdCancel);
}

Fl_Align alignmentOf(ControlKind kind) {
  const Fl_Align inside = FL_ALIGN_INSIDE | FL_ALIGN_TOP | FL_ALIGN_WRAP | FL_ALIGN_CLIP;
  switch (kind) {
    case ControlKind::StaticCenter: return inside;
    case ControlKind::StaticRight: return inside | FL_ALIGN_RIGHT;
    default: return inside | FL_ALIGN_LEFT;
  }
}

// FLTK's file chooser completes a relative name typed into its name field
// against the process's current directory, not the folder it shows, and
// leaves the caret at the start. The field's callback is preceded by one that
// puts the shown folder in front of a relative name first.
// An absolute name typed from its first "/" fares worse: for a name in the
// root folder FLTK turns to its list of file systems, which empties the
// field; the rest of the name is then taken as relative to the current
// directory, which FLTK puts in front of it with the caret left where it was,
// so that each further key lands inside that folder's name. The chooser is
// shown the root folder first, where FLTK leaves the name as typed.
struct NameFieldHook {
  Fl_Callback* original = nullptr;
  void* originalData = nullptr;
  Fl_File_Chooser* chooser = nullptr;
};

void onNameField(Fl_Widget* widget, void* data) {
  auto* hook = static_cast<NameFieldHook*>(data);
  auto* field = static_cast<Fl_Input*>(widget);
  const std::string typed = field->value() != nullptr ? field->value() : "";
  const char* folder = hook->chooser->directory();
  const bool relative = !typed.empty() && typed.front() != '/' && typed.front() != '~' && typed.front() != '$';
  const bool inRoot = !typed.empty() && typed.front() == '/' && typed.find('/', 1) == std::string::npos;
  if (inRoot && (folder == nullptr || std::string_view(folder) != "/")) {
    const int caret = field->position();
    hook->chooser->directory("/");
    field->value(typed.c_str());
    field->position(caret);
  } else if (relative && folder != nullptr && *folder != '\0') {
    std::string absolute = folder;
    if (absolute.back() != '/') absolute += '/';
    const int caret = field->position() + static_cast<int>(absolute.size());
    absolute += typed;
    field->value(absolute.c_str());
    field->position(caret);
  }
  if (hook->original != nullptr) hook->original(widget, hook->originalData);
}

// The first widget of a kind in a group, depth first.
template <class Widget>
Widget* firstWidgetOf(Fl_Group& group) {
  for (int i = 0; i < group.children(); ++i) {
    Fl_Widget* child = group.child(i);
    if (auto* widget = dynamic_cast<Widget*>(child)) return widget;
    if (auto* inner = dynamic_cast<Fl_Group*>(child)) {
      if (Widget* widget = firstWidgetOf<Widget>(*inner)) return widget;
    }
  }
  return nullptr;
}

Fl_File_Input* nameFieldOf(Fl_Group& group) { return firstWidgetOf<Fl_File_Input>(group); }

// The chooser's filter menu shows the program's descriptions. FLTK reads a
// pattern back from an entry's text, so choosing one of them sets its pattern
// on the file list here; FLTK's own entries after them (all files, a custom
// filter) keep FLTK's handling.
struct FilterMenuHook {
  Fl_Callback* original = nullptr;
  void* originalData = nullptr;
  Fl_File_Chooser* chooser = nullptr;
  Fl_File_Browser* list = nullptr;
  std::vector<std::string> patterns;  // the list keeps a pointer to the one in use
};

void onFilterMenu(Fl_Widget* widget, void* data) {
  auto* hook = static_cast<FilterMenuHook*>(data);
  const int chosen = static_cast<Fl_Choice*>(widget)->value();
  if (chosen >= 0 && static_cast<std::size_t>(chosen) < hook->patterns.size() && hook->list != nullptr) {
    hook->list->filter(hook->patterns[static_cast<std::size_t>(chosen)].c_str());
    hook->chooser->rescan_keep_filename();
    return;
  }
  if (hook->original != nullptr) hook->original(widget, hook->originalData);
}

// Puts the program's descriptions on the menu's first entries, widening the
// menu (and the window with it) where the longest would be cut off.
void labelFilterMenu(Fl_Choice& menu, const std::vector<std::string>& labels) {
  int widest = 0;
  fl_font(menu.textfont(), menu.textsize());
  for (std::size_t i = 0; i < labels.size() && static_cast<int>(i) < menu.size() - 1; ++i) {
    menu.replace(static_cast<int>(i), labels[i].c_str());
    widest = std::max(widest, static_cast<int>(std::ceil(fl_width(labels[i].c_str()))));
  }
  constexpr int kArrowAndMargins = 32;  // the drop-down arrow and the text's margins
  const int missing = widest + kArrowAndMargins - menu.w();
  if (missing <= 0) return;
  Fl_Window* window = menu.window();
  if (window != nullptr) window->size(window->w() + missing, window->h());
  menu.size(menu.w() + missing, menu.h());
}

// A host folder and a name in it, with one slash between them.
std::string inHostFolder(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

struct WindowDeleter {
  void operator()(Fl_Window* window) const {
    forgetDestroyedWindow(window);
    window->hide();
    Fl::delete_widget(window);
  }
};

}  // namespace

struct FltkBackend::Surface {
  TWindow* window = nullptr;
  std::unique_ptr<Fl_Window, WindowDeleter> ownWindow;  // a top-level window of its own
  Fl_Window* topLevel = nullptr;                        // the window it is drawn in
  Fl_Group* client = nullptr;                           // a frame's client: its group in the frame
  int fontSize = 0;
  std::vector<Fl_Widget*> controls;  // by control index
  std::vector<std::unique_ptr<CommandTarget>> commands;
};

// --- Opening and closing

std::unique_ptr<FltkBackend> FltkBackend::open(const char* displayName) {
  if (backendOpen || !openFltkDisplay(displayName)) return nullptr;
  backendOpen = true;
  std::string family = chooseDialogFontFamily(japaneseFontFamilies());
  if (!family.empty()) useFamilyForFltkSans(family);
  // FLTK's flat scheme with soft gradients, on a light ground, as the
  // desktops of today draw their dialogs.
  Fl::scheme("gleam");
  Fl::background(kBackground[0], kBackground[1], kBackground[2]);
  useProgramDialogWords();
  keepFltkPreferencesInConfigFolder();
  Fl_Window::default_xclass(kWindowClass);
  return std::unique_ptr<FltkBackend>(new FltkBackend(std::move(family)));
}

FltkBackend::FltkBackend(std::string fontFamily) : fontFamily_(std::move(fontFamily)) {}

FltkBackend::~FltkBackend() {
  Fl_Window::default_icons(nullptr, 0);
  surfaces_.clear();
  Fl::do_widget_deletion();
  icons_.clear();
  closeFltkDisplay();
  backendOpen = false;
}

// --- Look-ups

FltkBackend::Surface* FltkBackend::surfaceOf(const TWindow& window) const {
  auto found = surfaces_.find(&window);
  return found != surfaces_.end() ? found->second.get() : nullptr;
}

Fl_Window* FltkBackend::windowOf(const TWindow& window) const {
  const Surface* surface = surfaceOf(window);
  return surface != nullptr ? surface->topLevel : nullptr;
}

Fl_Widget* FltkBackend::controlOf(const TDialog& dialog, std::size_t controlIndex) const {
  const Surface* surface = surfaceOf(dialog);
  if (surface == nullptr || controlIndex >= surface->controls.size()) return nullptr;
  return surface->controls[controlIndex];
}

DialogBaseUnits FltkBackend::baseUnits(int pointSize) {
  const auto key = std::make_pair(pointSize, dotsPerInch_);
  auto known = baseUnits_.find(key);
  if (known != baseUnits_.end()) return known->second;
  fl_font(FL_HELVETICA, fontPixelHeight(pointSize, dotsPerInch_));
  const auto alphabetWidth = static_cast<int>(std::lround(fl_width(kAlphabet)));
  DialogBaseUnits units = dialogBaseUnits(alphabetWidth, fl_height());
  baseUnits_[key] = units;
  return units;
}

IconPicture* FltkBackend::iconPicture(int iconId, int size) {
  auto key = std::make_pair(iconId, size);
  auto known = icons_.find(key);
  if (known != icons_.end()) return known->second.get();
  const ResourceTable* resources = programResources();
  const IconResource* icon = resources != nullptr ? resources->findIcon(iconId) : nullptr;
  if (icon == nullptr) return nullptr;
  auto& picture = icons_[key];
  picture = std::make_unique<IconPicture>(*icon, size);
  return picture.get();
}

// Every rendering the icon has, each at its own size: the window manager
// picks what its task bar, switcher and title bar draw.
std::vector<const Fl_RGB_Image*> FltkBackend::windowIcons(int iconId) {
  std::vector<const Fl_RGB_Image*> images;
  const ResourceTable* resources = programResources();
  const IconResource* icon = resources != nullptr ? resources->findIcon(iconId) : nullptr;
  if (icon == nullptr) return images;
  for (const IconImage& rendering : icon->images) {
    if (IconPicture* picture = iconPicture(iconId, rendering.size)) images.push_back(&picture->image());
  }
  return images;
}

void FltkBackend::setWindowIcon(Fl_Window& window, int iconId) {
  std::vector<const Fl_RGB_Image*> images = windowIcons(iconId);
  if (images.empty()) return;
  window.icons(images.data(), static_cast<int>(images.size()));  // FLTK copies them
}

// The windows that name no icon of their own (message boxes, the file
// chooser, dialogs) carry the program's: the first icon of its resources.
void FltkBackend::useProgramIconByDefault() {
  const ResourceTable* resources = programResources();
  if (resources == nullptr || resources == defaultIconsOf_) return;
  defaultIconsOf_ = resources;
  if (resources->icons.empty()) return;
  std::vector<const Fl_RGB_Image*> images = windowIcons(resources->icons.front().id);
  Fl_Window::default_icons(images.data(), static_cast<int>(images.size()));  // FLTK copies them
}

// The templates give their fonts in points; the desktop says how many pixels
// a point is (its Xft.dpi), read again for each new window so that a change
// of the desktop's font scaling shows in the next dialog. FLTK's own widgets
// (the file chooser's) follow through its normal size.
void FltkBackend::followDesktopFontSize() {
  dotsPerInch_ = xftDotsPerInch(desktopResources()).value_or(kDefaultDotsPerInch);
  FL_NORMAL_SIZE = static_cast<Fl_Fontsize>(scaledPixels(kFltkNormalSize, dotsPerInch_));
}

// --- Building windows

void FltkBackend::windowCreated(TWindow& window) {
  if (surfaceOf(window) != nullptr) return;
  useProgramIconByDefault();
  followDesktopFontSize();
  if (auto* frame = dynamic_cast<TFrameWindow*>(&window)) {
    createFrame(*frame);
    return;
  }
  auto* dialog = dynamic_cast<TDialog*>(&window);
  if (dialog == nullptr || dialog->GetTemplate() == nullptr) return;
  if (isFrameClient(*dialog)) {
    if (Surface* frame = surfaceOf(*dialog->Parent())) {
      createClient(*dialog, *frame);
      return;
    }
  }
  createDialog(*dialog);
}

void FltkBackend::createFrame(TFrameWindow& frame) {
  const WindowRect& rect = frame.GetWindowRect();
  auto surface = std::make_unique<Surface>();
  surface->window = &frame;
  Fl_Group::current(nullptr);
  auto* window = new FileDropWindow(rect.x, rect.y, std::max(rect.width, 1), std::max(rect.height, 1));
  surface->ownWindow.reset(window);
  surface->ownWindow->end();
  // Files dropped onto a frame go to its client, which shows what the frame is for.
  window->onDrop([&frame](const std::vector<std::string>& hostPaths) {
    std::vector<std::string> files;
    files.reserve(hostPaths.size());
    for (const std::string& path : hostPaths) files.push_back(fullPathName(fromHostPath(path)));
    TWindow* client = frame.GetClientWindow();
    TWindow& receiver = client != nullptr && client->IsCreated() ? *client : static_cast<TWindow&>(frame);
    receiver.FilesDropped(files);
  });
  surface->topLevel = surface->ownWindow.get();
  surface->topLevel->copy_label(displayText(frame.GetCaption()).c_str());
  surface->topLevel->callback(onCloseRequest, &frame);
  if (frame.GetIconId() != 0) setWindowIcon(*surface->topLevel, frame.GetIconId());
  surfaces_[&frame] = std::move(surface);
}

void FltkBackend::createClient(TDialog& dialog, Surface& frame) {
  const DialogTemplate& source = *dialog.GetTemplate();
  const WindowRect size = mapDialogRect(baseUnits(source.fontPointSize), 0, 0, source.width, source.height);
  Fl_Window& window = *frame.topLevel;
  window.size(size.width, size.height);
  window.size_range(size.width, size.height, size.width, size.height);

  auto surface = std::make_unique<Surface>();
  surface->window = &dialog;
  surface->topLevel = &window;
  window.begin();
  surface->client = new Fl_Group(0, 0, size.width, size.height);
  surface->client->box(FL_FLAT_BOX);
  buildControls(*surface, dialog);
  surface->client->end();
  window.end();
  surfaces_[&dialog] = std::move(surface);
}

void FltkBackend::createDialog(TDialog& dialog) {
  const DialogTemplate& source = *dialog.GetTemplate();
  const WindowRect size = mapDialogRect(baseUnits(source.fontPointSize), 0, 0, source.width, source.height);
  auto surface = std::make_unique<Surface>();
  surface->window = &dialog;
  Fl_Group::current(nullptr);
  surface->ownWindow.reset(new DialogWindow(0, 0, size.width, size.height));
  Fl_Window& window = *surface->ownWindow;
  surface->topLevel = &window;
  window.copy_label(displayText(dialog.GetCaption()).c_str());
  window.callback(onCloseRequest, &dialog);
  window.size_range(size.width, size.height, size.width, size.height);
  if (dialog.IsModal()) window.set_modal();
  buildControls(*surface, dialog);
  window.end();

  // Placement: a centred template in the middle of the screen, a dialog of a
  // window on the screen in the middle of it, any other where it was put.
  Fl_Window* parent = dialog.Parent() != nullptr ? windowOf(*dialog.Parent()) : nullptr;
  if (source.centered || (parent != nullptr && parent->shown() && parent->visible())) {
    centreWindow(window, source.centered ? nullptr : parent);
  } else {
    window.position(dialog.GetWindowRect().x, dialog.GetWindowRect().y);
  }
  surfaces_[&dialog] = std::move(surface);
}

void FltkBackend::buildControls(Surface& surface, TDialog& dialog) {
  const DialogTemplate& source = *dialog.GetTemplate();
  const DialogBaseUnits units = baseUnits(source.fontPointSize);
  surface.fontSize = fontPixelHeight(source.fontPointSize, dotsPerInch_);
  for (const DialogControl& control : dialog.Controls()) {
    const ControlTemplate& item = control.source;
    const WindowRect place = mapDialogRect(units, item.x, item.y, item.width, item.height);
    Fl_Widget* widget = nullptr;
    if (isButton(item.kind)) {
      Fl_Button* button = item.kind == ControlKind::DefaultPushButton
                              ? new Fl_Return_Button(place.x, place.y, place.width, place.height)
                              : new Fl_Button(place.x, place.y, place.width, place.height);
      button->copy_label(displayText(control.text).c_str());
      auto& target = surface.commands.emplace_back(std::make_unique<CommandTarget>(CommandTarget{&dialog, item.id}));
      button->callback(onButton, target.get());
      widget = button;
    } else if (isStatic(item.kind)) {
      auto* text = new StaticText(place.x, place.y, place.width, place.height, alignmentOf(item.kind));
      text->text(displayText(control.text));
      if (!control.tip.empty()) text->copy_tooltip(displayText(control.tip).c_str());
      const int id = item.id;
      text->onDoubleClick([&dialog, id] { dialog.ControlDoubleClicked(id); });
      widget = text;
    } else if (item.kind == ControlKind::ProgressBar) {
      auto* bar = new Fl_Progress(place.x, place.y, place.width, place.height);
      bar->minimum(0.0F);
      bar->maximum(static_cast<float>(std::max(control.rangeMax, 1)));
      bar->value(static_cast<float>(control.position));
      bar->selection_color(FL_SELECTION_COLOR);
      widget = bar;
    } else if (item.kind == ControlKind::Icon) {
      const int iconSize = scaledPixels(kLargeIconSize, dotsPerInch_);
      auto* box = new Fl_Box(place.x, place.y, iconSize, iconSize);
      if (IconPicture* picture = iconPicture(item.iconId, iconSize)) box->image(picture->image());
      widget = box;
    }
    if (widget != nullptr) widget->labelsize(surface.fontSize);
    surface.controls.push_back(widget);
  }
}

void FltkBackend::windowDestroyed(TWindow& window) {
  auto found = surfaces_.find(&window);
  if (found == surfaces_.end()) return;
  std::unique_ptr<Surface> surface = std::move(found->second);
  surfaces_.erase(found);
  if (surface->client != nullptr) {
    // Deleted once the event in hand is done: one of its buttons may be
    // running its callback.
    surface->client->hide();
    Fl::delete_widget(surface->client);
    return;
  }
  // What is drawn inside the window goes with it.
  for (auto inner = surfaces_.begin(); inner != surfaces_.end();) {
    if (inner->second->topLevel == surface->topLevel) {
      inner = surfaces_.erase(inner);
    } else {
      ++inner;
    }
  }
}

// --- Notifications

void FltkBackend::windowShown(TWindow& window, int showCommand) {
  Surface* surface = surfaceOf(window);
  if (surface == nullptr || surface->client != nullptr) return;  // a client shows with its frame
  Fl_Window& shown = *surface->topLevel;
  if (showCommand == kSwHide) {
    shown.hide();
    Fl::flush();
    return;
  }
  shown.show();
  if (showCommand == kSwShowMinimized || showCommand == kSwMinimize || showCommand == kSwShowMinNoActive) {
    shown.iconize();
  }
  Fl_Window* parent = window.Parent() != nullptr ? windowOf(*window.Parent()) : nullptr;
  if (parent != nullptr && parent != &shown && parent->shown()) keepAbove(shown, *parent);
  // A modeless dialog is shown while a command runs, with no loop to draw it.
  if (isModelessDialog(window)) waitUntilDrawn(shown, kExposeWait);
}

void FltkBackend::windowMoved(TWindow& window) {
  Surface* surface = surfaceOf(window);
  if (surface == nullptr || surface->client != nullptr) return;
  // Only the place: frames and dialogs keep the size their dialog font gives
  // them.
  surface->topLevel->position(window.GetWindowRect().x, window.GetWindowRect().y);
}

void FltkBackend::captionSet(TWindow& window) {
  Surface* surface = surfaceOf(window);
  if (surface == nullptr || surface->client != nullptr) return;
  surface->topLevel->copy_label(displayText(window.GetCaption()).c_str());
  setLegacyWindowName(*surface->topLevel);
}

void FltkBackend::iconSet(TWindow& window, int iconId) {
  Surface* surface = surfaceOf(window);
  if (surface == nullptr || surface->client != nullptr) return;
  setWindowIcon(*surface->topLevel, iconId);
}

void FltkBackend::windowActivated(TWindow& window, bool) {
  Fl_Window* shown = windowOf(window);
  if (shown != nullptr && shown->shown() && shown->visible()) shown->show();  // raises it
}

void FltkBackend::controlTextSet(TDialog& dialog, std::size_t controlIndex) {
  Fl_Widget* widget = controlOf(dialog, controlIndex);
  if (widget == nullptr) return;
  const std::string text = displayText(dialog.Controls()[controlIndex].text);
  if (auto* staticText = dynamic_cast<StaticText*>(widget)) {
    staticText->text(text);
  } else {
    widget->copy_label(text.c_str());
    widget->redraw();
  }
  // The progress dialog changes while a command runs: show each line now.
  Fl_Window* window = widget->window();
  if (isModelessDialog(dialog) && window != nullptr && window->shown()) Fl::check();
}

void FltkBackend::controlTipSet(TDialog& dialog, std::size_t controlIndex) {
  Fl_Widget* widget = controlOf(dialog, controlIndex);
  if (widget == nullptr) return;
  const std::string& tip = dialog.Controls()[controlIndex].tip;
  if (tip.empty()) {
    widget->tooltip(nullptr);
  } else {
    widget->copy_tooltip(displayText(tip).c_str());
  }
}

void FltkBackend::controlValueSet(TDialog& dialog, std::size_t controlIndex) {
  auto* bar = dynamic_cast<Fl_Progress*>(controlOf(dialog, controlIndex));
  if (bar == nullptr) return;
  const DialogControl& control = dialog.Controls()[controlIndex];
  // An empty range draws an empty bar.
  bar->maximum(static_cast<float>(std::max(control.rangeMax, 1)));
  bar->value(static_cast<float>(control.position));
  bar->redraw();
  Fl_Window* window = bar->window();
  if (isModelessDialog(dialog) && window != nullptr && window->shown()) Fl::check();
}

void FltkBackend::commandSent(TWindow&, int) {}

// --- Loops

int FltkBackend::runMessageLoop(TApplication& application) {
  for (;;) {
    TFrameWindow* main = application.GetMainWindow();
    if (main == nullptr || !main->IsCreated()) break;
    // With nothing on the screen the user could not end the run; a main
    // window destroyed from outside is closed, as by its close button.
    if (Fl::first_window() == nullptr || destroyedFromOutside(windowOf(*main))) {
      main->Destroy(kIdCancel);
      break;
    }
    Fl::wait();
  }
  Fl::do_widget_deletion();
  return 0;
}

void FltkBackend::runModalDialog(TDialog& dialog) {
  while (!dialog.ModalEnded()) {
    Fl_Window* window = windowOf(dialog);
    if (window == nullptr || !window->shown() || destroyedFromOutside(window)) {
      dialog.CloseWindow(kIdCancel);
      break;
    }
    Fl::wait();
  }
}

int FltkBackend::messageBox(TWindow* owner, std::string_view text, std::string_view caption, unsigned type) {
  useProgramIconByDefault();
  followDesktopFontSize();
  Fl_Window* ownerWindow = owner != nullptr ? windowOf(*owner) : nullptr;
  return runMessageBox(ownerWindow, displayText(text), displayText(caption), type,
                       fontPixelHeight(kMessageFontPointSize, dotsPerInch_), dotsPerInch_);
}

namespace {

// What a chosen host path is in program form, or why it cannot be taken
// (a text to show before the name).
struct CheckedChoice {
  std::string full;                 // program form, the default extension added
  const char* problem = nullptr;    // null: taken; else a format of the catalogs for the name
};

CheckedChoice checkChoice(const std::string& host, const TOpenSaveDialog::TData& data) {
  CheckedChoice checked;
  checked.full = withDefaultExtension(fullPathName(fromHostPath(host)), data.DefExt);
  const std::string folder = checked.full.substr(0, lastBackslash(checked.full) + 1);
  if (((data.Flags & kOfnFileMustExist) != 0 && !fileExists(checked.full)) ||
      ((data.Flags & kOfnPathMustExist) != 0 && !isDirectory(folder))) {
    checked.problem = trLater("File not found: %s");
  } else if (data.MaxPath > 0 && checked.full.size() >= data.MaxPath) {
    checked.problem = trLater("File name too long: %s");
  }
  return checked;
}

// The desktop dialog's filter: one "label\tpattern" line per pair.
std::string desktopFilter(std::string_view filter) {
  const std::vector<FileFilter> pairs = parseFileFilter(filter);
  const std::vector<std::string> patterns = chooserPatterns(filter);
  std::string lines;
  for (std::size_t i = 0; i < pairs.size() && i < patterns.size(); ++i) {
    if (!lines.empty()) lines += '\n';
    lines += displayText(pairs[i].description) + "\t" + patterns[i];
  }
  return lines;
}

}  // namespace

std::optional<int> FltkBackend::runDesktopDialog(Fl_Window* owner, TOpenSaveDialog::TData& data,
                                                 const std::string& hostFolder, const std::string& title) {
  DesktopFileRequest request;
  request.title = title;
  request.startFolder = hostFolder;
  request.presetName = displayText(data.FileName);
  request.filter = desktopFilter(data.Filter);
  request.multiple = (data.Flags & kOfnAllowMultiSelect) != 0;
  for (;;) {
    const std::optional<std::vector<std::string>> chosen = runDesktopFileDialog(request);
    if (!chosen) return std::nullopt;
    if (chosen->empty()) return kIdCancel;
    std::vector<std::string> files;
    const char* problem = nullptr;
    std::string refused;
    for (const std::string& host : *chosen) {
      CheckedChoice checked = checkChoice(host, data);
      if (checked.problem != nullptr && problem == nullptr) {
        problem = checked.problem;
        refused = checked.full.substr(lastBackslash(checked.full) + 1);
      }
      files.push_back(std::move(checked.full));
    }
    if (problem != nullptr) {
      runMessageBox(owner, formatText(tr(problem), displayText(refused).c_str()), title, kMbOk | kMbIconExclamation,
                    fontPixelHeight(kMessageFontPointSize, dotsPerInch_), dotsPerInch_);
      continue;
    }
    data.FileName = files.front();
    data.FileNames = std::move(files);
    return kIdOk;
  }
}

int FltkBackend::openFileDialog(TWindow* parent, TOpenSaveDialog::TData& data) {
  useProgramIconByDefault();
  followDesktopFontSize();
  const std::string startFolder = !data.InitialDir.empty() && isDirectory(data.InitialDir)
                                      ? fullPathName(data.InitialDir)
                                      : currentDirectory();
  std::string hostFolder = toHostPath(startFolder);
  std::string name = displayText(data.FileName);
  const std::string filter = chooserFilter(data.Filter);
  const std::string title = data.Title.empty() ? std::string(tr(kDefaultOpenTitle)) : displayText(data.Title);
  Fl_Window* owner = parent != nullptr ? windowOf(*parent) : nullptr;
  const bool multiple = (data.Flags & kOfnAllowMultiSelect) != 0;

  if (desktopFileDialogWanted()) {
    if (std::optional<int> answered = runDesktopDialog(owner, data, hostFolder, title)) return *answered;
  }

  for (;;) {
    Fl_Group::current(nullptr);
    // Any name may be typed (the default extension is added afterwards); the
    // checks of the flags follow.
    Fl_File_Chooser chooser(hostFolder.c_str(), filter.empty() ? "*" : filter.c_str(),
                            Fl_File_Chooser::CREATE | (multiple ? Fl_File_Chooser::MULTI : 0), title.c_str());
    // FLTK stores the switch in its preferences, kept in the configuration
    // folder (keepFltkPreferencesInConfigFolder).
    chooser.preview(0);
    if (!name.empty()) chooser.value(inHostFolder(hostFolder, name).c_str());
    // The chooser puts itself under the mouse when shown; it is placed as
    // the other dialogs are.
    Fl_Window* window = chooser.newButton->window();
    scaleLayout(*window, dotsPerInch_);
    chooser.show();
    setLegacyWindowName(*window);
    centreWindow(*window, owner);
    if (owner != nullptr && owner->shown()) keepAbove(*window, *owner);
    NameFieldHook hook;
    hook.chooser = &chooser;
    if (Fl_File_Input* field = nameFieldOf(*window)) {
      hook.original = field->callback();
      hook.originalData = field->user_data();
      field->callback(onNameField, &hook);
    }
    FilterMenuHook filterHook;
    filterHook.chooser = &chooser;
    filterHook.list = firstWidgetOf<Fl_File_Browser>(*window);
    filterHook.patterns = chooserPatterns(data.Filter);
    if (Fl_Choice* menu = firstWidgetOf<Fl_Choice>(*window)) {
      labelFilterMenu(*menu, chooserMenuLabels(data.Filter));
      filterHook.original = menu->callback();
      filterHook.originalData = menu->user_data();
      menu->callback(onFilterMenu, &filterHook);
    }
    while (chooser.shown() && !destroyedFromOutside(window)) Fl::wait();
    // A chooser destroyed from outside is cancelled.
    if (destroyedFromOutside(window)) {
      forgetDestroyedWindow(window);
      return kIdCancel;
    }

    // Several files selected in the list (FLTK counts selected folders too:
    // they are no choice); else the one in the name field (FLTK's chooser
    // turns to a single choice when a name is typed).
    std::vector<std::string> picks;
    if ((chooser.type() & Fl_File_Chooser::MULTI) != 0 && chooser.count() > 1) {
      for (int i = 1; i <= chooser.count(); ++i) {
        const char* picked = chooser.value(i);
        if (picked != nullptr && *picked != '\0' && !fl_filename_isdir(picked)) picks.emplace_back(picked);
      }
    }
    if (picks.empty()) {
      if (const char* picked = chooser.value(); picked != nullptr && *picked != '\0') picks.emplace_back(picked);
    }
    if (picks.empty()) return kIdCancel;
    // A name set without the field's callback may still be relative.
    for (std::string& host : picks) {
      if (host.front() != '/' && chooser.directory() != nullptr) host = inHostFolder(chooser.directory(), host);
    }
    if (picks.size() == 1) {
      const std::string full = fullPathName(fromHostPath(picks.front()));
      if (isDirectory(full)) {
        hostFolder = toHostPath(full);
        name.clear();
        continue;
      }
    }
    std::vector<std::string> files;
    const CheckedChoice* refused = nullptr;
    std::vector<CheckedChoice> checked;
    for (const std::string& host : picks) checked.push_back(checkChoice(host, data));
    for (const CheckedChoice& choice : checked) {
      if (choice.problem != nullptr && refused == nullptr) refused = &choice;
      files.push_back(choice.full);
    }
    if (refused != nullptr) {
      const std::size_t slash = lastBackslash(refused->full);
      const std::string folder = refused->full.substr(0, slash + 1);
      const std::string fileName = refused->full.substr(slash + 1);
      runMessageBox(owner, formatText(tr(refused->problem), displayText(fileName).c_str()), title, kMbOk | kMbIconExclamation,
                    fontPixelHeight(kMessageFontPointSize, dotsPerInch_), dotsPerInch_);
      hostFolder = isDirectory(folder) ? toHostPath(folder) : hostFolder;
      // The name as typed, for the field when the chooser comes back.
      name = picks.size() == 1 ? picks.front().substr(picks.front().find_last_of('/') + 1) : std::string();
      continue;
    }
    data.FileName = files.front();
    data.FileNames = std::move(files);
    return kIdOk;
  }
}

// --- The chooser wait and the rest

void FltkBackend::beep() { fl_beep(); }

WaitingMessages FltkBackend::pumpWaitingMessages(TWindow*) {
  WaitingMessages tally;
  const Fl_Event_Dispatch previous = Fl::event_dispatch();
  waitingTally = &tally;
  Fl::event_dispatch(dispatchWhileWaiting);
  Fl::check();
  Fl::event_dispatch(previous);
  waitingTally = nullptr;
  return tally;
}

bool FltkBackend::bringProcessWindowToFront(long processId) { return raiseWindowOfProcess(processId); }

ScreenSize FltkBackend::screenSize() {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  Fl::screen_xywh(x, y, width, height, 0);
  return ScreenSize{width, height};
}

std::optional<int> FltkBackend::startupShowCommand() { return std::nullopt; }

}  // namespace platform
