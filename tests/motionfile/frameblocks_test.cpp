#include "motionfile/frameblocks.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// What the sink was given, one entry per call, and a failure from call
// number failAt on (none when negative).
class RecordingSink : public FrameTableSink {
 public:
  explicit RecordingSink(long failAt = -1) : failAt_(failAt) {}

  void opening(std::size_t table) override { record("open " + std::to_string(table)); }
  std::size_t rows(const BlockText& text) override {
    for (std::size_t r = 0; r < text.rowCount(); ++r) {
      record(std::string(text.row(r)));
      if (failed()) return r;
    }
    return text.rowCount();
  }
  void closing(std::size_t table) override { record("close " + std::to_string(table)); }
  bool failed() const override { return failAt_ >= 0 && static_cast<long>(calls.size()) > failAt_; }

  std::vector<std::string> calls;

 private:
  void record(std::string call) {
    ASSERT_FALSE(failed()) << "called after the failure: " << call;
    calls.push_back(std::move(call));
  }
  long failAt_;
};

// A row "table:frame", and every block it made, from any thread.
struct RecordingMaker {
  void operator()(std::size_t table, long long first, long long last, BlockText& text) {
    for (long long f = first; f <= last; ++f) {
      text.append(std::to_string(table) + ":" + std::to_string(f));
      text.endRow();
    }
    std::lock_guard lock(guard);
    EXPECT_TRUE(made.insert({table, first, last}).second) << "made twice: " << table << " " << first;
  }
  std::mutex guard;
  std::set<std::tuple<std::size_t, long long, long long>> made;
};

std::vector<std::string> expectedCalls(const std::vector<FrameTable>& tables) {
  std::vector<std::string> calls;
  for (std::size_t t = 0; t < tables.size(); ++t) {
    calls.push_back("open " + std::to_string(t));
    for (long long f = tables[t].first; f <= tables[t].last; ++f) calls.push_back(std::to_string(t) + ":" + std::to_string(f));
    calls.push_back("close " + std::to_string(t));
  }
  return calls;
}

std::size_t blockCount(const std::vector<FrameTable>& tables) {
  std::size_t blocks = 0;
  for (const FrameTable& table : tables) {
    if (table.last >= table.first) blocks += static_cast<std::size_t>((table.last - table.first) / table.framesPerBlock + 1);
  }
  return blocks;
}

const std::vector<std::vector<FrameTable>> kLayouts = {
    {},
    {{1, 0, 5}},
    {{1, 1, 1}},
    // Empty tables first, between and last; blocks of one frame; a short last block.
    {{0, -1, 4}, {1, 10, 3}, {5, 4, 2}, {0, 999, 7}, {3, 3, 1}, {0, -1, 1}},
    // Many more blocks than the window holds on any number of threads.
    {{1, 700, 1}, {-5, 95, 2}},
};

TEST(FrameBlocksTest, TheTablesAreWrittenInOrderAndEveryBlockIsMadeOnceOnEveryNumberOfThreads) {
  for (std::size_t layout = 0; layout < kLayouts.size(); ++layout) {
    const std::vector<FrameTable>& tables = kLayouts[layout];
    for (int threads : {0, 1, 2, 3, 8, 15, 40}) {
      SCOPED_TRACE(testing::Message() << "layout " << layout << ", threads " << threads);
      RecordingSink sink;
      RecordingMaker maker;
      FrameTablesWritten written = writeFrameTables(
          tables, [&maker](std::size_t t, long long first, long long last, BlockText& text) { maker(t, first, last, text); },
          sink, threads);
      EXPECT_EQ(written.table, tables.size());
      EXPECT_EQ(sink.calls, expectedCalls(tables));
      EXPECT_EQ(maker.made.size(), blockCount(tables));
    }
  }
}

TEST(FrameBlocksTest, AFailedCallStopsTheTablesThereOnEveryNumberOfThreads) {
  const std::vector<FrameTable>& tables = kLayouts[3];
  const std::vector<std::string> all = expectedCalls(tables);
  // Call number, and where the tables were stopped: an opening, a row at the
  // start, inside and at the end of a block, a closing, the very last call.
  const struct {
    long failAt;
    FrameTablesWritten stopped;
  } cases[] = {
      {0, {0, -1}},   {1, {0, -1}},   {2, {1, 0}},     {3, {1, 1}},   {4, {1, 2}},
      {12, {1, 10}},  {13, {1, 10}},  {14, {2, 4}},    {16, {3, -1}}, {17, {3, 0}},
      {500, {3, 483}}, {1019, {4, 3}},
      {static_cast<long>(all.size()) - 1, {5, -1}},
  };
  for (const auto& c : cases) {
    for (int threads : {1, 2, 8, 15}) {
      SCOPED_TRACE(testing::Message() << "call " << c.failAt << ", threads " << threads);
      RecordingSink sink(c.failAt);
      RecordingMaker maker;
      FrameTablesWritten written = writeFrameTables(
          tables, [&maker](std::size_t t, long long first, long long last, BlockText& text) { maker(t, first, last, text); },
          sink, threads);
      EXPECT_EQ(written.table, c.stopped.table);
      EXPECT_EQ(written.frame, c.stopped.frame);
      ASSERT_EQ(sink.calls.size(), static_cast<std::size_t>(c.failAt) + 1);
      EXPECT_TRUE(std::equal(sink.calls.begin(), sink.calls.end(), all.begin()));
    }
  }
}

}  // namespace
