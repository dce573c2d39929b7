// The preview window drawn with FLTK.
#pragma once

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hor_Value_Slider.H>
#include <FL/Fl_Widget.H>

#include "platform/previewwindow.h"

namespace platform {

// The caller's picture of a frame, painted at the widget's size.
class PreviewCanvas : public Fl_Widget {
 public:
  PreviewCanvas(int x, int y, int w, int h, const PreviewPainter& paint);
  void setFrame(int frame);
  void draw() override;

 private:
  const PreviewPainter& paint_;
  int frame_ = 1;
};

// The picture above a slider of the frames; the arrow keys, Home, End and
// space (play or stop) are the window's. paint must outlive the window.
class PreviewWindow : public Fl_Double_Window {
 public:
  PreviewWindow(const PreviewWindowRequest& request, const PreviewPainter& paint);
  ~PreviewWindow() override;

  int handle(int event) override;
  // Shows frame (held within the motion's frames) and names it in the title.
  void show(int frame);
  using Fl_Double_Window::show;
  int frame() const { return frame_; }

 private:
  void togglePlaying();
  static void tick(void* window);

  PreviewWindowRequest request_;
  PreviewCanvas canvas_;
  Fl_Hor_Value_Slider slider_;
  int frame_ = 1;
  bool playing_ = false;
};

// showPreviewWindow on the display of that name.
PreviewWindowResult runFltkPreviewWindow(const char* display, const PreviewWindowRequest& request,
                                         const PreviewPainter& paint);

}  // namespace platform
