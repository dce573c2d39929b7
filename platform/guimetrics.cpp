// Dialog units, font sizes, the dialog font family and message-box buttons.
#include "platform/guimetrics.h"

#include <algorithm>

#include "platform/sjis.h"

namespace platform {

namespace {

// All 52 letters are measured; dialogBaseUnits uses half of this count, so that its first division
// gives twice the average width.
constexpr int kLettersMeasured = 52;
constexpr int kLowestDotsPerInch = 48;
constexpr int kHighestDotsPerInch = 480;
constexpr int kPointsPerInch = 72;
const char* const kPreferredFamily = "IPAPGothic";

// a * b / c rounded to the nearest integer, halves away from zero.
int mulDiv(int a, int b, int c) {
  // The product is taken in long long because two ints can overflow an int. Division truncates
  // toward zero, so half the divisor is added with the product's sign: 18 / 4 gives 5 and -18 / 4
  // gives -5. This needs c positive.
  long long product = static_cast<long long>(a) * b;
  long long half = c / 2;
  return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

bool containsIgnoreCase(std::string_view text, std::string_view part) {
  // Adding on the left keeps the test right when part is longer than text, where an unsigned
  // subtraction would wrap.
  for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
    if (equalsIgnoreCase(text.substr(at, part.size()), part)) return true;
  }
  return false;
}

}  // namespace

DialogBaseUnits dialogBaseUnits(int alphabetWidth, int characterHeight) {
  // A width of 390 gives 390 / 26 = 15, twice the average of 7.5, and (15 + 1) / 2 rounds it to 8.
  return DialogBaseUnits{(alphabetWidth / (kLettersMeasured / 2) + 1) / 2, characterHeight};
}

WindowRect mapDialogRect(const DialogBaseUnits& units, int x, int y, int width, int height) {
  return WindowRect{mulDiv(x, units.averageWidth, 4), mulDiv(y, units.height, 8), mulDiv(width, units.averageWidth, 4),
                    mulDiv(height, units.height, 8)};
}

int fontPixelHeight(int pointSize, int dotsPerInch) { return mulDiv(pointSize, dotsPerInch, kPointsPerInch); }

int scaledPixels(int pixels, int dotsPerInch) { return mulDiv(pixels, dotsPerInch, kDefaultDotsPerInch); }

std::optional<int> xftDotsPerInch(std::string_view resources) {
  // One resource a line, "name:" then blanks and the value; the last one of
  // a name counts, as in xrdb's database.
  std::optional<int> found;
  while (!resources.empty()) {
    const std::size_t end = resources.find('\n');
    std::string_view line = resources.substr(0, end);
    // Without the npos case, end + 1 would wrap to 0 and the loop would never finish.
    resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
    constexpr std::string_view kName = "Xft.dpi:";
    if (line.substr(0, kName.size()) != kName) continue;
    line.remove_prefix(kName.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    // A fraction is allowed and rounded; anything else after the number makes it no number.
    long whole = 0;
    // At most four digits are taken, so whole cannot overflow; a fifth is left over and fails the
    // end-of-line test below.
    std::size_t at = 0;
    while (at < line.size() && at < 4 && line[at] >= '0' && line[at] <= '9') whole = whole * 10 + (line[at++] - '0');
    if (at == 0) continue;
    bool roundUp = false;
    if (at < line.size() && line[at] == '.') {
      ++at;
      // The first fraction digit alone decides: 95.5 becomes 96, 95.49 stays 95.
      roundUp = at < line.size() && line[at] >= '5' && line[at] <= '9';
      while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
    }
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    if (at != line.size()) continue;
    const long dots = whole + (roundUp ? 1 : 0);
    // A well-formed number out of range clears an earlier value, while a malformed line leaves it
    // standing.
    found = dots >= kLowestDotsPerInch && dots <= kHighestDotsPerInch ? std::optional<int>(static_cast<int>(dots))
                                                                        : std::nullopt;
  }
  return found;
}

std::string chooseDialogFontFamily(std::vector<std::string> japaneseFamilies) {
  if (japaneseFamilies.empty()) return {};
  std::sort(japaneseFamilies.begin(), japaneseFamilies.end());
  for (const std::string& family : japaneseFamilies) {
    if (family == kPreferredFamily) return family;
  }
  // A separate pass, since IPAGothic sorts before IPAPGothic and would otherwise win.
  for (const std::string& family : japaneseFamilies) {
    if (containsIgnoreCase(family, "Gothic") || containsIgnoreCase(family, "Sans")) return family;
  }
  return japaneseFamilies.front();
}

std::string displayText(std::string_view sjisText) {
  std::string text = toUtf8(sjisText);
  // Line feeds stay, so CR LF becomes a single line break.
  std::erase(text, '\r');
  return text;
}

}  // namespace platform
