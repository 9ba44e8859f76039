#include "core/SmallBlockPool.h"

#include <cstdint>
#include <cstring>

#include "core/Log.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SQ_POOL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SQ_POOL_ASAN 1
#endif
#ifdef SQ_POOL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Freed payloads are poisoned under ASan so that a use after free of a list
// node or hash entry is still caught. The last 8 bytes of a block stay
// addressable: they hold the next block's tag.
void PoisonFree(unsigned char* p, int sizeClass) {
#ifdef SQ_POOL_ASAN
  ASAN_POISON_MEMORY_REGION(p, SmallBlockPool::BlockBytes(sizeClass) - 8);
#else
  (void)p, (void)sizeClass;
#endif
}
void UnpoisonInUse(unsigned char* p, int sizeClass) {
#ifdef SQ_POOL_ASAN
  ASAN_UNPOISON_MEMORY_REGION(p, SmallBlockPool::BlockBytes(sizeClass) - 8);
#else
  (void)p, (void)sizeClass;
#endif
}

// The first payload of a region sits one alignment step in, so that its tag
// byte has somewhere to live.
constexpr std::size_t kRegionLead = SmallBlockPool::kAlignment;

#ifdef SQ_POOL_ASAN
// The leak checker reads all static memory at every exit, a 64 MB arena too
// (most of it never touched): a second per test process. Under ASan the
// program's pool cuts its blocks from heap chunks of 1 MB, each one read only
// once it exists; the arena's own code is the same for any pool and is
// tested with arenas of its own.
constinit SmallBlockPool g_pool(nullptr, 0, std::size_t(1) << 20);
#else
alignas(SmallBlockPool::kAlignment) unsigned char g_arena[SmallBlockPool::kArenaBytes];
constinit SmallBlockPool g_pool(g_arena, SmallBlockPool::kArenaBytes, SmallBlockPool::kArenaBytes);
#endif

}  // namespace

// A heap chunk: this header (one alignment step), then chunkBytes of blocks.
struct alignas(SmallBlockPool::kAlignment) SmallBlockPool::Chunk {
  Chunk* previous;
};

SmallBlockPool& SmallBlockPool::Program() { return g_pool; }

void* SmallBlockPool::Allocate(std::size_t size) {
  int c = ClassOf(size);
  if (c == kClassCount) {
    // Too big for the pool: the general heap, with a header that carries the heap tag.
    if (size > SIZE_MAX - kAlignment) throw std::bad_alloc();
    auto* base = static_cast<unsigned char*>(::operator new(size + kAlignment, std::align_val_t(kAlignment)));
    base[kAlignment - 1] = kHeapTag;
    ++live_[kClassCount];
    return base + kAlignment;
  }
  ++live_[c];
  if (auto* head = static_cast<unsigned char*>(freeLists_[c])) {
    UnpoisonInUse(head, c);
    void* next;
    std::memcpy(&next, head, sizeof next);
    freeLists_[c] = next;
    head[-1] = static_cast<unsigned char>(c);
    return head;
  }
  unsigned char* p = CutBlock(c);
  p[-1] = static_cast<unsigned char>(c);
  return p;
}

unsigned char* SmallBlockPool::CutBlock(int c) {
  std::size_t bytes = BlockBytes(c);
  if (!arenaStarted_) {
    arenaStarted_ = true;
    if (arena_ && arenaBytes_ > kRegionLead) {
      bump_ = arena_ + kRegionLead;
      end_ = arena_ + arenaBytes_;
    }
  }
  if (!bump_ || static_cast<std::size_t>(end_ - bump_) < bytes) {
    // The rest of the exhausted region stays unused.
    NewChunk();
  }
  unsigned char* p = bump_;
  bump_ += bytes;
  return p;
}

unsigned char* SmallBlockPool::NewChunk() {
  std::size_t payload = chunkBytes_ < kRegionLead + 256 ? kRegionLead + 256 : chunkBytes_;
  void* mem = nullptr;
  try {
    mem = ::operator new(sizeof(Chunk) + payload, std::align_val_t(kAlignment));
  } catch (const std::bad_alloc&) {
    LogMessage(5, "SmallBlockPool: the system refused a heap chunk of %zu bytes", payload);
    throw;
  }
  auto* chunk = static_cast<Chunk*>(mem);
  chunk->previous = chunks_;
  chunks_ = chunk;
  ++chunkCount_;
  auto* base = reinterpret_cast<unsigned char*>(chunk + 1);
  bump_ = base + kRegionLead;
  end_ = base + payload;
  return bump_;
}

void SmallBlockPool::Release(void* ptr) {
  if (!ptr) return;
  auto* p = static_cast<unsigned char*>(ptr);
  unsigned char tag = p[-1];
  if (tag == kHeapTag) {
    --live_[kClassCount];
    ::operator delete(p - kAlignment, std::align_val_t(kAlignment));
    return;
  }
  if (tag >= kClassCount) {
    LogMessage(5, "SmallBlockPool: freeing a block with a bad tag %d; ignored", tag);
    return;
  }
  --live_[tag];
  std::memcpy(p, &freeLists_[tag], sizeof(void*));
  freeLists_[tag] = p;
  PoisonFree(p, tag);
}

bool SmallBlockPool::Rewind() {
  for (int c = 0; c < kClassCount; ++c) {
    if (live_[c] != 0) {
      LogMessage(5, "SmallBlockPool: reset refused, %d blocks of class %d are still in use", live_[c], c);
      return false;
    }
  }
  // Free lists point into the memory being rewound: they go too.
  for (auto& head : freeLists_) head = nullptr;
  while (chunks_) {
    Chunk* previous = chunks_->previous;
    ::operator delete(chunks_, std::align_val_t(kAlignment));
    chunks_ = previous;
  }
  chunkCount_ = 0;
  bump_ = end_ = nullptr;
  arenaStarted_ = false;
#ifdef SQ_POOL_ASAN
  if (arena_) ASAN_UNPOISON_MEMORY_REGION(arena_, arenaBytes_);
#endif
  return true;
}

int SmallBlockPool::LiveCount(int sizeClass) const {
  return sizeClass >= 0 && sizeClass <= kClassCount ? live_[sizeClass] : 0;
}

int SmallBlockPool::HeapChunkCount() const { return chunkCount_; }

#undef SQ_POOL_ASAN
