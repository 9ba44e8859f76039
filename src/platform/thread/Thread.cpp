#include "platform/thread/Thread.h"

#include <pthread.h>

#include <cstring>

namespace plat::thread {

namespace {
// A plain array, not a std::string: the crash handler reads it inside a signal.
thread_local char tName[kMaxNameLength + 1];
}  // namespace

void SetName(const char* name) {
  std::memset(tName, 0, sizeof tName);
  if (!name) return;
  std::strncpy(tName, name, kMaxNameLength);
  // The kernel keeps 15 bytes and a terminator.
  char shortName[16] = {};
  std::strncpy(shortName, tName, sizeof shortName - 1);
  pthread_setname_np(pthread_self(), shortName);
}

const char* Name() { return tName; }

}  // namespace plat::thread
