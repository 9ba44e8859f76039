// The quests' game side under test: the game's interpreter with a recording
// script host, quest hooks that answer what a test sets, and small programs
// built from the assembler's form.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/GameModes.h"
#include "quest/QuestHooks.h"
#include "quest/RecordingHost.h"
#include "support/GameTypeScope.h"

namespace questhost {

class FakeQuestHooks : public QuestHooks {
 public:
  GameTypeScope gameType{GameKind::Campaign};
  bool levelLoaded = true;
  std::string sector = "Base";
  bool playerInSector = true;
  bool aiManager = true;
  int sectorIndex = 0;
  std::vector<std::string> trades;
  std::vector<std::string> calls;

  void Called(const char* hook) override { calls.emplace_back(hook); }
  bool IsLevelLoaded() override { return levelLoaded; }
  const char* CurrentSectorName() override { return sector.c_str(); }
  bool IsPlayerInCurrentSector() override { return playerInSector; }
  bool StrategicAIManagerExists() override { return aiManager; }
  int CurrentSector() override { return sectorIndex; }
  void OpenTradeScreen(const char* shop, const char*, ZMonster*) override { trades.emplace_back(shop); }
};

class QuestHostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Builds and loads a program into the game's interpreter (start-up run).
  void Load(const std::string& source);
  // UserFunc lines of the trace since the last call.
  std::vector<std::string> Take();

  FakeQuestHooks hooks;
  questasm::RecordingHost host;
};

// A task that reports the event: (UserFunc 1 "NAME") whenever "NAME" is raised.
std::string EventReporter(int id, const std::string& name);

}  // namespace questhost
