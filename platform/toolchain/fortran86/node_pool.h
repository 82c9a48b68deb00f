// Storage for the nodes of the tree and its symbols (Expr, Stmt, Symbol): a compile makes and drops tens of
// thousands of them, each of one size, so they come from large chunks and, given back,
// wait on a free list for the next node of that size instead of going through the
// general allocator. Each thread has its own lists; a node may be given back on any
// thread. Chunks live as long as the program, so the storage held is the most the
// trees of a thread ever needed at once. Under the address sanitizer the nodes come
// from the general allocator, so that it still sees each one.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace toolchain::fortran86 {

#if defined(__SANITIZE_ADDRESS__)
#define FORTRAN86_NODE_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FORTRAN86_NODE_POOL 0
#endif
#endif
#ifndef FORTRAN86_NODE_POOL
#define FORTRAN86_NODE_POOL 1
#endif

// One pool's state on one thread: blocks given back, and the chunk being cut into blocks.
struct PoolFree {
  PoolFree* next;
};
struct PoolLists {
  PoolFree* free = nullptr;
  char* next = nullptr;
  std::size_t left = 0;  // blocks still to cut from `next` on
  // The thread's chunks of this pool, in the order they were first cut.
  std::vector<char*> chunks;
  std::size_t chunk = 0;  // chunks[chunk - 1] is being cut
};

// Moves `l` on to its next chunk of `bytes` bytes, making one (never given back) when it
// has cut them all; sets `next` and leaves `left` zero for the caller to fill.
void next_chunk(PoolLists& l, std::size_t bytes);

// When the outermost one on a thread ends, the thread's pools go back to cutting blocks
// where they stood when it began, with empty free lists: blocks given back in a tree's
// order of destruction come back scattered over all the chunks, and the next tree built
// from them would be spread over as many cache lines and pages. Every node taken on the
// thread while it lives must have been given back when it ends (a compile's tree); nodes
// taken before it are left where they are.
class PoolScope {
 public:
  PoolScope();
  ~PoolScope();
  PoolScope(const PoolScope&) = delete;
  PoolScope& operator=(const PoolScope&) = delete;

 private:
  struct Place {
    char* next;
    std::size_t left, chunk;
  };
  std::vector<Place> start_;  // of the thread's pools at the outermost scope's start
};

template <std::size_t kSize>
class NodePool {
  static_assert(kSize >= sizeof(void*));

 public:
  static void* take() {
#if FORTRAN86_NODE_POOL
    Lists& l = lists_;
    if (Free* f = l.free) {
      l.free = f->next;
      return f;
    }
    if (l.left == 0) {
      next_chunk(l, kPerChunk * kBlock);
      l.left = kPerChunk;
    }
    --l.left;
    void* p = l.next;
    l.next += kBlock;
    return p;
#else
    return ::operator new(kSize);
#endif
  }

  static void give(void* p) {
#if FORTRAN86_NODE_POOL
    Free* f = static_cast<Free*>(p);
    f->next = lists_.free;
    lists_.free = f;
#else
    ::operator delete(p);
#endif
  }

 private:
  using Free = PoolFree;
  static constexpr std::size_t kBlock =
      (kSize + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
  static constexpr std::size_t kPerChunk = 256;
  using Lists = PoolLists;
  static inline thread_local Lists lists_;
};

// Storage of `bytes` bytes for the tree's small vectors: up to 256 bytes from the pool of
// the next size up, larger (and all under the address sanitizer, which then sees the
// size asked for) from the general allocator.
inline void* take_storage(std::size_t bytes) {
  if constexpr (!FORTRAN86_NODE_POOL) return ::operator new(bytes);
  if (bytes <= 16) return NodePool<16>::take();
  if (bytes <= 32) return NodePool<32>::take();
  if (bytes <= 64) return NodePool<64>::take();
  if (bytes <= 128) return NodePool<128>::take();
  if (bytes <= 256) return NodePool<256>::take();
  return ::operator new(bytes);
}
inline void give_storage(void* p, std::size_t bytes) {
  if constexpr (!FORTRAN86_NODE_POOL) return ::operator delete(p);
  if (bytes <= 16) return NodePool<16>::give(p);
  if (bytes <= 32) return NodePool<32>::give(p);
  if (bytes <= 64) return NodePool<64>::give(p);
  if (bytes <= 128) return NodePool<128>::give(p);
  if (bytes <= 256) return NodePool<256>::give(p);
  ::operator delete(p);
}

// The allocator of those vectors (a node's operands, a block's statements, a statement's
// characters): most are small, and a compile makes thousands of them.
template <typename T>
struct NodeAllocator {
  using value_type = T;
  NodeAllocator() = default;
  template <typename U>
  NodeAllocator(const NodeAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(take_storage(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) { give_storage(p, n * sizeof(T)); }
  friend bool operator==(const NodeAllocator&, const NodeAllocator&) { return true; }
};

}  // namespace toolchain::fortran86
