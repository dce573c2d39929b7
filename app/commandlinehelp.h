// The command line's --help, written from its options as GNU tools write
// theirs: a usage line, the options aligned, the commands, examples, exit
// status and environment, every line within 80 columns.
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <initializer_list>
#include <string>

// The width every line of the help fits.
inline constexpr std::size_t kHelpColumns = 80;

// The help of a command (CLI11's App): its description, then its options as
// `  -j, --jobs=N  text`, in the order they were added with --help and
// --version last; the examples are the command's footer.
class HelpFormatter : public CLI::FormatterBase {
 public:
  std::string make_help(const CLI::App* command, std::string name, CLI::AppFormatMode mode) const override;
};

// Text wrapped at the last place before `columns` where a line may end (a
// blank, or beside a wide character as Japanese breaks), counted in display
// columns; each line after the first indented by `indent` blanks (the first
// by `firstIndent`).
std::string WrapText(const std::string& text, std::size_t firstIndent, std::size_t indent,
                     std::size_t columns = kHelpColumns);

// An example of a command's help: a command line and what it does.
struct HelpExample {
  const char* commandLine;
  const char* text;  // in the run's language
};
// The examples as a command's footer: each command line, then its text
// aligned (below it when the line reaches that far), wrapped within the help's width.
std::string HelpExamples(std::initializer_list<HelpExample> examples);
