// The graphical open-file dialog's filters and default extension: filter
// pairs, patterns that ignore case in the chooser's syntax, the chooser's
// filter text, and names completed with the default extension.
#include "platform/filefilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sjis.h"

namespace {

using platform::FileFilter;
using platform::sjis;

TEST(FileFilterTest, PairsOfDescriptionAndPatterns) {
  const struct {
    std::string filter;
    std::vector<FileFilter> expected;
  } cases[] = {
      {sjis("KIRO-L1 メカ(*.FSC)|*.FSC|"), {{sjis("KIRO-L1 メカ(*.FSC)"), {"*.FSC"}}}},
      {"Both|*.a; *.b |Text|*.txt|", {{"Both", {"*.a", "*.b"}}, {"Text", {"*.txt"}}}},
      {"Empty||Text|*.txt|", {{"Text", {"*.txt"}}}},
      {"No bar at the end|*.x", {{"No bar at the end", {"*.x"}}}},
      {"A description alone", {}},
      {"", {}},
      // "ポ" ends with the byte of '|': it is no separator.
      {sjis("ポリゴン(*.x)|*.x|"), {{sjis("ポリゴン(*.x)"), {"*.x"}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::parseFileFilter(c.filter), c.expected) << c.filter;
}

TEST(FileFilterTest, PatternsIgnoreCaseInTheChoosersSyntax) {
  const struct {
    std::string pattern;
    std::string expected;
  } cases[] = {
      {"*.FSC", "*.[Ff][Ss][Cc]"},
      {"?.l2p", "?.[Ll]2[Pp]"},
      {"*.*", "*"},
      {"*", "*"},
      {"a[1]{x,y}|\\", "[Aa]\\[1\\]\\{[Xx]\\,[Yy]\\}\\|\\\\"},
      {"メカ*.fsc", "メカ*.[Ff][Ss][Cc]"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::caseInsensitivePattern(c.pattern), c.expected) << c.pattern;

  EXPECT_EQ(platform::chooserPattern({"*.FSC"}), "*.[Ff][Ss][Cc]");
  EXPECT_EQ(platform::chooserPattern({"*.a", "*.b"}), "{*.[Aa],*.[Bb]}");
  EXPECT_EQ(platform::chooserPattern({"*.a", "*.*"}), "*");
  EXPECT_EQ(platform::chooserPattern({}), "*");
}

TEST(FileFilterTest, ChooserFilterLabelsEachPairWithItsPattern) {
  const struct {
    std::string filter;
    std::string expected;
  } cases[] = {
      // A trailing "(patterns)" only repeats them.
      {sjis("KIRO-L1 メカ(*.FSC)|*.FSC|"), "KIRO-L1 メカ (*.[Ff][Ss][Cc])"},
      {sjis("初期設定ファイル(*.ini)|*.INI|"), "初期設定ファイル (*.[Ii][Nn][Ii])"},
      // Other parentheses would be read as the pattern's.
      {"Text (old)|*.txt|", "Text （old） (*.[Tt][Xx][Tt])"},
      {"Both|*.a;*.b|All|*.*|", "Both ({*.[Aa],*.[Bb]})\tAll (*)"},
      // The chooser's menu would make a submenu of a slash and an underlined
      // letter of a single '&'.
      {"_Shapes/parts & more|*.suf|", "\\_Shapes\\/parts && more (*.[Ss][Uu][Ff])"},
      {"a|*[x]|", "a (*\\\\[[Xx]\\\\])"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::chooserFilter(c.filter), c.expected) << c.filter;
}

TEST(FileFilterTest, DefaultExtensionIsAddedOnlyToANameWithoutOne) {
  const struct {
    std::string path;
    std::string extension;
    std::string expected;
  } cases[] = {
      {"\\data\\robo", "FSC", "\\data\\robo.FSC"},
      {"\\data\\robo.fsc", "FSC", "\\data\\robo.fsc"},
      {"\\data\\robo.", "FSC", "\\data\\robo."},
      {"\\data.old\\robo", "FSC", "\\data.old\\robo.FSC"},  // the folder's dot does not count
      {"robo", "FRM", "robo.FRM"},
      {"\\data\\robo", "", "\\data\\robo"},
      // "表" ends with the byte of a backslash: the name is all of it.
      {sjis("\\data\\表"), "FSC", sjis("\\data\\表.FSC")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::withDefaultExtension(c.path, c.extension), c.expected) << c.path;
  }
}

}  // namespace
