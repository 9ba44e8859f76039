// The front end's rules that need no screen: the main menu's greying, the
// save list's order and cuts, the deletion of a save set, the bullet-hole
// stamp on texels, the skill lists and the hero's actor file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Scrambler.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "menus/MainMenu.h"
#include "menus/MenuScreenBase.h"
#include "menus/NewGameStart.h"
#include "menus/SaveFiles.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// ---- main menu greying ----

struct GreyingCase {
  const char* name;
  MainMenuFacts facts;
  MainMenuLook look;
};

TEST(MainMenuGreying, FollowsTheGameAndTheSaves) {
  const GreyingCase cases[] = {
      {"no game, no saves", {false, false, GameKind::None, false}, {true, true, true, true}},
      {"no game, a save", {false, true, GameKind::None, true}, {true, true, false, false}},
      {"campaign running", {true, true, GameKind::Campaign, false}, {false, false, false, true}},
      {"tutorial running: no saving", {true, false, GameKind::Tutorial, true}, {false, true, true, false}},
      {"multiplayer running: no saving", {true, true, GameKind::Multiplayer, true}, {false, true, false, false}},
      {"skirmish running", {true, true, GameKind::Skirmish, true}, {false, false, false, false}},
  };
  for (const GreyingCase& c : cases) {
    const MainMenuLook got = MainMenuGreying(c.facts);
    EXPECT_EQ(got.continueGreyed, c.look.continueGreyed) << c.name;
    EXPECT_EQ(got.saveGreyed, c.look.saveGreyed) << c.name;
    EXPECT_EQ(got.loadGreyed, c.look.loadGreyed) << c.name;
    EXPECT_EQ(got.hallOfFameDisabled, c.look.hallOfFameDisabled) << c.name;
  }
}

// ---- the save list ----

std::vector<SaveFileEntry> Entries(std::initializer_list<std::pair<const char*, std::uint64_t>> list) {
  std::vector<SaveFileEntry> out;
  for (const auto& [n, t] : list) out.push_back({n, t});
  return out;
}

TEST(SaveList, OrderAndTies) {
  // Folder order: b, a, c, d; a and d were written at the same time.
  const auto found = Entries({{"b.dsc", 20}, {"a.dsc", 10}, {"c.dsc", 30}, {"d.dsc", 10}});
  // A tie goes to the newer side of the one listed before it.
  EXPECT_EQ(OrderSaveFiles(found, 10, false), (std::vector<std::string>{"c.dsc", "b.dsc", "d.dsc", "a.dsc"}));
  EXPECT_EQ(OrderSaveFiles(found, 10, true), (std::vector<std::string>{"a.dsc", "d.dsc", "b.dsc", "c.dsc"}));
  EXPECT_TRUE(OrderSaveFiles(found, 0, false).empty());
  EXPECT_TRUE(OrderSaveFiles({}, 79, true).empty());
}

TEST(SaveList, CutsKeepTheNewest) {
  std::vector<SaveFileEntry> found;
  for (int i = 0; i < 80; ++i) found.push_back({"s" + std::to_string(i) + ".dsc", std::uint64_t(1000 + i)});
  // 79 of 80, oldest first: the oldest one is cut, the newest stands last.
  const auto oldest = OrderSaveFiles(found, 79, true);
  ASSERT_EQ(oldest.size(), 79u);
  EXPECT_EQ(oldest.front(), "s1.dsc");
  EXPECT_EQ(oldest.back(), "s79.dsc");
  // Newest first: the first 79.
  const auto newest = OrderSaveFiles(found, 79, false);
  ASSERT_EQ(newest.size(), 79u);
  EXPECT_EQ(newest.front(), "s79.dsc");
  EXPECT_EQ(newest.back(), "s1.dsc");
  // All 80 fit 80.
  EXPECT_EQ(OrderSaveFiles(found, 80, true).size(), 80u);
}

class SaveFolderTest : public sqtest::TempFolderTest {};

TEST_F(SaveFolderTest, ListsDescriptionsByWriteTimeAndDeletesWholeSets) {
  fs::create_directories("Saves");
  const auto now = fs::file_time_type::clock::now();
  int k = 0;
  for (const char* n : {"Old", "Newer", "Newest"}) {
    for (const char* ext : {".dsc", ".sav", ".qst"}) sqtest::WriteFile(fs::path("Saves") / (std::string(n) + ext), "x");
    fs::last_write_time(fs::path("Saves") / (std::string(n) + ".dsc"), now - std::chrono::hours(10 - k));
    ++k;
  }
  sqtest::WriteFile("Saves/Other.txt", "not a save");
  EXPECT_EQ(ListSaveFiles(79, "Saves\\", true), (std::vector<std::string>{"Old.dsc", "Newer.dsc", "Newest.dsc"}));
  EXPECT_EQ(ListSaveFiles(1, "Saves\\", false), (std::vector<std::string>{"Newest.dsc"}));
  EXPECT_TRUE(ListSaveFiles(79, "Saves\\GamePlay\\", false).empty());

  DeleteSaveSet("Saves\\Newer.dsc");
  EXPECT_FALSE(fs::exists("Saves/Newer.dsc"));
  EXPECT_FALSE(fs::exists("Saves/Newer.sav"));
  EXPECT_FALSE(fs::exists("Saves/Newer.qst"));
  EXPECT_TRUE(fs::exists("Saves/Old.sav"));
  // A name that is no description file deletes nothing.
  DeleteSaveSet("Saves\\Other.txt");
  EXPECT_TRUE(fs::exists("Saves/Other.txt"));
}

