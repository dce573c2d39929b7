// What a file choice is asked with: the owner and the open-file-dialog terms
// that both the external chooser programs and the standard dialog take. It sits
// beside the dialog because the search path (text/) asks for files through the
// application's choosers (app/) and sees only this layer of the two.
#pragma once

#include <optional>
#include <string_view>

namespace platform {

class TWindow;

// The texts are borrowed for the length of the call that takes the request.
// Every member has a default, so a request names only what it sets.
struct ChooserRequest {
  // A window of this program (may be null); its application's name goes into
  // a chooser's request file.
  TWindow* owner = nullptr;
  // Open-file-dialog flags (kOfn...).
  unsigned long flags = 0;
  // Pairs of description and pattern, each ended by '|'.
  std::string_view filter{};
  // Kept for the dialog's shape; no chooser reads it.
  std::string_view customFilter{};
  // Empty: none.
  std::string_view initialDirectory{};
  // Without its dot; absent: none.
  std::optional<std::string_view> extension{};
  // Absent: the chooser's default prompt, the dialog's default title.
  std::optional<std::string_view> prompt{};
};

}  // namespace platform
