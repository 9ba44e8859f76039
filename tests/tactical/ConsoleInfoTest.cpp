// The HUD message log: splitting, the line limit, the crawl, and the save
// block with quotes, damaged counts and cut data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "tactical/hud/ConsoleInfo.h"
#include "ui/UiTestSupport.h"

namespace {

class ConsoleInfoTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    log_.Reset(800, 1.0f, 1.0f);
  }
  std::string Saved() const {
    std::string out;
    TextWriter w(&out);
    log_.Save(w);
    w.Close();
    return out;
  }
  bool LoadFrom(ConsoleInfo& into, const std::string& text) {
    TextReader r(text.data(), text.size(), false);
    return into.Load(r);
  }
  ConsoleInfo log_;
};

TEST_F(ConsoleInfoTest, LongTextsSplitNearFortyCharacters) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const std::string forty(40, 'a'), fifty(50, 'b');
  const Case cases[] = {
      {"short line", {"short line"}},
      {forty, {forty}},
      // The last space at 40 or below.
      {std::string(30, 'c') + " " + std::string(20, 'd'), {std::string(30, 'c'), std::string(20, 'd')}},
      // None before: the first one after.
      {fifty + " tail", {fifty, "tail"}},
      // No space at all: one line, cut to the slot.
      {std::string(200, 'e'), {std::string(127, 'e')}},
  };
  for (const Case& c : cases) {
    log_.Reset(800, 1, 1);
    log_.SetLimit(40);
    log_.AddText(c.text.c_str(), 0xffffffffu);
    ASSERT_EQ(log_.Count(), int(c.lines.size())) << c.text;
    for (int i = 0; i < log_.Count(); ++i) EXPECT_EQ(log_.Line(i), c.lines[std::size_t(i)]);
  }
}

TEST_F(ConsoleInfoTest, TheCallersTextStaysAsItWas) {
  char text[] = "a message long enough to be split into two lines of the log";
  const std::string before = text;
  log_.AddText(text, 0xffff0000u);
  EXPECT_EQ(log_.Count(), 2);
  EXPECT_EQ(before, text);
}

TEST_F(ConsoleInfoTest, TheLimitDropsTheOldestAndStaysWithinOneToForty) {
  for (int i = 0; i < 9; ++i) log_.AddText(std::to_string(i).c_str(), 0xffffffffu);
  EXPECT_EQ(log_.Count(), 8);
  EXPECT_STREQ(log_.Line(0), "1");
  struct Case {
    int asked, limit;
  };
  for (const Case c : {Case{100, 40}, Case{0, 1}, Case{-5, 1}, Case{12, 12}}) {
    log_.SetLimit(c.asked);
    EXPECT_EQ(log_.Limit(), c.limit) << c.asked;
  }
}

TEST_F(ConsoleInfoTest, TheLogCrawlsOnlyWithTime) {
  log_.AddText("one", 0xffffffffu);
  for (int i = 0; i < 10; ++i) log_.Draw(0);  // paused
  EXPECT_EQ(log_.ScrollOffset(), 0);
  log_.Draw(0.4f);
  EXPECT_EQ(log_.ScrollOffset(), -1);
  // Up and out: the top line goes once it has left the screen.
  for (int i = 0; i < 40 && log_.Count() > 0; ++i) log_.Draw(0.4f);
  EXPECT_EQ(log_.Count(), 0);
}

TEST_F(ConsoleInfoTest, SavedLinesWithQuotesComeBackAndTheBlocksAfterThemRead) {
  log_.AddText("He said \"go\" and went", 0xffffff00u);
  log_.AddText("second", 0xffff0000u);
  std::string text = Saved() + "\nNextBlock 7\n";
  ConsoleInfo back;
  TextReader r(text.data(), text.size(), false);
  ASSERT_TRUE(back.Load(r));
  ASSERT_EQ(back.Count(), 2);
  EXPECT_STREQ(back.Line(0), "He said 'go' and went");
  EXPECT_EQ(back.Colour(0), 0xffffff00u);
  EXPECT_EQ(back.Colour(1), 0xffff0000u);
  EXPECT_TRUE(r.IsKeyword("NextBlock", true));
  EXPECT_EQ(r.ReadInt(), 7);
}

TEST_F(ConsoleInfoTest, DamagedBlocksKeepWhatFits) {
  std::string many = "ConsoleInfo 50\n";
  for (int i = 0; i < 50; ++i) many += "\"line " + std::to_string(i) + "\" -1\n";
  many += "0.2 -3\n";
  ConsoleInfo back;
  EXPECT_TRUE(LoadFrom(back, many));
  ASSERT_EQ(back.Count(), 40);
  EXPECT_STREQ(back.Line(0), "line 10");  // the newest forty
  EXPECT_EQ(back.ScrollOffset(), -3);
  // Cut short: the loop stops at the end of the data.
  ConsoleInfo cut;
  LoadFrom(cut, "ConsoleInfo 1000000 \"a\" -1 \"b\"");
  EXPECT_LE(cut.Count(), 2);
  // A long saved line is cut to the slot.
  ConsoleInfo longLine;
  LoadFrom(longLine, "ConsoleInfo 1 \"" + std::string(400, 'x') + "\" -1 0.4 0");
  ASSERT_EQ(longLine.Count(), 1);
  EXPECT_EQ(std::strlen(longLine.Line(0)), 127u);
}

// Counts and offsets from a save reach sums only inside their range: the
// extremes load to an empty log or a bounded offset and drawing goes on.
TEST_F(ConsoleInfoTest, ExtremeSavedCountsAndOffsetsStayInRange) {
  struct Case {
    const char* text;
    int count;
    int offset;
  };
  const Case cases[] = {
      {"ConsoleInfo -2147483648 \"line\" 0", 0, 0},
      {"ConsoleInfo -1 0.4 -5", 0, -5},
      {"ConsoleInfo 1 \"line\" 0 0.4 -2147483648", 1, -ConsoleInfo::kMaxScrollBack},
      {"ConsoleInfo 1 \"line\" 0 0.4 2147483647", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ConsoleInfo back;
    back.Reset(800, 1, 1);
    LoadFrom(back, c.text);
    EXPECT_EQ(back.Count(), c.count);
    EXPECT_EQ(back.ScrollOffset(), c.offset);
    for (int i = 0; i < 4; ++i) back.Draw(0.4f);
    EXPECT_GE(back.ScrollOffset(), -ConsoleInfo::kMaxScrollBack - 1);
  }
}

}  // namespace