// ---- the hole stamp ----

HoleTexels ThreeByThreeHole() {
  HoleTexels h;
  h.width = h.height = 3;
  const std::uint32_t key = 0xffff00ffu, rim = 0x80102030u, clear = 0x00000000u;
  h.argb = {rim, rim, rim, rim, key, rim, rim, rim, clear};
  return h;
}

TEST(StampHole, KeyAndBlendIn8888) {
  // A 4 x 4 target, opaque grey, with one texel too faint to take a blend.
  std::vector<std::uint32_t> t(16, 0xff808080u);
  t[1 * 4 + 2] = 0x02808080u;
  // The hole's top-left texel at (1, 0): it covers x 1..3, y 0..2; the
  // overlap is that whole rectangle.
  StampHoleTexels(t.data(), 16, TexelFormat::kA8R8G8B8, 1, 0, 4, 3, ThreeByThreeHole(), 1, 0);
  // The overlap's first column (x 1) and last row (y 2) stay.
  EXPECT_EQ(t[0 * 4 + 1], 0xff808080u);
  EXPECT_EQ(t[2 * 4 + 2], 0xff808080u);
  // The key texel (hole 1,1 -> target 2,1) would clear alpha, but the target
  // there is the faint one: the key clears it regardless.
  EXPECT_EQ(t[1 * 4 + 2] >> 24, 0u);
  // A rim texel blends: (hole * 128 + target * 127) / 255 per channel, alpha full.
  const std::uint32_t blended = t[0 * 4 + 2];
  EXPECT_EQ(blended >> 24, 0xffu);
  EXPECT_EQ((blended >> 16) & 255, (0x10u * 128 + 0x80u * 127) / 255);
  EXPECT_EQ(blended & 255, (0x30u * 128 + 0x80u * 127) / 255);
  // Outside the rectangle nothing changes.
  EXPECT_EQ(t[3 * 4 + 3], 0xff808080u);
  EXPECT_EQ(t[0], 0xff808080u);
}

TEST(StampHole, FaintTargetsTakeNoBlendAndOtherFormatsStay) {
  std::vector<std::uint32_t> t(9, 0x02808080u);
  HoleTexels h;
  h.width = h.height = 3;
  h.argb.assign(9, 0xff000000u);
  StampHoleTexels(t.data(), 12, TexelFormat::kA8R8G8B8, 0, 0, 3, 3, h, 0, 0);
  for (std::uint32_t v : t) EXPECT_EQ(v, 0x02808080u);
  std::vector<std::uint32_t> u(9, 0xff808080u);
  StampHoleTexels(u.data(), 12, TexelFormat::kOther, 0, 0, 3, 3, h, 0, 0);
  for (std::uint32_t v : u) EXPECT_EQ(v, 0xff808080u);
}

TEST(StampHole, KeyAndBlendIn4444) {
  std::vector<std::uint16_t> t(9, 0xf888);
  HoleTexels h;
  h.width = h.height = 3;
  // A key texel in 4-bit terms (red and blue 15, green 0) and a rim of alpha 8 of 15.
  h.argb = {0x88000000u, 0x88000000u, 0x88000000u, 0x88000000u, 0xffff00ffu,
            0x88000000u, 0x88000000u, 0x88000000u, 0x88000000u};
  StampHoleTexels(t.data(), 6, TexelFormat::kA4R4G4B4, 0, 0, 3, 3, h, 0, 0);
  EXPECT_EQ(t[1 * 3 + 1] >> 12, 0);                            // key: alpha cleared
  EXPECT_EQ(t[1 * 3 + 1] & 0x0fff, 0x0888);                    // colour kept
  EXPECT_EQ(t[0 * 3 + 1], 0xf000 | (((8 * 7) / 15) * 0x111));  // black rim blended at 8/15
  EXPECT_EQ(t[0 * 3 + 0], 0xf888);                             // first column
  EXPECT_EQ(t[2 * 3 + 1], 0xf888);                             // last row
}

// ---- skills and the hero's file ----

