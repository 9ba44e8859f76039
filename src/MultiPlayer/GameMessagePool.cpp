// Freed messages wait here for reuse: any thread frees and takes (the
// network's and the main one), so the list is locked.
#include <mutex>
#include <vector>

#include "MultiPlayer/GameMessage.h"
#include "MultiPlayer/GameMessagePool.h"

namespace {

// As many as a busy frame keeps in flight; more are freed for good.
constexpr std::size_t kPooledMessages = 1024;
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

GameMessagePtr NewGameMessage() {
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
  for (GameMessage* m : kept) delete m;
  return kept.size();
}
