// What the graphical backend computes without a display: dialog units to
// pixels from a font's metrics, font sizes, the dialog font family, and the
// texts FLTK draws.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"

namespace platform {

// A dialog font's base units in pixels: its average character width and its
// character height.
struct DialogBaseUnits {
  int averageWidth = 0;
  int height = 0;
  bool operator==(const DialogBaseUnits&) const = default;
};

// The base units of a font whose 52 letters A-Z a-z are `alphabetWidth`
// pixels wide and whose characters are `characterHeight` high: the average
// width is rounded to the nearest pixel.
DialogBaseUnits dialogBaseUnits(int alphabetWidth, int characterHeight);

// A rectangle in dialog units to pixels: a horizontal unit is a quarter of the
// average character width, a vertical unit an eighth of the character height;
// each value is rounded to the nearest pixel.
WindowRect mapDialogRect(const DialogBaseUnits& units, int x, int y, int width, int height);

// The resolution fonts are drawn at when the desktop names none.
inline constexpr int kDefaultDotsPerInch = 96;

// A font's character height in pixels for its size in points, at that many
// dots per inch.
int fontPixelHeight(int pointSize, int dotsPerInch = kDefaultDotsPerInch);

// A length laid out in pixels at the default resolution, at dotsPerInch
// (rounded to the nearest pixel): spacing that grows with the font.
int scaledPixels(int pixels, int dotsPerInch);

// The desktop's font resolution from the X resources of its screen (the
// RESOURCE_MANAGER text xrdb keeps): the value of Xft.dpi, which desktops set
// from their font scaling and Xft, GTK and Qt programs all draw by; nothing
// when it is not there or not a resolution a screen has (48 to 480).
std::optional<int> xftDotsPerInch(std::string_view resources);

// The family that draws every dialog font: "IPAPGothic" when installed, else
// the first (in byte order) whose name says Gothic or Sans, else the first;
// empty when the list is.
std::string chooseDialogFontFamily(std::vector<std::string> japaneseFamilies);

// A Shift-JIS text as FLTK draws it: UTF-8, carriage returns dropped.
std::string displayText(std::string_view sjisText);

}  // namespace platform
