// The working memory pool reserved at start-up.
#include "app/memorypool.h"

#include <new>

// Allocates the pool all or nothing: reserve starts from an empty pool and, when either allocation
// throws, frees what it got before returning false.
bool MemoryPool::reserve() {
  release();
  try {
    blocks_.assign(kBlockTableSize + 1, nullptr);
    storage_.push_back(std::make_unique_for_overwrite<std::byte[]>(kBlockSize));
  } catch (const std::bad_alloc&) {
    release();
    return false;
  }
  blocks_.front() = storage_.front().get();
  return true;
}

void MemoryPool::release() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  storage_.clear();
}
