// The token reader over files in a temporary folder: token rules, quotes,
// two-byte characters, block boundaries, lines and shortening.
#include "text/tokenreader.h"
#include "platform/sjis.h"
#include "tests/support/scriptedui.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Tokens = std::vector<std::string>;

class TokenReaderTest : public TemporaryFolderTest {
 protected:
  // Writes the bytes to a new file and returns its program path.
  std::string file(const std::string& bytes) {
    std::string name = "f" + std::to_string(files_++) + ".txt";
    std::ofstream(temp.hostPath() + "/" + name, std::ios::binary) << bytes;
    return temp.path() + name;
  }

  // Every token of the bytes until the reader reports the end.
  Tokens tokens(const std::string& bytes, std::size_t capacity = 128) {
    TokenReader reader(file(bytes));
    EXPECT_TRUE(reader.isOpen());
    Tokens result;
    std::vector<char> buffer(capacity);
    for (int guard = 0; guard < 100000; ++guard) {
      int length = reader.nextToken(buffer.data(), capacity);
      EXPECT_EQ(static_cast<std::size_t>(length), std::string(buffer.data()).size());
      if (length == 0) break;
      result.emplace_back(buffer.data(), length);
    }
    return result;
  }

  int files_ = 0;
};

struct TokenCase {
  const char* name;
  std::string input;
  Tokens expected;
};

