/*
 * Exercises the scramble, unscramble and tokens commands on small files in a temporary folder.
 * Scrambled bytes are compared with what ScrambleBytes gives for the same text, and the token
 * listing must be identical for a plain file and its scrambled twin. Failures are told apart by
 * exit code, 2 for wrong words and 1 for a file that can't be used, together with the message on
 * the error stream.
 */
#include <sstream>
#include <string>

#include "core/Scrambler.h"
#include "sqtool/Commands.h"
#include "support/TestSupport.h"
#include "tools/ToolRun.h"

namespace {

using tooltest::Tool;
using tooltest::ToolRun;

class SqtoolTextTest : public sqtest::TempFolderTest {};

TEST_F(SqtoolTextTest, ScramblingTwiceGivesTheInputBack) {
  std::string plain = "// weapons\r\nWeapon  \"AK\"  Damage RND 3 7\r\n";
  // The length of 3 is needed: without it the string would end at the NUL and the high bytes would
  // go untested.
  plain += std::string("\0\xFF\x80", 3);
  sqtest::WriteFile("in.txt", plain);
  EXPECT_EQ(Tool({"scramble", "in.txt", "mid.bin"}).code, 0);
  std::string scrambled = plain;
  // Scrambles in place with the data file state. Comparing against this fixes the actual bytes; a
  // round trip alone would also pass with some other state.
  ScrambleBytes(scrambled.data(), scrambled.size(), kDataFileScrambleState);
  EXPECT_EQ(sqtest::ReadFile("mid.bin"), scrambled);
  // The file was written as mid.bin, so this also shows that names are found whatever their case.
  EXPECT_EQ(Tool({"unscramble", "MID.BIN", "out.txt"}).code, 0);
  EXPECT_EQ(sqtest::ReadFile("out.txt"), plain);
}

TEST_F(SqtoolTextTest, TokensShowWhatTheReaderSees) {
  const std::string text =
      "// a line comment\r\n"
      "Dam/* inside */age RND 3 7\r\n"
      "Say \"Hello,\r\n  world // kept\" OR \"Bye\"\r\n"
      "Tab\x01x \xC0\xE1 /* trailing */ ";
  // A comment inside a word vanishes and its halves join into Damage, while // within quotes is
  // kept. Line breaks and control bytes print as escapes, so each token stays on one line. The
  // bytes C0 E1 are Windows-1251 letters and come out as UTF-8.
  const std::string expected =
      "Damage\nRND\n3\n7\nSay\n\"Hello,\\r\\n  world // kept\"\nOR\n\"Bye\"\nTab\\x01x\n\xD0\x90\xD0\xB1\n";
  sqtest::WriteFile("plain.ini", text);
  ToolRun plain = Tool({"tokens", "PLAIN.INI"});
  EXPECT_EQ(plain.code, 0) << plain.err;
  EXPECT_EQ(plain.out, expected);

  std::string scrambled = text;
  ScrambleBytes(scrambled.data(), scrambled.size(), kDataFileScrambleState);
  sqtest::WriteFile("scrambled.ini", scrambled);
  ToolRun whole = Tool({"tokens", "scrambled.ini", "--scrambled"});
  EXPECT_EQ(whole.code, 0) << whole.err;
  EXPECT_EQ(whole.out, expected);
  // Without the switch the tool says what it sees instead of listing noise.
  ToolRun noise = Tool({"tokens", "scrambled.ini"});
  EXPECT_EQ(noise.code, 1);
  EXPECT_NE(noise.err.find("looks scrambled"), std::string::npos) << noise.err;
}

TEST_F(SqtoolTextTest, BadInputGetsAMessageAndAFailingExit) {
  sqtest::WriteFile("open.ini", "Key 1 /* never closed");
  struct Case {
    sqtool::Args args;
    int code;
    const char* err;
  } cases[] = {
      {{"scramble"}, 2, "usage: sqtool scramble IN OUT"},
      {{"unscramble", "a", "b", "c"}, 2, "usage: sqtool unscramble IN OUT"},
      {{"scramble", "missing", "out"}, 1, "cannot read 'missing'"},
      {{"scramble", "open.ini", "NoFolder/out"}, 1, "cannot write 'NoFolder/out'"},
      {{"tokens"}, 2, "usage: sqtool tokens FILE [--scrambled]"},
      {{"tokens", "open.ini", "--plain"}, 2, "usage: sqtool tokens"},
      {{"tokens", "missing.ini"}, 1, "cannot read 'missing.ini'"},
      {{"tokens", "open.ini"}, 1, "block comment is not closed"},
  };
  for (const auto& c : cases) {
    ToolRun r = Tool(c.args);
    EXPECT_EQ(r.code, c.code) << c.args[0];
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  // Tokens read before the unclosed comment are still printed, although the run fails.
  EXPECT_EQ(Tool({"tokens", "open.ini"}).out, "Key\n1\n");
}

}  // namespace
