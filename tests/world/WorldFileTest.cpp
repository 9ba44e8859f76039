// The world file walker: keywords reach the reader only inside a sector,
// "Desc" texts and stray quotes are passed over, an unread keyword is
// skipped, and the sector callback can end the walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TextReader.h"
#include "world/WorldFile.h"

namespace {

struct WalkedWorld {
  std::vector<std::string> keys;  // "<sector>:<keyword>=<text>" for the keywords read
  int sectors = 0;
};

WalkedWorld WalkText(const std::string& text, int maxSectors = 100) {
  WalkedWorld out;
  TextReader r(text.data(), text.size(), false);
  WorldFileWalk walk;
  walk.sector = [&] {
    if (out.sectors >= maxSectors) return false;
    ++out.sectors;
    return true;
  };
  walk.key = [&](const std::string& key, TextReader& in) {
    if (key != "Pack" && key != "Name") return false;
    in.Commit();
    out.keys.push_back(std::to_string(out.sectors) + ":" + key + "=" + in.ReadQuoted());
    return true;
  };
  WalkWorldFile(r, walk);
  return out;
}

TEST(WorldFile, KeywordsReachTheReaderInsideSectorsOnly) {
  const WalkedWorld w = WalkText(
      "Town Name \"Town\" Pack \"TOWNPACK\"\n"
      "Sector Name \"Base\" Pack \"demo\" Desc \"A Pack of lies\"\n"
      "Sector Desc Pack Name unquoted to the line's end\n"
      "Name \"Second\" Other 12 \"stray\" Pack \"two\"\n"
      "Town Pack \"outside\"\n");
  EXPECT_EQ(w.sectors, 2);
  const std::vector<std::string> expected = {"1:Name=Base", "1:Pack=demo", "2:Name=Second", "2:Pack=two"};
  EXPECT_EQ(w.keys, expected);
}

TEST(WorldFile, TheSectorCallbackEndsTheWalk) {
  const WalkedWorld w = WalkText("Sector Pack \"a\" Sector Pack \"b\" Sector Pack \"c\"", 2);
  EXPECT_EQ(w.sectors, 2);
  const std::vector<std::string> expected = {"1:Pack=a", "2:Pack=b"};
  EXPECT_EQ(w.keys, expected);
}

TEST(WorldFile, AKeywordClaimedButNotReadIsStillPassed) {
  const std::string text = "Sector Place Place Pack \"x\"";
  TextReader r(text.data(), text.size(), false);
  int calls = 0;
  WorldFileWalk walk;
  walk.key = [&](const std::string&, TextReader& in) {
    ++calls;
    in.Rewind();
    return true;  // claims it, takes nothing
  };
  WalkWorldFile(r, walk);
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(r.AtEnd());
}

}  // namespace
