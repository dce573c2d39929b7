// What the graphical backend computes without a display: dialog units from a
// font's metrics, font sizes, the dialog font family, message-box buttons and
// their keyboard answers, and texts as FLTK draws them.
#include "platform/guimetrics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sjis.h"

namespace {

using platform::DialogBaseUnits;
using platform::WindowRect;

TEST(GuiMetricsTest, AverageWidthIsTheAlphabetsWidthOverFiftyTwoRounded) {
  const struct {
    int alphabetWidth;
    int expected;
  } cases[] = {
      {416, 8},  // exactly 8 per letter
      {390, 8},  // 7.5 rounds up
      {389, 7},  // 7.48 rounds down
      {0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::dialogBaseUnits(c.alphabetWidth, 16), (DialogBaseUnits{c.expected, 16})) << c.alphabetWidth;
  }
}

TEST(GuiMetricsTest, DialogUnitsAreQuartersOfTheWidthAndEighthsOfTheHeightRounded) {
  const struct {
    DialogBaseUnits units;
    int x, y, width, height;
    WindowRect expected;
  } cases[] = {
      {{8, 16}, 0, 0, 133, 76, {0, 0, 266, 152}},  // the main dialog in a 12-point font
      {{8, 16}, 4, 28, 124, 20, {8, 56, 248, 40}},
      {{6, 12}, 36, 20, 144, 12, {54, 30, 216, 18}},
      {{6, 12}, 1, 55, 182, 1, {2, 83, 273, 2}},  // 1.5 and 82.5 and 1.5 round up
      {{7, 13}, 3, 3, 5, 5, {5, 5, 9, 8}},         // 5.25 down, 4.875 up, 8.75 up, 8.125 down
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::mapDialogRect(c.units, c.x, c.y, c.width, c.height), c.expected)
        << c.x << "," << c.y << " " << c.width << "x" << c.height;
  }
}

TEST(GuiMetricsTest, PointSizesBecomePixelsAtNinetySixDotsPerInch) {
  EXPECT_EQ(platform::fontPixelHeight(12), 16);
  EXPECT_EQ(platform::fontPixelHeight(9), 12);
  EXPECT_EQ(platform::fontPixelHeight(8), 11);   // 10.67
  EXPECT_EQ(platform::fontPixelHeight(10), 13);  // 13.33
}

TEST(GuiMetricsTest, DialogFontIsIpaPGothicElseAGothicOrSansElseAnyJapaneseFont) {
  const struct {
    std::vector<std::string> installed;
    std::string expected;
  } cases[] = {
      {{"IPAMincho", "IPAGothic", "IPAPGothic", "IPA Pゴシック"}, "IPAPGothic"},
      {{"Noto Serif CJK JP", "Noto Sans CJK JP"}, "Noto Sans CJK JP"},
      {{"VL Gothic", "TakaoMincho"}, "VL Gothic"},
      {{"TakaoMincho", "IPAMincho"}, "IPAMincho"},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::chooseDialogFontFamily(c.installed), c.expected);
}

TEST(GuiMetricsTest, DisplayTextIsUtf8WithoutCarriageReturns) {
  EXPECT_EQ(platform::displayText(platform::sjis("上書きしますか?\r\n次の行")), "上書きしますか?\n次の行");
  EXPECT_EQ(platform::displayText("C:\\L2\\mecha\\"), "C:\\L2\\mecha\\");
}

}  // namespace
