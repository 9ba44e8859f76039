#include "save/SaveSet.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "menus/SaveFiles.h"
#include "platform/fs/FileSystem.h"
#include "save/SaveStores.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

constexpr const char* kTestSaveVersion = "DEMO 6.02";

// What one save set holds, as the game reads it back: the load screen's row
// of its description, the save split into its main part and two stores, the
// quest-state file and the picture the description names.
struct SaveContent {
  std::string saveName, time;
  int money = 0;
  std::string shot;  // the picture's path ("" without one)
  std::string main, sectors, actors;
  std::string quest, shotBytes;
  bool operator==(const SaveContent&) const = default;
};

// The save "k" in state `letter`: a picture only in state A (state B drops it
// in its commit); a quoted marker word in the main part must not move a store.
SaveContent StateContent(char letter) {
  SaveContent c;
  c.saveName = std::string("k ") + letter;
  c.time = std::string("17.05.2005 09:2") + letter;
  c.money = 100 * (letter - 'A' + 1);
  c.shot = letter == 'A' ? "Saves\\Shots\\k.jpg" : "";
  c.main = std::string("Version \"") + kTestSaveVersion + "\"\nHUDLine \"OtherWorlds SavedMonsters " + letter +
           "\"\nFiller \"" + std::string(5000, letter) + "\"\n";
  c.sectors = std::string(" WorldName \"PACK1\" SectorID 2 Gate ") + letter + " EndOfLevel\n";
  c.actors = std::string(" Monster GUMID 7 HP ") + letter + " EndOfZMonster\n";
  c.quest = std::string("qst ") + letter;
  c.shotBytes = letter == 'A' ? "jpg A" : "";
  return c;
}

SaveContent OtherContent() {
  SaveContent c = StateContent('A');
  c.saveName = "other";
  c.shot = "Saves\\Shots\\other.jpg";
  c.main = std::string("Version \"") + kTestSaveVersion + "\"\nFiller \"untouched\"\n";
  c.quest = "qst other";
  c.shotBytes = "jpg other";
  return c;
}

// Writes the set "Saves\<stem>.dsc" as the game's save does.
bool CommitSave(const std::string& stem, const SaveContent& c, SaveSetStep stop = SaveSetStep::kDone) {
  const std::string base = "Saves\\" + stem;
  std::string description;
  {
    TextWriter w(&description);
    w.WriteKey("Save");
    w.WriteQuoted(c.saveName);
    w.WriteKey("Time");
    w.WriteQuoted(c.time);
    w.WriteKey("Money");
    w.WriteInt(c.money);
    if (!c.shot.empty()) {
      w.WriteKey("Shot");
      w.WriteQuoted(c.shot);
    }
    w.Close();
  }
  SaveSet set(base + ".dsc");
  set.SetDescription(ScrambledSaveBytes(description));
  set.Add(base + ".sav", ScrambledSaveBytes(ComposeSaveText(c.main, c.sectors, c.actors)));
  const std::string qst = SaveSet::CallerTempFor(base + ".qst");
  set.AddWrittenFile(base + ".qst", qst);
  sqtest::WriteFile(plat::fs::Resolve(qst), c.quest);
  if (!c.shot.empty())
    set.Add(c.shot, Bytes(c.shotBytes));
  else
    set.Drop("Saves\\Shots\\" + stem + ".jpg");
  return set.Commit(stop);
}

bool CommitSetState(char letter, SaveSetStep stop = SaveSetStep::kDone) {
  return CommitSave("k", StateContent(letter), stop);
}

std::string GameFileText(const std::string& gamePath) {
  std::vector<std::uint8_t> bytes;
  if (!plat::fs::ReadWhole(gamePath, bytes)) return "(unreadable)";
  return {bytes.begin(), bytes.end()};
}

