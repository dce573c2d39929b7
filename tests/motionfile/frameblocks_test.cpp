#include "motionfile/frameblocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/workerpool.h"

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
    threads.insert(std::this_thread::get_id());
  }
  std::mutex guard;
  std::set<std::tuple<std::size_t, long long, long long>> made;
  std::set<std::thread::id> threads;  // that made a block
};

FrameTablesWritten writeRecorded(const std::vector<FrameTable>& tables, RecordingMaker& maker, FrameTableSink& sink,
                                 const FrameBlockMakers& makers) {
  return writeFrameTables(
      tables, [&maker](std::size_t t, long long first, long long last, BlockText& text) { maker(t, first, last, text); },
      sink, makers);
}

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
          sink, {.threads = threads});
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
    struct {
      std::size_t table;
      long long frame;
    } stopped;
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
          sink, {.threads = threads});
      EXPECT_EQ(written.table, c.stopped.table);
      EXPECT_EQ(written.frame, c.stopped.frame);
      ASSERT_EQ(sink.calls.size(), static_cast<std::size_t>(c.failAt) + 1);
      EXPECT_TRUE(std::equal(sink.calls.begin(), sink.calls.end(), all.begin()));
    }
  }
}

// A sink that writes a start of its own: recorded as "start", and, given a
// maker, not ended before that maker has made a block.
class StartingSink : public RecordingSink {
 public:
  StartingSink(long failAt, RecordingMaker* maker) : RecordingSink(failAt), maker_(maker) {}

  void starting() override {
    calls.push_back("start");
    if (maker_ == nullptr) return;
    for (;; std::this_thread::yield()) {
      std::lock_guard lock(maker_->guard);
      if (!maker_->made.empty()) return;
    }
  }

 private:
  RecordingMaker* maker_;
};

// What comes before the tables is written once, before the first opening, on
// the writing thread while the helpers already make blocks; when it fails,
// no table is opened and the tables are stopped before the first one.
TEST(FrameBlocksTest, TheStartIsWrittenBeforeTheTablesWhileTheHelpersMakeTheFirstBlocks) {
  const std::vector<FrameTable>& tables = kLayouts[4];
  for (int threads : {1, 2, 8}) {
    SCOPED_TRACE(testing::Message() << "threads " << threads);
    RecordingMaker maker;
    // With helpers, the start waits for a block that only a helper can make.
    StartingSink sink(-1, threads > 1 ? &maker : nullptr);
    FrameTablesWritten written = writeRecorded(tables, maker, sink, {.threads = threads});
    EXPECT_EQ(written.table, tables.size());
    std::vector<std::string> expected = expectedCalls(tables);
    expected.insert(expected.begin(), "start");
    EXPECT_EQ(sink.calls, expected);
    EXPECT_EQ(maker.made.size(), blockCount(tables));
  }
  for (const auto& layout : kLayouts) {
    for (int threads : {1, 8}) {
      RecordingMaker maker;
      StartingSink sink(0, nullptr);
      FrameTablesWritten written = writeRecorded(layout, maker, sink, {.threads = threads});
      EXPECT_EQ(sink.calls, std::vector<std::string>{"start"});
      EXPECT_EQ(written.table, 0u);
      EXPECT_EQ(written.frame, layout.empty() ? 0 : layout.front().first - 1);
      EXPECT_FALSE(written.failure);
    }
  }
}

