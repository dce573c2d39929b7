// The preview window where the build has FLTK; none where it has not.
#include "platform/previewwindow.h"

#include <cstdlib>

#include "platform/backendchoice.h"
#ifdef LADDER_HAVE_FLTK
#include "platform/fltkpreview.h"
#endif

namespace platform {

PreviewWindowResult showPreviewWindow(const PreviewWindowRequest& request, const PreviewPainter& paint) {
  const char* display = std::getenv("DISPLAY");
  if (!displayNamed(display, nullptr)) return PreviewWindowResult::kNoDisplay;
#ifdef LADDER_HAVE_FLTK
  return runFltkPreviewWindow(display, request, paint);
#else
  (void)request;
  (void)paint;
  return PreviewWindowResult::kNoDisplay;
#endif
}

}  // namespace platform
