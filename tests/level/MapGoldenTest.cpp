// The top view of the demo level with a path through the gate and up the
// shed's ladder, drawn by "sqtool level map", against its golden picture.
// The drawing is the tool's own and exact: the files must match byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "sqtool/Commands.h"
#include "support/TestSupport.h"

TEST(MapGoldenTest, DemoTopViewWithAPath) {
  const std::filesystem::path src = sqtest::SourceDir();
  const std::filesystem::path out = std::filesystem::temp_directory_path() / "sq_demo_map.png";
  std::ostringstream o, e;
  ASSERT_EQ(sqtool::RunTool({"level", "map", (src / "data" / "levels" / "DEMO" / "level.txt").string(), out.string(),
                             "--path", "0", "0", "-33", "-16", "3.2", "12"},
                            o, e),
            0)
      << e.str();
  EXPECT_NE(o.str().find("path of"), std::string::npos) << o.str() << e.str();
  const std::string drawn = sqtest::ReadFile(out);
  const std::filesystem::path golden = src / "tests" / "level" / "golden" / "demo_map.png";
  if (!std::filesystem::exists(golden)) {
    std::filesystem::create_directories(golden.parent_path());
    std::filesystem::copy_file(out, golden);
    FAIL() << "no golden picture yet: wrote " << golden << "; look at it and commit it if it is right";
  }
  if (drawn != sqtest::ReadFile(golden)) {
    const std::filesystem::path beside = golden.parent_path() / "demo_map.actual.png";
    std::filesystem::copy_file(out, beside, std::filesystem::copy_options::overwrite_existing);
    FAIL() << "the top view differs from " << golden << "; drawn: " << beside;
  }
  std::filesystem::remove(out);
}
