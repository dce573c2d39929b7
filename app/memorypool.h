// The working memory pool that start-up reserves for the toolset's older shape
// reader: a table of block pointers and a first block. No conversion draws on
// it; it is kept so that start-up fails where it always did when memory is
// short.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class MemoryPool {
 public:
  static constexpr std::size_t kBlockTableSize = 1024;  // block pointers
  static constexpr std::size_t kBlockSize = 1048576;    // bytes of the first block

  // Reserves the table (with its terminating null entry) and the first block;
  // false when either allocation fails.
  bool reserve();
  void release();
  bool reserved() const { return !blocks_.empty() && blocks_.front() != nullptr; }

 private:
  std::vector<std::byte*> blocks_;  // entries point into storage_; the last is null
  std::vector<std::unique_ptr<std::byte[]>> storage_;
};
