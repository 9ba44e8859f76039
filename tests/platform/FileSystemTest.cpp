/*
 * Tests the file layer that takes game paths in Windows form, with backslashes and any letter
 * case, and finds the real files on a case-sensitive disk. Each file test builds its own small
 * tree in a temporary folder, then opens, replaces or lists through the layer and compares with
 * what the standard library sees. The rest checks the text helpers: CP1251 to UTF-8 and back, and
 * comparison without regard to case.
 */
#include "platform/fs/FileSystem.h"

#include <sys/stat.h>

#include "platform/text/Encoding.h"
#include "support/TestSupport.h"

namespace fs = plat::fs;
using sqtest::ReadFile;
using sqtest::WriteFile;

class FileSystemTest : public sqtest::TempFolderTest {};

TEST_F(FileSystemTest, ResolvesWindowsSpellingsToRealFiles) {
  WriteFile("INI/Items/AmmoInfo", "x");
  struct Case {
    const char* game;
    const char* real;
  } cases[] = {
      {"INI\\Items\\AmmoInfo.", "INI/Items/AmmoInfo"},
      {"ini\\ITEMS\\ammoinfo", "INI/Items/AmmoInfo"},
      {"Ini/items/AMMOINFO", "INI/Items/AmmoInfo"},
      {"INI\\Items\\AmmoInfo", "INI/Items/AmmoInfo"},
  };
  for (const auto& c : cases) {
    // The result has the spelling on disk, whatever the caller wrote; a trailing dot is dropped,
    // as in "AmmoInfo.".
    EXPECT_EQ(fs::Resolve(c.game).string(), c.real) << c.game;
    EXPECT_TRUE(fs::IsFile(c.game)) << c.game;
  }
  EXPECT_TRUE(fs::IsFolder("ini\\items"));
  EXPECT_FALSE(fs::Exists("INI\\Items\\Missing"));
}

TEST_F(FileSystemTest, NewFilesKeepTheCallersSpellingInsideExistingFolders) {
  std::filesystem::create_directory("Saves");
  // SAVES resolves to the existing Saves, while NewGame.SAV has no match and is created as
  // spelled.
  FILE* f = fs::Open("SAVES\\NewGame.SAV", "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(std::filesystem::exists("Saves/NewGame.SAV"));
  // A listing cached before the file existed does not hide it.
  WriteFile("Saves/Later.sav", "y");
  EXPECT_TRUE(fs::IsFile("saves\\later.SAV"));
}

TEST_F(FileSystemTest, WriteAtomicReplacesOnlyOnSuccess) {
  WriteFile("opt.cfg", "old");
  // The name differs in case, yet the existing opt.cfg must be replaced and no second file made
  // beside it.
  ASSERT_TRUE(fs::WriteAtomic("OPT.cfg", "new", 3));
  EXPECT_EQ(ReadFile("opt.cfg"), "new");
  // A folder that cannot be written leaves the old file as it was.
  std::filesystem::create_directory("ro");
  WriteFile("ro/keep", "keep");
  ::chmod("ro", 0555);
  // Root may write despite the folder's mode, so the check would mean nothing there.
  if (::geteuid() != 0) {
    // The file itself is writable; only its folder refuses new entries. An overwrite in place
    // would succeed and lose the old text.
    EXPECT_FALSE(fs::WriteAtomic("ro\\keep", "lost", 4));
    EXPECT_EQ(ReadFile("ro/keep"), "keep");
  }
  ::chmod("ro", 0755);
  // Counts leftover temporary files in the top folder only, as the iterator does not go into
  // subfolders.
  int left = 0;
  for (auto& e : std::filesystem::directory_iterator("."))
    left += e.path().filename().string().find(".tmp") != std::string::npos;
  EXPECT_EQ(left, 0);
}

TEST_F(FileSystemTest, FindListsMatchesCaseInsensitively) {
  WriteFile("Saves/a.sav", "1");
  WriteFile("Saves/B.SAV", "22");
  WriteFile("Saves/c.txt", "3");
  std::filesystem::create_directory("Saves/GamePlay");
  auto found = fs::Find("saves\\*.sav");
  ASSERT_EQ(found.size(), 2u);
  // Four entries: the three files and the folder GamePlay. "*.*" also matches a name without a
  // dot, and "." and ".." are not listed.
  EXPECT_EQ(fs::Find("Saves\\*.*").size(), 4u);
  EXPECT_TRUE(fs::WildcardMatch("shot_??.jpg", "Shot_01.JPG"));
  // Each ? takes exactly one character, so "1" cannot fill two.
  EXPECT_FALSE(fs::WildcardMatch("shot_??.jpg", "Shot_1.jpg"));
}

TEST(Encoding, Cp1251RoundTripsThroughUtf8) {
  std::string all;
  // Every byte but zero and 0x98, which CP1251 leaves unassigned and which therefore has no
  // character to come back from.
  for (int c = 1; c < 256; ++c)
    if (c != 0x98) all += char(c);
  EXPECT_EQ(plat::text::Utf8ToCp1251(plat::text::Cp1251ToUtf8(all)), all);
  EXPECT_EQ(plat::text::Cp1251ToUtf8("\xC0\xFF"), "\xD0\x90\xD1\x8F");  // А я
  // Two bytes of a three-byte sequence: each becomes its own "?".
  EXPECT_EQ(plat::text::Utf8ToCp1251("\xE2\x82"), "??");                // cut sequence
}

TEST(Encoding, LetterCaseFoldsLatinAlwaysAndCyrillicOnlyWhenAsked) {
  using namespace plat::text;
  struct Case {
    const char* a;
    const char* b;
    bool latin;     // EqualNoCase
    bool cyrillic;  // EqualCp1251NoCase
  };
  // Most Cyrillic pairs lie 0x20 apart, such as E0 and C0, but B8 and A8 only 0x10, so that pair
  // needs its own rule. "[" and "{" are 0x20 apart as well, which catches a fold that just flips
  // that bit.
  const Case cases[] = {
      {"bmp\\Hud\\Face.sqb", "BMP\\HUD\\FACE.SQB", true, true},
      {"\xE0\xE1\xB8", "\xC0\xC1\xA8", false, true},  // абё / АБЁ
      {"\xC0", "\xC0", true, true},
      {"[a]", "{A}", false, false},  // the bytes beside the letters do not fold
      {"face", "faces", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualNoCase(c.a, c.b), c.latin) << c.a << " / " << c.b;
    EXPECT_EQ(EqualCp1251NoCase(c.a, c.b), c.cyrillic) << c.a << " / " << c.b;
  }
  EXPECT_EQ(Cp1251Upper("Hale \xEF\xF0\xE8\xE2\xE5\xF2"), "HALE \xCF\xD0\xC8\xC2\xC5\xD2");
  // The Latin-only version leaves the Cyrillic byte EF alone, where the call above turns it into
  // CF.
  EXPECT_EQ(AsciiUpper("Hale \xEF"), "HALE \xEF");
}

TEST(Encoding, ContainsNoCaseFindsAPartAnywhere) {
  using plat::text::ContainsNoCase;
  EXPECT_TRUE(ContainsNoCase("Bip01 L Finger0", "finger"));
  EXPECT_TRUE(ContainsNoCase("HAND", "hand"));
  // An empty part is found in any text.
  EXPECT_TRUE(ContainsNoCase("x", ""));
  EXPECT_FALSE(ContainsNoCase("Bip01 Clav", "clavicle"));
  EXPECT_FALSE(ContainsNoCase("", "hand"));
}