// A listed description read as the load screen and the loader read it: the
// row's keys, then the save its name gives (".sav" for ".dsc"), descrambled,
// split and its "Version" answered. False, with why, when it would not load.
bool LoadListedSave(const std::string& dscName, SaveContent& out, std::string& why) {
  TextReader d;
  if (!d.Open("Saves\\" + dscName, true)) return why = "description unreadable", false;
  if (!d.IsKeyword("Save", true)) return why = "no Save", false;
  out.saveName = d.ReadQuoted();
  if (!d.IsKeyword("Time", true)) return why = "no Time", false;
  out.time = d.ReadQuoted();
  if (!d.IsKeyword("Money", true)) return why = "no Money", false;
  out.money = d.ReadInt();
  if (d.IsKeyword("Shot", true)) out.shot = d.ReadQuoted();
  const std::string stem = "Saves\\" + dscName.substr(0, dscName.size() - 4);
  std::vector<std::uint8_t> bytes;
  if (!plat::fs::ReadWhole(stem + ".sav", bytes)) return why = "save unreadable", false;
  const std::string text = DescrambledSaveText(bytes);
  const SplitSave split = SplitSaveText(text);
  if (!split.hasSectors || !split.hasActors) return why = "a store missing", false;
  TextReader peek(split.main.data(), split.main.size(), false);
  if (!peek.IsKeyword("Version", true) || peek.ReadQuoted() != kTestSaveVersion) return why = "no Version", false;
  out.main = split.main;
  out.sectors = split.sectors;
  out.actors = split.actors;
  out.quest = plat::fs::IsFile(stem + ".qst") ? GameFileText(stem + ".qst") : "";
  if (!out.shot.empty()) {
    if (!plat::fs::IsFile(out.shot)) return why = "the named picture is missing", false;
    out.shotBytes = GameFileText(out.shot);
  }
  return true;
}

// The letter the save "k" loads as; '?' when it would not load, its files
// disagree, or a dropped picture is still there.
char SetState() {
  SaveContent c;
  std::string why;
  if (!LoadListedSave("k.dsc", c, why)) return '?';
  for (const char letter : {'A', 'B'})
    if (c == StateContent(letter)) return fs::exists("Saves/Shots/k.jpg") == (letter == 'A') ? letter : '?';
  return '?';
}

int LeftTemporaries() {
  int n = 0;
  for (const auto& dir : {"Saves", "Saves/Shots"})
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (IsSaveTemporaryName(name) || name.find(".journal") != std::string::npos) ++n;
    }
  return n;
}

class SaveSetTest : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    sqtest::TempFolderTest::SetUp();
    fs::create_directories("Saves/Shots");
    ASSERT_TRUE(CommitSave("other", OtherContent()));
    for (const char* file : {"Saves/other.dsc", "Saves/other.sav", "Saves/other.qst", "Saves/Shots/other.jpg"})
      otherBytes_.emplace_back(file, sqtest::ReadFile(file));
  }
  void ExpectOtherSaveUntouched() {
    for (const auto& [file, bytes] : otherBytes_) EXPECT_EQ(sqtest::ReadFile(file), bytes) << file;
  }
  std::vector<std::pair<std::string, std::string>> otherBytes_;
};

TEST_F(SaveSetTest, AStoppedCommitRecoversToTheOldOrTheNewSetWhole) {
  const std::pair<SaveSetStep, char> cases[] = {
      {SaveSetStep::kTemporaries, 'A'},  // before the journal: the old set
      {SaveSetStep::kJournal, 'B'},      // the journal stands: the new set
      {SaveSetStep::kRenamed, 'B'},     {SaveSetStep::kDescription, 'B'}, {SaveSetStep::kDone, 'B'},
  };
  for (const auto& [step, expected] : cases) {
    SCOPED_TRACE(int(step));
    ASSERT_TRUE(CommitSetState('A'));
    ASSERT_EQ(SetState(), 'A');
    ASSERT_TRUE(CommitSetState('B', step));
    RecoverSaveFolder("Saves");
    EXPECT_EQ(SetState(), expected);
    EXPECT_EQ(LeftTemporaries(), 0);
    ExpectOtherSaveUntouched();
  }
}

