/*
 * Checks the crash reports by letting child processes die, since a fatal signal ends the process
 * it hits. A child names its thread, installs the handler with a report path and crashes; the
 * parent waits, checks the signal in the exit status and then reads the report from the folder
 * they share. A separate helper program crashes with a counting allocator to show that the handler
 * allocates nothing. The remaining tests need no crash: they turn raw stack lines into readable
 * ones and capture the current stack.
 */
#include "platform/crash/Crash.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/thread/Thread.h"
#include "support/TestSupport.h"

// Outside an unnamed namespace so that the report can name them.
void CrashByBadWrite();
void CrashByAbort();
void CrashByRaise(int sig);

// Not null (the sanitizers would report that first), but never mapped.
volatile std::uintptr_t gNowhere = 16;
// Volatile, so the write after raise cannot be optimized away.
volatile int gAfter = 0;

// Kept out of line so that the stack has a frame with this name. The address is read from a
// volatile, so the compiler cannot see a constant bad pointer and rework the write.
__attribute__((noinline)) void CrashByBadWrite() { *reinterpret_cast<volatile int*>(gNowhere) = 1; }
__attribute__((noinline)) void CrashByAbort() { std::abort(); }
__attribute__((noinline)) void CrashByRaise(int sig) {
  raise(sig);
  gAfter = gAfter + 1;  // keeps the call from becoming a tail call
}

namespace {

// Runs a child that installs the handlers and dies of `sig`; returns how it ended.
int DieInChild(int sig, const char* threadName, const char* report) {
  // The child inherits the current folder, so a relative report path means the same file to both
  // processes.
  pid_t pid = fork();
  if (pid == 0) {
    // No core files: these crashes are expected, and only the report matters.
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // A null name is allowed and gives the header without a thread name.
    plat::thread::SetName(threadName);
    plat::crash::Install(report);
    // SIGSEGV comes from a real bad write and SIGABRT from abort(); the other signals are raised
    // by hand.
    if (sig == SIGSEGV) CrashByBadWrite();
    if (sig == SIGABRT) CrashByAbort();
    CrashByRaise(sig);
    _exit(0);  // not reached
  }
  int status = 0;
  // Returns the raw wait status, to be taken apart with WIFSIGNALED and WTERMSIG. The report is
  // complete only after this wait.
  waitpid(pid, &status, 0);
  return status;
}

}  // namespace

class CrashTest : public sqtest::TempFolderTest {};

