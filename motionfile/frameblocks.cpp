// The blocks of frame tables: a window of them filled by a few threads, the
// writing thread taking them in order.
#include "motionfile/frameblocks.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "platform/workerpool.h"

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

// The blocks of all tables in file order, numbered from 0 on.
class BlockPlan {
 public:
  explicit BlockPlan(std::span<const FrameTable> tables) : tables_(tables) {
    long long count = 0;
    starts_.reserve(tables.size());
    for (const FrameTable& table : tables) {
      starts_.push_back(count);
      count += blocksOf(table);
    }
    count_ = count;
  }

  long long count() const { return count_; }

  // The frames of the tables over their frames per block: the full blocks
  // they come to, a table's short last block counted by its share.
  double fullBlocks() const {
    double blocks = 0;
    for (const FrameTable& table : tables_) {
      if (table.last >= table.first) blocks += static_cast<double>(table.last - table.first + 1) / perBlockOf(table);
    }
    return blocks;
  }

  // Block number n, 0 <= n < count.
  Block at(long long n) const {
    // The last table starting at or before n that has blocks: empty tables
    // start where the next one does.
    auto after = std::upper_bound(starts_.begin(), starts_.end(), n);
    std::size_t t = static_cast<std::size_t>(after - starts_.begin()) - 1;
    const FrameTable& table = tables_[t];
    long long perBlock = perBlockOf(table);
    long long first = table.first + (n - starts_[t]) * perBlock;
    return {t, first, table.last - first < perBlock ? table.last : first + perBlock - 1};
  }

  static long long perBlockOf(const FrameTable& table) { return std::max(table.framesPerBlock, 1LL); }
  static long long blocksOf(const FrameTable& table) {
    return table.last < table.first ? 0 : (table.last - table.first) / perBlockOf(table) + 1;
  }

 private:
  std::span<const FrameTable> tables_;
  std::vector<long long> starts_;  // the number of each table's first block
  long long count_ = 0;
};

// A window of slots, block n in slot n % size. The makers take the next block
// with one atomic step and each one waits only for its own slot: for the
// writing thread to free it (the block a window's length before written), and
// the writing thread waits for the block it writes next to be made. Every
// wait is on the one word that ends it, so a thread is woken only by the step
// it waits for, never by the others' progress.
//
// A maker that throws marks its block made all the same, the exception in
// the slot's failure: the writing thread, which takes the blocks in order,
// stops at the first failed one and never waits for one that will not come.
// Every block before a failed one was taken by some maker before it, and is
// made; blocks after it are no longer made, only taken and left.
class BlockWindow {
 public:
  BlockWindow(BlockPlan plan, const FrameBlockMaker& make, int makers, long long failAtBlock)
      : make_(make),
        plan_(std::move(plan)),
        slots_(static_cast<std::size_t>(kBlocksPerThread) * makers),
        failAtBlock_(failAtBlock) {}

  // The helpers given the window's work: while all of them are at it, the
  // writing thread leaves the blocks after the one it waits for to them.
  void expectHelpers(int helpers) { helpers_ = helpers; }

  // Makes blocks until there are none left to make or the window is stopped.
  void work() {
    working_.fetch_add(1, std::memory_order_relaxed);
    struct Leaving {
      std::atomic<int>& working;
      ~Leaving() { working.fetch_sub(1, std::memory_order_relaxed); }
    } leaving{working_};
    while (!stopped_.load(std::memory_order_acquire)) {
      long long n = next_.fetch_add(1, std::memory_order_relaxed);
      if (n >= plan_.count() || n > firstFailed_.load(std::memory_order_relaxed)) return;
      Slot& slot = slotOf(n);
      const std::uint32_t round = roundOf(n);
      for (;;) {
        std::uint32_t free = slot.freeFor.load(std::memory_order_acquire);
        if (free == round) break;
        if (stopped_.load(std::memory_order_acquire)) return;
        slot.freeFor.wait(free, std::memory_order_acquire);
      }
      makeInto(slot, n);
    }
  }

  struct MadeBlock {
    const BlockText& text;
    const std::exception_ptr& failure;  // what its maker threw, else null
  };

  // Block number n once it is made, blocks before it written; while it is
  // being made the calling thread makes later ones in free slots, unless
  // every helper is making blocks already: a block it began would then hold
  // up the writing of the ones the helpers finish meanwhile. Block n itself
  // it makes whenever no maker has taken it yet.
  MadeBlock await(long long n) {
    Slot& slot = slotOf(n);
    const std::uint32_t made = roundOf(n) + 1;
    for (;;) {
      std::uint32_t seen = slot.made.load(std::memory_order_acquire);
      if (seen == made) return {slot.text, slot.failure};
      long long next = next_.load(std::memory_order_relaxed);
      const bool helped = working_.load(std::memory_order_relaxed) >= helpers_;
      if (next < plan_.count() && next < n + static_cast<long long>(slots_.size()) &&
          next <= firstFailed_.load(std::memory_order_relaxed) && (next <= n || !helped)) {
        if (next_.compare_exchange_weak(next, next + 1, std::memory_order_relaxed)) makeInto(slotOf(next), next);
        continue;
      }
      slot.made.wait(seen, std::memory_order_acquire);
    }
  }

  // Block number n was written: its slot takes the block a window later.
  void release(long long n) {
    Slot& slot = slotOf(n);
    slot.freeFor.store(roundOf(n) + 1, std::memory_order_release);
    slot.freeFor.notify_all();
  }

  // Called by the writing thread when it writes no more: makers waiting for
  // a slot give up, the blocks being made are finished and left.
  void stop() {
    stopped_.store(true, std::memory_order_release);
    for (Slot& slot : slots_) {
      // Any change wakes the slot's waiter, which then sees the stop.
      slot.freeFor.fetch_add(kStopStep, std::memory_order_acq_rel);
      slot.freeFor.notify_all();
    }
  }

