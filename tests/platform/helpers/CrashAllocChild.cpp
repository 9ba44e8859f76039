// A program that crashes with the crash handler installed while every entry
// point of the allocator counts its calls. Once armed (just before the crash),
// any call writes "ALLOCATOR CALLED" to stderr: the handler must not allocate.
//   crash_alloc_child REPORT segv|overflow|allocate
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/crash/Crash.h"
#include "platform/thread/Thread.h"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
std::atomic<bool> gArmed{false};

void Count() {
  if (!gArmed.load(std::memory_order_relaxed)) return;
  static const char kNote[] = "ALLOCATOR CALLED\n";
  (void)!::write(2, kNote, sizeof kNote - 1);
}
}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void* malloc(size_t n) {
  Count();
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  Count();
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
  Count();
  return __libc_realloc(p, n);
}
void free(void* p) {
  if (p) Count();
  __libc_free(p);
}
void* memalign(size_t align, size_t n) {
  Count();
  return __libc_memalign(align, n);
}
void* aligned_alloc(size_t align, size_t n) {
  Count();
  return __libc_memalign(align, n);
}
int posix_memalign(void** out, size_t align, size_t n) {
  Count();
  void* p = __libc_memalign(align, n);
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}
void* valloc(size_t n) {
  Count();
  return __libc_memalign(size_t(sysconf(_SC_PAGESIZE)), n);
}
}
#endif

volatile int gDepth = 0;
volatile std::uintptr_t gNowhere = 16;

__attribute__((noinline)) void CrashInChild() {
  gArmed = true;
  *reinterpret_cast<volatile int*>(gNowhere) = 1;
}

__attribute__((noinline)) int OverflowInChild(int n) {
  volatile char pad[4096];
  pad[0] = char(n);
  gDepth = gDepth + 1;
  if (gDepth < 0) return 0;  // never: keeps the compiler from calling this endless
  return OverflowInChild(n + 1) + pad[0];
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  plat::thread::SetName("Main thread");
  plat::crash::Install(argv[1]);
  if (std::strcmp(argv[2], "overflow") == 0) {
    std::thread worker = plat::thread::Start("Worker", [] {
      gArmed = true;
      OverflowInChild(0);
    });
    worker.join();
    return 0;
  }
  if (std::strcmp(argv[2], "allocate") == 0) {
    // Proves the counting: an allocation after arming must be seen.
    gArmed = true;
    void* volatile p = std::malloc(16);
    std::free(p);
  }
  CrashInChild();
  return 0;
}
