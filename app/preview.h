// `ladder preview FILE`: the wireframes of a motion or a design as its camera
// sees them, in a window or written as an image.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

struct PreviewOptions {
  std::vector<std::string> files;  // one FILE (host form)
  int frame = 1;
  std::optional<std::string> output;  // an image to write (host form): *.png or *.svg
  std::string size = "640x480";
  std::optional<std::string> sheet;  // COLUMNSxROWS
  std::optional<std::string> l1Dir;
  std::optional<std::string> l2Dir;
};

// Adds the subcommand and its options, filled into options when parsed.
CLI::App* AddPreviewCommand(CLI::App& app, PreviewOptions& options);

// Writes the image --output names, or opens the window on the display; the
// exit status: 0, 1 when the file cannot be previewed or the image not
// written, kExitUsage for arguments, installations or a missing display.
int RunPreview(const PreviewOptions& options, std::ostream& out, std::ostream& err);

// "WxH" as two numbers from 1 to maximum; false when it is not so.
bool ParseDimensions(const std::string& text, int maximum, int& first, int& second);
