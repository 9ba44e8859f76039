// sqtool questionnaire walks the shipped questionnaire as screen 17 does and
// refuses a damaged one with its place.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "tools/ToolRun.h"

namespace {

namespace fs = std::filesystem;

class SqtoolQuestionnaire : public tooltest::DemoFolderToolTest {};

TEST_F(SqtoolQuestionnaire, WalksTheShippedQuestionsAndWritesTheHero) {
  const std::string main = (fs::current_path() / "main.ini").string();
  // The first answer each time; both first marks where several may be marked.
  const auto r = tooltest::Tool({"questionnaire", game_, "--character", "2", "--answers", "1,1,1,1+2,1,1,1", "--name",
                                 "Sam", "--write-main", main});
  ASSERT_EQ(r.code, 0) << r.err;
  // The army path (question 1), then the rejoined questions; the first-aid
  // kit marked in question 4 chooses question 5's answer set.
  for (const char* line :
       {"question 1: ", "question 4 (multy): ", "  chosen: 1+2\n", "  [1] 1. I check the bandages twice.\n",
        "question 7: ", "specialisation 0, script code 1007\n"})
    EXPECT_TRUE(tooltest::Contains(r.out, line)) << line << "\n" << r.out;
  EXPECT_FALSE(tooltest::Contains(r.out, "question 2: ")) << "the friend's question on the army path";
  TextReader written(main, false);
  ASSERT_TRUE(written.FindKeyword("Name", true));
  EXPECT_EQ(written.ReadQuoted(), "\x01Sam");
}

TEST_F(SqtoolQuestionnaire, ARefusedFileNamesItsLine) {
  // The demo folder's files with a questionnaire whose goto leaves the questions.
  fs::create_directories("game/INI/Test");
  for (const char* f : {"characters.ini", "FastStart.ini", "MinMaxSkills.ini", "Tables"})
    fs::copy_file(fs::path(game_) / "INI" / "Test" / f, fs::path("game/INI/Test") / f);
  {
    TextWriter w("game/INI/Test/Test", true);
    w.WriteKey("Question 1 single\nText \"q\"\nAnswers\nVariants\n\"a\" 0 goto 9");
    ASSERT_TRUE(w.Close());
  }
  const auto r = tooltest::Tool({"questionnaire", "game"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(tooltest::Contains(r.err, "question 0 (id 1): the answer \"a\" goes to no question (9)")) << r.err;
  const auto bad = tooltest::Tool({"questionnaire", game_, "--answers", "1,x"});
  EXPECT_EQ(bad.code, 2);
}

}  // namespace
