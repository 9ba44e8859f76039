/*
 * Feeds short texts to the reader of the sound tables and checks what the lookups return for
 * events, collisions, falls and footsteps, and how weighted picks behave. The tables are global:
 * each read replaces what the one before it left, and the fixture frees them after every test.
 * Words the reader cannot use are passed over and collected as problems, which can be looked up
 * until the next read.
 */
#include <gtest/gtest.h>

#include <string>

#include "audio/SoundTables.h"
#include "core/Random.h"

namespace {

// Drops the number of problems that ReadSoundTables returns, for tests that look only at the
// tables.
void Read(const std::string& text) { ReadSoundTables(text.data(), text.size()); }

// Joins the file names with single blanks, so the order of a list can be compared as one string.
std::string Names(const SoundList& list) {
  std::string out;
  for (const SoundChoice& c : list) out += (out.empty() ? "" : " ") + c.file;
  return out;
}

class SoundTablesTest : public ::testing::Test {
 protected:
  void TearDown() override { FreeSoundTables(); }
};

TEST_F(SoundTablesTest, ListsKeepTheirHeadThenAscendingWeight) {
  Read(R"(SOUND_EVENTS
    MAN_DEATH "a" 0.5  MAN_DEATH "b" 0.7  NOT_AN_EVENT  MAN_DEATH "c" 0.2  MAN_DEATH "d" 0.5
    LIGHT_ON "on.wav" 1
  END_SOUND_EVENTS)");
  // The first entry "a" stays in front whatever its weight. The others follow by weight: c with
  // 0.2, d with 0.5, b with 0.7. The unknown word between them does not end the section.
  EXPECT_EQ(Names(EventSoundList(kManDeath)), "a c d b");
  EXPECT_EQ(Names(EventSoundList(kLightOn)), "on.wav");
  // Zero, a negative number and the count itself all lie outside the events and give an empty
  // list.
  for (int bad : {0, -1, int(kSoundEvents)}) EXPECT_TRUE(EventSoundList(bad).empty()) << bad;
}

TEST_F(SoundTablesTest, CollisionRowsFallListsAndMaterials) {
  // A heading chooses the row for the entries after it. Entries before the first heading go to row
  // 2, which is why Metal ends up there. Plasma is no material, so its sound is passed over.
  Read(R"(SOUND_EVENTS END_SOUND_EVENTS
  COLLIDE_SOUNDS
    Metal "row2.wav" 1
  SHIVER
    Glass "row1.wav" 1  Plasma "x.wav" 1
  GRENADE Unknown "row3.wav" 1
  LIGHT_WEIGHT Wood "row4.wav" 1
  MID_WEIGHT Stone "row5.wav" 1
  HEAVY Leaves "row6.wav" 1
  END_COLLIDE_SOUNDS
  FALL_BODY Ground "fall.wav" 1 Unknown "thud.wav" 1 END_FALL_BODY)");
  // Material 0 and -1 both reach the entry for Unknown. A row or material outside the table gives
  // an empty name, and so does a valid pair without a sound, like row 1 with material 1.
  const struct {
    int row, material;
    const char* name;
  } cases[] = {{2, 1, "row2.wav"}, {1, 5, "row1.wav"}, {3, 0, "row3.wav"},  {3, -1, "row3.wav"},
               {4, 2, "row4.wav"}, {5, 3, "row5.wav"}, {6, 14, "row6.wav"}, {0, 1, ""},
               {7, 1, ""},         {2, 15, ""},        {2, -2, ""},         {1, 1, ""}};
  for (const auto& c : cases) EXPECT_EQ(CollisionSoundName(c.row, c.material), c.name) << c.row << " " << c.material;
  EXPECT_EQ(Names(FallSoundList(8)), "fall.wav");
  EXPECT_EQ(Names(FallSoundList(-1)), "thud.wav");
  EXPECT_TRUE(FallSoundList(15).empty());
}

TEST_F(SoundTablesTest, StepSectionsMapMaterialsToEntries) {
  // Each item is a folder, its number of files and the materials that use it. The stray word after
  // Grass must not keep Sand from being read.
  Read(R"(SOUND_EVENTS END_SOUND_EVENTS COLLIDE_SOUNDS END_COLLIDE_SOUNDS FALL_BODY END_FALL_BODY
  STEP_SOUNDS
  Run
    item "hard" 3 Stone Asphalt
    item "soft" 2 Grass stray_token Sand
  end_type
  Sit
    item "a" 1 item "b" 1 item "c" 1 item "d" 1 item "e" 1 item "f" 1 item "g" 1 item "h" 1
    item "i" 1 item "j" 1 item "k" 1 item "l" 1 item "m" 1 item "n" 1 item "o" 1 item "p" 1 Grass
  end_type
  Lay
    item "z" 0 Grass
  end_type)");
  const struct {
    int row, material;
    const char* folder;
    int count;
  } cases[] = {
      {0, 3, "hard", 3},  {0, 6, "hard", 3},  {0, 4, "soft", 2},
      {0, 10, "soft", 2}, {0, 12, "hard", 3},  // not named: entry 0
      {1, 3, "", 0},                           // no Walk section
      {2, 4, "", 0},                           // 16 items: refused
      {3, 4, "", 0},                           // an item without files: refused
  };
  for (const auto& c : cases) {
    const FootstepEntry* e = FootstepEntryFor(c.row, c.material);
    // A section that is absent or refused still gives an entry, with an empty folder and no files.
    // Null is kept for a row or material outside the table, as the last two checks show.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->folder, c.folder) << c.row << " " << c.material;
    EXPECT_EQ(e->count, c.count) << c.row << " " << c.material;
  }
  EXPECT_EQ(FootstepEntryFor(4, 0), nullptr);
  EXPECT_EQ(FootstepEntryFor(0, 15), nullptr);
}

TEST_F(SoundTablesTest, MissingEndsStopAtTheEndOfTheData) {
  // Each text breaks off inside a section or holds none. The loop checks that reading comes to an
  // end.
  for (const char* text : {"SOUND_EVENTS MAN_DEATH \"a\" 1", "COLLIDE_SOUNDS Metal \"m\" 1 SHIVER",
                           "STEP_SOUNDS Run item \"hard\" 2 Stone", "STEP_SOUNDS Run item", ""}) {
    SCOPED_TRACE(text);
    Read(text);
  }
  // What stood before the break is kept.
  Read("SOUND_EVENTS MAN_DEATH \"a\" 1");
  EXPECT_EQ(Names(EventSoundList(kManDeath)), "a");
  Read("STEP_SOUNDS Run item \"hard\" 2 Stone");
  EXPECT_EQ(FootstepEntryFor(0, 3)->folder, "hard");
}

// Every word the reader passes over is a problem it reports (the tool's
// check fails on them): a junk word among the events, a word that is no
// material, a list whose end is missing, a section that is not there.
TEST_F(SoundTablesTest, WhatIsPassedOverIsReported) {
  // The smallest kind of text without a complaint: all four sections, each with its end, and every
  // collision heading even where no sound follows.
  const std::string whole =
      "SOUND_EVENTS STROKE \"s\" 1 END_SOUND_EVENTS COLLIDE_SOUNDS SHIVER GRENADE LIGHT_WEIGHT MID_WEIGHT HEAVY "
      "END_COLLIDE_SOUNDS FALL_BODY Stone \"f\" 1 END_FALL_BODY STEP_SOUNDS Run item \"hard\" 2 Stone end_type";
  EXPECT_EQ(ReadSoundTables(whole.data(), whole.size()), 0)
      << (SoundTableProblems().empty() ? "" : SoundTableProblems()[0]);
  const struct {
    std::string text;
    const char* names;
  } cases[] = {
      {"SOUND_EVENTS STROKE \"s\" 1 JUNK END_SOUND_EVENTS", "JUNK"},
      {"FALL_BODY Stone \"f\" 1 STEP_SOUNDS", "END_FALL_BODY"},
      {"FALL_BODY Pebbles \"f\" 1 END_FALL_BODY", "Pebbles"},
      {"STEP_SOUNDS Run item \"hard\" 2 Gravelish end_type", "Gravelish"},
  };
  // The report must contain the offending word itself, so that a person can find it in the table.
  for (const auto& c : cases) {
    Read(c.text);
    bool named = false;
    for (const std::string& p : SoundTableProblems()) named = named || p.find(c.names) != std::string::npos;
    EXPECT_TRUE(named) << c.text;
  }
  Read("STEP_SOUNDS Run end_type");
  // At least three, since the section that is there may bring reports of its own.
  EXPECT_GE(SoundTableProblems().size(), 3u) << "three sections are missing";
}

TEST_F(SoundTablesTest, PicksFollowTheWeights) {
  // The same weights in both orders, so a pick that depended on the position in the list would
  // fail one of them.
  for (const char* text : {"SOUND_EVENTS RPG \"a\" 0.3 RPG \"b\" 0.7 END_SOUND_EVENTS",
                           "SOUND_EVENTS RPG \"b\" 0.7 RPG \"a\" 0.3 END_SOUND_EVENTS"}) {
    Read(text);
    SeedSoundRandom(12345);
    int a = 0;
    const int n = 100000;
    for (int i = 0; i < n; ++i) a += PickWeightedSound(EventSoundList(kRpg)) == "a";
    // About 30000 of the 100000 picks should be "a". The margin of 1000 is several times the usual
    // scatter, which is about 145.
    EXPECT_NEAR(double(a) / n, 0.3, 0.01) << text;
  }
  Read("SOUND_EVENTS STROKE \"only\" 0.01 END_SOUND_EVENTS");
  // The weights need not sum to 1: a single entry is picked each time, even with a weight of 0.01.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(PickWeightedSound(EventSoundList(kStroke)), "only");
  EXPECT_EQ(PickWeightedSound(EventSoundList(kDoorClose)), "");
}

// Sound picks draw from the sound generator: the program's generator (the
// one peers and recordings replay) is left where it was, and the picks do
// not hang on what it drew.
TEST_F(SoundTablesTest, PicksLeaveTheGameGeneratorAlone) {
  Read("SOUND_EVENTS RPG \"a\" 0.3 RPG \"b\" 0.4 RPG \"c\" 0.3 END_SOUND_EVENTS");
  std::string picks[2];
  for (int run = 0; run < 2; ++run) {
    SeedRandom(77);
    // The second run draws 13 numbers more from the program's generator first, so the two runs
    // start from different states there but with the same seed for sounds.
    for (int i = 0; i < run * 13; ++i) RandomNext();
    const std::uint32_t before = RandomState();
    SeedSoundRandom(5);
    for (int i = 0; i < 50; ++i) picks[run] += PickWeightedSound(EventSoundList(kRpg));
    EXPECT_EQ(RandomState(), before) << run;
  }
  // Equal picks from different program states show that the sound seed alone decides them.
  EXPECT_EQ(picks[0], picks[1]);
}

}  // namespace
