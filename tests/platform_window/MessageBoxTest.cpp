// System message boxes with no display to show them on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/msgbox/MessageBox.h"

namespace {

using namespace plat::msgbox;

// Shared by the hook and the tests, since the hook is a plain function with no context argument.
// The static is built on first use and outlives each test.
std::vector<std::string>& Logged() {
  static std::vector<std::string> v;
  return v;
}
void Hook(const char* line) { Logged().push_back(line); }

// Forces headless mode and captures the log around each test, so that no box can wait for a click.
class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHeadless(true);
    SetLogHook(Hook);
    // Lines from an earlier test would otherwise spoil the counts.
    Logged().clear();
  }
  void TearDown() override {
    SetLogHook(nullptr);
    SetHeadless(false);
  }
};

// With nobody to answer, a box returns the choice that does not go ahead: No, or Cancel where
// there is one. OK is returned only when it is the sole button.
TEST_F(MessageBoxTest, HeadlessBoxesTakeTheSafeAnswer) {
  struct Case {
    unsigned flags;
    int answer;
  } cases[] = {
      {MB_OK | MB_ICONERROR, IDOK},     {MB_YESNO | MB_ICONQUESTION, IDNO},
      {MB_YESNO | MB_DEFBUTTON1, IDNO},  // even with Yes as the default button
      {MB_OKCANCEL, IDCANCEL},          {MB_YESNOCANCEL | MB_SYSTEMMODAL, IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(MessageBox("Go on?", "Check", c.flags), c.answer);
  }
  // One log line for each box, so no automatic answer goes unrecorded.
  EXPECT_EQ(Logged().size(), std::size(cases));
}

TEST_F(MessageBoxTest, TheTextGoesToTheLogAsIsAndToStderrAsUtf8) {
  ::testing::internal::CaptureStderr();
  // "Ошибка" in Windows-1251.
  EXPECT_EQ(MessageBox("\xCE\xF8\xE8\xE1\xEA\xE0 1", "SQ Project", MB_OK | MB_ICONERROR), IDOK);
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(Logged().size(), 1u);
  // The hook receives the original Windows-1251 bytes, while stderr gets them converted: 0xCE in
  // the log is D0 9E in the terminal.
  EXPECT_NE(Logged()[0].find("SQ Project"), std::string::npos);
  EXPECT_NE(Logged()[0].find("\xCE\xF8\xE8\xE1\xEA\xE0 1"), std::string::npos);
  EXPECT_NE(err.find("\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0 1"), std::string::npos) << err;
  // A null text and a null caption are both accepted and still get an answer.
  EXPECT_EQ(MessageBox(nullptr, nullptr, MB_YESNO), IDNO);
}

TEST(MessageBoxDisplay, OffscreenAndDummyDriversHaveNoDisplay) {
  // Copied into a string before any setenv, which may invalidate the pointer getenv returned.
  // Afterwards `old` serves only to tell "unset" from "set".
  const char* old = std::getenv("SDL_VIDEODRIVER");
  std::string saved = old ? old : "";
  // Drops the forced mode so that the environment decides the result.
  SetHeadless(false);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  EXPECT_TRUE(IsHeadless());
  // The capital letter checks that the driver name is matched without regard to case.
  setenv("SDL_VIDEODRIVER", "Dummy", 1);
  EXPECT_TRUE(IsHeadless());
  unsetenv("SDL_VIDEODRIVER");
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // Can only be checked on a machine with neither an X nor a Wayland display; elsewhere the answer
  // may rightly differ.
  if (!(display && *display) && !(wayland && *wayland)) {
    EXPECT_TRUE(IsHeadless());
  }
  if (old)
    setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
