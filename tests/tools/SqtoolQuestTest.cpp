// sqtool quest: build, dump, run, state and parse.
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "tools/ToolRun.h"

namespace {

using tooltest::Tool;

class SqtoolQuestTest : public sqtest::TempFolderTest {};

// Builds a program, dumps it as source, builds that source again and compares the six output files
// byte for byte. Anything the dump loses or alters that reaches those files shows up as a
// difference.
TEST_F(SqtoolQuestTest, BuildDumpBuildGivesTheSameFiles) {
  const std::string guard = (sqtest::SourceDir() / "tests/quest/programs/guard.qsa").string();
  ASSERT_EQ(Tool({"quest", "build", guard, "a/guard"}).code, 0);
  const auto dump = Tool({"quest", "dump", "a/guard"});
  ASSERT_EQ(dump.code, 0) << dump.err;
  EXPECT_NE(dump.out.find("(rule answered 1"), std::string::npos) << dump.out;
  sqtest::WriteFile("dumped.qsa", dump.out);
  ASSERT_EQ(Tool({"quest", "build", "dumped.qsa", "b/guard"}).code, 0);
  for (const char* ext : {".gen", ".txt", ".pht", ".cht", ".rht", ".sym"})
    EXPECT_EQ(sqtest::ReadFile(std::string("a/guard") + ext), sqtest::ReadFile(std::string("b/guard") + ext)) << ext;
  const auto tree = Tool({"quest", "dump", "a/guard", "--tree"});
  EXPECT_EQ(tree.code, 0);
  EXPECT_NE(tree.out.find("; record 0 (rule, id 1"), std::string::npos) << tree.out;
}

TEST_F(SqtoolQuestTest, ErrorsAndRefusals) {
  sqtest::WriteFile("bad.qsa", "(startup\n  (Frob))");
  const auto bad = Tool({"quest", "build", "bad.qsa", "out/bad"});
  EXPECT_EQ(bad.code, 1);
  // Line and column count from 1: on the second line two spaces and the bracket come first, so
  // Frob starts at column 4.
  EXPECT_EQ(bad.err, "bad.qsa:2:4: unknown form Frob\n");
  sqtest::WriteFile("ok.qsa", "(int n) (startup (Assign n 3))");
  ASSERT_EQ(Tool({"quest", "build", "ok.qsa", "ok"}).code, 0);
  // Spoils one file of a set that has just been built correctly, so the refusal must name ok.cht
  // and not one of its neighbours.
  sqtest::WriteFile("ok.cht", "\x01");
  const auto refused = Tool({"quest", "run", "ok"});
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("refused: ok.cht at offset 0"), std::string::npos) << refused.err;
  EXPECT_EQ(Tool({"quest", "run", "missing"}).code, 1);
}

// A room name whose length runs past the file is the file's fault: the dump
// fails and names where, rather than dropping the room and succeeding.
TEST_F(SqtoolQuestTest, ARoomNameLongerThanTheFileFailsTheDump) {
  const std::string guard = (sqtest::SourceDir() / "tests/quest/programs/guard.qsa").string();
  ASSERT_EQ(Tool({"quest", "build", guard, "a/guard"}).code, 0);
  std::string rht = sqtest::ReadFile("a/guard.rht");
  // Two bytes of count and four of length must be there before the replacement below can touch
  // them.
  ASSERT_GE(rht.size(), 6u);
  ASSERT_NE(rht[0] | rht[1], 0) << "the program has a room";
  // Bytes 2 to 5 hold the first name's length, low byte first: ff ff ff 7f is 2147483647, the
  // largest signed 32-bit value. The error must repeat that number and offset 2.
  rht.replace(2, 4, std::string("\xff\xff\xff\x7f", 4));
  sqtest::WriteFile("a/guard.rht", rht);
  const auto dump = Tool({"quest", "dump", "a/guard"});
  EXPECT_NE(dump.code, 0);
  EXPECT_NE(dump.err.find("length 2147483647 at offset 2"), std::string::npos) << dump.err;
}

TEST_F(SqtoolQuestTest, RunPrintsCallsTalksAndVariables) {
  const std::string guard = (sqtest::SourceDir() / "tests/quest/programs/guard.qsa").string();
  ASSERT_EQ(Tool({"quest", "build", guard, "guard"}).code, 0);
  // Answers the talk with choice 2 and saves the state to s.qst, which the state command below
  // reads back. The variable stage = 1 must appear both in this output and in the saved file.
  const auto run = Tool({"quest", "run", "guard", "--talk", "Gate", "--answer", "2", "--pass", "--save", "s.qst"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("| pick 2 -> 2"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Show \"Then go away.\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("UserFunc 150(1) -> 0"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("-- variables\nstage = 1\n"), std::string::npos) << run.out;
  const auto state = Tool({"quest", "state", "guard", "s.qst"});
  EXPECT_EQ(state.code, 0);
  EXPECT_NE(state.out.find("int stage = 1"), std::string::npos) << state.out;
  // Only the first 30 bytes are kept, so reading ends early. The refusal is looked for in the
  // normal output, not in the error text.
  sqtest::WriteFile("cut.qst", sqtest::ReadFile("s.qst").substr(0, 30));
  const auto cut = Tool({"quest", "state", "guard", "cut.qst"});
  EXPECT_EQ(cut.code, 1);
  EXPECT_NE(cut.out.find("refused: "), std::string::npos);
  EXPECT_NE(cut.out.find(" at offset "), std::string::npos) << cut.out;
}

TEST_F(SqtoolQuestTest, ParsePrintsTheTree) {
  const auto ok = Tool({"quest", "parse", "has Key"});
  EXPECT_EQ(ok.code, 0);
  // The word Key comes out in capitals, and the child node is indented by two spaces under its
  // parent.
  EXPECT_EQ(ok.out, "65 0 \"KEY\"\n  101 0 \"\"\n");
  const auto bad = Tool({"quest", "parse", "a &"});
  EXPECT_EQ(bad.code, 1);
  // Positions count from 0 here, so 2 is the place of the & in "a &". The message goes to the
  // normal output even though the exit code is 1.
  EXPECT_EQ(bad.out, "Error parsing expression: a &, pos 2\n");
}

}  // namespace
