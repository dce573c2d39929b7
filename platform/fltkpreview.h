// The preview window drawn with FLTK.
#pragma once

#include "platform/previewwindow.h"

namespace platform {

// showPreviewWindow on the display of that name.
PreviewWindowResult runFltkPreviewWindow(const char* display, const PreviewWindowRequest& request,
                                         const PreviewPainter& paint);

}  // namespace platform
