// Freed messages wait here for reuse: any thread frees and takes (the
// network's and the main one). Each thread keeps a few of its own, so the
// steady stream of a frame takes and gives back without the shared lock;
// the rest wait in the locked shared list.
#include <mutex>
#include <vector>

#include "MultiPlayer/GameMessage.h"
#include "MultiPlayer/GameMessagePool.h"

namespace {

// As many as a busy frame keeps in flight; more are freed for good.
constexpr std::size_t kPooledMessages = 1024;
// Kept by each thread before the shared list.
constexpr std::size_t kThreadMessages = 64;
// A buffer grown larger than this (a scenario file) is not kept.
constexpr std::size_t kPooledPayloadBytes = 4096;

struct GameMessagePool {
  std::mutex lock;
  std::vector<GameMessage*> free;
  GameMessagePool() { free.reserve(kPooledMessages); }
};

// Never destroyed: messages held by other statics are freed into it at exit.
GameMessagePool& Pool() {
  static GameMessagePool* pool = new GameMessagePool();
  return *pool;
}

// A thread's own messages. Plain data, so it can still be read after its
// thread's closer ran (statics freed at exit come after it): a closed cache
// sends everything to the shared list.
struct ThreadCache {
  GameMessage* items[kThreadMessages];
  std::size_t count;
  bool closed;
};
thread_local ThreadCache tCache{};

void GiveToPool(GameMessage* m) {
  GameMessagePool& pool = Pool();
  {
    std::lock_guard<std::mutex> g(pool.lock);
    if (pool.free.size() < kPooledMessages) {
      pool.free.push_back(m);
      return;
    }
  }
  delete m;
}

// Hands a thread's messages to the shared list when the thread ends.
struct ThreadCacheCloser {
  bool open = true;
  ~ThreadCacheCloser() {
    tCache.closed = true;
    while (tCache.count > 0) GiveToPool(tCache.items[--tCache.count]);
  }
};
thread_local ThreadCacheCloser tCloser;

// The calling thread's cache, or null once its thread is ending.
ThreadCache* OwnCache() {
  if (tCache.closed || !tCloser.open) return nullptr;
  return &tCache;
}

}  // namespace

void GameMessageRelease::operator()(GameMessage* m) const {
  if (!m) return;
  if (m->payload.capacity() > kPooledPayloadBytes) {
    delete m;
    return;
  }
  m->type = 0;
  m->side = 64;
  m->player = -1;
  m->payload.clear();
  m->checkedSource = m->checkedSideCount = -1;
  if (ThreadCache* c = OwnCache(); c && c->count < kThreadMessages) {
    c->items[c->count++] = m;
    return;
  }
  GiveToPool(m);
}

GameMessagePtr NewGameMessage() {
  if (ThreadCache* c = OwnCache(); c && c->count > 0) return GameMessagePtr(c->items[--c->count]);
  GameMessagePool& pool = Pool();
  {
    std::lock_guard<std::mutex> g(pool.lock);
    if (!pool.free.empty()) {
      GameMessage* m = pool.free.back();
      pool.free.pop_back();
      return GameMessagePtr(m);
    }
  }
  return GameMessagePtr(new GameMessage());
}

std::size_t FreePooledGameMessages() {
  GameMessagePool& pool = Pool();
  std::vector<GameMessage*> kept;
  {
    std::lock_guard<std::mutex> g(pool.lock);
    kept.swap(pool.free);
    pool.free.reserve(kPooledMessages);
  }
  if (ThreadCache* c = OwnCache())
    while (c->count > 0) kept.push_back(c->items[--c->count]);
  for (GameMessage* m : kept) delete m;
  return kept.size();
}
