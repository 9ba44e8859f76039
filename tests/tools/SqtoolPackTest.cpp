/*
 * Runs the pack commands on a generated folder: archives are created, listed and extracted, and
 * the result is compared with the source byte by byte. Tests that need an archive call MakeTree
 * first and then pack create, which turns one base name into an .sqi index and an .sqp data file.
 * The fixture also collects log lines in a shared vector, so the damage test can check the log
 * beside the tool's own error text. That test spoils the index first, then puts it back and spoils
 * the data, so each failure has one cause.
 */
#include <filesystem>
#include <sstream>
#include <string>

#include "core/Log.h"
#include "core/Scrambler.h"
#include "sqtool/Commands.h"
#include "support/TestSupport.h"
#include "tools/ToolRun.h"

namespace {

namespace fs = std::filesystem;

using tooltest::Tool;
using tooltest::ToolRun;

// Lives outside the fixture because the log hook is a plain function and has no object to reach it
// through.
std::vector<std::string> log_lines;
void Capture(const char* line, std::uint32_t) { log_lines.push_back(line); }

class SqtoolPackTest : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    sqtest::TempFolderTest::SetUp();
    // Cleared before the hook goes in, so lines from an earlier test cannot satisfy a check on the
    // last line.
    log_lines.clear();
    SetLogConsoleHook(&Capture);
  }
  void TearDown() override {
    // The hook is taken out before the folder is cleaned up, so nothing logged from then on lands
    // in the vector.
    SetLogConsoleHook(nullptr);
    sqtest::TempFolderTest::TearDown();
  }
  // A folder with text, binary noise, an empty file and nested folders.
  static void MakeTree() {
    std::string text;
    // Only 17 different lines repeat over 3000, which gives a packing method plenty to shorten.
    for (int i = 0; i < 3000; ++i) text += "Weapon \"AK" + std::to_string(i % 17) + "\" Damage RND 3 7\r\n";
    std::string noise;
    std::uint32_t x = 12345;
    // The top byte of a generator with a fixed start: the noise hardly packs, yet it is the same
    // on every run. The unsigned state wraps on overflow, as it is meant to.
    for (int i = 0; i < 50000; ++i) noise += char((x = x * 1103515245 + 12345) >> 24);
    sqtest::WriteFile("src/INI/Items/Weapons.ini", text);
    sqtest::WriteFile("src/MEDIA/Actors/Merc01/Skin.tga", noise + text);
    sqtest::WriteFile("src/MEDIA/empty.dat", "");
    sqtest::WriteFile("src/top.txt", "top\n");
  }
  // Compares each file of the first tree with its namesake in the second, then compares the number
  // of files. Empty folders are not looked at.
  static bool SameTree(const fs::path& a, const fs::path& b) {
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(a)) {
      if (!e.is_regular_file()) continue;
      fs::path rel = fs::relative(e.path(), a);
      if (sqtest::ReadFile(e.path()) != sqtest::ReadFile(b / rel)) return false;
      ++files;
    }
    // Subtracting the second tree's files finds extra or missing ones: 4 files against 5 leaves
    // -1, which is not equal.
    for (const auto& e : fs::recursive_directory_iterator(b)) files -= e.is_regular_file();
    return files == 0;
  }
};

