// The command-line splitter: the arguments of any line, quoted again by the
// platform's rules and joined, must split into the same arguments; and the
// command lines that start the choosers, built from folders the input names,
// must split into the chooser program, "-vf" and the request file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support.h"
#include "app/chooser.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/sjis.h"

namespace {

// One argument in quotes: backslashes before a quote (or before the closing
// quote) doubled, quotes escaped, two-byte characters copied whole. An
// argument ending in the first byte of a character can only be the last of a
// line and gets no closing quote, which that byte would swallow.
std::string quoted(std::string_view argument, bool last) {
  std::string text = "\"";
  std::size_t i = 0;
  bool endsInLead = false;
  while (i < argument.size()) {
    char ch = argument[i];
    if (platform::isLeadByte(ch)) {
      if (i + 1 == argument.size()) {
        fuzz::check(last, "only the last argument ends in the first byte of a character");
        endsInLead = true;
        text += ch;
        ++i;
        continue;
      }
      text.append(argument.substr(i, 2));
      i += 2;
    } else if (ch == '\\') {
      std::size_t count = 0;
      while (i < argument.size() && argument[i] == '\\') {
        ++count;
        ++i;
      }
      bool beforeQuote = i == argument.size() || argument[i] == '"';
      text.append(beforeQuote ? 2 * count : count, '\\');
    } else if (ch == '"') {
      text += "\\\"";
      ++i;
    } else {
      text += ch;
      ++i;
    }
  }
  if (!endsInLead) text += '"';
  return text;
}

// A folder name from the input: no quote, tab or NUL (a folder of the toolset
// never holds them), ending with a backslash.
std::string folderFrom(std::string_view bytes) {
  std::string folder;
  for (char ch : bytes) {
    if (ch != '"' && ch != '\t' && ch != '\0') folder += ch;
  }
  return folder + "\\";
}

void checkChooserCommandLines(std::string_view input) {
  std::size_t half = input.size() / 2;
  std::string dir = folderFrom(input.substr(0, half));
  std::string request = folderFrom(input.substr(half)) + "__gtmp1.txt";
  if (dir.size() + request.size() + 32 > platform::kMaxPath) return;  // the L2 line is cut to a path's length

  using Arguments = std::vector<std::string>;
  fuzz::check(platform::splitCommandLine(ChooserCommandLine(dir, request)) ==
                  Arguments({dir + "\\PIK.EXE", "-vf", request}),
              "the L1 chooser's command line gives its program and the request");
  // The L2 line is quoted up to the first ".EXE -" of the folder.
  std::string upper(dir);
  for (char& ch : upper) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  if (upper.find(".EXE -") != std::string::npos) return;
  fuzz::check(platform::splitCommandLine(ChooserCommandLineL2(dir, request)) ==
                  Arguments({dir + "REZIR2.EXE", "-vf", request}),
              "the L2 chooser's command line gives its program and the request");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> arguments = platform::splitCommandLine(line);
  std::string joined;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += quoted(arguments[i], i + 1 == arguments.size());
  }
  fuzz::check(platform::splitCommandLine(joined) == arguments, "quoted arguments split into themselves");
  checkChooserCommandLines(line);
  return 0;
}
