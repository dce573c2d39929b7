// The memory budget of the mecha model: what the parts, wireframes and mecha
// copies built while one frame file is read may take in all.
#pragma once

// Units copy the mechas they place, at every level, so a few small designs
// that each place the next one twice ask for memory that doubles per level:
// sixteen levels took over 2 GB for one object. Everything built while one
// frame file is read (designs loaded, units placed, each object's copy of its
// mecha) is counted against this many bytes, before it is built; what would
// pass it is refused, and the frame file is unusable. About 1 GB, which keeps
// the program within what a modest machine has to spare.
inline constexpr long long kMaxModelBytes = 1LL << 30;

// Bytes the heap takes for one allocation beyond what was asked.
inline constexpr long long kAllocationOverhead = 16;

// The budget of the reading in progress.
class ModelMemory {
 public:
  // Counts bytes against limit(); false, with nothing counted, when
  // they would pass it, and refused() holds from then on. Outside any scope
  // (ModelMemoryScope) nothing is counted and everything is allowed.
  bool take(long long bytes);
  bool refused() const { return refused_; }
  long long used() const { return used_; }
  // The bound in bytes: kMaxModelBytes unless a test set another.
  long long limit() const { return limit_; }
  void setLimit(long long bytes) { limit_ = bytes; }

  // Back to the state of a fresh run: the default limit, nothing used or
  // refused, no scope open.
  void reset() { *this = ModelMemory(); }

  // The outermost scope starts from nothing; refused() stays as it was after
  // the scope, for the caller to tell why a reading failed.
  void beginScope();
  void endScope() {
    if (scopes_ > 0) --scopes_;
  }

 private:
  long long limit_ = kMaxModelBytes;
  long long used_ = 0;
  bool refused_ = false;
  int scopes_ = 0;
};

// Opens a scope of a budget for as long as it lives.
class ModelMemoryScope {
 public:
  explicit ModelMemoryScope(ModelMemory& budget) : budget_(budget) { budget_.beginScope(); }
  ~ModelMemoryScope() { budget_.endScope(); }
  ModelMemoryScope(const ModelMemoryScope&) = delete;
  ModelMemoryScope& operator=(const ModelMemoryScope&) = delete;

 private:
  ModelMemory& budget_;
};
