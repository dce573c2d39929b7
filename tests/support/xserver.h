// An X server of a test's own (Xvfb on a free display number) and what the
// graphical tests share about it.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

// The full path of a program found on PATH, or empty when there is none.
std::string programOnPath(std::string_view name);

// What the X libraries and fontconfig keep for the rest of a run (font and
// connection caches) is no leak of this program; a sanitizer build's leak
// checker is told to leave it out.
inline constexpr char kXLibraryLeaks[] =
    "leak:libfontconfig.so\n"
    "leak:libX11.so\n"
    "leak:libxcb.so\n"
    "leak:libXft.so\n"
    "leak:libXrender.so\n"
    "leak:libXext.so\n";

// Xvfb picks a free display number itself and writes it to a pipe once it
// accepts connections; display() is empty when it did not start.
class XvfbServer {
 public:
  explicit XvfbServer(const std::string& program);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};
