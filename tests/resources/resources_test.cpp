// The application's resources: the three dialog templates control by control,
// the icon, and the version block as the about box reads it.
#include "resources/resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/sjis.h"
#include "platform/version.h"

namespace {

using platform::ControlKind;
using platform::kNoControlId;
using platform::sjis;

// Checks the resources returned by ladderResources() against values written out here. Each dialog
// test finds a template by its id, compares the settings it cares about and passes the expected
// controls to expectControls(), which matches them position by position. The icon test reads the
// size fields inside the image bytes. The version test goes through the platform's process-wide
// program path and resources, so it installs both first and puts them back at its end.
struct ExpectedControl {
  ControlKind kind;
  int id;
  std::string text;
  // The tests fill these by position in braces, and all four are plain ints, so reordering them
  // would still compile and compare the wrong numbers.
  int x, y, width, height;
};

// The order of the controls is part of what is checked. An icon's iconId is not compared here, so
// a test that needs it looks at it separately.
void expectControls(const platform::DialogTemplate& dialog, const std::vector<ExpectedControl>& expected) {
  // A differing count returns from this helper before the loop can index past the shorter list.
  // The calling test carries on after it.
  ASSERT_EQ(dialog.controls.size(), expected.size()) << "dialog " << dialog.id;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const platform::ControlTemplate& control = dialog.controls[i];
    // The same lines serve every dialog, so the trace is what tells which control a failure
    // belongs to.
    SCOPED_TRACE("dialog " + std::to_string(dialog.id) + " control " + std::to_string(i));
    EXPECT_EQ(control.kind, expected[i].kind);
    EXPECT_EQ(control.id, expected[i].id);
    EXPECT_EQ(control.text, expected[i].text);
    EXPECT_EQ(control.x, expected[i].x);
    EXPECT_EQ(control.y, expected[i].y);
    EXPECT_EQ(control.width, expected[i].width);
    EXPECT_EQ(control.height, expected[i].height);
  }
}

TEST(ResourcesTest, MainDialogHasItsThreeButtons) {
  const platform::DialogTemplate* dialog = ladderResources().findDialog(128);
  ASSERT_NE(dialog, nullptr);
  // The expected text goes through sjis() because the comparison is byte for byte; the full-width
  // letters are part of the name.
  EXPECT_EQ(dialog->fontName, sjis("ＭＳ Ｐゴシック"));
  EXPECT_EQ(dialog->fontPointSize, 12);
  EXPECT_EQ(dialog->width, 133);
  EXPECT_EQ(dialog->height, 100);
  EXPECT_TRUE(dialog->child);
  // Rows start 24 units apart and are 20 high, which leaves gaps of 4: the last one ends at 76 +
  // 20 = 96 in a dialog 100 high. The fourth control is an empty text line, not a button.
  expectControls(*dialog, {
                              {ControlKind::PushButton, 101, sjis("KIRO-L1のメカをコンバートする"), 4, 4, 124, 20},
                              {ControlKind::PushButton, 102, sjis("KIRO-L1のモーションをコンバートする"), 4, 28, 124, 20},
                              {ControlKind::PushButton, 2, sjis("終了"), 4, 52, 124, 20},
                              {ControlKind::StaticLeft, 103, "", 4, 76, 124, 20},
                          });
}

TEST(ResourcesTest, ProgressDialogHasStatusSourceAndDestinationLines) {
  const platform::DialogTemplate* dialog = ladderResources().findDialog(256);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->caption, sjis("KIRO-L1→KIRO-L2 データコンバータ"));
  EXPECT_EQ(dialog->fontName, sjis("ＭＳ Ｐゴシック"));
  EXPECT_EQ(dialog->fontPointSize, 9);
  EXPECT_EQ(dialog->width, 182);
  EXPECT_EQ(dialog->height, 69);
  EXPECT_TRUE(dialog->centered);
  EXPECT_TRUE(dialog->visible);
  EXPECT_FALSE(dialog->child);
  // The two captions carry no id of their own, so only their place in the list tells them apart.
  // They end at 4 + 28 = 32, and the texts beside them, 258 and 259, start at 36.
  expectControls(*dialog, {
                              {ControlKind::StaticLeft, 257, sjis("KIRO-L1→KIRO-L2 データコンバータ"), 4, 4, 176, 12},
                              {ControlKind::StaticLeft, kNoControlId, sjis("コピー元"), 4, 20, 28, 12},
                              {ControlKind::StaticLeft, 258, "Text2", 36, 20, 144, 12},
                              {ControlKind::StaticLeft, kNoControlId, sjis("コピー先"), 4, 36, 28, 12},
                              {ControlKind::StaticLeft, 259, "Text3", 36, 36, 144, 12},
                              {ControlKind::ProgressBar, 260, "", 4, 52, 176, 10},
                          });
}

