#include "platform/crash/Crash.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "platform/thread/Thread.h"
#include "support/TestSupport.h"

// Outside an unnamed namespace so that the report can name them.
void CrashByBadWrite();
void CrashByAbort();
void CrashByRaise(int sig);

// Not null (the sanitizers would report that first), but never mapped.
volatile std::uintptr_t gNowhere = 16;
volatile int gAfter = 0;

__attribute__((noinline)) void CrashByBadWrite() { *reinterpret_cast<volatile int*>(gNowhere) = 1; }
__attribute__((noinline)) void CrashByAbort() { std::abort(); }
__attribute__((noinline)) void CrashByRaise(int sig) {
  raise(sig);
  gAfter = gAfter + 1;  // keeps the call from becoming a tail call
}

namespace {

// Runs a child that installs the handlers and dies of `sig`; returns how it ended.
int DieInChild(int sig, const char* threadName, const char* report) {
  pid_t pid = fork();
  if (pid == 0) {
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    plat::thread::SetName(threadName);
    plat::crash::Install(report);
    if (sig == SIGSEGV) CrashByBadWrite();
    if (sig == SIGABRT) CrashByAbort();
    CrashByRaise(sig);
    _exit(0);  // not reached
  }
  int status = 0;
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
    ASSERT_TRUE(WIFSIGNALED(status)) << c.name;
    EXPECT_EQ(WTERMSIG(status), c.sig) << c.name;
    std::string text = sqtest::ReadFile(report);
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
  EXPECT_NE(text.find("\r\n> Signal 11 (SIGSEGV) at 0x"), std::string::npos) << text;
  EXPECT_NE(text.find(", address 0x"), std::string::npos) << text;
  EXPECT_NE(text.find("CrashByBadWrite"), std::string::npos) << text;
}

TEST(CrashStackTest, CapturedStackNamesTheCaller) {
  void* frames[plat::crash::kMaxFrames];
  int n = plat::crash::CaptureStack(frames, plat::crash::kMaxFrames, 0);
  ASSERT_GT(n, 0);
  std::string all;
  for (int i = 0; i < n; ++i) all += plat::crash::DescribeFrame(frames[i]) + "\n";
  EXPECT_NE(all.find("CrashStackTest_CapturedStackNamesTheCaller_Test::TestBody()"), std::string::npos) << all;
  EXPECT_EQ(plat::crash::CaptureStack(frames, 0, 0), 0);
  EXPECT_LE(plat::crash::CaptureStack(frames, 2, 0), 2);
}
