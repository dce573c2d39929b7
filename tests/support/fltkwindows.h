// Looking into FLTK's windows from a test that runs the graphical backend in
// its own process: a shown window by its label, the widgets of a kind in a group.
#pragma once

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Window.H>

#include <string>
#include <vector>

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