// Tables around the bound of kMinBlocksForHelpers full blocks: below it no
// helper is started, whatever the threads asked for, and the calls are the
// same either side of it.
TEST(FrameBlocksTest, TablesOfFewerRowsThanAFewBlocksAreMadeOnTheCallingThreadAlone) {
  static_assert(kMinBlocksForHelpers == 4, "the cases are laid out for four blocks");
  auto singleFrames = [](int count) { return std::vector<FrameTable>(static_cast<std::size_t>(count), {7, 7, 10}); };
  const struct {
    const char* what;
    std::vector<FrameTable> tables;
    int helpers;  // on 8 threads
  } cases[] = {
      {"no tables", {}, 0},
      {"one block", {{1, 10, 10}}, 0},
      {"a frame short of four blocks", {{1, 39, 10}}, 0},
      {"four blocks", {{1, 40, 10}}, 3},
      {"a frame more", {{1, 41, 10}}, 4},
      {"two tables that come to a frame short of four blocks", {{1, 20, 10}, {0, 18, 10}}, 0},
      {"two tables of four blocks", {{1, 20, 10}, {0, 19, 10}}, 3},
      // Blocks of a row each: many blocks, their rows no more than three full ones.
      {"thirty tables of one row", singleFrames(30), 0},
      {"forty tables of one row", singleFrames(40), 7},
  };
  for (const auto& c : cases) {
    for (int threads : {1, 2, 8}) {
      SCOPED_TRACE(testing::Message() << c.what << ", threads " << threads);
      RecordingSink sink;
      RecordingMaker maker;
      FrameTablesWritten written = writeRecorded(c.tables, maker, sink, {.threads = threads});
      EXPECT_EQ(written.helpers, std::min(c.helpers, threads - 1));
      EXPECT_EQ(written.table, c.tables.size());
      EXPECT_EQ(sink.calls, expectedCalls(c.tables));
      if (written.helpers == 0 && !c.tables.empty()) {
        EXPECT_EQ(maker.threads, std::set<std::thread::id>{std::this_thread::get_id()});
      }
    }
  }
}

// The calls of a write stopped before the row of frame `frame` of table
// `table`: everything before that row.
std::vector<std::string> callsBefore(const std::vector<FrameTable>& tables, std::size_t table, long long frame) {
  std::vector<std::string> all = expectedCalls(tables);
  auto row = std::find(all.begin(), all.end(), std::to_string(table) + ":" + std::to_string(frame));
  return {all.begin(), row};
}

// A maker that throws, from the test's seam or from the maker itself: the
// write ends before that block's rows, the exception handed back, on any
// number of threads, and no thread is left waiting for the block.
TEST(FrameBlocksTest, AMakerThatThrowsEndsTheTablesBeforeItsBlockOnEveryNumberOfThreads) {
  const std::vector<FrameTable>& tables = kLayouts[4];  // 700 blocks of a frame, then 51 of two
  const struct {
    long long block;
    std::size_t table;
    long long first;  // of the block
  } cases[] = {{0, 0, 1}, {1, 0, 2}, {57, 0, 58}, {699, 0, 700}, {700, 1, -5}, {702, 1, -1}, {750, 1, 95}};
  for (const auto& c : cases) {
    for (bool seam : {true, false}) {
      for (int threads : {1, 2, 8, 15}) {
        SCOPED_TRACE(testing::Message() << "block " << c.block << (seam ? " (seam)" : " (maker)") << ", threads "
                                        << threads);
        RecordingSink sink;
        RecordingMaker maker;
        FrameBlockMakers makers{.threads = threads};
        if (seam) makers.failAtBlock = c.block;
        FrameTablesWritten written = writeFrameTables(
            tables,
            [&](std::size_t t, long long first, long long last, BlockText& text) {
              if (!seam && t == c.table && first == c.first) throw std::runtime_error("no rows");
              maker(t, first, last, text);
            },
            sink, makers);
        ASSERT_NE(written.failure, nullptr);
        EXPECT_EQ(written.table, c.table);
        EXPECT_EQ(written.frame, c.first - 1);
        EXPECT_EQ(sink.calls, callsBefore(tables, c.table, c.first));
        try {
          std::rethrow_exception(written.failure);
        } catch (const std::bad_alloc&) {
          EXPECT_TRUE(seam);
        } catch (const std::runtime_error& error) {
          EXPECT_FALSE(seam);
          EXPECT_STREQ(error.what(), "no rows");
        }
      }
    }
  }
}

