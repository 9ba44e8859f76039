// The developer commands on collision and navigation answer on the demo
// folder's DEMO package before any level is loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/ConsoleLines.h"
#include "app/DevCollision.h"
#include "console/Console.h"
#include "platform/fs/FileSystem.h"
#include "support/DemoFolder.h"

namespace {

using sqtest::Has;
using sqtest::Say;

}  // namespace

TEST(DevCollisionTest, RayAndPathAnswerOnTheDemoLevel) {
  const auto& demo = sqtest::DemoFolder();
  ASSERT_TRUE(demo.ok) << demo.error;
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(demo.game);
  plat::fs::InvalidateCache();
  CreateConsole();
  ASSERT_NE(gConsole, nullptr);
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
  DestroyConsole();
  std::filesystem::current_path(old);
}
