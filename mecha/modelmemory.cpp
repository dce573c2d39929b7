// The memory budget of the mecha model.
#include "mecha/modelmemory.h"

bool ModelMemory::take(long long bytes) {
  if (scopes_ == 0) return true;
  // Comparing with the remainder avoids overflow in used_ + bytes. After one refusal even a
  // request that would fit fails.
  if (refused_ || bytes > limit_ - used_) {
    refused_ = true;
    return false;
  }
  used_ += bytes;
  return true;
}

void ModelMemory::beginScope() {
  if (scopes_++ > 0) return;
  used_ = 0;
  refused_ = false;
}
