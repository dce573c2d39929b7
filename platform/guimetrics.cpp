// Dialog units, font sizes, the dialog font family and message-box buttons.
#include "platform/guimetrics.h"

#include <algorithm>

#include "platform/sjis.h"

namespace platform {

namespace {

constexpr int kLettersMeasured = 52;
constexpr int kScreenDotsPerInch = 96;
constexpr int kPointsPerInch = 72;
const char* const kPreferredFamily = "IPAPGothic";

// a * b / c rounded to the nearest integer, halves away from zero.
int mulDiv(int a, int b, int c) {
  // The 64-bit product cannot overflow. c must be positive for the half to push away from zero: 30
  // / 4 becomes 32 / 4 = 8, and -30 / 4 becomes -32 / 4 = -8.
  long long product = static_cast<long long>(a) * b;
  long long half = c / 2;
  return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

bool containsIgnoreCase(std::string_view text, std::string_view part) {
  for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
    if (equalsIgnoreCase(text.substr(at, part.size()), part)) return true;
  }
  return false;
}

}  // namespace

DialogBaseUnits dialogBaseUnits(int alphabetWidth, int characterHeight) {
  // Dividing by 26 instead of 52 keeps a half for the rounding: 390 pixels give 15, then 16 / 2 =
  // 8.
  return DialogBaseUnits{(alphabetWidth / (kLettersMeasured / 2) + 1) / 2, characterHeight};
}

WindowRect mapDialogRect(const DialogBaseUnits& units, int x, int y, int width, int height) {
  return WindowRect{mulDiv(x, units.averageWidth, 4), mulDiv(y, units.height, 8), mulDiv(width, units.averageWidth, 4),
                    mulDiv(height, units.height, 8)};
}

int fontPixelHeight(int pointSize) { return mulDiv(pointSize, kScreenDotsPerInch, kPointsPerInch); }

std::string chooseDialogFontFamily(std::vector<std::string> japaneseFamilies) {
  if (japaneseFamilies.empty()) return {};
  // Sorting makes the choice independent of the order in which the families were listed; the
  // parameter is the function's own list.
  std::sort(japaneseFamilies.begin(), japaneseFamilies.end());
  for (const std::string& family : japaneseFamilies) {
    if (family == kPreferredFamily) return family;
  }
  for (const std::string& family : japaneseFamilies) {
    if (containsIgnoreCase(family, "Gothic") || containsIgnoreCase(family, "Sans")) return family;
  }
  return japaneseFamilies.front();
}

std::string displayText(std::string_view sjisText) {
  std::string text = toUtf8(sjisText);
  // With the carriage return gone, a CR LF pair leaves one line feed, at which FLTK breaks the
  // line.
  std::erase(text, '\r');
  return text;
}

}  // namespace platform
