// Tables of per-frame rows made in blocks of frames on several threads and
// written in order by one: the body of a motion file, its rows evaluated and
// formatted while earlier ones are being written.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace platform {
class WorkerPool;
}

// The text of a block, made in place: a piece asks for room at the end, fills
// it and says where it ended; endRow marks the end of each frame's row. The
// storage is kept from block to block.
class BlockText {
 public:
  // At least size writable bytes at the end of the text.
  char* room(std::size_t size) {
    if (capacity_ - used_ < size) grow(size);
    return bytes_.get() + used_;
  }
  // The text now ends at end, within the room last asked for.
  void endAt(const char* end) { used_ = static_cast<std::size_t>(end - bytes_.get()); }
  void append(std::string_view piece) {
    // Most pieces are a few bytes: copied here rather than by a library call.
    char* out = room(piece.size());
    for (char c : piece) *out++ = c;
    used_ += piece.size();
  }
  void endRow() { rowEnds_.push_back(used_); }
  void clear() {
    used_ = 0;
    rowEnds_.clear();
  }
  std::string_view view() const { return {bytes_.get(), used_}; }
  std::size_t rowCount() const { return rowEnds_.size(); }
  // Where each row ends, as offsets into view().
  std::span<const std::size_t> rowEnds() const { return rowEnds_; }
  // Row i, 0 <= i < rowCount.
  std::string_view row(std::size_t i) const {
    std::size_t start = i == 0 ? 0 : rowEnds_[i - 1];
    return {bytes_.get() + start, rowEnds_[i] - start};
  }

 private:
  void grow(std::size_t size);

  std::unique_ptr<char[]> bytes_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  std::vector<std::size_t> rowEnds_;
};

// The rows of frames first to last (none when last < first), made in blocks
// of framesPerBlock frames (at least 1).
struct FrameTable {
  long long first = 0;
  long long last = -1;
  long long framesPerBlock = 1;
};

// Where the tables go, called on the writing thread only, in file order: what
// comes before them, each table's opening, its rows a block at a time (each
// row one write, so that a failed write stops the table at a row), its
// closing.
class FrameTableSink {
 public:
  virtual ~FrameTableSink() = default;
  // Once, before the first table's opening, the makers already given their
  // work: what the file carries before the tables, written while the first
  // blocks are made. It must only read what the makers read too.
  virtual void starting() {}
  virtual void opening(std::size_t table) = 0;
  // Writes the rows of a block in order; returns how many were written before
  // the one whose write failed (all of them when none failed), nothing
  // written after that one.
  virtual std::size_t rows(const BlockText& text) = 0;
  virtual void closing(std::size_t table) = 0;
  // True once a write failed: from then on nothing more is made or written.
  virtual bool failed() const = 0;
};

// Appends the rows of frames first to last of a table to text, each ended by
// endRow. Called on any of the threads, for the blocks in any order, once for
// each block; it must only read what the other threads read too. What it
// throws ends the write (see writeFrameTables).
using FrameBlockMaker = std::function<void(std::size_t table, long long first, long long last, BlockText& text)>;

// How far the tables were written: all of them, or up to the failed write,
// which was in table `table` (tables.size() for none), in the row of frame
// `frame` (first - 1 when it was the opening; last when it was the closing).
// When the making of a block failed instead, failure holds what its maker
// threw and the rows written end before that block: table `table` up to frame
// `frame`, first - 1 when none of its rows were.
struct FrameTablesWritten {
  std::size_t table = 0;
  long long frame = 0;
  std::exception_ptr failure;
  // The makers started besides the calling thread: threads of the write's
  // own, or tasks given to the pool.
  int helpers = 0;
};

// Tables of fewer rows than this many full blocks are made on the calling
// thread alone, no thread started and no task given to a pool. A block is
// about a thousand rows, some half a millisecond to make and write; helpers
// started for a write (threads started and joined, or tasks taken from a
// pool's queue, and the first blocks they wait for) cost about what they
// save until there are three or four blocks to share: one write alone on
// eight threads took 1.03 times as long as on one for two blocks, 0.90 for
// three and 0.82 for four. Four rather than three: when files are written at
// once, the helpers of a short write only take the cores another file would
// use.
inline constexpr long long kMinBlocksForHelpers = 4;

// Who makes the blocks: up to `threads` makers (the calling thread one of
// them), never more than the blocks of the tables or the pool's workers and
// the calling thread can take.
struct FrameBlockMakers {
  int threads = 1;
  // Where the helpers come from: null, threads of the write's own, started
  // for it and joined before it returns; else tasks given to this pool, which
  // the write never waits for a worker to take: the calling thread makes
  // every block that no worker does, so a pool whose workers are all busy
  // (or of none) still sees the write finish.
  platform::WorkerPool* pool = nullptr;
  // For tests only: block number failAtBlock of the tables (0 the first)
  // is not made, std::bad_alloc thrown in its maker's place on the thread
  // that was to make it. Negative for none.
  long long failAtBlock = -1;
};

// Writes the tables to sink, their blocks made by make on the makers (the
// calling one included, which makes blocks itself while it waits for the next
// one to write). At most a few blocks per maker are held at any time,
// whatever the number of frames. Stops at the first failed write or at the
// block whose maker threw, the blocks before it written: a maker's exception
// never leaves a thread, it is handed back in failure.
FrameTablesWritten writeFrameTables(std::span<const FrameTable> tables, const FrameBlockMaker& make,
                                    FrameTableSink& sink, const FrameBlockMakers& makers);
