/*
 * Checks that failed assertions and crashes leave a readable report in the run's log, and that
 * thread names and duplicated strings behave. The fixture gives each log test a fresh Log folder
 * and log state, the test triggers a report, and LogText reads the file back for comparison. The
 * crash is raised in a forked child, so the parent survives to read what the child wrote.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/Log.h"
#include "platform/thread/Thread.h"
#include "support/TestSupport.h"

namespace {

class AssertTest : public sqtest::TempFolderTest {
 protected:
  // The base set-up comes first because "Log" is a relative path. The logger does not make this
  // folder itself and drops its lines when it is missing.
  void SetUp() override {
    TempFolderTest::SetUp();
    std::filesystem::create_directory("Log");
    ResetLogFile();
  }
  void TearDown() override {
    ResetLogFile();
    TempFolderTest::TearDown();
  }
  // The log name uses backslashes as separators; they are turned into slashes so that the file can
  // be opened here.
  static std::string LogText() {
    std::string name = GetLogFileName();
    for (char& c : name)
      if (c == '\\') c = '/';
    return sqtest::ReadFile(name);
  }
};

}  // namespace

TEST_F(AssertTest, FailedConditionIsLoggedWithPlaceAndCallStackAndTheProgramGoesOn) {
  int sides = 17;
  SQ_ASSERT(sides < 16);
  // Must stay directly below the failing SQ_ASSERT, since the expected place is worked out from
  // this line's own number.
  int line = __LINE__ - 1;
  SQ_ASSERT(sides > 16);  // holds: nothing logged

  std::string text = LogText();
  std::string place = "tests/core/AssertTest.cpp, " + std::to_string(line);
  EXPECT_NE(
      text.find(">-----------------------------------------------------------\r\n> Assertion failed: sides < 16\r\n> " +
                place + "\r\n>-------------------- Call stack ---------------------------\r\n"),
      std::string::npos)
      << text;
  EXPECT_STREQ(LastAssertExpression(), "sides < 16");
  EXPECT_EQ(LastAssertLocation(), place);
  // The stack names the function that asserted.
  EXPECT_NE(text.find("AssertTest_FailedConditionIsLoggedWithPlaceAndCallStackAndTheProgramGoesOn_Test::TestBody()"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("sides > 16"), std::string::npos);
}

TEST_F(AssertTest, ShortPlacesStayAsGivenAndTheStackIsOptional) {
  // The last argument switches the call stack off, and the report then ends with an empty line
  // right after the place.
  ReportAssert("Can't find missing resource!", "Package", 207, false);
  std::string text = LogText();
  EXPECT_NE(text.find("> Assertion failed: Can't find missing resource!\r\n> Package, 207\r\n\r\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("Call stack"), std::string::npos);
}

TEST(ThreadNameServiceTest, SetThreadNameAndDupString) {
  SetThreadName("Main thread");
  EXPECT_STREQ(plat::thread::Name(), "Main thread");
  // A null name clears the thread's name to an empty string, which also keeps it from leaking into
  // later tests.
  SetThreadName(nullptr);
  EXPECT_STREQ(plat::thread::Name(), "");

  EXPECT_EQ(DupString(nullptr), nullptr);
  const char* text = "copy me";
  char* copy = DupString(text);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, text);
  EXPECT_STREQ(copy, text);
  // The copy belongs to the caller and is an array, hence delete[].
  delete[] copy;
}

TEST_F(AssertTest, CrashReportLandsInTheRunLog) {
  // Logged before the fork, so the log file already exists and the child's report must follow
  // directly after this line.
  LogMessage(5, "before the crash");
  pid_t pid = fork();
  if (pid == 0) {
    // Keeps the deliberate crash from leaving a core file.
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    SetThreadName("Main thread");
    InstallCrashHandler();
    raise(SIGFPE);
    // Reached only if the signal did not end the child; the normal exit then makes WIFSIGNALED
    // false and the test fails.
    _exit(0);
  }
  int status = 0;
  // Waiting also ensures that the child has finished writing before the log is read.
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGFPE);
  std::string text = LogText();
  EXPECT_NE(text.find("before the crash\r\n>---"), std::string::npos) << text;
  EXPECT_NE(text.find("> Main thread | Signal 8 (SIGFPE) at 0x"), std::string::npos) << text;
}
