// Hostile text input with a defined outcome: a token and a line of 1 MB, the
// first byte of a two-byte character as the last byte of a file, and paths of
// 300 characters.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/scriptedui.h"
#include "text/path.h"
#include "text/tokenreader.h"

namespace {

constexpr std::size_t kMegabyte = 1 << 20;

class HostileTextTest : public ScriptedUiFolderTest {
 protected:
  std::string file(const std::string& name, const std::string& bytes) {
    temp.write(name, bytes);
    return temp.file(name);
  }

  // The tokens of a file in a buffer of capacity bytes, up to the end.
  std::vector<std::string> tokens(const std::string& fileName, std::size_t capacity = 128) {
    TokenReader reader(fileName);
    EXPECT_TRUE(reader.isOpen());
    std::vector<std::string> result;
    std::vector<char> buffer(capacity);
    while (int length = reader.nextToken(buffer.data(), capacity)) result.emplace_back(buffer.data(), length);
    return result;
  }
};

TEST_F(HostileTextTest, AMegabyteTokenIsCutToItsBufferAndTheRestOfItConsumed) {
  const std::string huge(kMegabyte, 'x');
  std::vector<std::string> cut = tokens(file("t.txt", "Motion: " + huge + " next"));
  EXPECT_EQ(cut, (std::vector<std::string>{"Motion:", std::string(127, 'x'), "next"}));

  // Two-byte characters all the way: the cut keeps whole characters only.
  std::string japanese;
  for (std::size_t i = 0; i < kMegabyte / 2; ++i) japanese += "\x82\xa0";
  cut = tokens(file("j.txt", japanese + "( 1"));
  ASSERT_EQ(cut.size(), 3u);
  EXPECT_EQ(cut[0].size(), 126u);
  EXPECT_EQ(cut[1], "(");

  // A quote that never closes takes the rest of the file, blanks and all.
  cut = tokens(file("q.txt", "a \"" + std::string(kMegabyte, ' ') + "b"));
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[1].size(), 127u);

  // A line of the same length.
  TokenReader lines(file("l.txt", huge + "\nsecond\n"));
  char line[120];
  EXPECT_EQ(lines.readLine(line, sizeof line), 119);
  EXPECT_EQ(lines.readLine(line, sizeof line), 6);
  EXPECT_STREQ(line, "second");
}

TEST_F(HostileTextTest, TheFirstByteOfACharacterAsTheLastByteOfAFileStaysWithItsToken) {
  struct Case {
    const char* bytes;
    std::vector<std::string> tokens;
  } cases[] = {
      {"abc\x83", {"abc\x83"}},
      {"\x83", {"\x83"}},
      {"( \x83", {"(", "\x83"}},
      {"\"\x83", {"\"\x83"}},
      {"a\x83}", {"a\x83}"}},  // "}" is the second byte here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(tokens(file("e.txt", c.bytes)), c.tokens);
    EXPECT_EQ(tokens(file("e.txt", c.bytes), 3).size(), c.tokens.size());
  }
  TokenReader reader(file("e.txt", "line\r\nab\x83"));
  char line[128];
  reader.readLine(line, sizeof line);
  EXPECT_EQ(reader.readLine(line, sizeof line), 3);
  EXPECT_STREQ(line, "ab\x83");
  EXPECT_EQ(reader.readLine(line, sizeof line), 0);
}

TEST_F(HostileTextTest, PathsOf300CharactersFindNothingAndAskNothing) {
  // A folder 300 characters deep below the temporary folder, with a file in it.
  std::string relative;
  while (temp.path().size() + relative.size() < 300) relative += std::string(40, 'd') + "\\";
  temp.write(relative + "ROBO.FSC", "x");
  const std::string deepFolder = temp.path() + relative;
  ASSERT_GT(deepFolder.size(), 300u);
  ASSERT_TRUE(platform::fileExists(deepFolder + "ROBO.FSC"));

  Path path;
  path.append(deepFolder);
  path.prepend(deepFolder + "ROBO.FSC");
  for (const std::string& entry : path.directories()) {
    EXPECT_LE(entry.size(), platform::kMaxPath);
    EXPECT_EQ(entry.back(), '\\');
  }
  // The file is there, but a full name longer than a path may be is no
  // result: cut, it would name some other file.
  EXPECT_EQ(path.locateQuietly("ROBO.FSC"), std::nullopt);
  EXPECT_EQ(path.locateQuietly(deepFolder + "ROBO.FSC"), std::nullopt);
  EXPECT_EQ(path.locateQuietly(std::string(300, 'n') + ".FSC"), std::nullopt);
  EXPECT_TRUE(script.events().empty());
}

}  // namespace
