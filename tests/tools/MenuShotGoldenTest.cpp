// The front end drawn by "sqtool menushot" from the demo folder, against
// golden pictures: the main menu at 800 x 600 and 1280 x 1024, the new-game
// menu, and the four option pages at 800 x 600 (seed 1); then, with saves
// and a hall of fame put into the folder, the load screen (three saves, the
// newest's thumbnail; also at 1280 x 1024), the hall of fame with two entries, the main menu after
// two target shots, the credits at 10 s and the first outro's second frame.
// Each shot starts the game in a process of its own (the built sqtool), as
// the HUD's goldens do.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/TextWriter.h"
#include "menus/HallOfFame.h"
#include "platform/fs/FileSystem.h"
#include "render/Picture.h"
#include "support/DemoFolder.h"
#include "support/GlSupport.h"
#include "tools/ToolProcess.h"

namespace {

TEST(MenuShotGoldenTest, MainMenuAndOptionPages) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const std::filesystem::path out = folder.root / "menu.png";
  const struct {
    const char* golden;
    std::vector<std::string> args;
  } shots[] = {{"menushot_main_800", {"6"}},     {"menushot_main_1280", {"6", "--size", "1280", "1024"}},
               {"menushot_newgame_800", {"7"}},  {"menushot_system_800", {"10"}},
               {"menushot_events_800", {"11"}},  {"menushot_game_800", {"12"}},
               {"menushot_controls_800", {"13"}}};
  for (const auto& s : shots) {
    SCOPED_TRACE(s.golden);
    std::vector<std::string> args = {"menushot", folder.game.string(), s.args[0], out.string()};
    args.insert(args.end(), s.args.begin() + 1, s.args.end());
    std::filesystem::remove(out);
    ASSERT_EQ(tooltest::RunSqtoolProcess(args), 0);
    sqtest::RgbImage image;
    ASSERT_TRUE(sqtest::ReadPng(out, &image));
    EXPECT_EQ(sqtest::CompareWithGolden("tests/tools/golden", s.golden, image, 8, 400), "");
  }
}

// A picture of two colour bands, `seed` turning them.
std::vector<std::uint8_t> BandedRows(int width, int height, int seed) {
  std::vector<std::uint8_t> rows(std::size_t(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &rows[(std::size_t(y) * width + x) * 3];
      const bool band = ((x + seed * 17) / 16 + y / 16) % 2 == 0;
      p[0] = std::uint8_t(band ? 40 * seed : 200);
      p[1] = std::uint8_t(band ? 120 : 60 + 30 * seed);
      p[2] = std::uint8_t(band ? 180 : 20);
    }
  return rows;
}

// A 24-bit BMP of the rows (top-down in, bottom-up out).
void WriteBmpFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& rows, int width, int height) {
  const int stride = (width * 3 + 3) & ~3;
  const std::uint32_t size = std::uint32_t(54 + stride * height);
  std::vector<std::uint8_t> out(size, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
  };
  out[0] = 'B', out[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, std::uint32_t(width));
  put32(22, std::uint32_t(height));
  out[26] = 1, out[28] = 24;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &rows[(std::size_t(y) * width + x) * 3];
      std::uint8_t* q = &out[54 + std::size_t(height - 1 - y) * stride + std::size_t(x) * 3];
      q[0] = p[2], q[1] = p[1], q[2] = p[0];
    }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

// Three saves a minute apart with their thumbnails, a hall of fame of two
// games with their screenshots, and a command file that ends the game with
// outro 0, all in the game folder (the current folder).
void PutMenuDataIntoTheFolder() {
  namespace fs = std::filesystem;
  plat::fs::MakeFolder("Saves\\Shots");
  plat::fs::MakeFolder("Saves\\HallOfFame");
  const char* names[3] = {"Ford_0", "Ridge_0", "Ridge_1"};
  const auto now = fs::file_time_type::clock::now();
  for (int i = 0; i < 3; ++i) {
    const std::string shot = std::string("Saves\\Shots\\") + names[i] + ".jpg";
    const std::vector<std::uint8_t> rows = BandedRows(256, 192, i + 1);
    ASSERT_TRUE(SaveJpegFile(rows.data(), 256, 192, 90, shot));
    const std::string dsc = std::string("Saves\\") + names[i] + ".dsc";
    TextWriter w(dsc, true);
    w.WriteKey("Save");
    w.WriteQuoted(names[i]);
    w.WriteKey("Time");
    w.WriteQuoted(i == 2 ? "3 June, 2026, 18:05" : "2 June, 2026, 09:4" + std::to_string(i));
    w.WriteKey("Money");
    w.WriteInt(0);
    w.WriteKey("Shot");
    w.WriteQuoted(shot);
    ASSERT_TRUE(w.Close());
    ASSERT_TRUE(plat::fs::WriteAtomic(std::string("Saves\\") + names[i] + ".sav", "x", 1));
    fs::last_write_time(plat::fs::Resolve(dsc), now - std::chrono::minutes(3 - i));
  }
  HallOfFame hof;
  for (int i = 0; i < 2; ++i) {
    GameStats s;
    s.GameTime = 3600.0f * float(30 + 20 * i);
    s.LoadsCount = 4 + i;
    s.Saves = 12 - i;
    s.Pauses = 40;
    s.EnemiesKilled = 55 - 10 * i;
    s.Shots = 900;
    s.Hits = 400;
    s.FinishedOn = i ? "4 June, 2026" : "1 June, 2026";
    hof.Add(s, nullptr, i, i ? "Quist" : "Hale");
    WriteBmpFile(plat::fs::Resolve("Saves\\HallOfFame") / ("Shot" + std::to_string(i) + ".bmp"),
                 BandedRows(160, 120, 3 - i), 160, 120);
  }
  hof.Number = 2;
  hof.LineID = 2;
  ASSERT_TRUE(hof.Write(kHallOfFameFile));
  ASSERT_TRUE(plat::fs::WriteAtomic("Demo\\MenuShotOutro", "win 0\n", 6));
  plat::fs::InvalidateCache();
}

