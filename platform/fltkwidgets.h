// The widgets the graphical backend builds dialogs from: windows that let
// Enter press the focused button, static texts drawn as they are, the
// exclamation sign, pictures of icon resources, the message box, and the
// words of FLTK's own dialogs.
#pragma once

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Widget.H>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/guimetrics.h"
#include "platform/resource.h"

namespace platform {

// A top-level window of a dialog: Enter presses the button that has the
// focus, as in the platform's dialogs (other keys as FLTK has them). Shown, it
// carries its caption in the legacy window names too.
class DialogWindow : public Fl_Double_Window {
 public:
  DialogWindow(int x, int y, int width, int height);
  int handle(int event) override;
  void show() override;
};

// A static text control. FLTK's labels would read '@' as the start of a
// symbol; a static text shows its text exactly. Its parent needs a box that
// clears the background.
class StaticText : public Fl_Widget {
 public:
  // `align` is FLTK's alignment inside the control.
  StaticText(int x, int y, int width, int height, Fl_Align align);
  void text(std::string utf8Text);
  const std::string& text() const { return text_; }
  // What a double click with the left button does (nothing by default).
  void onDoubleClick(std::function<void()> action) { doubleClicked_ = std::move(action); }
  int handle(int event) override;

 protected:
  void draw() override;

 private:
  std::string text_;
  std::function<void()> doubleClicked_;
};

// The exclamation sign of message boxes: a yellow triangle with a '!'.
class ExclamationSign : public Fl_Widget {
 public:
  ExclamationSign(int x, int y, int size);

 protected:
  void draw() override;
};

// An icon resource drawn at `size` pixels square: its rendering of that size,
// else the nearest larger (or the largest) scaled down; transparent when it
// has none that can be read.
class IconPicture {
 public:
  IconPicture(const IconResource& icon, int size);
  IconPicture(const IconPicture&) = delete;
  IconPicture& operator=(const IconPicture&) = delete;
  Fl_RGB_Image& image() { return *image_; }

 private:
  std::vector<unsigned char> pixels_;  // RGBA of the transparent stand-in
  std::unique_ptr<Fl_RGB_Image> image_;
};

// Shows a modal message box over `owner` (centred on it, or on the screen
// without one) and waits for the answer: kIdYes, kIdNo, ... `text` and
// `caption` are UTF-8; `fontSize` in pixels; margins and buttons grow with
// the resolution.
int runMessageBox(Fl_Window* owner, const std::string& text, const std::string& caption, unsigned type,
                  int fontSize, int dotsPerInch = kDefaultDotsPerInch);

// Sets the words FLTK's own dialogs and the file chooser draw (OK, Cancel,
// Yes, No, Show, Favorites, Preview, ...) to the program's Japanese.
void useProgramDialogWords();

// Scales a window laid out in pixels at the default resolution (FLTK's own
// dialogs) to dotsPerInch: its size and every widget's place and size.
void scaleLayout(Fl_Window& window, int dotsPerInch);

// Places a window of that size centred on `owner` when there is one on the
// screen, else on the screen; never beyond the screen's top left corner.
void centreWindow(Fl_Window& window, Fl_Window* owner);

}  // namespace platform
