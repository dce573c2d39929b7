// The command line's help, written from its options.
#include "app/commandlinehelp.h"

#include <algorithm>
#include <vector>

#include "motionfile/motionwriter.h"

namespace {

// Where an option's text starts, as GNU tools align it, and where a
// variable's does.
constexpr std::size_t kTextColumn = 24;
constexpr std::size_t kEnvironmentColumn = 19;

bool isHelpOrVersion(const CLI::Option* option) {
  const std::vector<std::string>& names = option->get_lnames();
  return std::find(names.begin(), names.end(), "help") != names.end() ||
         std::find(names.begin(), names.end(), "version") != names.end();
}

// The word for an option's value. CLI11 adds the description of each check
// after a colon (`never|always:{never,always}`); the help gives the name alone.
std::string valueName(const CLI::Option* option) {
  const std::string type = option->get_type_name();
  return type.substr(0, type.find(':'));
}

// `  -j, --jobs=N`, `      --all`.
std::string optionForms(const CLI::Option* option) {
  const bool takesValue = option->get_type_size() != 0;
  const std::string value = takesValue ? valueName(option) : std::string();
  std::string forms = "  ";
  std::vector<std::string> names;
  for (const std::string& name : option->get_snames()) names.push_back("-" + name);
  if (option->get_snames().empty()) forms += "    ";
  for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  for (std::size_t at = 0; at < names.size(); ++at) {
    if (at > 0) forms += ", ";
    forms += names[at];
  }
  if (!value.empty()) forms += (option->get_lnames().empty() ? " " : "=") + value;
  return forms;
}

// An entry of a list: its forms, then its text from kTextColumn (on the next
// line when the forms reach it).
std::string entry(const std::string& forms, const std::string& text, std::size_t textColumn = kTextColumn) {
  std::string line = forms;
  if (line.size() + 2 > textColumn) {
    line += "\n";
    line.append(textColumn, ' ');
  } else {
    line.append(textColumn - line.size(), ' ');
  }
  return line + WrapText(text, textColumn, textColumn);
}

// The sections every command shares. The statuses past 128 are the signal's
// number plus 128, as a shell reports a program a signal ended.
constexpr const char* kExitStatus =
    "Exit status:\n"
    "  0    every file converted or kept, checked or read\n"
    "  1    some file failed, or the output could not be written\n"
    "  2    usage error, or no usable KIRO-L1 or KIRO-L2 installation\n"
    "  130  interrupted (Ctrl-C, SIGINT)\n"
    "  141  standard output or error closed (SIGPIPE)\n"
    "  143  ended (SIGTERM)\n";

std::string environment() {
  return "Environment:\n" +
         entry("  LADDER_THREADS",
               "threads writing the rows of one motion, 1 to " + std::to_string(kMaxWriterThreads) +
                   " (default: one per processor, at most " + std::to_string(kDefaultWriterThreads) + ")",
               kEnvironmentColumn) +
         "\n"
         "  XDG_CONFIG_HOME  the folder of ladder/ladder.ini, where the installed\n"
         "                   program remembers its KIRO-L2 folder (default: ~/.config)\n"
         "  TERM, COLUMNS    the progress line is redrawn in place unless TERM is dumb,\n"
         "                   and fits the terminal's width, else COLUMNS\n";
}

std::string usage(const CLI::App* command, const std::string& name) {
  std::string line = "Usage: " + name + " [OPTION]...";
  for (const CLI::Option* option : command->get_options()) {
    if (!option->get_positional()) continue;
    const std::string word = option->get_name(true);
    const bool many = option->get_items_expected_max() > 1;
    line += " " + (option->get_required() ? word : "[" + word + "]") + (many ? "..." : "");
  }
  if (!command->get_subcommands([](const CLI::App*) { return true; }).empty()) line += " [COMMAND]";
  return line + "\n";
}

}  // namespace

std::string WrapText(const std::string& text, std::size_t firstIndent, std::size_t indent, std::size_t columns) {
  std::string wrapped;
  std::size_t column = firstIndent;
  std::size_t at = 0;
  bool lineStart = true;
  while (at < text.size()) {
    if (text[at] == '\n') {
      wrapped += "\n";
      wrapped.append(indent, ' ');
      column = indent;
      lineStart = true;
      ++at;
      continue;
    }
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    std::size_t end = text.find_first_of(" \n", at);
    if (end == std::string::npos) end = text.size();
    const std::size_t length = end - at;
    const std::size_t needed = lineStart ? length : length + 1;
    if (!lineStart && column + needed > columns) {
      wrapped += "\n";
      wrapped.append(indent, ' ');
      column = indent;
      lineStart = true;
    }
    if (!lineStart) {
      wrapped += ' ';
      ++column;
    }
    wrapped.append(text, at, length);
    column += length;
    lineStart = false;
    at = end;
  }
  return wrapped;
}

std::string HelpFormatter::make_help(const CLI::App* command, std::string name, CLI::AppFormatMode) const {
  std::string help = usage(command, name);
  if (!command->get_description().empty()) help += WrapText(command->get_description(), 0, 0) + "\n";

  std::vector<const CLI::Option*> options = command->get_options(
      [](const CLI::Option* option) { return !option->get_positional() && !option->get_group().empty(); });
  std::stable_partition(options.begin(), options.end(),
                        [](const CLI::Option* option) { return !isHelpOrVersion(option); });
  help += "\nOptions:\n";
  for (const CLI::Option* option : options) help += entry(optionForms(option), option->get_description()) + "\n";

  const std::vector<const CLI::App*> commands = command->get_subcommands([](const CLI::App*) { return true; });
  if (!commands.empty()) {
    help += "\nCommands:\n";
    for (const CLI::App* sub : commands) help += entry("  " + sub->get_name(), sub->get_description()) + "\n";
    help += "\nRun '" + name + " COMMAND --help' for the options of a command.\n";
  }
  // A command takes its parent's footer when it is given none of its own.
  const std::string examples = command->get_footer();
  const CLI::App* parent = command->get_parent();
  if (!examples.empty() && (parent == nullptr || parent->get_footer() != examples)) help += "\nExamples:\n" + examples;
  return help + "\n" + kExitStatus + "\n" + environment();
}