TEST_F(CrashTest, FatalSignalsWriteTheSignalAndACallStackThenEndTheProcess) {
  struct Case {
    int sig;
    const char* name;
  } cases[] = {{SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"}, {SIGABRT, "SIGABRT"}};
  for (const Case& c : cases) {
    std::string report = std::string("report_") + c.name + ".log";
    int status = DieInChild(c.sig, "Main thread", report.c_str());
    // The process must die of the signal itself. A handler that called exit after writing would
    // fail here, even with a perfect report.
    ASSERT_TRUE(WIFSIGNALED(status)) << c.name;
    EXPECT_EQ(WTERMSIG(status), c.sig) << c.name;
    std::string text = sqtest::ReadFile(report);
    // For SIGSEGV this looks for "> Main thread | Signal 11 (SIGSEGV) at 0x"; the address differs
    // from run to run and is left open.
    EXPECT_NE(text.find("> Main thread | Signal " + std::to_string(c.sig) + " (" + c.name + ") at 0x"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Call stack"), std::string::npos) << text;
    // The function that raised the signal is named.
    EXPECT_NE(text.find("CrashBy"), std::string::npos) << text;
  }
}

TEST_F(CrashTest, UnnamedThreadGetsTheShortHeader) {
  int status = DieInChild(SIGSEGV, nullptr, "report.log");
  ASSERT_TRUE(WIFSIGNALED(status));
  std::string text = sqtest::ReadFile("report.log");
  // The line end right before "> Signal" proves that neither a name nor the bar was written.
  EXPECT_NE(text.find("\r\n> Signal 11 (SIGSEGV) at 0x"), std::string::npos) << text;
  EXPECT_NE(text.find(", address 0x"), std::string::npos) << text;
  EXPECT_NE(text.find("CrashByBadWrite"), std::string::npos) << text;
}

namespace {

// Built from the running test's own path, so the helper is found whatever the current folder is.
std::string HelperPath() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "crash_alloc_child").string();
}

// Runs the helper with the counting allocator; returns how it ended.
int RunAllocChild(const char* mode, const char* report, const char* errors) {
  pid_t pid = fork();
  if (pid == 0) {
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // Done before execl: the helper inherits descriptor 2, so its raw writes there land in the
    // errors file.
    FILE* err = std::freopen(errors, "w", stderr);
    (void)err;
    std::string helper = HelperPath();
    // The helper takes the report first and the mode second, the reverse of this function. The
    // cast gives the variadic list a real null pointer as its end.
    execl(helper.c_str(), helper.c_str(), report, mode, static_cast<char*>(nullptr));
    // Reached only when execl fails. The parent then sees a normal exit, status 127 * 256 = 32512,
    // and the WIFSIGNALED check stops the test.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

}  // namespace

TEST_F(CrashTest, TheHandlerNeverCallsTheAllocator) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer owns the allocator's entry points";
#endif
  struct Case {
    const char* mode;
    const char* header;
    // Matched in mangled form, where the length goes before the name: CrashInChild is looked for
    // as "_Z12CrashInChild".
    const char* function;
  } cases[] = {
      {"segv", "> Main thread | Signal 11 (SIGSEGV) at 0x", "CrashInChild"},
      // A stack overflow in a worker is reported on the worker's alternate stack.
      {"overflow", "> Worker | Signal 11 (SIGSEGV) at 0x", "OverflowInChild"},
  };
  for (const Case& c : cases) {
    std::string report = std::string("report_") + c.mode + ".log";
    std::string errors = std::string("stderr_") + c.mode + ".txt";
    int status = RunAllocChild(c.mode, report.c_str(), errors.c_str());
    ASSERT_TRUE(WIFSIGNALED(status)) << c.mode << " status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV) << c.mode;
    std::string err = sqtest::ReadFile(errors);
    // The helper writes this text on any allocator call after arming, so one allocation in the
    // handler is enough to fail.
    EXPECT_EQ(err.find("ALLOCATOR CALLED"), std::string::npos) << c.mode << ": " << err;
    std::string text = sqtest::ReadFile(report);
    EXPECT_NE(text.find(c.header), std::string::npos) << text;
    // Raw frames: the module's path with the offset, and the mangled name.
    EXPECT_NE(text.find(std::string("\t_Z") + std::to_string(std::strlen(c.function)) + c.function), std::string::npos)
        << text;
    EXPECT_NE(text.find("/crash_alloc_child+0x"), std::string::npos) << text;
  }
  // The counting itself works: an allocation after arming is seen.
  RunAllocChild("allocate", "report_allocate.log", "stderr_allocate.txt");
  // Without this, a helper that never counted would pass the checks above. In this mode it
  // allocates and then crashes as well, so its exit status is of no interest.
  EXPECT_NE(sqtest::ReadFile("stderr_allocate.txt").find("ALLOCATOR CALLED"), std::string::npos);
}

TEST_F(CrashTest, ASecondThreadReportsUnderItsOwnName) {
  pid_t pid = fork();
  if (pid == 0) {
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    plat::thread::SetName("Main thread");
    plat::crash::Install("report.log");
    // The worker crashes while the main thread waits in join. The header must carry the name of
    // the thread that faulted, not of the one that installed the handler.
    std::thread worker = plat::thread::Start("Clock timer", [] { CrashByBadWrite(); });
    worker.join();
    // Reached only if the crash did not end the process; the normal exit then fails WIFSIGNALED.
    // _exit also keeps the forked copy from running the test program's exit work.
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  std::string text = sqtest::ReadFile("report.log");
  EXPECT_NE(text.find("> Clock timer | Signal 11 (SIGSEGV) at 0x"), std::string::npos) << text;
  EXPECT_EQ(text.find("Main thread"), std::string::npos) << text;
  // 15 is the length of CrashByBadWrite and the v stands for an empty parameter list: the handler
  // writes raw names.
  EXPECT_NE(text.find("_Z15CrashByBadWritev+0x"), std::string::npos) << text;
}

TEST(CrashReportTest, RawFramesBecomeReadableOnceAndOnlyCrashReportsAreTouched) {
  // Two stacks with the same frame, one under a signal header and one under an assertion; only the
  // first may be converted. The plain line between them ends the first stack.
  const std::string raw =
      "Log started at 01.02.2026 3:04\r\n"
      ">-----------------------------------------------------------\r\n"
      "> Main thread | Signal 11 (SIGSEGV) at 0x00401000\r\n"
      ">-------------------- Call stack ---------------------------\r\n"
      "sqproject\t0x00400000\t0x00401000\t_ZN3Foo3BarEi+0x10\t/game/sqproject+0x1000\r\n"
      "libc.so.6\t0x7F0000000000\t0x7F0000001000\t__libc_start_main+0x80\t/lib/libc.so.6+0x1000\r\n"
      "?\t0x00000000\t0x00000010\t?\r\n"
      "after the report\r\n"
      "> Assertion failed: x\r\n"
      ">-------------------- Call stack ---------------------------\r\n"
      "sqproject\t0x00400000\t0x00401000\t_ZN3Foo3BarEi+0x10\t/game/sqproject+0x1000\r\n";
  // Returns just the text to append: the signal header, the readable marker and the frames. Only
  // the name column changes, _ZN3Foo3BarEi to Foo::Bar(int); the C name and "?" pass through, and
  // line ends become a bare \n.
  std::string add = plat::crash::ReadableStacksToAdd(raw);
  EXPECT_EQ(add, "> Main thread | Signal 11 (SIGSEGV) at 0x00401000\n" + std::string(plat::crash::kReadableHeader) +
                     "\n"
                     "sqproject\t0x00400000\t0x00401000\tFoo::Bar(int)+0x10\t/game/sqproject+0x1000\n"
                     "libc.so.6\t0x7F0000000000\t0x7F0000001000\t__libc_start_main+0x80\t/lib/libc.so.6+0x1000\n"
                     "?\t0x00000000\t0x00000010\t?\n");
  // The log with its addition yields nothing more, so the conversion can run again on the same
  // file without doubling reports.
  EXPECT_EQ(plat::crash::ReadableStacksToAdd(raw + add), "");
  std::string readable = plat::crash::ReadableCrashReports(raw);
  EXPECT_NE(readable.find("Foo::Bar(int)+0x10"), std::string::npos) << readable;
  EXPECT_EQ(readable.find("Assertion"), std::string::npos) << readable;
  // Damaged names and lines stay as they were.
  for (const char* line : {"x\t0x1\t0x2\t_Zgarbage+0x1", "no tabs here", "a\tb\tc\td", "m\t0x1\t0x2\t_ZN3Foo3BarEi"}) {
    std::string expect = line;
    // The one line here that does change: a valid name is converted even without an offset or a
    // module column. The lone "d" in the line before must stay, though as a mangled type it would
    // read "double".
    if (expect == "m\t0x1\t0x2\t_ZN3Foo3BarEi") expect = "m\t0x1\t0x2\tFoo::Bar(int)";
    EXPECT_EQ(plat::crash::DemangleFrameLine(line), expect) << line;
  }
  // A header cut short, with no stack after it, gives an empty result.
  EXPECT_EQ(plat::crash::ReadableCrashReports("garbage\r\n> Signal"), "");
}

TEST(CrashStackTest, CapturedStackNamesTheCaller) {
  void* frames[plat::crash::kMaxFrames];
  int n = plat::crash::CaptureStack(frames, plat::crash::kMaxFrames, 0);
  ASSERT_GT(n, 0);
  std::string all;
  for (int i = 0; i < n; ++i) all += plat::crash::DescribeFrame(frames[i]) + "\n";
  // TEST builds its class name from suite and test, so this is the function running now; renaming
  // the test means changing this text.
  EXPECT_NE(all.find("CrashStackTest_CapturedStackNamesTheCaller_Test::TestBody()"), std::string::npos) << all;
  // No room gives no frames, and a small limit is kept to, so the array is never overrun.
  EXPECT_EQ(plat::crash::CaptureStack(frames, 0, 0), 0);
  EXPECT_LE(plat::crash::CaptureStack(frames, 2, 0), 2);
}
