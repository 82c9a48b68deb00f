#include "toolchain/fortran86/node_pool.h"

#include <memory>
#include <mutex>
#include <vector>

namespace toolchain::fortran86 {
namespace {

void* new_chunk(std::size_t bytes) {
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

// The pools that have cut a chunk on this thread, in the order they first did, and how
// deep the scopes are.
struct ThreadPools {
  std::vector<PoolLists*> pools;
  int scopes = 0;
};
thread_local ThreadPools thread_pools;

}  // namespace

void next_chunk(PoolLists& l, std::size_t bytes) {
  if (l.chunks.empty()) thread_pools.pools.push_back(&l);
  if (l.chunk == l.chunks.size()) l.chunks.push_back(static_cast<char*>(new_chunk(bytes)));
  l.next = l.chunks[l.chunk++];
}

PoolScope::PoolScope() {
  if (thread_pools.scopes++ > 0) return;
  start_.reserve(thread_pools.pools.size());
  for (const PoolLists* l : thread_pools.pools) start_.push_back({l->next, l->left, l->chunk});
}

PoolScope::~PoolScope() {
  if (--thread_pools.scopes > 0) return;
  // Those used before the scope go back to their places, the ones first used inside it
  // to their first chunk.
  for (std::size_t i = 0; i < thread_pools.pools.size(); ++i) {
    PoolLists& l = *thread_pools.pools[i];
    const Place p = i < start_.size() ? start_[i] : Place{nullptr, 0, 0};
    l.free = nullptr;
    l.next = p.next;
    l.left = p.left;
    l.chunk = p.chunk;
  }
}

}  // namespace toolchain::fortran86
