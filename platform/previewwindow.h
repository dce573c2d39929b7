// The preview's window: a picture of the frame the slider and the keys choose,
// drawn by the caller, on the display DISPLAY names.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

struct PreviewWindowRequest {
  std::string fileName;  // for the title (UTF-8)
  int frameCount = 1;    // frames 1 to frameCount
  int frame = 1;         // shown first
  int width = 640;       // of the picture at first, pixels
  int height = 480;
};

// The frame's picture at width x height: three bytes a pixel (red, green,
// blue), row by row from the top.
using PreviewPainter = std::function<std::vector<unsigned char>(int frame, int width, int height)>;

enum class PreviewWindowResult { kClosed, kNoDisplay };

// Shows the window until the user closes it: a slider, the arrow keys (a
// frame back or on), Home and End (the first and the last frame) and space
// (play at 30 frames a second, or stop) choose the frame; the title names
// the file and the frame. kNoDisplay when no display can be opened (or the
// build has no graphical backend).
PreviewWindowResult showPreviewWindow(const PreviewWindowRequest& request, const PreviewPainter& paint);

}  // namespace platform
