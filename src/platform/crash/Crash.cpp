#include "platform/crash/Crash.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/crash/FrameResolver.h"
#include "platform/thread/Thread.h"

// The handler may run with the heap damaged or with another thread inside the
// allocator or the loader, so it neither allocates nor takes a lock: the report
// file is open, the unwinder is loaded and the buffers are static before any
// crash. Frames are written raw (module, offset, mangled symbol); they are made
// readable later, outside the crashed process.
//
// Unlike the Windows build, no crash reporter program is started: starting a
// program from the game folder would run whatever someone put there.

namespace plat::crash {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kMapsTextSize = 1024 * 1024;
constexpr int kMapsCapacity = 16384;

std::atomic<int> gReportFd{-1};
std::atomic<bool> gInstalled{false};
std::atomic<long> gReportingThread{0};
struct sigaction gOldActions[sizeof kSignals / sizeof kSignals[0]];

void* gFrames[kMaxFrames];
char gLine[2048];
char gMapsText[kMapsTextSize];
Mapping gMaps[kMapsCapacity];

// A tiny append-only text buffer that never allocates.
struct Text {
  char* buf;
  std::size_t cap;
  std::size_t len = 0;

  void Add(const char* s) {
    while (s && *s && len + 1 < cap) buf[len++] = *s++;
    buf[len] = 0;
  }
  void AddHex(std::uintptr_t v, int minDigits) {
    char digits[2 * sizeof v];
    int n = 0;
    do {
      digits[n++] = "0123456789ABCDEF"[v & 15];
      v >>= 4;
    } while (v);
    while (n < minDigits && n < int(sizeof digits)) digits[n++] = '0';
    while (n > 0 && len + 1 < cap) buf[len++] = digits[--n];
    buf[len] = 0;
  }
  void AddInt(long v) {
    char digits[24];
    int n = 0;
    bool neg = v < 0;
    unsigned long u = neg ? 0ul - (unsigned long)v : (unsigned long)v;
    do {
      digits[n++] = char('0' + u % 10);
      u /= 10;
    } while (u);
    if (neg && len + 1 < cap) buf[len++] = '-';
    while (n > 0 && len + 1 < cap) buf[len++] = digits[--n];
    buf[len] = 0;
  }
};

void WriteAll(int fd, const char* s, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    s += w;
    n -= std::size_t(w);
  }
}

void WriteToReport(const char* s, std::size_t n) {
  int fd = gReportFd.load();
  WriteAll(fd >= 0 ? fd : 2, s, n);
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    case SIGABRT:
      return "SIGABRT";
    default:
      return "signal";
  }
}

