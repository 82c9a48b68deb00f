#include "toolchain/fortran86/node_pool.h"

#include <memory>
#include <mutex>
#include <vector>

namespace toolchain::fortran86 {

void* node_chunk(std::size_t bytes) {
  // Never destroyed (a tree may outlive the statics) and kept reachable, so that a leak
  // checker does not count the chunks as lost.
  static std::mutex guard;
  static auto* chunks = new std::vector<std::unique_ptr<std::max_align_t[]>>;
  auto chunk = std::make_unique_for_overwrite<std::max_align_t[]>(bytes / sizeof(std::max_align_t) + 1);
  void* p = chunk.get();
  std::lock_guard<std::mutex> lock(guard);
  chunks->push_back(std::move(chunk));
  return p;
}

}  // namespace toolchain::fortran86
