// Dialog windows, static texts, signs, icon pictures and the message box.
// FLTK owns the widgets added to a window: they are made with new while the
// window is the current group and deleted with it.
#include "platform/fltkwidgets.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_PNG_Image.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <optional>

#include "platform/fltkx11.h"
#include "platform/guimetrics.h"
#include "platform/translation.h"

namespace platform {

namespace {

// Message-box layout, in pixels at the default resolution.
constexpr int kMargin = 12;
constexpr int kSignSize = 32;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;
constexpr int kButtonGap = 8;
constexpr int kMinimumTextWidth = 120;
// Wrap width of the text. It also bounds an ordinary box: with a sign the wrapped text ends at 12
// + 32 + 12 + 480 = 536, and the right margin makes 548.
constexpr int kMaximumTextWidth = 480;
// Limits only what the caption may ask for; the text and the button row are not held to it.
constexpr int kMaximumWidth = 640;
constexpr int kCaptionBarExtra = 96;  // the window manager's icon and buttons beside the caption

// The box records its answer and hides itself; runMessageBox waits for either and then reads the
// answer. Buttons, Enter, Escape and the close button all end in answer(int), so no other path
// sets a result.
class MessageBoxWindow : public DialogWindow {
 public:
  MessageBoxWindow(int width, int height, std::optional<int> escapeAnswer)
      : DialogWindow(0, 0, width, height), escapeAnswer_(escapeAnswer) {}

  void addButton(Fl_Button* button, int answer) {
    buttons_.push_back({button, answer});
    button->callback(onButton, this);
  }
  void answer(int value) {
    answer_ = value;
    hide();
  }
  std::optional<int> answer() const { return answer_; }
  std::optional<int> escapeAnswer() const { return escapeAnswer_; }
  void focusFirstButton() {
    if (!buttons_.empty()) buttons_.front().button->take_focus();
  }

  // Enter is handled here before DialogWindow sees it, because here it must also work when no
  // button has the focus: it then gives the first button's answer.
  int handle(int event) override {
    if (event == FL_KEYBOARD || event == FL_SHORTCUT) {
      const int key = Fl::event_key();
      if (key == FL_Escape) {
        if (escapeAnswer_) answer(*escapeAnswer_);
        // Taken even when there is no answer for Escape, so FLTK's own handling of the key never
        // runs.
        return 1;
      }
      if ((key == FL_Enter || key == FL_KP_Enter) && !buttons_.empty()) {
        answer(focusedAnswer().value_or(buttons_.front().answer));
        return 1;
      }
    }
    return DialogWindow::handle(event);
  }

 private:
  struct Choice {
    Fl_Button* button;
    int answer;
  };

  // Empty when the focus is elsewhere, such as in no widget at all; the caller then chooses the
  // default.
  std::optional<int> focusedAnswer() const {
    for (const Choice& choice : buttons_) {
      if (Fl::focus() == choice.button) return choice.answer;
    }
    return std::nullopt;
  }

  static void onButton(Fl_Widget* widget, void* data) {
    auto* box = static_cast<MessageBoxWindow*>(data);
    for (const Choice& choice : box->buttons_) {
      if (choice.button == widget) box->answer(choice.answer);
    }
  }

