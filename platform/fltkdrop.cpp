// Files dropped onto a window. FLTK delivers a drop as a paste of the file
// manager's text/uri-list after the release; the handler runs from the event
// loop once the paste is done, so that the drop's protocol ends at once and
// not after the conversions the handler starts.
#include "platform/fltkdrop.h"

#include <FL/Fl.H>

#include <cstring>
#include <utility>

#include "platform/urilist.h"

namespace platform {

FileDropWindow::FileDropWindow(int x, int y, int width, int height) : DialogWindow(x, y, width, height) {}

FileDropWindow::~FileDropWindow() { Fl::remove_timeout(deliver, this); }

int FileDropWindow::handle(int event) {
  switch (event) {
    case FL_DND_ENTER:
    case FL_DND_DRAG:
    case FL_DND_LEAVE: return handler_ ? 1 : DialogWindow::handle(event);
    case FL_DND_RELEASE:
      if (!handler_) return DialogWindow::handle(event);
      dropping_ = true;
      return 1;
    case FL_PASTE: {
      if (!dropping_) return DialogWindow::handle(event);
      dropping_ = false;
      const char* text = Fl::event_text();
      const std::size_t length = text == nullptr          ? 0
                                 : Fl::event_length() > 0 ? static_cast<std::size_t>(Fl::event_length())
                                                          : std::strlen(text);
      std::vector<std::string> paths = filePathsOfUriList(std::string_view(text != nullptr ? text : "", length));
      if (paths.empty()) return 1;
      // A drop while the last one waits joins it.
      for (std::string& path : paths) dropped_.push_back(std::move(path));
      Fl::remove_timeout(deliver, this);
      Fl::add_timeout(0.0, deliver, this);
      return 1;
    }
    default: return DialogWindow::handle(event);
  }
}

void FileDropWindow::deliver(void* data) {
  auto* window = static_cast<FileDropWindow*>(data);
  const std::vector<std::string> paths = std::exchange(window->dropped_, {});
  // The handler may destroy the window.
  const DropHandler handler = window->handler_;
  if (handler && !paths.empty()) handler(paths);
}

}  // namespace platform
