// The command line's help, written from its options.
#include "app/commandlinehelp.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "app/batchterminal.h"
#include "motionfile/motionwriter.h"
#include "platform/format.h"
#include "platform/translation.h"

namespace {

// Where an option's text starts, as GNU tools align it, and where a
// variable's does.
constexpr std::size_t kTextColumn = 24;
constexpr std::size_t kEnvironmentColumn = 19;
constexpr std::size_t kExitStatusColumn = 7;
constexpr std::size_t kExampleColumn = 38;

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

// An entry of a list: its forms, then its text from textColumn (on the next
// line when the forms reach it).
std::string entry(const std::string& forms, const std::string& text, std::size_t textColumn = kTextColumn) {
  std::string line = forms;
  const std::size_t formsColumns = DisplayWidth(forms);
  if (formsColumns + 2 > textColumn) {
    line += "\n";
    line.append(textColumn, ' ');
  } else {
    line.append(textColumn - formsColumns, ' ');
  }
  return line + WrapText(text, textColumn, textColumn);
}

// The sections every command shares. The statuses past 128 are the signal's
// number plus 128, as a shell reports a program a signal ended.
std::string exitStatus() {
  return std::string(platform::tr("Exit status:")) + "\n" +
         entry("  0", platform::tr("every file converted or kept, checked or read"), kExitStatusColumn) + "\n" +
         entry("  1", platform::tr("some file failed, or the output could not be written"), kExitStatusColumn) + "\n" +
         entry("  2", platform::tr("usage error, or no usable KIRO-L1 or KIRO-L2 installation"), kExitStatusColumn) +
         "\n" + entry("  130", platform::tr("interrupted (Ctrl-C, SIGINT)"), kExitStatusColumn) + "\n" +
         entry("  141", platform::tr("standard output or error closed (SIGPIPE)"), kExitStatusColumn) + "\n" +
         entry("  143", platform::tr("ended (SIGTERM)"), kExitStatusColumn) + "\n";
}

std::string environment() {
  return std::string(platform::tr("Environment:")) + "\n" +
         entry("  LADDER_THREADS",
               // TRANSLATORS: the bounds of LADDER_THREADS, then the most threads it takes by default.
               platform::formatText(
                   platform::tr(
                       "threads writing the rows of one motion, 1 to %d (default: one per processor, at most %d)"),
                   kMaxWriterThreads, kDefaultWriterThreads),
               kEnvironmentColumn) +
         "\n" +
         entry("  XDG_CONFIG_HOME",
               platform::tr("the folder of ladder/ladder.ini, where the installed program remembers its KIRO-L2 "
                            "folder (default: ~/.config)"),
               kEnvironmentColumn) +
         "\n" +
         entry("  TERM, COLUMNS",
               platform::tr("the progress line is redrawn in place unless TERM is dumb, and fits the terminal's "
                            "width, else COLUMNS"),
               kEnvironmentColumn) +
         "\n";
}

std::string usage(const CLI::App* command, const std::string& name) {
  // The names of the arguments are those of the options' values: they stay as they are.
  std::string arguments;
  for (const CLI::Option* option : command->get_options()) {
    if (!option->get_positional()) continue;
    const std::string word = option->get_name(true);
    const bool many = option->get_items_expected_max() > 1;
    arguments += " " + (option->get_required() ? word : "[" + word + "]") + (many ? "..." : "");
  }
  const bool commands = !command->get_subcommands([](const CLI::App*) { return true; }).empty();
  // TRANSLATORS: %s is the command ("ladder convert"), then its arguments (" [FILE]...").
  return platform::formatText(
             commands ? platform::tr("Usage: %s [OPTION]...%s [COMMAND]") : platform::tr("Usage: %s [OPTION]...%s"),
             name.c_str(), arguments.c_str()) +
         "\n";
}

// The code point of one UTF-8 character (0 for bytes that are none).
char32_t codePoint(std::string_view character) {
  const auto byte = [&](std::size_t at) { return static_cast<char32_t>(static_cast<unsigned char>(character[at])); };
  switch (character.size()) {
    case 1: return byte(0);
    case 2: return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3: return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    case 4: return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
    default: return 0;
  }
}

// Katakana and kanji, whose runs are words (ダイアログ, 既定) a line keeps whole.
enum class Script { kOther, kKatakana, kKanji };

Script scriptOf(std::string_view character) {
  const char32_t value = codePoint(character);
  if (value >= 0x30A0 && value <= 0x30FF) return Script::kKatakana;
  if ((value >= 0x4E00 && value <= 0x9FFF) || value == 0x3005) return Script::kKanji;
  return Script::kOther;
}

// Where a line of text may break between two characters that no blank
// parts: beside a wide character (Japanese has no blanks between its
// words), but never inside a run of katakana or of kanji, before closing
// punctuation nor after opening.
bool breaksBetween(std::string_view before, std::string_view after) {
  static constexpr std::string_view kNoBreakBefore[] = {
      "、", "。", "，", "．", "）", "」", "』", "】", "〕", "！", "？", "ー", "…",  "々",
      "ぁ", "ぃ", "ぅ", "ぇ", "ぉ", "っ", "ゃ", "ゅ", "ょ", "ァ", "ィ", "ゥ", "ェ", "ォ",
      "ッ", "ャ", "ュ", "ョ", "：", "・", ")",  ",",  ".",  ":",  ";",  "!",  "?"};
  static constexpr std::string_view kNoBreakAfter[] = {"（", "「", "『", "【", "〔", "("};
  if (DisplayWidth(before) < 2 && DisplayWidth(after) < 2) return false;
  if (scriptOf(before) != Script::kOther && scriptOf(before) == scriptOf(after)) return false;
  for (std::string_view mark : kNoBreakBefore) {
    if (after == mark) return false;
  }
  for (std::string_view mark : kNoBreakAfter) {
    if (before == mark) return false;
  }
  return true;
}

// The bytes of the UTF-8 character at the start of text (one for a byte that starts none).
std::size_t characterLength(std::string_view text) {
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return std::min(length, text.size());
}

// The pieces of a word that a line may end between.
std::vector<std::string_view> breakablePieces(std::string_view word) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  std::string_view previous;
  for (std::size_t at = 0; at < word.size();) {
    const std::string_view character = word.substr(at, characterLength(word.substr(at)));
    if (at > start && breaksBetween(previous, character)) {
      pieces.push_back(word.substr(start, at - start));
      start = at;
    }
    previous = character;
    at += character.size();
  }
  if (start < word.size()) pieces.push_back(word.substr(start));
  return pieces;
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
    bool afterBlank = true;
    for (const std::string_view piece : breakablePieces(std::string_view(text).substr(at, end - at))) {
      const std::size_t width = DisplayWidth(piece);
      const bool blank = afterBlank && !lineStart;
      if (!lineStart && column + width + (blank ? 1 : 0) > columns) {
        wrapped += "\n";
        wrapped.append(indent, ' ');
        column = indent;
        lineStart = true;
      }
      if (blank && !lineStart) {
        wrapped += ' ';
        ++column;
      }
      wrapped += piece;
      column += width;
      lineStart = false;
      afterBlank = false;
    }
    at = end;
  }
  return wrapped;
}