TEST_F(SqtoolPackTest, PackedFolderExtractsToIdenticalBytes) {
  MakeTree();
  // All three rounds write the same archive name, and the checks after the loop use the last one.
  // Method 1 has to stay last, since the listing is expected to contain "method 1".
  for (const char* method : {"4", "0", "1"}) {
    SCOPED_TRACE(method);
    ToolRun create = Tool({"pack", "create", "out/media0", "src", "--method", method});
    ASSERT_EQ(create.code, 0) << create.err;
    ToolRun all = Tool({"pack", "extract", "out/media0", "*", "back"});
    ASSERT_EQ(all.code, 0) << all.err;
    EXPECT_TRUE(SameTree("src", "back"));
    fs::remove_all("back");
  }

  ToolRun list = Tool({"pack", "list", "out/media0"});
  ASSERT_EQ(list.code, 0) << list.err;
  // Searching backwards from position 0 can match only there, so this asks whether the listing
  // starts with the header.
  EXPECT_EQ(list.out.rfind("  unpacked     packed  method  flags  name\n", 0), 0u) << list.out;
  // The archive may be named by either of its files.
  EXPECT_EQ(Tool({"pack", "list", "out/media0.sqi"}).out, list.out);
  EXPECT_EQ(Tool({"pack", "list", "out/media0.SQP"}).out, list.out);
  // The tree was written with forward slashes, but entries are listed with backslashes. The
  // newline in the pattern shows that the name ends its line.
  EXPECT_NE(list.out.find("INI\\Items\\Weapons.ini\n"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("MEDIA\\Actors\\Merc01\\Skin.tga\n"), std::string::npos);
  EXPECT_NE(list.out.find("method 1"), std::string::npos);

  // One entry, by any spelling, to a file or into a folder.
  ASSERT_EQ(Tool({"pack", "extract", "out/media0", "media\\actors\\merc01\\skin.TGA", "skin.tga"}).code, 0);
  EXPECT_EQ(sqtest::ReadFile("skin.tga"), sqtest::ReadFile("src/MEDIA/Actors/Merc01/Skin.tga"));
  // The folder must exist before the extraction: the target is then taken as a place to put
  // top.txt under its own name.
  fs::create_directory("dir");
  ASSERT_EQ(Tool({"pack", "extract", "out/media0", "top.txt", "dir"}).code, 0);
  EXPECT_EQ(sqtest::ReadFile("dir/top.txt"), "top\n");
}

TEST_F(SqtoolPackTest, TheArchiveNeverPacksItself) {
  MakeTree();
  ASSERT_EQ(Tool({"pack", "create", "src/self", "src"}).code, 0);
  ASSERT_EQ(Tool({"pack", "create", "src/self", "src"}).code, 0);  // the old archive lies in the folder now
  ToolRun list = Tool({"pack", "list", "src/self"});
  // The cut-off name matches both self.sqi and self.sqp.
  EXPECT_EQ(list.out.find("self.sq"), std::string::npos) << list.out;
}

TEST_F(SqtoolPackTest, DamagedArchivesAreRefusedWithALogLine) {
  MakeTree();
  ASSERT_EQ(Tool({"pack", "create", "p", "src"}).code, 0);
  std::string index = sqtest::ReadFile("p.sqi");
  std::string data = sqtest::ReadFile("p.sqp");

  // An index whose entry count is far too large.
  std::string plain = index;
  // The same call with the same start state both unscrambles and scrambles. The bytes are opened,
  // changed and closed again, so the count is what is wrong and not the scrambling.
  ScrambleBytes(plain.data(), plain.size(), kDataFileScrambleState);
  plain[3] = 0x40;
  ScrambleBytes(plain.data(), plain.size(), kDataFileScrambleState);
  sqtest::WriteFile("p.sqi", plain);
  ToolRun list = Tool({"pack", "list", "p.sqi"});
  EXPECT_EQ(list.code, 1);
  EXPECT_NE(list.err.find("cannot open"), std::string::npos);
  // The tool keeps no log: the reason is in its own message.
  EXPECT_NE(list.err.find("refused"), std::string::npos) << list.err;
  EXPECT_EQ(list.err.find("see the log"), std::string::npos) << list.err;
  ASSERT_FALSE(log_lines.empty());
  EXPECT_NE(log_lines.back().find("refused"), std::string::npos) << log_lines.back();

  // A damaged packed stream: extraction fails and leaves no file.
  sqtest::WriteFile("p.sqi", index);
  // The good index is back, so the archive opens and the failure comes from unpacking. The data
  // keeps its old size, so the entries still lie inside the file.
  sqtest::WriteFile("p.sqp", std::string(data.size(), '\xFF'));
  // Without this the index refusal from above would still be in the vector when the last line is
  // checked.
  log_lines.clear();
  ToolRun bad = Tool({"pack", "extract", "p.SQP", "INI\\Items\\Weapons.ini", "w.ini"});
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.err.find("is damaged"), std::string::npos) << bad.err;
  EXPECT_FALSE(fs::exists("w.ini"));
  ASSERT_FALSE(log_lines.empty());
  EXPECT_NE(log_lines.back().find("is damaged"), std::string::npos) << log_lines.back();
}

TEST_F(SqtoolPackTest, BadCommandLinesGetUsageAndAFailingExit) {
  // Exists so that one case can name a plain file where pack create wants a folder.
  sqtest::WriteFile("file.txt", "x");
  const sqtool::Args cases[] = {
      {"pack"},
      {"pack", "frobnicate"},
      {"pack", "create", "p"},
      {"pack", "create", "p", "file.txt"},
      {"pack", "create", "p", "src", "--method", "9"},
      {"pack", "list"},
      {"pack", "list", "missing"},
      {"pack", "extract", "missing", "a", "b"},
  };
  for (const auto& args : cases) {
    ToolRun r = Tool(args);
    // Wrong usage and a missing archive share this table, so the check asks for any failing code
    // and some message, not a particular number.
    EXPECT_NE(r.code, 0) << args.size();
    EXPECT_FALSE(r.err.empty());
  }
}

}  // namespace