TEST(FrameBlocksTest, MakersThatAllThrowEndTheTablesAtTheFirstBlock) {
  const std::vector<FrameTable>& tables = kLayouts[4];
  for (int threads : {1, 2, 8, 15}) {
    SCOPED_TRACE(threads);
    RecordingSink sink;
    FrameTablesWritten written = writeFrameTables(
        tables, [](std::size_t, long long, long long, BlockText&) { throw std::bad_alloc(); }, sink,
        {.threads = threads});
    ASSERT_NE(written.failure, nullptr);
    EXPECT_EQ(written.table, 0u);
    EXPECT_EQ(written.frame, 0);
    EXPECT_EQ(sink.calls, std::vector<std::string>{"open 0"});
  }
}

// Holds every worker of a pool in a task of its own until the end of its
// scope, so that the tasks queued meanwhile find no worker free.
class HeldWorkers {
 public:
  explicit HeldWorkers(platform::WorkerPool& pool) : begun_(pool.workerCount()), group_(pool) {
    for (int i = 0; i < pool.workerCount(); ++i) {
      group_.run([this] {
        begun_.count_down();
        released_.wait();
      });
    }
    begun_.wait();
  }
  ~HeldWorkers() { released_.count_down(); }

 private:
  std::latch begun_;
  std::latch released_{1};
  platform::TaskGroup group_;  // destroyed first: waits for the tasks
};

TEST(FrameBlocksTest, AWriteOnAPoolWithNoWorkerFreeIsMadeOnTheCallingThread) {
  for (int workers : {0, 1, 3}) {
    SCOPED_TRACE(workers);
    platform::WorkerPool pool(workers);
    HeldWorkers held(pool);
    for (const std::vector<FrameTable>& tables : kLayouts) {
      RecordingSink sink;
      RecordingMaker maker;
      FrameTablesWritten written = writeRecorded(tables, maker, sink, {.threads = 8, .pool = &pool});
      EXPECT_EQ(sink.calls, expectedCalls(tables));
      // Helpers were asked for where the tables are long enough, no more than
      // the pool has workers; none of them found a worker.
      EXPECT_EQ(written.helpers, blockCount(tables) > 100 ? workers : 0);
      if (!maker.made.empty()) {
        EXPECT_EQ(maker.threads, std::set<std::thread::id>{std::this_thread::get_id()});
      }
    }
  }
}

// Writes at once on one pool, from threads of their own and as the pool's
// own tasks (files converted at once whose rows share the pool).
TEST(FrameBlocksTest, WritesAtOnceOnOnePoolGiveTheCallsOfAWriteAlone) {
  const std::vector<FrameTable>& tables = kLayouts[4];
  const std::vector<std::string> alone = expectedCalls(tables);
  constexpr int kWrites = 6;
  for (int workers : {0, 1, 2, 4}) {
    SCOPED_TRACE(workers);
    platform::WorkerPool pool(workers);
    std::vector<std::vector<std::string>> calls(kWrites);
    std::atomic<int> helped{0};
    auto write = [&](int i) {
      RecordingSink sink;
      RecordingMaker maker;
      FrameTablesWritten written = writeRecorded(tables, maker, sink, {.threads = 8, .pool = &pool});
      helped += written.helpers;
      calls[static_cast<std::size_t>(i)] = std::move(sink.calls);
    };
    {
      std::vector<std::jthread> writers;
      for (int i = 0; i < kWrites; ++i) writers.emplace_back(write, i);
    }
    for (const std::vector<std::string>& written : calls) EXPECT_TRUE(written == alone);
    EXPECT_EQ(helped, kWrites * workers);

    calls.assign(kWrites, {});
    platform::TaskGroup files(pool);
    for (int i = 0; i < kWrites; ++i) files.run([&write, i] { write(i); });
    EXPECT_EQ(files.wait(), nullptr);
    for (const std::vector<std::string>& written : calls) EXPECT_TRUE(written == alone);
  }
}

}  // namespace
