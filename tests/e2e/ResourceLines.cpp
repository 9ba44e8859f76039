// Every picture and sound the demo scenes a newcomer runs first reach for is in
// the game folder: "./run --level DEMO" with the command files run one after
// another on one game, a few game seconds each, and no "Resource is missing"
// in the run log. A gap shows as the big placeholder picture or sound in play.
#include <string>
#include <vector>

#include "E2eGame.h"

namespace {

using namespace e2e;

// Runs the command file for that many game seconds; the run log's missing
// resources of that time, one a line.
std::string MissingWhileRunning(Game& g, const char* file, float seconds) {
  const std::size_t from = g.RunLog().size();
  g.Exec(file);
  g.Seconds(seconds);
  const std::string log = g.RunLog();
  std::string missing;
  for (std::size_t at = log.find("Resource is missing", from); at != std::string::npos;
       at = log.find("Resource is missing", at + 1))
    missing += log.substr(at, log.find('\n', at) - at) + "\n";
  return missing;
}

const Line kResourceLines[] = {
    // Raiders and mercs fire at each other: the squad portraits mark a
    // merc whose foe is under fire.
    {"FirefightFindsEverything", [](Game& g) { EXPECT_EQ(MissingWhileRunning(g, "Demo\\Firefight", 4), ""); }},
    // Hale opens the house door on her way in.
    {"OrdersFindEverything", [](Game& g) { EXPECT_EQ(MissingWhileRunning(g, "Demo\\Orders", 8), ""); }},
    // A hand grenade is lobbed, then a 40 mm round launched at 9 s.
    {"OrdnanceFindsEverything", [](Game& g) { EXPECT_EQ(MissingWhileRunning(g, "Demo\\Ordnance", 13), ""); }},
    {"SmokeFindsEverything", [](Game& g) { EXPECT_EQ(MissingWhileRunning(g, "Demo\\Smoke", 3), ""); }},
    // The squad's money on the plate.
    {"TradeFindsEverything", [](Game& g) { EXPECT_EQ(MissingWhileRunning(g, "Demo\\Trade", 1), ""); }},
    // Last: it slows the game's clock down to watch the blasts.
    {"BlastsFindEverything", [](Game& g) { EXPECT_EQ(MissingWhileRunning(g, "Demo\\Blasts", 2), ""); }},
};

}  // namespace

SQ_E2E_LINES(ResourceLines, kResourceLines, "--level", "DEMO");