std::string HelpExamples(std::initializer_list<HelpExample> examples) {
  std::string text;
  for (const HelpExample& example : examples)
    text += entry("  " + std::string(example.commandLine), example.text, kExampleColumn) + "\n";
  return text;
}

std::string HelpFormatter::make_help(const CLI::App* command, std::string name, CLI::AppFormatMode) const {
  std::string help = usage(command, name);
  if (!command->get_description().empty()) help += WrapText(command->get_description(), 0, 0) + "\n";

  std::vector<const CLI::Option*> options = command->get_options(
      [](const CLI::Option* option) { return !option->get_positional() && !option->get_group().empty(); });
  std::stable_partition(options.begin(), options.end(),
                        [](const CLI::Option* option) { return !isHelpOrVersion(option); });
  help += "\n" + std::string(platform::tr("Options:")) + "\n";
  for (const CLI::Option* option : options) help += entry(optionForms(option), option->get_description()) + "\n";

  const std::vector<const CLI::App*> commands = command->get_subcommands([](const CLI::App*) { return true; });
  if (!commands.empty()) {
    help += "\n" + std::string(platform::tr("Commands:")) + "\n";
    for (const CLI::App* sub : commands) help += entry("  " + sub->get_name(), sub->get_description()) + "\n";
    // TRANSLATORS: %s is the program's name, "ladder"; COMMAND stands for a command's name.
    help += "\n" +
            platform::formatText(platform::tr("Run '%s COMMAND --help' for the options of a command."), name.c_str()) +
            "\n";
  }
  // A command takes its parent's footer when it is given none of its own.
  const std::string examples = command->get_footer();
  const CLI::App* parent = command->get_parent();
  if (!examples.empty() && (parent == nullptr || parent->get_footer() != examples))
    help += "\n" + std::string(platform::tr("Examples:")) + "\n" + examples;
  return help + "\n" + exitStatus() + "\n" + environment();
}
