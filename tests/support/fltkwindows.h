// Looking into FLTK's windows from a test that runs the graphical backend in
// its own process: the display a suite shares, a shown window by its label,
// the widgets of a kind in a group.
#pragma once

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Window.H>

#include <memory>
#include <string>
#include <vector>

#include "platform/fltkbackend.h"
#include "tests/support/xserver.h"

// An X server of the test program's own with the graphical backend on it,
// kept for a whole suite (FLTK keeps one display per process): opened in
// SetUpTestSuite, closed in TearDownTestSuite.
class SuiteDisplay {
 public:
  void open() {
    const std::string program = programOnPath("Xvfb");
    if (program.empty()) return;
    server_ = std::make_unique<XvfbServer>(program);
    if (!server_->display().empty()) backend_ = platform::FltkBackend::open(server_->display().c_str());
  }
  void close() {
    backend_.reset();
    server_.reset();
  }
  // Why there is no display, empty when there is one.
  std::string missing() const {
    if (server_ == nullptr) return "Xvfb is not installed";
    if (server_->display().empty()) return "Xvfb did not start";
    return {};
  }
  const std::string& name() const { return server_->display(); }
  // Null when there is no display or the backend cannot open it.
  platform::FltkBackend* backend() const { return backend_.get(); }

 private:
  std::unique_ptr<XvfbServer> server_;
  std::unique_ptr<platform::FltkBackend> backend_;
};

inline Fl_Window* shownWindowLabelled(const std::string& label) {
  for (Fl_Window* window = Fl::first_window(); window != nullptr; window = Fl::next_window(window)) {
    if (window->label() != nullptr && label == window->label()) return window;
  }
  return nullptr;
}

// Every widget of the kind in group and the groups within it, in their order.
template <class Widget>
std::vector<Widget*> widgetsIn(Fl_Group& group) {
  std::vector<Widget*> found;
  for (int i = 0; i < group.children(); ++i) {
    if (auto* widget = dynamic_cast<Widget*>(group.child(i))) found.push_back(widget);
    if (auto* inner = dynamic_cast<Fl_Group*>(group.child(i))) {
      std::vector<Widget*> deeper = widgetsIn<Widget>(*inner);
      found.insert(found.end(), deeper.begin(), deeper.end());
    }
  }
  return found;
}
