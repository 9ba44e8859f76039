/*
 * Gives threads a name and an alternate signal stack, both held in thread-local storage, so each
 * call acts on the thread that makes it. Start and RunWithStack prepare the signal stack on the
 * new thread before the body runs, and Start names it too. Start hands the running thread to its
 * caller; RunWithStack waits for its own to end.
 */
#include "platform/thread/Thread.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace plat::thread {

namespace {
// A plain array, not a std::string: the crash handler reads it inside a signal.
thread_local char tName[kMaxNameLength + 1];

constexpr std::size_t kAltStackSize = 256 * 1024;

// The thread's alternate stack, given back when the thread ends (it is no
// longer running on it then).
struct AltStack {
  void* memory = nullptr;
  // Switches the stack off before freeing it, or a late signal could run on freed memory.
  ~AltStack() {
    if (!memory) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
    std::free(memory);
  }
};
thread_local AltStack tAltStack;
}  // namespace

void SetName(const char* name) {
  // Zeroing the whole array keeps the name terminated, since the copy below never reaches the last
  // byte.
  std::memset(tName, 0, sizeof tName);
  if (!name) return;
  std::memcpy(tName, name, std::min(std::strlen(name), std::size_t(kMaxNameLength)));
  // The kernel keeps 15 bytes and a terminator.
  char shortName[16] = {};
  std::memcpy(shortName, tName, std::min(std::strlen(tName), sizeof shortName - 1));
  pthread_setname_np(pthread_self(), shortName);
}

const char* Name() { return tName; }

void PrepareSignalStack() {
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size >= kAltStackSize)
    return;
  // A block from an earlier call is used again; if malloc fails, the thread keeps the signal stack
  // setup it had.
  if (!tAltStack.memory) tAltStack.memory = std::malloc(kAltStackSize);
  if (!tAltStack.memory) return;
  stack_t ss{};
  ss.ss_sp = tAltStack.memory;
  ss.ss_size = kAltStackSize;
  ::sigaltstack(&ss, nullptr);
}

std::thread Start(const char* name, std::function<void()> body) {
  // Copied because the caller's string may be gone before the new thread reads it.
  std::string copy = name ? name : "";
  return std::thread([copy = std::move(copy), body = std::move(body)] {
    PrepareSignalStack();
    SetName(copy.c_str());
    if (body) body();
  });
}

bool RunWithStack(std::size_t stackBytes, const std::function<void()>& body) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  const std::size_t bytes = std::max<std::size_t>(stackBytes, PTHREAD_STACK_MIN);
  pthread_t thread;
  const bool made =
      pthread_attr_setstacksize(&attr, bytes) == 0 && pthread_create(
                                                          &thread, &attr,
                                                          [](void* arg) -> void* {
                                                            PrepareSignalStack();
                                                            (*static_cast<const std::function<void()>*>(arg))();
                                                            return nullptr;
                                                          },
                                                          const_cast<std::function<void()>*>(&body)) == 0;
  pthread_attr_destroy(&attr);
  // The thread got the body by address, so this wait also keeps the caller's object alive while it
  // runs.
  if (made) pthread_join(thread, nullptr);
  return made;
}

}  // namespace plat::thread
