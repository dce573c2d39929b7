// Shift-JIS searches, case folding and conversions.
#include "platform/sjis.h"

#include <gtest/gtest.h>

namespace {

TEST(SjisTest, SearchesSkipTrailBytes) {
  // "表" is 0x95 0x5C: its trail byte is a backslash.
  std::string hyo = platform::sjis("表");
  ASSERT_EQ(hyo, "\x95\x5C");
  std::string path = "a\\" + hyo + "x";
  EXPECT_EQ(platform::lastBackslash(path), 1u);
  EXPECT_EQ(platform::lastBackslash(hyo), std::string::npos);
  EXPECT_EQ(platform::findFirst("ab.c.d", '.', 3), 4u);
  // A lead byte as the very last byte is a byte of its own.
  EXPECT_EQ(platform::findLast(std::string("a\\\x95"), '\\'), 1u);
}

TEST(SjisTest, CutNeverSplitsATwoByteCharacter) {
  std::string text = "ab" + std::string(platform::sjis("日本"));
  EXPECT_EQ(platform::cutText(text, 3), "ab");
  EXPECT_EQ(platform::cutText(text, 4), text.substr(0, 4));
  EXPECT_EQ(platform::cutText(text, 100), text);
}

TEST(SjisTest, CaseFoldingIsAsciiOnly) {
  EXPECT_TRUE(platform::equalsIgnoreCase("Robo.FSC", "ROBO.fsc"));
  EXPECT_FALSE(platform::equalsIgnoreCase("robo", "robot"));
  EXPECT_TRUE(platform::startsWithIgnoreCase("C:\\L1\\Mecha\\a.fsc", "c:\\l1\\MECHA\\"));
  EXPECT_TRUE(platform::endsWithIgnoreCase("x.suf", ".SUF"));
  EXPECT_LT(platform::compareIgnoreCase("abc", "ABD"), 0);
  // Bytes above 0x7F are compared as they are, and trail bytes are never folded:
  // "ア" (0x83 0x41) and "ヂ" (0x83 0x61) are different characters.
  EXPECT_FALSE(platform::equalsIgnoreCase("\x82\x60", "\x82\x81"));
  EXPECT_FALSE(platform::equalsIgnoreCase(platform::sjis("ア"), platform::sjis("ヂ")));
  EXPECT_TRUE(platform::equalsIgnoreCase(std::string(platform::sjis("ア")) + "x", std::string(platform::sjis("ア")) + "X"));
}

// The folded form keys the folder listings' hash: equal forms exactly where
// equalsIgnoreCase holds, trail bytes and all.
TEST(SjisTest, FoldedFormsAreEqualExactlyWhereTextsAreEqualIgnoringCase) {
  const std::string a = platform::sjis("ア");  // 0x83 0x41: a trail byte that is 'A'
  const std::string texts[] = {
      "Robo.FSC", "ROBO.fsc", "robo.fsc", "robot", "", "\x82\x60", "\x82\x81",
      a, platform::sjis("ヂ"), a + "x", a + "X", "x" + a, "X" + a,
      "\x83", "\x83" "A", "\x83" "a", "\x83" "AA", "\x83" "Aa", "\x83" "aA",
      "\xE2\x80\x94" "A", "\xE2\x80\x94" "a",  // UTF-8 bytes read as lead and trail bytes
      "@[", "`{", "Z", "z",  // the bytes beside the letters are left as they are
  };
  for (const std::string& x : texts) {
    for (const std::string& y : texts) {
      EXPECT_EQ(platform::foldIgnoringCase(x) == platform::foldIgnoringCase(y), platform::equalsIgnoreCase(x, y))
          << '"' << x << "\" / \"" << y << '"';
    }
  }
  EXPECT_EQ(platform::foldIgnoringCase("Mecha\\ROBO.FSC"), "mecha\\robo.fsc");
}

TEST(SjisTest, ConversionsRoundTripAndKeepBadBytes) {
  std::string text = platform::toSjis("モーションファイル");
  EXPECT_EQ(platform::toUtf8(text), "モーションファイル");
  EXPECT_EQ(platform::toUtf8(std::string("a\xFF" "b")), "a\xFF" "b");
  EXPECT_EQ(platform::sjis("終了"), platform::sjis("終了"));
  // ASCII stays as it is both ways, alone and beside two-byte text (the
  // backslash and the tilde too, which some Shift-JIS tables map elsewhere).
  std::string ascii;
  for (int ch = 1; ch < 0x80; ++ch) ascii.push_back(static_cast<char>(ch));
  EXPECT_EQ(platform::toUtf8(ascii), ascii);
  EXPECT_EQ(platform::toSjis(ascii), ascii);
  EXPECT_EQ(platform::toUtf8(ascii + text), ascii + "モーションファイル");
  EXPECT_EQ(platform::toSjis(ascii + "モーションファイル"), ascii + text);
}

}  // namespace