TEST_F(SaveSetTest, AFailedWriteKeepsTheOldSetAndLeavesNoTemporary) {
  ASSERT_TRUE(CommitSetState('A'));
  const std::string oldDescription = sqtest::ReadFile("Saves/k.dsc"), oldSave = sqtest::ReadFile("Saves/k.sav");
  // The thumbnails' folder turns into a file: the thumbnail cannot be written.
  fs::remove_all("Saves/Shots");
  sqtest::WriteFile("Saves/Shots", "not a folder");
  plat::fs::InvalidateCache();
  SaveSet set("Saves\\k.dsc");
  set.SetDescription(Bytes("dsc C"));
  set.Add("Saves\\k.sav", Bytes(std::string(5000, 'C')));
  set.Add("Saves\\Shots\\k.jpg", Bytes("jpg C"));
  EXPECT_FALSE(set.Commit());
  EXPECT_EQ(sqtest::ReadFile("Saves/k.dsc"), oldDescription);
  EXPECT_EQ(sqtest::ReadFile("Saves/k.sav"), oldSave);
  int temporaries = 0;
  for (const auto& e : fs::directory_iterator("Saves"))
    if (IsSaveTemporaryName(e.path().filename().string()) || e.path().extension() == ".journal") ++temporaries;
  EXPECT_EQ(temporaries, 0);
}

TEST_F(SaveSetTest, RecoveryDeletesOrphansButNotSaves) {
  sqtest::WriteFile("Saves/x.sav.tmp12_3", "orphan");
  sqtest::WriteFile("Saves/x.qst.tmp12_4.qst", "orphan");
  sqtest::WriteFile("Saves/Shots/x.jpg.tmp9_0", "orphan");
  sqtest::WriteFile("Saves/my.tmp.sav", "a save whose name holds tmp");
  sqtest::WriteFile("Saves/my.tmp1_2x.sav", "and another");
  // A damaged journal is dropped, never obeyed: it names a file outside the folder.
  sqtest::WriteFile("Saves/bad.dsc.journal", "SQ save journal 1\nD\tSaves\\..\\victim\nend\n");
  sqtest::WriteFile("victim", "must stay");
  plat::fs::InvalidateCache();
  RecoverSaveFolder("Saves");
  EXPECT_FALSE(fs::exists("Saves/x.sav.tmp12_3"));
  EXPECT_FALSE(fs::exists("Saves/x.qst.tmp12_4.qst"));
  EXPECT_FALSE(fs::exists("Saves/Shots/x.jpg.tmp9_0"));
  EXPECT_FALSE(fs::exists("Saves/bad.dsc.journal"));
  EXPECT_TRUE(fs::exists("Saves/my.tmp.sav"));
  EXPECT_TRUE(fs::exists("Saves/my.tmp1_2x.sav"));
  EXPECT_EQ(sqtest::ReadFile("victim"), "must stay");
  ExpectOtherSaveUntouched();
}

TEST(SaveJournal, OnlyAWholeJournalInsideTheFolderIsObeyed) {
  const std::string good = "SQ save journal 1\nR\tSaves\\a.sav.tmp1_2\tSaves\\a.sav\nD\tSaves\\Shots\\a.jpg\nend\n";
  const std::pair<std::string, bool> cases[] = {
      {good, true},
      {good.substr(0, good.size() - 1), false},  // the last line unfinished
      {good.substr(0, good.size() - 4), false},  // no end line
      {"SQ save journal 2\nD\tSaves\\a.sav\nend\n", false},
      {"SQ save journal 1\nend\n", false},  // nothing to do is no journal
      {"SQ save journal 1\nD\tSaves\\..\\a.sav\nend\n", false},
      {"SQ save journal 1\nD\tOther\\a.sav\nend\n", false},
      {"SQ save journal 1\nD\tSaves\\Sub\\a.sav\nend\n", false},
      {"SQ save journal 1\nD\tSaves\\Shots\\x\\a.jpg\nend\n", false},
      {"SQ save journal 1\nD\tSaves\\\nend\n", false},
      {"SQ save journal 1\nD\tSaves\\a\x01.sav\nend\n", false},
      {"SQ save journal 1\nR\tSaves\\b.sav.tmp1_2\tSaves\\a.sav\nend\n", false},  // another file's temporary
      {"SQ save journal 1\nR\tSaves\\a.sav.tmpX\tSaves\\a.sav\nend\n", false},
      {"SQ save journal 1\nR\tSaves\\a.sav.tmp1_2\nend\n", false},
      {"SQ save journal 1\nX\tSaves\\a.sav\nend\n", false},
      {"saves/Shots/a.jpg", false},
  };
  for (const auto& [text, ok] : cases) {
    SaveJournal j;
    EXPECT_EQ(ParseSaveJournal(text, "Saves", j), ok) << text;
  }
  SaveJournal j;
  ASSERT_TRUE(ParseSaveJournal(good, "saves/", j));
  SaveJournal again;
  ASSERT_TRUE(ParseSaveJournal(FormatSaveJournal(j), "Saves", again));
  ASSERT_EQ(again.steps.size(), 2u);
  EXPECT_EQ(again.steps[0].temp, "Saves\\a.sav.tmp1_2");
  EXPECT_TRUE(again.steps[1].temp.empty());
}

