// sqtool economy, market and bulletmaps on the demo folder: the prices and
// shops read clean; a market run with purchases gets dearer and its saved
// block reads back and saves the same; a damaged block is refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "sqtool/Commands.h"
#include "support/DemoFolder.h"
#include "tools/ToolRun.h"

namespace {

using tooltest::Tool;
using ToolResult = tooltest::ToolRun;
namespace fs = std::filesystem;

// Binary mode keeps line ends as they are, so comparing two files through this compares their
// bytes.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The high price of the day's line for the item ("day D SHOP KEY: high H ...").
double HighOn(const std::string& out, int day, const std::string& item) {
  // The text up to the number is rebuilt in full, so day 1 cannot match the line of day 11. The
  // conversion then stops by itself at the first character after the price, and a missing line
  // gives -1.
  const std::string head = "day " + std::to_string(day) + " Quartermaster " + item + ": high ";
  const std::size_t at = out.find(head);
  return at == std::string::npos ? -1 : std::stod(out.substr(at + head.size()));
}

TEST(SqtoolEconomy, DemoPricesAndShopsReadClean) {
  ASSERT_TRUE(sqtest::DemoFolder().ok);
  const std::string game = sqtest::DemoFolder().game.string();
  const ToolResult check = Tool({"economy", game, "--check"});
  EXPECT_EQ(check.code, 0) << check.out << check.err;
  const ToolResult all = Tool({"economy", game});
  EXPECT_NE(all.out.find("Kestrel P9: A 350.00 B 0.30 P 455.00 Q 73.50"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("Depot Key: no price"), std::string::npos);
  EXPECT_NE(all.out.find("shop 1 \"Quartermaster\""), std::string::npos);
  EXPECT_NE(all.out.find("shop 2 \"Harbour\""), std::string::npos);
  const ToolResult maps = Tool({"bulletmaps", game, "--check"});
  EXPECT_EQ(maps.code, 0) << maps.out << maps.err;
}

TEST(SqtoolEconomy, BoughtGoodsGetDearerAndTheBlockRoundTrips) {
  ASSERT_TRUE(sqtest::DemoFolder().ok);
  const std::string game = sqtest::DemoFolder().game.string();
  // The process id keeps test runs that go on at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("sq_market_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string first = (dir / "first.txt").string(), second = (dir / "second.txt").string();
  // A purchase or sale is given as day, shop, item and count: 15 boxes are bought on day 1 and 3
  // sold on day 20. The price is compared between day 0, before the purchase, and day 7, before
  // the sale, so only the purchase lies between them.
  const ToolResult run = Tool({"market",        game,       "--shop", "Quartermaster", "--item",
                               "5.56 Box",      "--days",   "40",     "--buy",         "1",
                               "Quartermaster", "5.56 Box", "15",     "--sell",        "20",
                               "Quartermaster", "5.56 Box", "3",      "--save",        first});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_GT(HighOn(run.out, 7, "5.56 Box"), HighOn(run.out, 0, "5.56 Box")) << run.out;

  // Zero days means that nothing trades between loading and saving, so any difference between the
  // two files would come from the reading or writing itself.
  const ToolResult again = Tool({"market", game, "--days", "0", "--load", first, "--save", second});
  ASSERT_EQ(again.code, 0) << again.out << again.err;
  EXPECT_EQ(ReadText(second), ReadText(first));

  std::string damaged = ReadText(first);
  // One letter of the key changes and the length stays the same, so the reader meets a wrong name
  // and not a shifted or shortened block.
  damaged.replace(damaged.find("RarityLimit"), 11, "RarityLimix");
  // The unnamed stream is destroyed at the end of this statement, which closes the file before the
  // tool opens it.
  std::ofstream(dir / "damaged.txt", std::ios::binary) << damaged;
  const ToolResult refused = Tool({"market", game, "--load", (dir / "damaged.txt").string()});
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.out.find("refused: key \"RarityLimit\" expected"), std::string::npos) << refused.out;
  fs::remove_all(dir);
}

}  // namespace
