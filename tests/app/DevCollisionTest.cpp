// The developer commands on collision and navigation answer on the demo
// folder's DEMO package before any level is loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DemoConsole.h"
#include "app/ConsoleLines.h"
#include "app/DevCollision.h"

namespace {

using sqtest::Has;
using sqtest::Say;

using DevCollisionTest = apptest::DemoConsoleTest;

}  // namespace

TEST_F(DevCollisionTest, RayAndPathAnswerOnTheDemoLevel) {
  RegisterCollisionDevCommands(*gConsole);
  // Through the gate's closed wire from outside the compound.
  std::vector<std::string> ray = Say("dev_ray 0 1 -35 0 1 35");
  EXPECT_TRUE(Has(ray, "answering on Media.pack\\DEMO")) << (ray.empty() ? "" : ray[0]);
  EXPECT_TRUE(Has(ray, "material 13 (see-through)"));
  EXPECT_TRUE(Has(Say("dev_ray 0 5 0 0 4 0"), "miss"));
  // Up the shed's ladder: one ladder leg.
  std::vector<std::string> path = Say("dev_path -12 0 13 -16 3.2 12");
  EXPECT_TRUE(Has(path, "1 ladders")) << (path.size() > 1 ? path[1] : "");
  EXPECT_TRUE(Has(Say("dev_path 0 0"), "Usage: dev_path"));
}
