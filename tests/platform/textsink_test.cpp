// A writer opened on a sink: the sink is given the bytes the file would hold,
// and a sink that takes no more fails the writer at once.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/textwriter.h"
#include "tests/support/scriptedui.h"

namespace {

class TextSinkTest : public TemporaryFolderTest {};

// Keeps what it is given, up to a limit of bytes; past it, takes no more.
class KeptText : public platform::TextSink {
 public:
  explicit KeptText(std::size_t limit = std::string::npos) : limit_(limit) {}
  bool take(std::string_view bytes) override {
    ++calls;
    if (text.size() + bytes.size() > limit_) return false;
    text.append(bytes);
    return true;
  }
  std::string text;
  int calls = 0;

 private:
  std::size_t limit_;
};

void writeSome(platform::TextWriter& writer) {
  writer.print("Frame: %d %d\n", 1, 30);
  writer.write("a\nb\n");
  writer.writeBytes("raw\r\n");
  const std::string rows(100000, 'r');
  const std::size_t ends[] = {50000, 100000};
  writer.writeRows(rows, ends);
  for (int i = 0; i < 5000; ++i) writer.print("line %d %5.3lf\n", i, i / 7.0);
}

TEST_F(TextSinkTest, ASinkTakesTheBytesTheFileWouldHold) {
  platform::TextWriter file(temp.path() + "out.l2m");
  writeSome(file);
  ASSERT_TRUE(file.commit());

  KeptText kept;
  platform::TextWriter writer;
  writer.openSink(kept);
  ASSERT_TRUE(writer.isOpen());
  writeSome(writer);
  ASSERT_TRUE(writer.commit());
  EXPECT_EQ(kept.text, temp.read("out.l2m"));
  EXPECT_GT(kept.calls, 1);
}

TEST_F(TextSinkTest, ASinkThatTakesNoMoreFailsTheWriter) {
  KeptText kept(70000);
  platform::TextWriter writer;
  writer.openSink(kept);
  writeSome(writer);
  EXPECT_TRUE(writer.failed());
  EXPECT_EQ(writer.errorNumber(), ECANCELED);
  const int calls = kept.calls;
  writer.print("more\n");
  EXPECT_FALSE(writer.commit());
  // Nothing is handed on after the refusal.
  EXPECT_EQ(kept.calls, calls);
  EXPECT_LE(kept.text.size(), 70000u);
}

}  // namespace