TEST(MenuShotGoldenTest, ScreensWithSavesAndAHallOfFame) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const std::filesystem::path back = std::filesystem::current_path();
  std::filesystem::current_path(folder.game);
  plat::fs::InvalidateCache();
  PutMenuDataIntoTheFolder();
  std::filesystem::current_path(back);
  plat::fs::InvalidateCache();
  ASSERT_FALSE(HasFatalFailure());
  const std::filesystem::path out = folder.root / "menu.png";
  const struct {
    const char* golden;
    std::vector<std::string> args;
  } shots[] = {
      {"menushot_load_800", {"8"}},
      {"menushot_load_1280", {"8", "--size", "1280", "1024"}},
      {"menushot_halloffame_800", {"27"}},
      // The new slot under the three saves, at a fixed date.
      {"menushot_save_800", {"9", "--clock", "2005-04-17 09:25"}},
      // The first question beside the first photograph of the seeded draw.
      {"menushot_questionnaire_800", {"17"}},
      {"menushot_questionnaire_1280", {"17", "--size", "1280", "1024"}},
      // Target 3, then target 2.
      {"menushot_main_shot_800", {"6", "--click", "450", "250", "--click", "565", "130"}},
      {"menushot_credits_800", {"18", "--time", "10"}},
      // The game over files a third entry: last.
      {"menushot_outro_800", {"25", "--exec", "Demo\\MenuShotOutro", "--time", "7"}},
  };
  for (const auto& s : shots) {
    SCOPED_TRACE(s.golden);
    std::vector<std::string> args = {"menushot", folder.game.string(), s.args[0], out.string()};
    args.insert(args.end(), s.args.begin() + 1, s.args.end());
    std::filesystem::remove(out);
    ASSERT_EQ(tooltest::RunSqtoolProcess(args), 0);
    sqtest::RgbImage image;
    ASSERT_TRUE(sqtest::ReadPng(out, &image));
    EXPECT_EQ(sqtest::CompareWithGolden("tests/tools/golden", s.golden, image, 8, 400), "");
  }
  // The other shots of this program see the folder as shipped: its save
  // folders empty.
  std::error_code ec;
  for (const char* sub : {"Saves", "Saves/Shots", "Saves/HallOfFame"})
    for (const auto& e : std::filesystem::directory_iterator(folder.game / sub, ec))
      if (e.is_regular_file()) std::filesystem::remove(e.path(), ec);
  std::filesystem::remove(folder.game / "Demo" / "MenuShotOutro", ec);
}

// The hero's selection once the six soldiers stand on their stage and a
// click on the third from the left has walked him forward (his history and
// skills below), at both sizes; and the hire screen over the camp with
// three candidates, the first chosen.
TEST(MenuShotGoldenTest, SelectionAndHireScreens) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const std::filesystem::path out = folder.root / "select.png";
  const struct {
    const char* golden;
    std::vector<std::string> args;
  } shots[] = {
      {"menushot_select_800", {"14", "--settle", "0.3", "--click", "345", "275", "--time", "3"}},
      {"menushot_select_1280",
       {"14", "--size", "1280", "1024", "--settle", "0.3", "--click", "345", "275", "--time", "3"}},
      {"menushot_hire_800", {"2", "--level", "DEMO", "--exec", "Demo\\HireScene"}},
  };
  for (const auto& s : shots) {
    SCOPED_TRACE(s.golden);
    std::vector<std::string> args = {"menushot", folder.game.string(), s.args[0], out.string()};
    args.insert(args.end(), s.args.begin() + 1, s.args.end());
    std::filesystem::remove(out);
    ASSERT_EQ(tooltest::RunSqtoolProcess(args), 0);
    sqtest::RgbImage image;
    ASSERT_TRUE(sqtest::ReadPng(out, &image));
    EXPECT_EQ(sqtest::CompareWithGolden("tests/tools/golden", s.golden, image, 8, 400), "");
  }
}

}  // namespace