TEST_F(TokenReaderTest, SplitsAtBlanksAndDelimiters) {
  const TokenCase cases[] = {
      {"keyword and numbers", "Frame: 0 100", {"Frame:", "0", "100"}},
      {"parenthesized", "( 1.0 -2 3)", {"(", "1.0", "-2", "3", ")"}},
      {"comment brackets", "(: Frame :)", {"(", ":", "Frame", ":", ")"}},
      {"delimiters glued", "(1 2)", {"(", "1", "2", ")"}},
      {"every delimiter",
       "a{b}c;d,e/f*g(h)",
       {"a", "{", "b", "}", "c", ";", "d", ",", "e", "/", "f", "*", "g", "(", "h", ")"}},
      {"c comment opener", "/*x*/", {"/", "*", "x", "*", "/"}},
      {"doubled delimiters", "((", {"(", "("}},
      {"control bytes are blanks",
       std::string("\ta\r\nb\x01" "c\x1f" "d\x7f" "e ") + std::string(1, '\0') + "f",
       {"a", "b", "c", "d\x7f" "e", "f"}},
      {"high bytes belong to tokens", "\xA0\xB1x \xFD\xFE\xFF", {"\xA0\xB1x", "\xFD\xFE\xFF"}},
      {"single byte at the end", "ab c", {"ab", "c"}},
      {"only blanks", " \r\n\t ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(tokens(c.input), c.expected) << c.name;
}

TEST_F(TokenReaderTest, QuotedStretchesKeepBlanksDelimitersAndQuotes) {
  const TokenCase cases[] = {
      {"double quoted", "\"a b(c\"d e", {"\"a b(c\"d", "e"}},
      {"single quoted", "'x y' z", {"'x y'", "z"}},
      {"quote inside a token", "ab\"c d\"e f", {"ab\"c d\"e", "f"}},
      {"other kind replaces the open one", "'a\"b c\" d", {"'a\"b c\"", "d"}},
      {"quoted then delimiter", "\"a\"(b", {"\"a\"", "(", "b"}},
      {"unclosed runs to the end", "x \"a b ( c\r\n d", {"x", "\"a b ( c\r\n d"}},
      {"lone quote at the end", "a \"", {"a", "\""}},
      {"empty quotes", "\"\" x", {"\"\"", "x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(tokens(c.input), c.expected) << c.name;
}

TEST_F(TokenReaderTest, TwoByteCharactersStayWhole) {
  // 0x81 0x7B and 0x81 0x7D have "{" and "}" as trail bytes; 0x95 0x5C has a
  // backslash; 0x88 0x9F has a trail byte in the lead-byte range, so the "("
  // after it is a delimiter again.
  const TokenCase cases[] = {
      {"trail byte is an opening brace", "a\x81\x7B" "b(c", {"a\x81\x7B" "b", "(", "c"}},
      {"token starts with the character", "\x81\x7B\x81\x7D)", {"\x81\x7B\x81\x7D", ")"}},
      {"character then delimiter", "\x81\x7D{", {"\x81\x7D", "{"}},
      {"trail byte is a backslash", "\x95\x5C(\x95\x5C\\ x", {"\x95\x5C", "(", "\x95\x5C\\", "x"}},
      {"trail byte in lead range", "\x88\x9F(\x88\x9F\x81\x7B}", {"\x88\x9F", "(", "\x88\x9F\x81\x7B", "}"}},
      {"lone lead byte at the end", "a\x88", {"a\x88"}},
  };
  for (const auto& c : cases) EXPECT_EQ(tokens(c.input), c.expected) << c.name;
}

TEST_F(TokenReaderTest, EmptyOrMissingFileIsNotOpen) {
  for (const std::string& path : {file(""), temp.path() + "missing.txt", temp.path()}) {
    TokenReader reader(path);
    EXPECT_FALSE(reader.isOpen()) << path;
    char buffer[8] = "junk";
    EXPECT_EQ(reader.nextToken(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    std::strcpy(buffer, "junk");
    EXPECT_EQ(reader.readLine(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
  }
}

TEST_F(TokenReaderTest, EndOfDataRepeats) {
  TokenReader reader(file("one"));
  char buffer[16];
  EXPECT_EQ(reader.nextToken(buffer, sizeof buffer), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(reader.nextToken(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(reader.readLine(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
  }
}

// The same text placed at every offset around the first block boundary comes
// back the same: plain tokens, quoted stretches, two-byte characters whose
// trail byte is a delimiter, and delimiters right at the boundary.
TEST_F(TokenReaderTest, TokensRunAcrossBlockBoundaries) {
  const std::string text = "abcdefghijkl \"a b(c\"d \x81\x7Bx(y \x88\x9F{ 'q r'";
  const Tokens expected = {"abcdefghijkl", "\"a b(c\"d", "\x81\x7Bx", "(", "y", "\x88\x9F", "{", "'q r'"};
  for (std::size_t offset = 4060; offset <= 4100; ++offset) {
    EXPECT_EQ(tokens(std::string(offset, ' ') + text), expected) << "offset " << offset;
  }
  // A token that begins at byte 4090 straddles the boundary.
  std::string straddling = std::string(4090, ' ') + "0123456789ABCDEF";
  EXPECT_EQ(tokens(straddling), Tokens{"0123456789ABCDEF"});
  // A lead byte as the last byte of the first block keeps its trail byte "{".
  std::string split = std::string(4094, ' ') + "a\x81\x7B" "b(";
  ASSERT_EQ(static_cast<unsigned char>(split[4095]), 0x81);
  EXPECT_EQ(tokens(split), (Tokens{"a\x81\x7B" "b", "("}));
}

TEST_F(TokenReaderTest, FileOfWholeBlocksEndsCleanly) {
  for (std::size_t size : {TokenReader::kBlockSize, 2 * TokenReader::kBlockSize}) {
    // Words of eight bytes and a blank; the last word fills the file to its end.
    std::string bytes;
    Tokens expected;
    for (int n = 0; bytes.size() + 9 <= size; ++n) {
      std::string word = "w" + std::to_string(1000000 + n);
      bytes += word + " ";
      expected.push_back(word);
    }
    std::string last(size - bytes.size(), 'z');
    bytes += last;
    expected.push_back(last);
    ASSERT_EQ(bytes.size(), size);
    EXPECT_EQ(tokens(bytes), expected) << size;
  }
}

// The rules of the class comment applied to the whole text at once, byte by
// byte, with no blocks: what the reader must give however a file falls into
// blocks and whichever way it takes a token.
Tokens referenceTokens(const std::string& text, std::size_t capacity) {
  auto blank = [](unsigned char ch) { return ch <= 0x20; };
  auto delimiter = [](unsigned char ch) { return std::strchr("{}(),;/*", ch) != nullptr && ch != 0; };
  auto quoteByte = [](unsigned char ch) { return ch == '\'' || ch == '"'; };
  Tokens result;
  std::size_t i = 0;
  const std::size_t n = text.size();
  unsigned char quote = 0;
  for (;;) {
    while (i < n && blank(static_cast<unsigned char>(text[i]))) ++i;
    if (i == n) return result;
    std::string token;
    bool cut = false;
    bool lastIsLead = false;
    auto put = [&](unsigned char ch, bool lead) {
      if (token.size() < capacity - 1) {
        token.push_back(static_cast<char>(ch));
        lastIsLead = lead;
      } else {
        cut = true;
      }
    };
    auto first = static_cast<unsigned char>(text[i++]);
    bool afterLead = platform::isLeadByte(first);
    put(first, afterLead);
    if (i < n && !delimiter(first)) {
      if (quoteByte(first)) quote = first;
      while (i < n) {
        auto ch = static_cast<unsigned char>(text[i]);
        if (quote == 0 && blank(ch)) break;
        if (quote != 0 && ch == quote) {
          quote = 0;
        } else if (quoteByte(ch)) {
          quote = ch;
        }
        if (quote == 0 && !afterLead && delimiter(ch)) break;
        afterLead = afterLead ? false : platform::isLeadByte(ch);
        ++i;
        put(ch, afterLead);
      }
    }
    if (cut && lastIsLead) token.pop_back();
    if (token.empty()) return result;  // the caller takes 0 for the end
    result.push_back(token);
  }
}

TEST_F(TokenReaderTest, AnyTextGivesTheTokensOfTheRulesAcrossBlocks) {
  // Every kind of byte: blanks, plain bytes, delimiters, quotes, a lead byte
  // and trail bytes that equal a delimiter or a quote.
  const std::string alphabet = std::string(" \n\r\taZ09.-:_(){}/*,;\"'") + "\x81\x7B\x88\x9F\xA0";
  std::mt19937 random(20240611);
  for (int round = 0; round < 24; ++round) {
    std::string text;
    const std::size_t size = 2 * TokenReader::kBlockSize + random() % 700;
    // Runs of one kind of byte now and then, so that long tokens and long
    // blank stretches meet the block boundaries too.
    while (text.size() < size) {
      char ch = alphabet[random() % alphabet.size()];
      std::size_t run = random() % 8 == 0 ? 1 + random() % 200 : 1;
      text.append(run, ch);
    }
    for (std::size_t capacity : {3, 4, 7, 128}) {
      EXPECT_EQ(tokens(text, capacity), referenceTokens(text, capacity)) << "round " << round << " capacity " << capacity;
    }
  }
}

TEST_F(TokenReaderTest, ReadLineKeepsCarriageReturnAndConsumesLineFeed) {
  TokenReader reader(file("abc\r\nFrame: rest of it\n\nlast"));
  char buffer[64];
  EXPECT_EQ(reader.readLine(buffer, sizeof buffer), 4);
  EXPECT_STREQ(buffer, "abc\r");
  EXPECT_EQ(reader.nextToken(buffer, sizeof buffer), 6);
  EXPECT_STREQ(buffer, "Frame:");
  EXPECT_EQ(reader.readLine(buffer, sizeof buffer), 11);
  EXPECT_STREQ(buffer, " rest of it");
  EXPECT_EQ(reader.readLine(buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(reader.readLine(buffer, sizeof buffer), 4);
  EXPECT_STREQ(buffer, "last");
  EXPECT_EQ(reader.readLine(buffer, sizeof buffer), 0);
}

TEST_F(TokenReaderTest, ReadLineRunsAcrossBlockBoundary) {
  std::string line = std::string(4093, 'x') + "\x88\x9F" "yz";
  TokenReader reader(file(line + "\r\nnext"));
  std::vector<char> buffer(8192);
  EXPECT_EQ(reader.readLine(buffer.data(), buffer.size()), static_cast<int>(line.size() + 1));
  EXPECT_EQ(std::string(buffer.data()), line + "\r");
  EXPECT_EQ(reader.nextToken(buffer.data(), buffer.size()), 4);
  EXPECT_STREQ(buffer.data(), "next");
}

struct CutCase {
  const char* name;
  std::string input;
  std::size_t capacity;
  Tokens expected;
};

// Over-long tokens are cut at capacity - 1 bytes without splitting a two-byte
// character; the rest of the token is consumed, and what follows reads normally.
TEST_F(TokenReaderTest, OverLongTokensAreCutAndConsumed) {
  const CutCase cases[] = {
      {"plain", "abcdefgh n", 4, {"abc", "n"}},
      {"fits exactly", "abc n", 4, {"abc", "n"}},
      {"delimiter after the cut stays", "abcdef(g", 3, {"ab", "(", "g"}},
      {"lead byte at the cut is left out", "a\x88\x9F\x88\x9F" "b n", 3, {"a", "n"}},
      {"character fits", "a\x88\x9F\x88\x9F" "b n", 4, {"a\x88\x9F", "n"}},
      {"second character at the cut", "a\x88\x9F\x88\x9F" "b n", 5, {"a\x88\x9F", "n"}},
      {"trail backslash fits", "\x95\x5C\x95\x5C x", 3, {"\x95\x5C", "x"}},
      {"brace trail byte is not a delimiter after the cut", "abc\x81\x7B" "de f", 3, {"ab", "f"}},
      {"quoted stretch consumed to its end", "\"a b c d\" e", 4, {"\"a ", "e"}},
      {"unclosed quote consumed to the end", "x \"a b c d", 3, {"x", "\"a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(tokens(c.input, c.capacity), c.expected) << c.name;
}

TEST_F(TokenReaderTest, TinyCapacities) {
  TokenReader reader(file("alpha beta"));
  char buffer[9] = "sentinel";
  // No room at all: nothing written, nothing consumed.
  EXPECT_EQ(reader.nextToken(buffer, 0), 0);
  EXPECT_EQ(buffer[0], 's');
  // Room for the terminator only: the token is consumed and stored empty.
  EXPECT_EQ(reader.nextToken(buffer, 1), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(reader.nextToken(buffer, sizeof buffer), 4);
  EXPECT_STREQ(buffer, "beta");
}

TEST_F(TokenReaderTest, OverLongLinesAreCutAndConsumed) {
  TokenReader reader(file("0123456789\nab\x88\x9F" "cd\r\nabc\nrest"));
  char buffer[5] = {'s', 'e', 'n', 't', 'i'};
  EXPECT_EQ(reader.readLine(buffer, 5), 4);
  EXPECT_STREQ(buffer, "0123");
  EXPECT_EQ(reader.readLine(buffer, 4), 2);  // the lead byte 0x88 would be left alone
  EXPECT_STREQ(buffer, "ab");
  EXPECT_EQ(reader.readLine(buffer, 4), 3);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(reader.nextToken(buffer, 5), 4);
  EXPECT_STREQ(buffer, "rest");
}

}  // namespace
