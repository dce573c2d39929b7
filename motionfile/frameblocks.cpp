// The blocks of frame tables: a window of them filled by a few threads, the
// writing thread taking them in order.
#include "motionfile/frameblocks.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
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
class BlockWindow {
 public:
  BlockWindow(BlockPlan plan, const FrameBlockMaker& make, int threads)
      : make_(make), plan_(std::move(plan)), slots_(static_cast<std::size_t>(kBlocksPerThread) * threads) {}

  // Makes blocks until there are none left to make or the window is stopped.
  void work() {
    while (!stopped_.load(std::memory_order_acquire)) {
      long long n = next_.fetch_add(1, std::memory_order_relaxed);
      if (n >= plan_.count()) return;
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

  // The text of block number n once it is made, blocks before it written;
  // while it is being made the calling thread makes later ones in free slots.
  const BlockText& await(long long n) {
    Slot& slot = slotOf(n);
    const std::uint32_t made = roundOf(n) + 1;
    for (;;) {
      std::uint32_t seen = slot.made.load(std::memory_order_acquire);
      if (seen == made) return slot.text;
      long long next = next_.load(std::memory_order_relaxed);
      if (next < plan_.count() && next < n + static_cast<long long>(slots_.size())) {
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
    make_(block.table, block.first, block.last, slot.text);
    slot.made.store(roundOf(n) + 1, std::memory_order_release);
    slot.made.notify_all();
  }

  const FrameBlockMaker& make_;
  const BlockPlan plan_;
  std::vector<Slot> slots_;
  alignas(64) std::atomic<long long> next_{0};  // the next block to be made
  alignas(64) std::atomic<bool> stopped_{false};
};

}  // namespace

FrameTablesWritten writeFrameTables(std::span<const FrameTable> tables, const FrameBlockMaker& make,
                                    FrameTableSink& sink, int threads) {
  // A thread beyond one per block would find nothing to make: a motion of a
  // few blocks starts no more helpers than it has blocks besides the first.
  BlockPlan plan(tables);
  threads = static_cast<int>(std::clamp<long long>(threads, 1, std::max(plan.count(), 1LL)));
  BlockWindow window(std::move(plan), make, threads);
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
    long long perBlock = BlockPlan::perBlockOf(table);
    long long blocks = BlockPlan::blocksOf(table);
    for (long long i = 0; i < blocks; ++i, ++n) {
      const BlockText& text = window.await(n);
      long long frame = table.first + i * perBlock;
      std::size_t written = sink.rows(text);
      if (sink.failed()) {
        // A failure the sink finds only after its last row stops the table there.
        std::size_t failedRow = std::min(written, std::max<std::size_t>(text.rowCount(), 1) - 1);
        return {t, frame + static_cast<long long>(failedRow)};
      }
      window.release(n);
    }
    sink.closing(t);
    if (sink.failed()) return {t, table.last};
  }
  return {tables.size(), 0};
}