 private:
  // A slot on cache lines of its own: the words one thread sets and another
  // waits on are not shared with a neighbour's.
  struct alignas(64) Slot {
    std::atomic<std::uint32_t> freeFor{0};  // the round the slot is free for
    std::atomic<std::uint32_t> made{0};     // the round last made in it, plus 1
    BlockText text;
    std::exception_ptr failure;  // what the maker of the block in it threw
  };

  // Far from any round a waiter compares with.
  static constexpr std::uint32_t kStopStep = 0x80000000U;

  Slot& slotOf(long long n) { return slots_[static_cast<std::size_t>(n) % slots_.size()]; }
  // How many times the window went round before block n, in the 32 bits a
  // wait takes directly: only equality is compared, so it may wrap.
  std::uint32_t roundOf(long long n) const { return static_cast<std::uint32_t>(n / static_cast<long long>(slots_.size())); }

  // The slot is this thread's alone until the block is marked made.
  void makeInto(Slot& slot, long long n) {
    Block block = plan_.at(n);
    slot.text.clear();
    slot.failure = nullptr;
    try {
      if (n == failAtBlock_) throw std::bad_alloc();
      make_(block.table, block.first, block.last, slot.text);
    } catch (...) {
      slot.failure = std::current_exception();
      // Only a hint to stop making later blocks: the writing thread learns of
      // the failure from the slot.
      long long failed = firstFailed_.load(std::memory_order_relaxed);
      while (n < failed && !firstFailed_.compare_exchange_weak(failed, n, std::memory_order_relaxed)) {
      }
    }
    slot.made.store(roundOf(n) + 1, std::memory_order_release);
    slot.made.notify_all();
  }

  const FrameBlockMaker& make_;
  const BlockPlan plan_;
  std::vector<Slot> slots_;
  const long long failAtBlock_;
  int helpers_ = 0;
  alignas(64) std::atomic<long long> next_{0};  // the next block to be made
  std::atomic<int> working_{0};                 // helpers inside work()
  alignas(64) std::atomic<bool> stopped_{false};
  // The first block whose maker threw, as far as the makers know yet.
  std::atomic<long long> firstFailed_{std::numeric_limits<long long>::max()};
};

// The makers the tables are worth: one for tables too short for helpers to
// pay, else as many as were asked for, up to one per block and to what the
// pool's workers and the calling thread can take.
int makersFor(const BlockPlan& plan, const FrameBlockMakers& makers) {
  if (plan.fullBlocks() < static_cast<double>(kMinBlocksForHelpers)) return 1;
  long long most = plan.count();
  if (makers.pool != nullptr) most = std::min<long long>(most, makers.pool->workerCount() + 1LL);
  return static_cast<int>(std::clamp<long long>(makers.threads, 1, most));
}

}  // namespace

FrameTablesWritten writeFrameTables(std::span<const FrameTable> tables, const FrameBlockMaker& make,
                                    FrameTableSink& sink, const FrameBlockMakers& makers) {
  BlockPlan plan(tables);
  const int count = makersFor(plan, makers);
  BlockWindow window(std::move(plan), make, count, makers.failAtBlock);
  // The pool, the helpers' group and the stop are destroyed in the reverse
  // order, on every way out: the window is stopped, the helpers no worker
  // began are dropped and the others end, then the write's own threads.
  std::optional<platform::WorkerPool> own;
  std::optional<platform::TaskGroup> helpers;
  struct StopOnExit {
    BlockWindow& window;
    std::optional<platform::TaskGroup>& helpers;
    ~StopOnExit() {
      window.stop();
      if (helpers) helpers->cancel();
    }
  } stopOnExit{window, helpers};
  FrameTablesWritten written;
  if (count > 1) {
    try {
      platform::WorkerPool* pool = makers.pool != nullptr ? makers.pool : &own.emplace(count - 1);
      helpers.emplace(*pool);
      for (; written.helpers < count - 1; ++written.helpers) helpers->run([&window] { window.work(); });
    } catch (const std::exception&) {
      // Out of memory: the calling thread makes the blocks of the helpers
      // that could not be given.
    }
    window.expectHelpers(written.helpers);
  }

  sink.starting();
  if (sink.failed()) {
    written.table = 0;
    written.frame = tables.empty() ? 0 : tables.front().first - 1;
    return written;
  }
  long long n = 0;
  for (std::size_t t = 0; t < tables.size(); ++t) {
    const FrameTable& table = tables[t];
    sink.opening(t);
    written.table = t;
    if (sink.failed()) {
      written.frame = table.first - 1;
      return written;
    }
    long long perBlock = BlockPlan::perBlockOf(table);
    long long blocks = BlockPlan::blocksOf(table);
    for (long long i = 0; i < blocks; ++i, ++n) {
      BlockWindow::MadeBlock block = window.await(n);
      long long frame = table.first + i * perBlock;
      if (block.failure) {
        written.frame = frame - 1;
        written.failure = block.failure;
        return written;
      }
      std::size_t rows = sink.rows(block.text);
      if (sink.failed()) {
        // A failure the sink finds only after its last row stops the table there.
        std::size_t failedRow = std::min(rows, std::max<std::size_t>(block.text.rowCount(), 1) - 1);
        written.frame = frame + static_cast<long long>(failedRow);
        return written;
      }
      window.release(n);
    }
    sink.closing(t);
    if (sink.failed()) {
      written.frame = table.last;
      return written;
    }
  }
  written.table = tables.size();
  written.frame = 0;
  return written;
}
