#include "save/SaveSet.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs/FileSystem.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// One set of the save "k" in state `letter`: the thumbnail only in state A
// (state B drops it in its commit).
bool CommitSetState(char letter, SaveSetStep stop = SaveSetStep::kDone) {
  SaveSet set("Saves\\k.dsc");
  set.SetDescription(Bytes(std::string("dsc ") + letter));
  set.Add("Saves\\k.sav", Bytes(std::string(5000, letter)));
  const std::string qst = SaveSet::CallerTempFor("Saves\\k.qst");
  set.AddWrittenFile("Saves\\k.qst", qst);
  sqtest::WriteFile(plat::fs::Resolve(qst), std::string("qst ") + letter);
  if (letter == 'A')
    set.Add("Saves\\Shots\\k.jpg", Bytes(std::string("jpg ") + letter));
  else
    set.Drop("Saves\\Shots\\k.jpg");
  return set.Commit(stop);
}

// The letter the whole set stands in; '?' when its files disagree or one is missing.
char SetState() {
  const std::string dsc = sqtest::ReadFile("Saves/k.dsc");
  const std::string sav = sqtest::ReadFile("Saves/k.sav");
  const std::string qst = sqtest::ReadFile("Saves/k.qst");
  if (dsc.size() != 5 || sav.size() != 5000) return '?';
  const char letter = dsc[4];
  if (sav != std::string(5000, letter) || qst != std::string("qst ") + letter) return '?';
  const bool hasShot = fs::exists("Saves/Shots/k.jpg");
  if (hasShot != (letter == 'A')) return '?';
  if (hasShot && sqtest::ReadFile("Saves/Shots/k.jpg") != "jpg A") return '?';
  return letter;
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
    sqtest::WriteFile("Saves/other.sav", "untouched");
    sqtest::WriteFile("Saves/other.dsc", "untouched too");
  }
  void ExpectOtherSaveUntouched() {
    EXPECT_EQ(sqtest::ReadFile("Saves/other.sav"), "untouched");
    EXPECT_EQ(sqtest::ReadFile("Saves/other.dsc"), "untouched too");
  }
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
  // The thumbnails' folder turns into a file: the thumbnail cannot be written.
  fs::remove_all("Saves/Shots");
  sqtest::WriteFile("Saves/Shots", "not a folder");
  plat::fs::InvalidateCache();
  SaveSet set("Saves\\k.dsc");
  set.SetDescription(Bytes("dsc C"));
  set.Add("Saves\\k.sav", Bytes(std::string(5000, 'C')));
  set.Add("Saves\\Shots\\k.jpg", Bytes("jpg C"));
  EXPECT_FALSE(set.Commit());
  EXPECT_EQ(sqtest::ReadFile("Saves/k.dsc"), "dsc A");
  EXPECT_EQ(sqtest::ReadFile("Saves/k.sav"), std::string(5000, 'A'));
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
// seeded moments; after each kill the recovery leaves one whole state.
TEST_F(SaveSetTest, KilledAtAnyMomentLeavesOneWholeSet) {
  ASSERT_TRUE(CommitSetState('A'));
  std::mt19937 rng(1234);
  std::uniform_int_distribution<int> delayUs(0, 30000);
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i) CommitSetState(i % 2 ? 'A' : 'B');
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    plat::fs::InvalidateCache();
    RecoverSaveFolder("Saves");
    const char state = SetState();
    ASSERT_TRUE(state == 'A' || state == 'B') << "a mixed set after a kill";
    EXPECT_EQ(LeftTemporaries(), 0);
    ExpectOtherSaveUntouched();
  }
}

}  // namespace
