// Console routing: formatted standard output and standard error become
// message boxes captioned "Ladder"; other streams get the text itself.
#include "platform/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/sjis.h"
#include "tests/support/scriptedui.h"

namespace {

using platform::UiEvent;

// The scripted backend fails a test on a question it doesn't expect, so each expected box needs an
// answer queued beforehand.
class ConsoleRoutingTest : public ScriptedUiTest {};

TEST_F(ConsoleRoutingTest, StandardStreamsBecomeOwnerlessOkBoxesCaptionedLadder) {
  script.answerMessageBox(platform::kIdOk);
  script.answerMessageBox(platform::kIdOk);
  const char* message = platform::sjis("メモリ初期化に失敗しました。");
  // The result counts bytes, not characters: the 14 two-byte Shift-JIS characters give 28.
  EXPECT_EQ(platform::routedPrintf(stdout, "%s", message), static_cast<int>(std::string(message).size()));
  platform::routedPrintf(stderr, "\n\a%s\n\n", message);

  std::vector<UiEvent> boxes = script.messageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  for (const UiEvent& box : boxes) {
    EXPECT_EQ(box.caption, "Ladder");
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.type, platform::kMbOk);
  }
  EXPECT_EQ(boxes[0].text, message);
  // The bell and the line feeds around the message reach the box untrimmed.
  EXPECT_EQ(boxes[1].text, std::string("\n\a") + message + "\n\n");
}

TEST_F(ConsoleRoutingTest, LongTextIsCutToTheBufferAtACharacterBoundary) {
  script.answerMessageBox(platform::kIdOk);
  script.answerMessageBox(platform::kIdOk);
  // 2000 bytes are cut to 1023, which with the terminating null fill a buffer of 1024.
  std::string ascii(2000, 'a');
  EXPECT_EQ(platform::routedPrintf(stdout, "%s", ascii.c_str()), 1023);
  // 1022 ASCII bytes and a two-byte character that would end at byte 1024.
  std::string mixed = std::string(1022, 'b') + platform::sjis("メ") + "tail";
  platform::routedPrintf(stdout, "%s", mixed.c_str());

  std::vector<UiEvent> boxes = script.messageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, std::string(1023, 'a'));
  // One more byte would fit, but it would be the first half of the two-byte character, so the cut
  // falls before it and the tail is lost too.
  EXPECT_EQ(boxes[1].text, std::string(1022, 'b'));
}

TEST_F(ConsoleRoutingTest, OtherStreamsAreWrittenAsTheyAre) {
  TemporaryFolder temp;
  std::FILE* file = std::fopen((temp.hostPath() + "/log").c_str(), "w");
  ASSERT_NE(file, nullptr);
  // "value 42" and its line feed make 9 bytes.
  EXPECT_EQ(platform::routedPrintf(file, "%s %d\n", "value", 42), 9);
  // Closing flushes the stream, so the text is in the file before it is read back.
  std::fclose(file);
  EXPECT_EQ(temp.read("log"), "value 42\n");
  EXPECT_TRUE(script.messageBoxes().empty());
}

}  // namespace
