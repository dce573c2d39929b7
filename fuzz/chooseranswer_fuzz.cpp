// The chooser's answer file: the input read as the answer a chooser left, by
// the reading the chooser exchange does once the chooser has ended. The result
// and the chosen path must follow from the answer's first line. (The exchange
// with real chooser processes is tested end to end in tests/app/chooser_test.)
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/chooser.h"
#include "fuzz/support.h"
#include "platform/files.h"
#include "platform/sjis.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view answer(reinterpret_cast<const char*>(data), size);
  const std::string file = fuzz::writeFile("__gtmp2.txt", answer);
  std::string chosen = "unchanged";
  const std::optional<int> result = ReadChooserAnswer(file, chosen);
  fuzz::check(result.has_value(), "an answer file that is there opens");

  // The first line, its line feed removed and a carriage return before it
  // dropped, cut to 259 bytes without splitting a character.
  std::size_t feed = answer.find('\n');
  std::string_view line = answer.substr(0, feed);
  if (feed != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (size == 0) {
    fuzz::check(*result == kChooserUnusable && chosen == "unchanged", "an empty answer makes the chooser unusable");
  } else if (line.empty()) {
    fuzz::check(*result == kChooserCancelled && chosen == "unchanged", "an empty first line is a cancel");
  } else {
    fuzz::check(*result == kChooserChosen, "a first line with text is a choice");
    fuzz::check(chosen == platform::cutText(line, platform::kMaxPath), "the choice is the first line, cut to 259");
  }
  return 0;
}
