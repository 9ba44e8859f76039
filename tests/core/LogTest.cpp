/*
 * Checks which messages reach the log file and the console, and in what form. A message passes a
 * level test for each target separately, is cut to a maximum length, has its control bytes
 * replaced, and is appended to a file created with a header on first use. ResetLogFile ends one
 * run and lets the next message begin another, which the fixture uses to keep tests apart.
 */
#include "core/Log.h"

#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"

namespace {

struct ConsoleLine {
  std::string text;
  std::uint32_t argb;
};
// Global because the console hook is a plain function without state.
std::vector<ConsoleLine> gConsole;
void RecordConsole(const char* line, std::uint32_t argb) { gConsole.push_back({line, argb}); }

class LogTest : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    std::filesystem::create_directory("Log");
    ResetLogFile();
    VerboseLogging = false;
    gConsole.clear();
  }
  // The hook and the verbose switch are global and would carry over into later tests.
  void TearDown() override {
    SetLogConsoleHook(nullptr);
    VerboseLogging = false;
    ResetLogFile();
    TempFolderTest::TearDown();
  }
  static std::string LogPath() {
    std::string name = GetLogFileName();
    for (char& c : name)
      if (c == '\\') c = '/';
    return name;
  }
  static std::string LogText() { return sqtest::ReadFile(LogPath()); }
};

// Matches the header whatever the date and time, so tests can strip it or replace it and compare
// the rest exactly.
const std::regex kHeader("Log started at \\d\\d\\.\\d\\d\\.\\d{4} \\d{1,2}:\\d\\d\r\nVersion DEMO 6\\.02\r\n");

}  // namespace

TEST_F(LogTest, FirstLineMakesTheFileWithItsHeaderAndOnlyImportantLinesAreWritten) {
  std::string name = GetLogFileName();
  // In the pattern, two escaped backslashes stand for the one real backslash after Log; the rest
  // is year, month, day, hour and minute.
  EXPECT_TRUE(std::regex_match(name, std::regex("Log\\\\\\d{4}_\\d\\d_\\d\\d_\\d{1,2}_\\d\\d\\.log"))) << name;
  EXPECT_STREQ(GetLogFileName(), name.c_str());

  // Outside verbose mode level 4 stays out of the file and level 5 goes in; in verbose mode even
  // level 0 is written. LogInfo ignores the switch.
  LogMessage(4, "quiet %d", 4);
  LogMessage(5, "loud %d", 5);
  LogMessage(6, "%s", "100% outside text");
  VerboseLogging = true;
  LogMessage(0, "chatty");
  VerboseLogging = false;
  LogMessage(1, "not written");
  LogInfo("information %d", 3);  // written without VerboseLogging

  std::string text = LogText();
  std::smatch m;
  // match_continuous ties the header to the very start of the file, so the suffix is everything
  // written after it.
  ASSERT_TRUE(std::regex_search(text, m, kHeader, std::regex_constants::match_continuous)) << text;
  EXPECT_EQ(m.suffix().str(), "loud 5\r\n100% outside text\r\nchatty\r\ninformation 3\r\n");
}

TEST_F(LogTest, ASecondRunAppendsWithItsOwnHeader) {
  LogMessage(5, "first run");
  std::string first = GetLogFileName();
  ResetLogFile();
  LogMessage(5, "second run");
  std::string second = GetLogFileName();
  // The name has only minute precision. Two runs share a file just when they start within the same
  // minute, so there is nothing to check if it changed in between.
  if (first != second) GTEST_SKIP() << "the minute changed between the two runs";
  std::string text = LogText();
  std::string shape = std::regex_replace(text, kHeader, "[header]");
  EXPECT_EQ(shape, "[header]first run\r\n[header]second run\r\n");
}

TEST_F(LogTest, ConsoleShowsLevelFourWhiteAndFiveRedEvenWhenNotVerbose) {
  SetLogConsoleHook(RecordConsole);
  LogMessage(3, "not shown");
  LogMessage(4, "white");
  LogMessage(5, "red");
  LogMessage(9, "red too");
  LogInfo("information is no console line");
  ASSERT_EQ(gConsole.size(), 3u);
  EXPECT_EQ(gConsole[0].text, "white");
  EXPECT_EQ(gConsole[0].argb, 0xFFFFFFFFu);
  EXPECT_EQ(gConsole[1].argb, 0xFFFF0000u);
  EXPECT_EQ(gConsole[2].argb, 0xFFFF0000u);
  // The console shows level 4 while the file, not being verbose, leaves it out.
  EXPECT_EQ(LogText().find("white"), std::string::npos);
}

TEST_F(LogTest, LongLinesAreCutAndLinesFromManyThreadsStayWhole) {
  LogMessage(5, "%s", std::string(3000, 'x').c_str());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      // The thread number is captured by value, since the loop variable changes while earlier
      // threads run.
      for (int i = 0; i < 100; ++i) LogMessage(5, "thread %d line %d end", t, i);
    });
  // All writers must be done before the file is read.
  for (auto& th : threads) th.join();

  std::string text = LogText();
  // Of the 3000 characters 511 remain, and the line still gets its own ending.
  EXPECT_NE(text.find("\r\n" + std::string(511, 'x') + "\r\n"), std::string::npos);
  // Four threads times 100 lines makes 400; lines mixed into each other would break the pattern
  // and lower the count.
  int whole = 0;
  std::regex line("thread \\d line \\d+ end\r\n");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it) ++whole;
  EXPECT_EQ(whole, 400);
}

// A damaged file quoted in a line: its control bytes show as '?', and the
// line stays one line.
TEST_F(LogTest, ControlBytesOfQuotedDataShowAsQuestionMarks) {
  // Only the control bytes are replaced: 0x01 and 0x1b give two question marks, and the harmless
  // [2J after them stays.
  LogMessage(5, "bad token \"%s\" here", "a\x01\x1b[2Jb\rc\x7f");
  const std::string text = LogText();
  EXPECT_NE(text.find("bad token \"a??[2Jb?c?\" here\r\n"), std::string::npos) << text;
}

TEST_F(LogTest, MissingLogFolderDropsLinesWithoutHarm) {
  // This remove succeeds only on an empty folder, so it must come before anything is logged.
  std::filesystem::remove("Log");
  ResetLogFile();
  LogMessage(5, "goes to stderr");
  EXPECT_FALSE(std::filesystem::exists("Log"));
}