  std::vector<Choice> buttons_;
  std::optional<int> escapeAnswer_;
  // Stays empty until a choice is made, which tells an answered box from one that merely vanished.
  std::optional<int> answer_;
};

// The close button answers as Escape does, or is refused.
void onMessageBoxClose(Fl_Widget* widget, void*) {
  // This callback replaces FLTK's default one, which would hide the window. Doing nothing
  // therefore leaves the box open.
  auto* box = static_cast<MessageBoxWindow*>(widget);
  if (box->escapeAnswer()) box->answer(*box->escapeAnswer());
}

}  // namespace

// --- DialogWindow

DialogWindow::DialogWindow(int x, int y, int width, int height) : Fl_Double_Window(x, y, width, height) {}

// FLTK's buttons react to the space bar but not to Enter, so Enter is turned into the button's
// callback here. The callback runs without changing the button's value. Focus in another window,
// or on something that is no button, leaves the key to FLTK.
int DialogWindow::handle(int event) {
  if (event == FL_KEYBOARD && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
    Fl_Widget* focus = Fl::focus();
    if (focus != nullptr && focus->window() == this && dynamic_cast<Fl_Button*>(focus) != nullptr) {
      focus->do_callback();
      return 1;
    }
  }
  return Fl_Double_Window::handle(event);
}

void DialogWindow::show() {
  // Must be read before the base call, after which shown() is true. A later show() of a window
  // already on the screen leaves the legacy names alone.
  const bool first = !shown();
  Fl_Double_Window::show();
  // FLTK names a window when it makes its X window.
  if (first) setLegacyWindowName(*this);
}

// --- StaticText

// Transparent, as an icon under a text stays visible: a new text is drawn by
// redrawing what is behind it.
StaticText::StaticText(int x, int y, int width, int height, Fl_Align align) : Fl_Widget(x, y, width, height) {
  box(FL_NO_BOX);
  this->align(align);
}

void StaticText::text(std::string utf8Text) {
  text_ = std::move(utf8Text);
  // With no box of its own the widget cannot erase its old text; redrawing only itself would paint
  // the new text over it.
  if (parent() != nullptr) {
    parent()->redraw();
  } else {
    redraw();
  }
}

int StaticText::handle(int event) {
  // A text with a tip or an action takes the pointer, so that FLTK shows the
  // tip and sends it the clicks; any other lets them through to what is under it.
  const bool takesPointer = doubleClicked_ || tooltip() != nullptr;
  switch (event) {
    case FL_ENTER:
    case FL_LEAVE:
    case FL_MOVE:
      return takesPointer ? 1 : 0;
    case FL_PUSH:
      // A text with only a tip takes the pointer's movements but still lets the click through.
      if (!doubleClicked_) return 0;
      // FLTK counts 0 for a first press and more for quick repeats. Single clicks and other
      // buttons do nothing here, yet are taken as well.
      if (Fl::event_button() == FL_LEFT_MOUSE && Fl::event_clicks() > 0) {
        // A third click is no second double click.
        Fl::event_clicks(0);
        doubleClicked_();
      }
      return 1;
    default:
      return Fl_Widget::handle(event);
  }
}

void StaticText::draw() {
  draw_box();
  fl_font(labelfont(), labelsize());
  fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
  fl_push_clip(x(), y(), w(), h());
  // The final 0 turns off FLTK's '@' symbols, so the text appears literally; the clip keeps a long
  // one inside the control.
  fl_draw(text_.c_str(), x(), y(), w(), h(), align(), nullptr, 0);
  fl_pop_clip();
}

// --- ExclamationSign

ExclamationSign::ExclamationSign(int x, int y, int size) : Fl_Widget(x, y, size, size) { box(FL_NO_BOX); }

// The proportions follow the size. At 32 the tip is at (16, 1) and the base runs along y = 30; the
// '!' is 21 high and centred in the area from y = 5 down, as the triangle is wider towards its
// base.
void ExclamationSign::draw() {
  const int left = x();
  const int top = y();
  const int size = w();
  fl_color(fl_rgb_color(255, 204, 0));
  fl_polygon(left + size / 2, top + 1, left + size - 1, top + size - 2, left, top + size - 2);
  fl_color(FL_BLACK);
  fl_loop(left + size / 2, top + 1, left + size - 1, top + size - 2, left, top + size - 2);
  fl_font(FL_HELVETICA_BOLD, size * 2 / 3);
  fl_draw("!", left, top + size / 6, size, size - size / 6, FL_ALIGN_CENTER, nullptr, 0);
}

// --- IconPicture

namespace {

// Picks an exact match, else the smallest larger image, else the largest. From 16, 32 and 48, a
// wish for 24 gives 32 and one for 64 gives 48. Null when the icon has no images; otherwise the
// pointer is into the icon's own list.
const IconImage* renderingFor(const IconResource& icon, int size) {
  const IconImage* nearestLarger = nullptr;
  const IconImage* largest = nullptr;
  for (const IconImage& image : icon.images) {
    if (image.size == size) return &image;
    if (image.size > size && (nearestLarger == nullptr || image.size < nearestLarger->size)) nearestLarger = &image;
    if (largest == nullptr || image.size > largest->size) largest = &image;
  }
  return nearestLarger != nullptr ? nearestLarger : largest;
}

}  // namespace

IconPicture::IconPicture(const IconResource& icon, int size) {
  if (const IconImage* rendering = renderingFor(icon, size)) {
    Fl_PNG_Image png(nullptr, reinterpret_cast<const unsigned char*>(rendering->png.data()),
                     static_cast<int>(rendering->png.size()));
    if (png.fail() == 0 && png.w() > 0 && png.h() > 0) {
      // The decoded PNG is a local, so the picture kept is always a copy, scaled only when the
      // size differs.
      image_.reset(static_cast<Fl_RGB_Image*>(png.w() == size && png.h() == size ? png.copy() : png.copy(size, size)));
    }
  }
  if (image_ != nullptr) return;
  // Reached when nothing could be decoded, so that image() always has a picture to return.
  // Fl_RGB_Image does not copy its pixels: pixels_ must outlive image_, which its earlier
  // declaration ensures. Zero alpha makes it transparent.
  pixels_.assign(static_cast<std::size_t>(size) * size * 4, 0);
  image_ = std::make_unique<Fl_RGB_Image>(pixels_.data(), size, size, 4);
}

// --- FLTK's own words

void useProgramDialogWords() {
  // FLTK stores these pointers without copying the words, so the strings from tr must stay valid
  // as long as its dialogs may be used.
  fl_ok = tr("OK");
  fl_cancel = tr("Cancel");
  fl_yes = tr("Yes");
  fl_no = tr("No");
  fl_close = tr("Close");
  Fl_File_Chooser::add_favorites_label = tr("Add to Favorites");
  // The chooser reads the pattern of this entry from its parentheses.
  Fl_File_Chooser::all_files_label = tr("All Files (*)");
  Fl_File_Chooser::custom_filter_label = tr("Custom Filter");
  Fl_File_Chooser::existing_file_label = tr("Please choose an existing file");
  Fl_File_Chooser::favorites_label = tr("Favorites");
  Fl_File_Chooser::filename_label = tr("Filename:");
  Fl_File_Chooser::filesystems_label = tr("File Systems");
  Fl_File_Chooser::manage_favorites_label = tr("Manage Favorites");
  Fl_File_Chooser::new_directory_label = tr("New Folder Name:");
  Fl_File_Chooser::new_directory_tooltip = tr("Create a new folder");
  Fl_File_Chooser::preview_label = tr("Preview");
  Fl_File_Chooser::save_label = tr("Save");
  Fl_File_Chooser::show_label = tr("Show:");
  Fl_File_Chooser::hidden_label = tr("Show hidden files");
}

// --- Placement and the message box

namespace {

struct Placed {
  Fl_Widget* widget;
  int x, y, width, height;
};

// Goes down into nested groups, listing each group before its children.
void collectPlaces(Fl_Group& group, std::vector<Placed>& places) {
  for (int i = 0; i < group.children(); ++i) {
    Fl_Widget* child = group.child(i);
    places.push_back({child, child->x(), child->y(), child->w(), child->h()});
    if (Fl_Group* inner = child->as_group()) collectPlaces(*inner, places);
  }
}

}  // namespace

// Nothing records that a window has been scaled, so a second call would scale it again.
void scaleLayout(Fl_Window& window, int dotsPerInch) {
  if (dotsPerInch == kDefaultDotsPerInch) return;
  const auto scaled = [dotsPerInch](int pixels) { return scaledPixels(pixels, dotsPerInch); };
  // Places inside a window are the window's, whatever group holds a widget;
  // they are taken before the window's resizing moves them by its own rule.
  std::vector<Placed> places;
  collectPlaces(window, places);
  window.size(scaled(window.w()), scaled(window.h()));
  for (const Placed& place : places) {
    // Only the widget's own box: a group's children have places of their own.
    place.widget->Fl_Widget::resize(scaled(place.x), scaled(place.y), scaled(place.width), scaled(place.height));
  }
  // Groups remember their children's places for later resizing. Forgetting them makes the scaled
  // layout the new starting point; the window is not in the list and needs its own call.
  for (const Placed& place : places) {
    if (Fl_Group* group = place.widget->as_group()) group->init_sizes();
  }
  window.init_sizes();
}

void centreWindow(Fl_Window& window, Fl_Window* owner) {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  // A minimised owner is shown() but not visible(), and its place is of no use, so the screen is
  // taken.
  if (owner != nullptr && owner->shown() && owner->visible()) {
    x = owner->x();
    y = owner->y();
    width = owner->w();
    height = owner->h();
  } else {
    Fl::screen_xywh(x, y, width, height, 0);
  }
  // An owner at x = 20, 200 wide, under a window 300 wide gives 20 - 50 = -30, held at 0.
  window.position(std::max(0, x + (width - window.w()) / 2), std::max(0, y + (height - window.h()) / 2));
}

int runMessageBox(Fl_Window* owner, const std::string& text, const std::string& caption, unsigned type,
                  int fontSize, int dotsPerInch) {
  const auto scaled = [dotsPerInch](int pixels) { return scaledPixels(pixels, dotsPerInch); };
  const int margin = scaled(kMargin);
  const int signSize = scaled(kSignSize);
  const int buttonWidth = scaled(kButtonWidth);
  const int buttonHeight = scaled(kButtonHeight);
  const int buttonGap = scaled(kButtonGap);
  const int captionBarExtra = scaled(kCaptionBarExtra);
  const int maximumWidth = scaled(kMaximumWidth);
  // Needs at least one button, as the last fallback below takes the first one's answer.
  const std::vector<MessageBoxButton>& buttons = messageBoxButtons(type);
  const bool exclamation = (type & kMbIconMask) == kMbIconExclamation;

  fl_font(FL_HELVETICA, fontSize);
  int textWidth = scaled(kMaximumTextWidth);
  int textHeight = 0;
  // Measures in the font set just before. The width goes in as the wrapping limit and comes back
  // as the width used, hence the minimum is applied afterwards.
  fl_measure(text.c_str(), textWidth, textHeight, 0);
  textWidth = std::max(textWidth, scaled(kMinimumTextWidth));
  const int textLeft = margin + (exclamation ? signSize + margin : 0);
  // One gap fewer than buttons: two at the default resolution take 2 * (88 + 8) - 8 = 184.
  const int rowWidth = static_cast<int>(buttons.size()) * (buttonWidth + buttonGap) - buttonGap;
  const int bodyHeight = std::max(textHeight, exclamation ? signSize : 0);
  fl_font(FL_HELVETICA_BOLD, fontSize);
  const int captionWidth = std::min(static_cast<int>(fl_width(caption.c_str())) + captionBarExtra, maximumWidth);
  // The widest of text, buttons and caption decides. Text of 200 without a sign asks for 224, two
  // buttons for 208.
  const int width = std::max({textLeft + textWidth + margin, rowWidth + 2 * margin, captionWidth});
  const int height = margin + bodyHeight + margin + buttonHeight + margin;

  // Otherwise the box would become a child of whatever group is still open. Its constructor then
  // makes it the current group, which collects the widgets below until end().
  Fl_Group::current(nullptr);
  MessageBoxWindow box(width, height, messageBoxEscapeAnswer(type));
  box.copy_label(caption.c_str());
  if (exclamation) new ExclamationSign(margin, margin + (bodyHeight - signSize) / 2, signSize);
  auto* message = new StaticText(textLeft, margin + (bodyHeight - textHeight) / 2, textWidth, textHeight,
                                 FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
  // Must be the size measured above, or the lines would wrap differently and be clipped.
  message->labelsize(fontSize);
  message->text(text);
  int buttonLeft = (width - rowWidth) / 2;
  for (const MessageBoxButton& choice : buttons) {
    auto* button = new Fl_Button(buttonLeft, height - margin - buttonHeight, buttonWidth, buttonHeight);
    button->copy_label(tr(choice.label.data()));
    button->labelsize(fontSize);
    box.addButton(button, choice.answer);
    buttonLeft += buttonWidth + buttonGap;
  }
  box.end();
  box.callback(onMessageBoxClose);
  box.set_modal();
  centreWindow(box, owner);
  box.show();
  // Only after show(), since the hint needs the X windows of both.
  if (owner != nullptr && owner->shown()) keepAbove(box, *owner);
  box.focusFirstButton();
  while (box.shown() && !box.answer() && !destroyedFromOutside(&box)) Fl::wait();
  // The box is a local: its address may serve a later window, which would then pass for destroyed.
  forgetDestroyedWindow(&box);
  box.hide();
  // Without an answer the box was taken away by other means: the answer of
  // its Escape key, else its first button.
  return box.answer().value_or(box.escapeAnswer().value_or(buttons.front().answer));
}

}  // namespace platform