SkillSet ReadList(const std::string& text, const char* terminator, int start = 7) {
  TextReader r(text.data(), text.size(), false);
  SkillSet s;
  s.fill(start);
  ReadSkillList(r, s, terminator);
  return s;
}

TEST(SkillList, ReadsInTableOrderAndStopsAtTheTerminator) {
  // A pass expects skHP first: "skEnergy" in its place is skipped, skEnergy
  // stays; "skEyeSight" in place 2 is read (any case).
  const SkillSet a = ReadList(R"("skHP" 50 "skStrength" 9 "SKEYESIGHT" 60 Skills "skHP" 1)", "Skills");
  EXPECT_EQ(a[0], 50);
  EXPECT_EQ(a[1], 7);
  EXPECT_EQ(a[2], 60);
  EXPECT_EQ(a[6], 7);
  // The terminator is tested before every pair, not only between passes.
  const SkillSet b = ReadList(R"("skHP" 3 MaxSkills "skEnergy" 4)", "MaxSkills");
  EXPECT_EQ(b[0], 3);
  EXPECT_EQ(b[1], 7);
  // Without a terminator the end of data stops it; a second pass reads again from skHP.
  std::string two;
  for (int i = 0; i < kSkillCount; ++i) two += std::string("\"") + SkillConstant(i) + "\" " + std::to_string(i) + " ";
  two += "\"skHP\" 99";
  const SkillSet c = ReadList(two, nullptr);
  EXPECT_EQ(c[0], 99);
  EXPECT_EQ(c[25], 25);
}

class SkillFileTest : public sqtest::TempFolderTest {
 protected:
  static void WriteScrambled(const std::string& path, std::string text) {
    fs::create_directories(fs::path(path).parent_path());
    ScrambleBytes(text.data(), text.size(), kDataFileScrambleState);
    sqtest::WriteFile(path, text);
  }
};

TEST_F(SkillFileTest, FastStartBonusesClampAndLimitsApply) {
  WriteScrambled("INI/Test/FastStart.ini", R"(Skills "skHP" 5 Skills "skHP" 30 "skEnergy" -20 Skills "skHP" 1)");
  CreatedCharacter& c = TheCreatedCharacter();
  c.Clear();
  c.skills.fill(50);
  c.skills[0] = 80;
  c.skills[1] = 10;
  ApplyFastStart(1);
  EXPECT_EQ(c.skills[0], 100);
  EXPECT_EQ(c.skills[1], 0);
  EXPECT_EQ(c.skills[2], 50);
  // No specialisation chosen (-1): the first list.
  c.skills[0] = 10;
  ApplyFastStart(-1);
  EXPECT_EQ(c.skills[0], 15);

  WriteScrambled("INI/Test/MinMaxSkills.ini", R"(MinSkills "skHP" 20 MaxSkills "skHP" 60 "skEnergy" 40)");
  c.skills.fill(150);
  c.skills[0] = 75;
  c.skills[1] = -5;
  ApplySkillLimits();
  EXPECT_EQ(c.skills[0], 60);
  EXPECT_EQ(c.skills[1], 0);    // min 0 (not listed), max 40
  EXPECT_EQ(c.skills[5], 100);  // in neither list: 0..100
  c.skills[0] = 5;
  ApplySkillLimits();
  EXPECT_EQ(c.skills[0], 20);
  c.Clear();
}

TEST(MainCharacterFile, LinesNameAndBiography) {
  CreatedCharacter c;
  c.actorFile = "Hero.act";
  c.callName = std::string("\x01") + "Ryder";
  c.face = "F.tga";
  c.largeFace = "LF.tga";
  c.body = "B.tga";
  c.history = "Born in the hills.\r\nServed\tten years.";
  for (int i = 0; i < kSkillCount; ++i) c.skills[std::size_t(i)] = i;
  std::string text;
  {
    TextWriter w(&text);
    WriteMainCharacter(w, c);
    w.Close();
  }
  EXPECT_NE(text.find("Sector \"\xC7\xE0\xF1\xE0\xE4\xE0\""), std::string::npos) << text;
  EXPECT_NE(text.find("Name \"\x01Ryder\""), std::string::npos);
  EXPECT_NE(text.find("STR\t6"), std::string::npos);
  EXPECT_NE(text.find("TRD\t25"), std::string::npos);
  EXPECT_EQ(text.find("skHP"), std::string::npos);
  // The biography is one line, its breaks and tabs made blanks, no apostrophes.
  const std::size_t bio = text.find("Biography ");
  ASSERT_NE(bio, std::string::npos);
  const std::string rest = text.substr(bio);
  EXPECT_EQ(rest.find("Born in the hills.  Served ten years."), std::size_t(10)) << rest;
  EXPECT_EQ(rest.find('\''), std::string::npos);
  EXPECT_EQ(rest.find('\n'), rest.size() - 1);
}

}  // namespace
