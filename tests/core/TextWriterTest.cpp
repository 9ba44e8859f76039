/*
 * Writes small files through the text writers and compares the bytes on disk or reads them back
 * with the text reader. Plain files carry CR LF line ends, scrambled ones keep LF, and the helpers
 * below undo either difference. Closing a writer, explicitly or by its destructor, puts the new
 * content in place; until then the old file stays readable. The failure tests check that the old
 * content survives and no temporary file remains. The merge writer instead adds its text to the
 * end of an existing target.
 */
#include "core/TextWriter.h"

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include "core/Scrambler.h"
#include "core/TextReader.h"
#include "support/TestSupport.h"

namespace {

// Scrambling is its own inverse: the same call with the same start state restores the text.
std::string Descrambled(std::string bytes) {
  ScrambleBytes(bytes.data(), bytes.size(), kDataFileScrambleState);
  return bytes;
}

std::string CrLf(const std::string& lf) {
  std::string out;
  for (char c : lf) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// Counts directory entries, which reveals temporary files left behind.
int FilesIn(const std::filesystem::path& dir) {
  int n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

class TextWriterTest : public sqtest::TempFolderTest {};

// A key starts with a line feed if asked and ends with two blanks; a number ends with one. A width
// pads the whole item, including the line feed: key "K" at width 6 is the line feed, the letter
// and four blanks. An item longer than its width is not cut, so 123 at width 2 stays "123 ".
// Floats keep six significant digits, and NaN is written as 0.
TEST_F(TextWriterTest, ItemsProduceTheirText) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::function<void(TextWriter&)> write;
    std::string text;  // with line feeds only, as collected before scrambling
  } cases[] = {
      {[](TextWriter& w) { w.WriteKey("Velocity", true, 0), w.WriteFloat(1.5f, 0); }, "\nVelocity  1.5 "},
      {[](TextWriter& w) { w.WriteKey("Flat", false); }, "Flat  "},
      {[&](TextWriter& w) { w.WriteFloat(nan); }, "0 "},
      {[](TextWriter& w) { w.WriteFloat(1.0f), w.WriteFloat(0.6f), w.WriteFloat(1234567.0f); }, "1 0.6 1.23457e+06 "},
      {[](TextWriter& w) { w.WriteInt(-4000), w.WriteByte(1), w.WriteByte(255); }, "-4000 1 255 "},
      {[](TextWriter& w) { w.WriteInt(5, 4), w.WriteKey("K", true, 6), w.WriteInt(123, 2); }, "5   \nK    123 "},
      {[](TextWriter& w) { w.WriteChar('x'), w.NewLine(), w.WriteQuoted("a b"); }, "x\n\"a b\""},
      {[](TextWriter& w) {
         w.WriteVector(Vec3(1, -2.5f, 0)), w.WriteVector2(Point2{3, 4});
       },
       "1 -2.5 0 3 4 "},
      {[](TextWriter& w) { w.WriteKey("\n// Music & sound", true); }, "\n\n// Music & sound  "},
  };
  for (bool scrambled : {true, false}) {
    for (const auto& c : cases) {
      {
        TextWriter w("Out.txt", scrambled);
        c.write(w);
        EXPECT_TRUE(w.Close());
      }
      const std::string file = sqtest::ReadFile("Out.txt");
      EXPECT_EQ(scrambled ? Descrambled(file) : file, scrambled ? c.text : CrLf(c.text)) << c.text;
    }
  }
}

TEST_F(TextWriterTest, WrittenFilesReadBackThroughTheReader) {
  Matrix4 m;
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = static_cast<float>(i) * 0.25f - 1;
  // The double quotes would end the string early on reading, so the writer replaces them with
  // single ones. The control character, comment marker and line end pass through unchanged.
  const std::string tricky = "He said \"go\"\x01\t// not a comment\r\nsecond line";
  for (bool scrambled : {true, false}) {
    {
      TextWriter w("Game.sav", scrambled);
      // Written as a key, this becomes a comment line. The line feed that starts the next key ends
      // it, so the reader sees "Name" first.
      w.WriteKey("// header");
      w.WriteKey("Name");
      w.WriteQuoted(tricky);
      w.WriteKey("Count");
      w.WriteInt(-12);
      w.WriteByte(1);
      w.WriteKey("Pos");
      w.WriteVector(Vec3(0.5f, -1, 1e-3f));
      w.WriteKey("Frame");
      w.WriteMatrix(m);
      w.WriteKey("End");
    }
    TextReader r("game.SAV", scrambled);
    ASSERT_FALSE(r.Failed());
    EXPECT_TRUE(r.IsKeyword("Name", true));
    EXPECT_EQ(r.ReadQuoted(), "He said 'go'\x01\t// not a comment\r\nsecond line");
    r.SkipKeyword("Count");
    EXPECT_EQ(r.ReadInt(), -12);
    EXPECT_TRUE(r.ReadBool());
    r.SkipKeyword("Pos");
    Vec3 v;
    r.ReadVector(&v);
    EXPECT_EQ(v.x, 0.5f);
    EXPECT_EQ(v.z, 1e-3f);
    r.SkipKeyword("Frame");
    Matrix4 back;
    r.ReadMatrix(&back);
    // Exact comparison works because the values are multiples of 0.25 between -1 and 2.75, which
    // need few digits as text.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(back.m[i / 4][i % 4], m.m[i / 4][i % 4]);
    EXPECT_TRUE(r.IsKeyword("End", true));
    EXPECT_EQ(r.ReadToken(), "");  // takes the trailing spaces
    EXPECT_TRUE(r.AtEnd());
  }
}

TEST_F(TextWriterTest, TheOldFileStaysUntilTheNewOneIsComplete) {
  sqtest::WriteFile("Config.sqc", "old");
  {
    // The name matches the existing file regardless of case, so that file is replaced and no
    // second one appears beside it.
    TextWriter w("CONFIG.SQC", false);
    w.WriteKey("Width");
    w.WriteInt(800);
    EXPECT_EQ(sqtest::ReadFile("Config.sqc"), "old");
    EXPECT_TRUE(w.Close());
    EXPECT_TRUE(w.Close());  // a second close repeats the answer
  }
  EXPECT_EQ(sqtest::ReadFile("Config.sqc"), "\r\nWidth  800 ");
  EXPECT_EQ(FilesIn("."), 1);

  // An empty scrambled file replaces the old one, and is empty.
  { TextWriter w("Config.sqc", true); }
  EXPECT_EQ(sqtest::ReadFile("Config.sqc"), "");

  // The replaced file's permissions stay (a shared save folder, a private file).
  for (auto mode : {std::filesystem::perms(0600), std::filesystem::perms(0664)}) {
    std::filesystem::permissions("Config.sqc", mode);
    {
      TextWriter w("Config.sqc", false);
      w.WriteKey("Height");
    }
    EXPECT_EQ(std::filesystem::status("Config.sqc").permissions() & std::filesystem::perms::all, mode);
  }
}

// Replacing a file by renaming needs write access to its folder, not to the file, so the writer
// has to respect a read-only target itself. It does so when opened and again at Close, since the
// mode can change in between. Items written after a failure are dropped.
TEST_F(TextWriterTest, FailuresAreReportedAndKeepTheOldFile) {
  sqtest::WriteFile("Locked.sav", "keep me");
  ::chmod("Locked.sav", 0444);
  for (bool scrambled : {true, false}) {
    TextWriter w("Locked.sav", scrambled);
    EXPECT_TRUE(w.Failed());
    w.WriteKey("Lost");
    EXPECT_FALSE(w.Close());
  }
  EXPECT_EQ(sqtest::ReadFile("Locked.sav"), "keep me");
  struct stat st;
  ASSERT_EQ(::stat("Locked.sav", &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);  // still read-only

  TextWriter missing("NoSuchFolder\\File.txt", false);
  missing.WriteInt(1);
  EXPECT_FALSE(missing.Close());
  EXPECT_FALSE(std::filesystem::exists("NoSuchFolder"));

  // The target turns read-only while the writer works.
  sqtest::WriteFile("Later.sav", "before");
  {
    TextWriter w("Later.sav", true);
    w.WriteInt(2);
    ::chmod("Later.sav", 0444);
    EXPECT_FALSE(w.Close());
  }
  EXPECT_EQ(sqtest::ReadFile("Later.sav"), "before");
  EXPECT_EQ(FilesIn("."), 2);  // no temporary file is left behind
}

TEST_F(TextWriterTest, LargeItemsAndFilesKeepEveryByte) {
  // Items and widths far beyond the line buffer and the buffer's first size.
  const std::string big(20000, 'z');
  // The item "0 " has two characters, so 8998 blanks fill the width of 9000.
  std::string expected = "0 " + std::string(8998, ' ');
  {
    TextWriter w("Big.sav", true, 16);
    w.WriteInt(0, 9000);
    for (int i = 1; i < 20000; ++i) {
      w.WriteInt(i);
      expected += std::to_string(i) + " ";
    }
    w.WriteKey(big, true, 30000);
    // The line feed and the key make 20001 characters; the rest of the width is blanks, including
    // the two that normally follow a key.
    expected += "\n" + big + std::string(30000 - 20001, ' ');
  }
  EXPECT_EQ(Descrambled(sqtest::ReadFile("Big.sav")), expected);
}

TEST_F(TextWriterTest, MergeAppendsToTheTargetThroughATemporaryFile) {
  {
    MergeWriter w("Saves\\Temp.sav", "Saves\\Temp.sav.part");
    w.WriteKey("Sector");
    w.WriteInt(1);
    EXPECT_FALSE(w.Close());  // the folder is missing: nothing is written
  }
  std::filesystem::create_directory("Saves");
  {
    MergeWriter w("Saves\\Temp.sav", "Saves\\Temp.sav.part");
    w.WriteKey("Sector");
    w.WriteInt(1);
    EXPECT_TRUE(w.Close());
  }
  EXPECT_EQ(Descrambled(sqtest::ReadFile("Saves/Temp.sav")), "\nSector  1 ");
  {
    // Another spelling of the target's name must reach the same file, and here the destructor does
    // the merge.
    MergeWriter w("saves\\temp.sav", "Saves\\Temp.sav.part");
    w.WriteKey("Sector");
    w.WriteInt(2);
  }
  // The joined file has to descramble in one pass from the start state, across the seam between
  // the two merges.
  EXPECT_EQ(Descrambled(sqtest::ReadFile("Saves/Temp.sav")), "\nSector  1 \nSector  2 ");
  EXPECT_EQ(FilesIn("Saves"), 1);

  ::chmod("Saves/Temp.sav", 0444);
  {
    MergeWriter w("Saves\\Temp.sav", "Saves\\Temp.sav.part");
    w.WriteKey("Sector");
    w.WriteInt(3);
    EXPECT_FALSE(w.Close());
  }
  EXPECT_EQ(Descrambled(sqtest::ReadFile("Saves/Temp.sav")), "\nSector  1 \nSector  2 ");
  // The failed merge has removed its part file as well.
  EXPECT_EQ(FilesIn("Saves"), 1);

  // A plain merge joins plain text.
  {
    MergeWriter w("Plain.txt", "Plain.part", false);
    w.WriteKey("A");
  }
  {
    MergeWriter w("Plain.txt", "Plain.part", false);
    w.WriteKey("B");
  }
  EXPECT_EQ(sqtest::ReadFile("Plain.txt"), "\r\nA  \r\nB  ");
}

}  // namespace
