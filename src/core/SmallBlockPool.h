// The program-wide allocator of small records (list nodes, hash entries,
// effect and AI records). Blocks come from a free list of their size class or
// from a bump pointer through one large static arena, then through 64 MB heap
// chunks; memory is never given back while the program runs.
//
// Every payload is 16-byte aligned and at least 15 bytes long (room for a
// 64-bit free-list link). The byte just before a payload is its class tag, so
// Free needs no size. Requests above the largest class go to the general heap
// with a heap tag and come back through the same Free.
//
// Not thread-safe: the pool belongs to the main thread.
#pragma once
#include <cstddef>
#include <new>
#include <utility>

class SmallBlockPool {
 public:
  static constexpr int kClassCount = 63;              // classes 0..62 serve sizes 0..251
  static constexpr std::size_t kLargestPooled = 251;  // above this: general heap
  static constexpr std::size_t kAlignment = 16;
  static constexpr std::size_t kArenaBytes = std::size_t(64) << 20;
  static constexpr unsigned char kHeapTag = 0xFF;

  // A pool cutting blocks from `arena` (16-byte aligned, may be null) and then
  // from heap chunks of `chunkBytes`.
  constexpr SmallBlockPool(unsigned char* arena, std::size_t arenaBytes, std::size_t chunkBytes)
      : arena_(arena), arenaBytes_(arenaBytes), chunkBytes_(chunkBytes) {}
  SmallBlockPool(const SmallBlockPool&) = delete;
  SmallBlockPool& operator=(const SmallBlockPool&) = delete;

  void* Allocate(std::size_t size);
  void Release(void* p);
  // Rewinds the arena and frees the heap chunks. Refused (logged) while any
  // pooled block is live, since that memory would be handed out twice.
  bool Rewind();

  // Live blocks of a class (kClassCount = heap-served requests).
  int LiveCount(int sizeClass) const;
  int HeapChunkCount() const;
  // Payload bytes of a block of this class (>= every size it serves). Only
  // the size asked for may be used.
  static constexpr std::size_t Capacity(int sizeClass) { return BlockBytes(sizeClass) - 1; }
  static constexpr int ClassOf(std::size_t size) {
    return size <= kLargestPooled ? static_cast<int>(size / 4) : kClassCount;
  }
  // Bytes one block of the class takes from its region.
  static constexpr std::size_t BlockBytes(int sizeClass) {
    return (static_cast<std::size_t>(sizeClass) * 4 + 4 + kAlignment - 1) & ~(kAlignment - 1);
  }

  // The program's pool (64 MB static arena).
  static SmallBlockPool& Program();
  static void* Alloc(std::size_t size) { return Program().Allocate(size); }
  static void Free(void* p) { Program().Release(p); }
  static bool Reset() { return Program().Rewind(); }

 private:
  struct Chunk;
  unsigned char* CutBlock(int sizeClass);
  unsigned char* NewChunk();

  unsigned char* arena_;
  std::size_t arenaBytes_;
  std::size_t chunkBytes_;
  unsigned char* bump_ = nullptr;  // next payload address in the current region
  unsigned char* end_ = nullptr;   // end of the current region
  bool arenaStarted_ = false;
  Chunk* chunks_ = nullptr;  // newest first
  int chunkCount_ = 0;
  void* freeLists_[kClassCount] = {};
  int live_[kClassCount + 1] = {};
};

// Construct / destroy a record in the program's pool.
template <class T, class... Args>
T* PoolNew(Args&&... args) {
  static_assert(alignof(T) <= SmallBlockPool::kAlignment);
  return new (SmallBlockPool::Alloc(sizeof(T))) T(std::forward<Args>(args)...);
}
template <class T>
void PoolDelete(T* p) {
  if (!p) return;
  p->~T();
  SmallBlockPool::Free(p);
}