TEST(ResourcesTest, AboutDialogHasIconTextsAndOkButton) {
  const platform::DialogTemplate* dialog = ladderResources().findDialog(22000);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->caption, sjis("ladder プログラムについて"));
  EXPECT_EQ(dialog->width, 204);
  EXPECT_EQ(dialog->height, 65);
  EXPECT_TRUE(dialog->modalFrame);
  EXPECT_FALSE(dialog->visible);
  // The right-aligned text starts at x 136, clear of the button, which ends at 82 + 40 = 122,
  // although the two overlap in height.
  expectControls(*dialog, {
                              {ControlKind::Icon, kNoControlId, "", 2, 2, 0, 0},
                              {ControlKind::StaticCenter, 22004, "My Application", 2, 4, 200, 8},
                              {ControlKind::StaticCenter, 22001, "Version", 2, 14, 200, 8},
                              {ControlKind::StaticCenter, 22002, "", 2, 27, 200, 17},
                              {ControlKind::StaticRight, 22003, "", 136, 55, 66, 8},
                              {ControlKind::DefaultPushButton, 1, "OK", 82, 48, 40, 14},
                          });
  // The id must also lead to an icon that exists in the same resources, or the dialog would name a
  // picture nobody can find.
  EXPECT_EQ(dialog->controls[0].iconId, 1001);
  EXPECT_NE(ladderResources().findIcon(dialog->controls[0].iconId), nullptr);
}

TEST(ResourcesTest, TheIconIsTheDesktopsRenderedAsPngFilesOfEachSize) {
  const platform::IconResource* icon = ladderResources().findIcon(1001);
  ASSERT_NE(icon, nullptr);
  std::vector<int> sizes;
  // Sizes are collected in stored order, so the one comparison after the loop covers their number,
  // values and order.
  for (const platform::IconImage& image : icon->images) {
    sizes.push_back(image.size);
    SCOPED_TRACE(image.size);
    // The PNG signature, then the header chunk with the width and height.
    ASSERT_GT(image.png.size(), 24u);
    EXPECT_EQ(image.png.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
    // Bytes 8 to 11 hold the chunk's length, so its type starts at 12, with the width at 16 and
    // the height at 20.
    EXPECT_EQ(image.png.substr(12, 4), "IHDR");
    // Reads four bytes, highest first: 00 00 00 30 gives 48. The cast to unsigned char keeps bytes
    // from 0x80 up from being sign-extended into the higher bits.
    const auto number = [&](std::size_t at) {
      std::uint32_t value = 0;
      for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(image.png[at + i]);
      return value;
    };
    EXPECT_EQ(number(16), static_cast<std::uint32_t>(image.size));
    EXPECT_EQ(number(20), static_cast<std::uint32_t>(image.size));
  }
  EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 64, 128}));
  // The ids next to real ones must find nothing, which shows that a lookup needs the exact id.
  EXPECT_EQ(ladderResources().findIcon(1002), nullptr);
  EXPECT_EQ(ladderResources().findDialog(129), nullptr);
}

TEST(ResourcesTest, VersionBlockReadsBackThroughTheVersionKeys) {
  // Kept as a copy, since the next line replaces the path for the whole process.
  std::string savedProgramPath = platform::programPath();
  platform::setProgramPath("\\opt\\kiro\\l2\\ladder");
  platform::setProgramResources(&ladderResources());

  std::optional<platform::VersionData> data = platform::readFileVersionInfo(platform::programPath());
  ASSERT_TRUE(data.has_value());
  std::optional<std::string> translation = platform::queryVersionValue(*data, "\\VarFileInfo\\Translation");
  ASSERT_TRUE(translation.has_value());
  ASSERT_GE(translation->size(), 4u);
  // Without the inner cast a byte such as 0xE4 could turn negative and fill the upper bits of the
  // result.
  auto byte = [&](std::size_t i) { return static_cast<unsigned long>(static_cast<unsigned char>((*translation)[i])); };
  // The value is stored lowest byte first: 09 04 E4 04 becomes 0x04E40409. Swapping its halves
  // then puts the language before the code page, giving 0x040904E4, the order the string keys use.
  unsigned long first = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
  unsigned long languageFirst = ((first & 0xFFFF) << 16) | (first >> 16);
  EXPECT_EQ(languageFirst, 0x040904E4ul);

  char prefix[32];
  // The eight-digit width keeps the leading zero, so the key part reads 040904e4. The whole prefix
  // takes 25 characters and the terminator, which fits the 32.
  std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%08lx\\", languageFirst);
  struct Value {
    const char* name;
    std::optional<std::string> text;
  };
  // SpecialBuild stands for a key the block lacks: the query must give no value at all, which is
  // different from an empty string.
  const Value values[] = {
      {"ProductName", "ladder"},
      {"ProductVersion", LADDER_VERSION},
      {"FileVersion", LADDER_VERSION},
      {"FileDescription", "KIRO-L1 to L2 Converter"},
      {"InternalName", "ladder"},
      {"OriginalFilename", "ladder.EXE"},
      {"LegalCopyright", "Copyright (C) 2027 the ladder developers"},
      {"SpecialBuild", std::nullopt},
  };
  for (const Value& value : values) {
    EXPECT_EQ(platform::queryVersionValue(*data, std::string(prefix) + value.name), value.text) << value.name;
  }

  platform::setProgramResources(nullptr);
  platform::setProgramPath(savedProgramPath);
}

}  // namespace
