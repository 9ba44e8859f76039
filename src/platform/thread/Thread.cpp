#include "platform/thread/Thread.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>

namespace plat::thread {

namespace {
// A plain array, not a std::string: the crash handler reads it inside a signal.
thread_local char tName[kMaxNameLength + 1];
}  // namespace

void SetName(const char* name) {
  std::memset(tName, 0, sizeof tName);
  if (!name) return;
  std::memcpy(tName, name, std::min(std::strlen(name), std::size_t(kMaxNameLength)));
  // The kernel keeps 15 bytes and a terminator.
  char shortName[16] = {};
  std::memcpy(shortName, tName, std::min(std::strlen(tName), sizeof shortName - 1));
  pthread_setname_np(pthread_self(), shortName);
}

const char* Name() { return tName; }

}  // namespace plat::thread
