// The preview window: the caller's picture of a frame above a slider of the
// frames, with keys to step and to play.
#include "platform/fltkpreview.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <vector>

#include "platform/fltkbackend.h"
#include "platform/fltkx11.h"
#include "platform/format.h"
#include "platform/translation.h"

namespace platform {

namespace {

constexpr double kPlayInterval = 1.0 / 30.0;  // seconds a frame while playing
constexpr int kSliderHeight = 25;

}  // namespace

PreviewCanvas::PreviewCanvas(int x, int y, int w, int h, const PreviewPainter& paint)
    : Fl_Widget(x, y, w, h), paint_(paint) {}

void PreviewCanvas::setFrame(int frame) {
  frame_ = frame;
  redraw();
}

void PreviewCanvas::draw() {
  if (w() <= 0 || h() <= 0) return;
  const std::vector<unsigned char> pixels = paint_(frame_, w(), h());
  if (pixels.size() != static_cast<std::size_t>(w()) * h() * 3) {
    fl_rectf(x(), y(), w(), h(), FL_WHITE);
    return;
  }
  fl_draw_image(pixels.data(), x(), y(), w(), h(), 3);
}

PreviewWindow::PreviewWindow(const PreviewWindowRequest& request, const PreviewPainter& paint)
    : Fl_Double_Window(request.width, request.height + kSliderHeight),
      request_(request),
      canvas_(0, 0, request.width, request.height, paint),
      slider_(0, request.height, request.width, kSliderHeight) {
  slider_.bounds(1, std::max(1, request.frameCount));
  slider_.step(1);
  slider_.precision(0);
  // The keys are the window's: the slider never takes them.
  slider_.visible_focus(0);
  slider_.callback(
      [](Fl_Widget* widget, void* window) {
        static_cast<PreviewWindow*>(window)->show(static_cast<int>(static_cast<Fl_Slider*>(widget)->value()));
      },
      this);
  end();
  resizable(canvas_);
  show(request.frame);
}

PreviewWindow::~PreviewWindow() { Fl::remove_timeout(tick, this); }

int PreviewWindow::handle(int event) {
  if (event != FL_KEYBOARD && event != FL_SHORTCUT) return Fl_Double_Window::handle(event);
  switch (Fl::event_key()) {
    case FL_Left:
      show(frame_ - 1);
      return 1;
    case FL_Right:
      show(frame_ + 1);
      return 1;
    case FL_Home:
      show(1);
      return 1;
    case FL_End:
      show(request_.frameCount);
      return 1;
    case ' ':
      togglePlaying();
      return 1;
    default:
      return Fl_Double_Window::handle(event);
  }
}

void PreviewWindow::show(int frame) {
  frame_ = std::clamp(frame, 1, std::max(1, request_.frameCount));
  slider_.value(frame_);
  canvas_.setFrame(frame_);
  // TRANSLATORS: the file shown, the frame and the last frame.
  copy_label(formatText(tr("%s - frame %d / %d"), request_.fileName.c_str(), frame_, request_.frameCount).c_str());
}

void PreviewWindow::togglePlaying() {
  playing_ = !playing_;
  if (playing_) {
    Fl::add_timeout(kPlayInterval, tick, this);
  } else {
    Fl::remove_timeout(tick, this);
  }
}

// Plays on from the last frame to the first.
void PreviewWindow::tick(void* window) {
  auto* preview = static_cast<PreviewWindow*>(window);
  preview->show(preview->frame_ >= preview->request_.frameCount ? 1 : preview->frame_ + 1);
  Fl::repeat_timeout(kPlayInterval, tick, window);
}

PreviewWindowResult runFltkPreviewWindow(const char* display, const PreviewWindowRequest& request,
                                         const PreviewPainter& paint) {
  if (!openFltkDisplay(display)) return PreviewWindowResult::kNoDisplay;
  // The class of the program's other windows, which its desktop entry names.
  Fl_Window::default_xclass(kWindowClass);
  Fl::scheme("gleam");
  {
    PreviewWindow window(request, paint);
    window.show();
    setLegacyWindowName(window);
    while (window.shown()) Fl::wait();
    forgetDestroyedWindow(&window);
  }
  closeFltkDisplay();
  return PreviewWindowResult::kClosed;
}

}  // namespace platform
