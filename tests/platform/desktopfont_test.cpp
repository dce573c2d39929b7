// The desktop's font resolution as the graphical backend reads it from the X
// resources, and the font sizes and spacing that follow from it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/guimetrics.h"

namespace {

// Two tables check pure functions: xftDotsPerInch, which takes the resource text and returns a
// resolution or nothing, and fontPixelHeight and scaledPixels, which turn a resolution into
// pixels. The tests share no state and need no display.
TEST(DesktopFontTest, XftDpiIsReadFromTheResourcesOrNothing) {
  struct Case {
    const char* name;
    std::string resources;
    std::optional<int> expected;
  };
  // The last Xft.dpi line decides even when it is bad: 144 followed by 0 gives nothing, not 144.
  // The number must be the whole value apart from surrounding white space, and fractions round to
  // the nearest integer.
  const Case cases[] = {
      {"none", "", std::nullopt},
      {"as xrdb writes it", "Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144},
      {"a space and no final newline", "Xft.dpi: 120", 120},
      {"a fraction rounded up", "Xft.dpi:\t96.5\n", 97},
      {"a fraction rounded down", "Xft.dpi:\t110.4\n", 110},
      {"the last of two", "Xft.dpi:\t96\nXft.dpi:\t192\n", 192},
      {"a carriage return", "Xft.dpi:\t144\r\n", 144},
      {"another program's dpi", "xterm*dpi:\t200\nXft.dpiScale:\t2\n", std::nullopt},
      {"not a number", "Xft.dpi:\tlarge\n", std::nullopt},
      {"a number and more", "Xft.dpi:\t144 dots\n", std::nullopt},
      {"too small", "Xft.dpi:\t20\n", std::nullopt},
      {"too large", "Xft.dpi:\t1000\n", std::nullopt},
      {"far too many digits", "Xft.dpi:\t99999999999999999999\n", std::nullopt},
      {"a bad one after a good one", "Xft.dpi:\t144\nXft.dpi:\t0\n", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::xftDotsPerInch(c.resources), c.expected) << c.name;
  }
}

TEST(DesktopFontTest, FontsAndSpacingGrowWithTheResolution) {
  struct Case {
    int dotsPerInch;
    int twelvePoints;  // the main dialog's font
    int ninePoints;    // the message boxes'
    int margin;        // twelve pixels at the default resolution
  };
  // Heights are points * dpi / 72 and margins pixels * dpi / 96: at 120 dpi, 12 points give 20 and
  // 12 pixels give 15. Every row divides evenly, so rounding is not exercised here.
  const Case cases[] = {
      {96, 16, 12, 12},
      {120, 20, 15, 15},
      {144, 24, 18, 18},
      {192, 32, 24, 24},
      {72, 12, 9, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dotsPerInch);
    EXPECT_EQ(platform::fontPixelHeight(12, c.dotsPerInch), c.twelvePoints);
    EXPECT_EQ(platform::fontPixelHeight(9, c.dotsPerInch), c.ninePoints);
    EXPECT_EQ(platform::scaledPixels(12, c.dotsPerInch), c.margin);
  }
  EXPECT_EQ(platform::fontPixelHeight(12), platform::fontPixelHeight(12, platform::kDefaultDotsPerInch));
}

}  // namespace