TEST(SaveJournal, TemporaryNames) {
  const std::pair<const char*, bool> cases[] = {
      {"a.sav.tmp1_0", true}, {"a.qst.tmp77_12.qst", true}, {"a.tmp1_0.sav", false},  {".tmp1_2", false},
      {"a.sav.tmp_1", false}, {"a.sav.tmp1_", false},       {"a.sav.tmp1_2x", false}, {"tmp1_2", false},
  };
  for (const auto& [name, ok] : cases) EXPECT_EQ(IsSaveTemporaryName(name), ok) << name;
}

// A process saving one name in a loop, alternating two states, is killed at
// seeded moments, then once stopped at each commit step. After each kill
// every save the load screen lists loads, wholly the old or the new state,
// and the other save keeps its bytes.
TEST_F(SaveSetTest, KilledAtAnyMomentLeavesOneWholeSet) {
  ASSERT_TRUE(CommitSetState('A'));
  std::mt19937 rng(1234);
  std::uniform_int_distribution<int> delayUs(0, 30000);
  constexpr int kTimedKills = 100;
  constexpr SaveSetStep kSteps[] = {SaveSetStep::kTemporaries, SaveSetStep::kJournal, SaveSetStep::kRenamed,
                                    SaveSetStep::kDescription};
  char state = 'A';
  for (int round = 0; round < kTimedKills + int(std::size(kSteps)); ++round) {
    SCOPED_TRACE(round);
    const bool atStep = round >= kTimedKills;
    const SaveSetStep step = atStep ? kSteps[round - kTimedKills] : SaveSetStep::kDone;
    const char next = state == 'A' ? 'B' : 'A';
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (atStep) {
        CommitSetState(next, step);
        ::raise(SIGKILL);
        ::_exit(0);
      }
      for (int i = 0;; ++i) CommitSetState(i % 2 ? 'A' : 'B');
    }
    // A child stopped at a step kills itself there.
    if (!atStep) {
      std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
      ::kill(child, SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    plat::fs::InvalidateCache();
    // The list finishes a journal and drops orphans before it reads the folder.
    std::vector<std::string> listed = ListSaveFiles(80, "Saves\\", false);
    EXPECT_EQ(LeftTemporaries(), 0);
    std::sort(listed.begin(), listed.end());
    ASSERT_EQ(listed, (std::vector<std::string>{"k.dsc", "other.dsc"}));
    for (const std::string& name : listed) {
      SaveContent c;
      std::string why;
      EXPECT_TRUE(LoadListedSave(name, c, why)) << name << ": " << why;
      if (name == "other.dsc") {
        EXPECT_TRUE(c == OtherContent()) << "the other save reads differently";
      }
    }
    const char now = SetState();
    ASSERT_TRUE(now == 'A' || now == 'B') << "a mixed set after a kill";
    // Stopped before the journal stands: the old set; from it on: the new one.
    if (atStep) {
      EXPECT_EQ(now, step == SaveSetStep::kTemporaries ? state : next) << int(step);
    }
    state = now;
    ExpectOtherSaveUntouched();
  }
}

}  // namespace
