// The blocks of frame tables: a window of them filled by a few threads, the
// writing thread taking them in order.
#include "motionfile/frameblocks.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

void BlockText::grow(std::size_t size) {
  std::size_t capacity = std::max(2 * capacity_, used_ + size);
  auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
  if (used_ > 0) std::memcpy(bytes.get(), bytes_.get(), used_);
  bytes_ = std::move(bytes);
  capacity_ = capacity;
}

namespace {

// Blocks held per thread: enough that no thread waits while the writing
// thread writes one, few enough that memory stays small.
constexpr int kBlocksPerThread = 4;

struct Block {
  std::size_t table = 0;
  long long first = 0;
  long long last = -1;
};

// The blocks of all tables in file order, one after another.
class BlockCursor {
 public:
  explicit BlockCursor(std::span<const FrameTable> tables) : tables_(tables) { skipEmptyTables(); }

  bool done() const { return table_ == tables_.size(); }

  Block next() {
    const FrameTable& table = tables_[table_];
    long long perBlock = std::max(table.framesPerBlock, 1LL);
    Block block{table_, frame_, table.last - frame_ < perBlock ? table.last : frame_ + perBlock - 1};
    if (block.last == table.last) {
      ++table_;
      skipEmptyTables();
    } else {
      frame_ = block.last + 1;
    }
    return block;
  }

 private:
  void skipEmptyTables() {
    while (table_ < tables_.size() && tables_[table_].last < tables_[table_].first) ++table_;
    if (table_ < tables_.size()) frame_ = tables_[table_].first;
  }

  std::span<const FrameTable> tables_;
  std::size_t table_ = 0;
  long long frame_ = 0;
};

class BlockWindow {
 public:
  BlockWindow(std::span<const FrameTable> tables, const FrameBlockMaker& make, int threads)
      : make_(make), cursor_(tables), slots_(static_cast<std::size_t>(kBlocksPerThread) * threads) {}

  // Makes blocks until there are none left to make or the window is stopped.
  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stopped_ || cursor_.done() || claimable(); });
      if (stopped_ || cursor_.done()) return;
      makeNext(lock);
    }
  }

  // The text of block number n once it is made; the calling thread makes
  // others meanwhile.
  const BlockText& await(long long n) {
    std::unique_lock lock(mutex_);
    Slot& slot = slotOf(n);
    while (!(slot.ready && slot.number == n)) {
      if (!cursor_.done() && claimable()) {
        makeNext(lock);
      } else {
        changed_.wait(lock);
      }
    }
    return slot.text;
  }

  // Block number n was written: its slot takes the next one.
  void release(long long n) {
    std::lock_guard lock(mutex_);
    slotOf(n).ready = false;
    written_ = n + 1;
    changed_.notify_all();
  }

  void stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }

 private:
  struct Slot {
    long long number = -1;
    bool ready = false;
    BlockText text;
  };

  Slot& slotOf(long long n) { return slots_[static_cast<std::size_t>(n) % slots_.size()]; }
  bool claimable() const { return claimed_ < written_ + static_cast<long long>(slots_.size()); }

  // Claims the next block and makes it with the lock released; the slot is
  // this thread's alone until it is marked ready.
  void makeNext(std::unique_lock<std::mutex>& lock) {
    long long n = claimed_++;
    Block block = cursor_.next();
    Slot& slot = slotOf(n);
    slot.number = n;
    lock.unlock();
    slot.text.clear();
    make_(block.table, block.first, block.last, slot.text);
    lock.lock();
    slot.ready = true;
    changed_.notify_all();
  }

  const FrameBlockMaker& make_;
  std::mutex mutex_;
  std::condition_variable changed_;
  BlockCursor cursor_;
  std::vector<Slot> slots_;
  long long claimed_ = 0;  // blocks handed out to be made
  long long written_ = 0;  // blocks written; their slots are free
  bool stopped_ = false;
};

}  // namespace

FrameTablesWritten writeFrameTables(std::span<const FrameTable> tables, const FrameBlockMaker& make,
                                    FrameTableSink& sink, int threads) {
  // A thread beyond one per block would find nothing to make: a motion of a
  // few blocks starts no more helpers than it has blocks besides the first.
  long long blocks = 0;
  for (const FrameTable& table : tables) {
    if (table.last >= table.first) blocks += (table.last - table.first) / std::max(table.framesPerBlock, 1LL) + 1;
  }
  threads = static_cast<int>(std::clamp<long long>(threads, 1, std::max(blocks, 1LL)));
  BlockWindow window(tables, make, threads);
  std::vector<std::jthread> helpers;
  for (int i = 1; i < threads; ++i) helpers.emplace_back([&window] { window.work(); });
  // Destroyed before the helpers are joined, on every way out.
  struct StopOnExit {
    BlockWindow& window;
    ~StopOnExit() { window.stop(); }
  } stopOnExit{window};

  long long n = 0;
  for (std::size_t t = 0; t < tables.size(); ++t) {
    const FrameTable& table = tables[t];
    sink.opening(t);
    if (sink.failed()) return {t, table.first - 1};
    long long perBlock = std::max(table.framesPerBlock, 1LL);
    long long blocks = table.last < table.first ? 0 : (table.last - table.first) / perBlock + 1;
    for (long long i = 0; i < blocks; ++i, ++n) {
      const BlockText& text = window.await(n);
      long long frame = table.first + i * perBlock;
      for (std::size_t r = 0; r < text.rowCount(); ++r, ++frame) {
        sink.row(text.row(r));
        if (sink.failed()) return {t, frame};
      }
      window.release(n);
    }
    sink.closing(t);
    if (sink.failed()) return {t, table.last};
  }
  return {tables.size(), 0};
}