const char* BaseName(const char* path) {
  if (!path) return "?";
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// One raw frame line without the line end:
// "module\t0xBASE\t0xADDRESS\tmangled+0xOFFSET\t/path/of/module+0xOFFSET".
// A return address may lie just past its function (a call to a function that
// never returns ends it), so it is looked up one byte earlier.
void FormatFrame(Text& t, const void* address, bool returnAddress, const Mapping* maps, int count) {
  auto at = std::uintptr_t(address);
  FrameInfo info;
  bool known = ResolveAddress(returnAddress ? at - 1 : at, maps, count, info) && info.path;
  t.Add(known ? BaseName(info.path) : "?");
  t.Add("\t0x");
  t.AddHex(info.base, 8);
  t.Add("\t0x");
  t.AddHex(at, 8);
  t.Add("\t");
  if (info.symbol) {
    t.Add(info.symbol);
    t.Add("+0x");
    t.AddHex(at - info.symbolAddress, 1);
  } else {
    t.Add("?");
  }
  if (known) {
    t.Add("\t");
    t.Add(info.path);
    t.Add("+0x");
    t.AddHex(at - info.base, 1);
  }
}

std::uintptr_t FaultingInstruction(void* context) {
  auto* uc = static_cast<ucontext_t*>(context);
  if (!uc) return 0;
#if defined(__x86_64__)
  return std::uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
  return std::uintptr_t(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
  return std::uintptr_t(uc->uc_mcontext.pc);
#else
  return 0;
#endif
}

void EndWithSignal(int sig) {
  // The handler was installed with SA_RESETHAND; make sure anyway, then let the
  // default action end the process (a core dump where enabled).
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);
}

void OnCrash(int sig, siginfo_t* info, void* context) {
  long self = ::syscall(SYS_gettid);
  long none = 0;
  if (!gReportingThread.compare_exchange_strong(none, self)) {
    // A fault while reporting in this thread ends the report; another thread
    // crashing at the same time waits for the first report to finish.
    if (none != self) {
      timespec pause{0, 100 * 1000 * 1000};
      for (int i = 0; i < 50; ++i) ::nanosleep(&pause, nullptr);
    }
    EndWithSignal(sig);
    return;
  }

  std::uintptr_t pc = FaultingInstruction(context);
  Text t{gLine, sizeof gLine};
  t.Add(">-----------------------------------------------------------\r\n> ");
  const char* thread = plat::thread::Name();
  if (thread && *thread) {
    t.Add(thread);
    t.Add(" | ");
  }
  t.Add("Signal ");
  t.AddInt(sig);
  t.Add(" (");
  t.Add(SignalName(sig));
  t.Add(") at 0x");
  t.AddHex(pc, 8);
  if (info && info->si_code > 0 && (sig == SIGSEGV || sig == SIGBUS)) {  // sent by the kernel, not raise()
    t.Add(", address 0x");
    t.AddHex(std::uintptr_t(info->si_addr), 8);
  }
  t.Add("\r\n");
  t.Add(kStackHeader);
  t.Add("\r\n");
  WriteToReport(t.buf, t.len);

  int count = ::backtrace(gFrames, kMaxFrames);
  // Leave out this handler and the signal trampoline: start at the faulting
  // instruction when the unwinder found it.
  int first = 0;
  for (int i = 0; i < count; ++i) {
    if (std::uintptr_t(gFrames[i]) == pc) {
      first = i;
      break;
    }
  }
  MapsBuffer maps{gMapsText, sizeof gMapsText, gMaps, kMapsCapacity};
  ReadMaps(maps);
  for (int i = first; i < count; ++i) {
    Text line{gLine, sizeof gLine};
    FormatFrame(line, gFrames[i], i != first || std::uintptr_t(gFrames[i]) != pc, maps.maps, maps.count);
    line.Add("\r\n");
    WriteToReport(line.buf, line.len);
  }
  if (gReportFd.load() >= 0) {
    static const char kNote[] = "The game crashed; the report is in the log.\n";
    WriteAll(2, kNote, sizeof kNote - 1);
  }
  EndWithSignal(sig);
}

int OpenReport(const char* path) {
  if (!path || !*path) return -1;
  return ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

}  // namespace

void PrepareThread() { plat::thread::PrepareSignalStack(); }

bool SetReportFile(const char* reportPath) {
  int fd = OpenReport(reportPath);
  int old = gReportFd.exchange(fd);
  if (old >= 0) ::close(old);
  return fd >= 0;
}

bool Install(const char* reportPath) {
  bool opened = SetReportFile(reportPath);
  // backtrace loads the unwinder on its first call; do that now, not in a crash.
  void* warm[2];
  ::backtrace(warm, 2);
  PrepareThread();
  if (!gInstalled.exchange(true)) {
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
      struct sigaction sa {};
      sa.sa_sigaction = OnCrash;
      sigemptyset(&sa.sa_mask);
      sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
      ::sigaction(kSignals[i], &sa, &gOldActions[i]);
    }
  }
  return opened;
}

int CaptureStack(void** frames, int maxFrames, int skip) {
  if (!frames || maxFrames <= 0) return 0;
  void* all[kMaxFrames + 64];
  int want = maxFrames + skip + 1;
  if (want > int(sizeof all / sizeof all[0])) want = int(sizeof all / sizeof all[0]);
  int count = ::backtrace(all, want);
  int from = skip + 1;  // this function
  int n = 0;
  for (int i = from; i < count && n < maxFrames; ++i) frames[n++] = all[i];
  return n;
}

std::vector<std::string> DescribeFrames(void* const* frames, int count) {
  std::vector<std::string> lines;
  if (count <= 0) return lines;
  // Outside a crash: buffers of our own, so that a crash meanwhile keeps its own.
  auto text = std::make_unique<char[]>(kMapsTextSize);
  auto maps = std::make_unique<Mapping[]>(kMapsCapacity);
  MapsBuffer buffer{text.get(), kMapsTextSize, maps.get(), kMapsCapacity};
  ReadMaps(buffer);
  char line[2048];
  for (int i = 0; i < count; ++i) {
    Text t{line, sizeof line};
    FormatFrame(t, frames[i], true, buffer.maps, buffer.count);
    lines.push_back(DemangleFrameLine(std::string(line, t.len)));
  }
  return lines;
}

std::string DescribeFrame(const void* address, bool returnAddress) {
  auto text = std::make_unique<char[]>(kMapsTextSize);
  auto maps = std::make_unique<Mapping[]>(kMapsCapacity);
  MapsBuffer buffer{text.get(), kMapsTextSize, maps.get(), kMapsCapacity};
  ReadMaps(buffer);
  char line[2048];
  Text t{line, sizeof line};
  FormatFrame(t, address, returnAddress, buffer.maps, buffer.count);
  return DemangleFrameLine(std::string(line, t.len));
}

}  // namespace plat::crash
