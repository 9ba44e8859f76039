// The console as a newcomer types into it in the running demo game: every
// command answers with what it did, help lists the ordinary commands, and
// levels and models are taken by every name the tools take.
#include <string>
#include <vector>

#include "DemoGameRun.h"
#include "app/ConsoleLines.h"
#include "app/Entry.h"
#include "console/Console.h"
#include "core/Random.h"

namespace {

using sqtest::Has;
using sqtest::Say;

class ConsoleRepliesRun : public apptest::DemoGameRun {
 protected:
  ConsoleRepliesRun() : DemoGameRun(160, 120, hooks_) {}
  ShellHooks hooks_;
};

std::string Last(const std::vector<std::string>& lines) { return lines.empty() ? "(nothing)" : lines.back(); }

TEST_F(ConsoleRepliesRun, CommandsAnswerAndNameThingsOneWay) {
  GameApplication* app = StartBareGame();
  ASSERT_NE(app, nullptr);
  RunFrames(app, 1);
  ASSERT_NE(gConsole, nullptr);

  // help: the ordinary commands, no cheats.
  const std::vector<std::string> help = Say("help");
  EXPECT_TRUE(Has(help, "the commands are $ Ap ConsLines dev_mode DoSave EnlargeFPS help LoadSave")) << Last(help);
  EXPECT_FALSE(Has(help, "dev_kill")) << Last(help);
  EXPECT_FALSE(Has(help, "Unknown")) << Last(help);

  // A level by each of its names.
  for (const char* name : {"demo", "Media.pack\\DEMO", "DEMO.sqp"}) {
    const std::vector<std::string> entered = Say((std::string("dev_level ") + name).c_str());
    EXPECT_TRUE(Has(entered, "dev_level: DEMO entered.")) << name << ": " << Last(entered);
  }
  EXPECT_TRUE(Has(Say("dev_level NOWHERE"), "no level package NOWHERE")) << "an unknown level says why";

  // A model by each of its names, printed one way.
  for (const char* name : {"soldier", "Monsters\\soldier.act", "actors/monsters/SOLDIER.ACT"}) {
    const std::vector<std::string> shown = Say((std::string("dev_model ") + name).c_str());
    EXPECT_TRUE(Has(shown, "dev_model: Monsters\\soldier.act playing IDLE_STAND.")) << name << ": " << Last(shown);
  }
  Say("dev_model off");

  // Actors: placing, killing, a group in and out again.
  SeedRandom(7);
  ASSERT_TRUE(Has(Say("dev_squad"), "of the squad placed"));
  const std::vector<std::string> killed = Say("dev_kill Hale");
  EXPECT_TRUE(Has(killed, "dev_kill: Hale is dead.")) << Last(killed);
  const std::vector<std::string> loaded = Say("lg Groups\\Raiders.ini");
  EXPECT_TRUE(Has(loaded, "lg: 6 actors of ActorsINI\\Groups\\Raiders.ini placed on side")) << Last(loaded);
  const std::vector<std::string> unloaded = Say("ulg");
  EXPECT_TRUE(Has(unloaded, "and its 6 actors removed.")) << Last(unloaded);
  EXPECT_TRUE(Has(Say("ulg"), "is gone already")) << "a second ulg says so";
  EXPECT_TRUE(Has(Say("lg Groups\\Nobody.ini"), "cannot be read")) << "a missing group says so";
  EXPECT_TRUE(Has(Say("dev_boxes 1"), "pose boxes and names shown"));
  ShutDownGame(app);
}

}  // namespace
