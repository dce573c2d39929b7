// A top-level window that takes files dropped onto it from a file manager.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/fltkwidgets.h"

namespace platform {

class FileDropWindow : public DialogWindow {
 public:
  // Given the host paths of the files of one drop.
  using DropHandler = std::function<void(const std::vector<std::string>& hostPaths)>;

  FileDropWindow(int x, int y, int width, int height);
  ~FileDropWindow() override;
  FileDropWindow(const FileDropWindow&) = delete;
  FileDropWindow& operator=(const FileDropWindow&) = delete;

  void onDrop(DropHandler handler) { handler_ = std::move(handler); }
  int handle(int event) override;

 private:
  static void deliver(void* window);

  DropHandler handler_;
  bool dropping_ = false;            // a drop released here, its data not yet pasted
  std::vector<std::string> dropped_;  // the files of a drop not yet handed over
};

}  // namespace platform
