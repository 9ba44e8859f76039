/*
 * Reads actors with their kits from the demo folder and sends each kit through its two stored
 * forms, the save text and the network bytes. The first test works on the pocket sets directly,
 * writing a set, reading it into an empty one and comparing a second writing with the first. The
 * second test goes through the inventory command and compares what it prints, then feeds it halved
 * files and an overloaded actor. Random draws shape the kits, so the seed must be set before each
 * read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "core/Random.h"
#include "core/Scrambler.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "inventory/pockets/ItemNet.h"
#include "inventory/pockets/PocketSet.h"
#include "inventory/pockets/PocketTypes.h"
#include "sqtool/ActorReading.h"
#include "support/DemoFolder.h"
#include "support/TestSupport.h"
#include "tools/ToolRun.h"

namespace {

using tooltest::Tool;

// The writer is closed before the text is returned, so nothing it may still hold is lost.
std::string SaveText(const PocketSet& set) {
  std::string text;
  TextWriter w(&text);
  set.Save(w);
  w.Close();
  return text;
}

using SqtoolInventoryTest = tooltest::DemoFolderToolTest;

// The build check of the demo's kits: every squad file and the raiders'
// groups, seeds 1 to 16 (variants and random counts), fit whole, and each
// doll's save block and network form read back into an empty doll write the
// same again.
TEST_F(SqtoolInventoryTest, EveryDemoLoadoutFitsAndRoundTrips) {
  std::ostringstream err;
  sqtool::ActorReading reading(game_, 0, 1, err);
  ASSERT_TRUE(reading.ok()) << err.str();
  const struct {
    const char* file;
    bool group;
  } files[] = {{"Squad\\Hale", false}, {"Squad\\Quist", false}, {"Squad\\Venn", false},    {"Squad\\Brandt", false},
               {"Squad\\Rey", false},  {"Squad\\Lorne", false}, {"Groups\\Raiders", true}, {"Groups\\Scouts", true}};
  for (const auto& f : files) {
    for (std::uint32_t seed = 1; seed <= 16; ++seed) {
      SCOPED_TRACE(std::string(f.file) + " seed " + std::to_string(seed));
      // Seeding before the read makes each of the 128 pairs of file and seed repeatable, so a
      // failure can be met again from the trace text alone.
      SeedRandom(seed);
      std::string shown;
      const std::vector<ZMonster*> actors = reading.Read(f.file, nullptr, f.group, "inventory", shown, err);
      ASSERT_FALSE(actors.empty()) << err.str();
      // An item without a place does not make the read fail; it only leaves a line in the log, so
      // the log has to be searched.
      for (const std::string& line : reading.TakeLog()) EXPECT_EQ(line.find("fits nowhere"), std::string::npos) << line;
      for (ZMonster* a : actors) {
        ASSERT_NE(a->Inventory, nullptr);
        const std::string text = SaveText(*a->Inventory);
        std::unique_ptr<PocketSet> back(CreatePocketSet(pkMonster));
        TextReader r(text.data(), text.size(), false);
        std::string why;
        ASSERT_TRUE(back->Load(r, &why)) << why;
        // Comparing text with text covers all that the save block holds, without a comparison of
        // pockets one by one.
        EXPECT_EQ(SaveText(*back), text);
        std::vector<std::uint8_t> net, again;
        ASSERT_TRUE(WritePocketSetNet(*a->Inventory, net));
        std::unique_ptr<PocketSet> fromNet(CreatePocketSet(pkMonster));
        std::size_t used = 0;
        ASSERT_TRUE(ReadPocketSetNet(*fromNet, net.data(), net.size(), &used, &why)) << why;
        // Bytes left over would mean that the reader and the writer disagree about where the set
        // ends, even if the set looks right.
        EXPECT_EQ(used, net.size());
        ASSERT_TRUE(WritePocketSetNet(*fromNet, again));
        EXPECT_EQ(again, net);
        EXPECT_LE(a->Inventory->TotalWeight(), float(a->SkillInfo.GetCarryCapacity())) << a->Name;
      }
      // The actors outlive the vector that lists them, so they are cleared here before the next
      // seed; its pointers must not be used after this call.
      DeleteAllActors();
    }
  }
}

// The command's forms: written, read back the same; a damaged one refused
// with its reason; what fits nowhere fails --strict.
TEST_F(SqtoolInventoryTest, FormsWrittenReadAndRefused) {
  const std::string text = (dir_ / "hale.txt").string(), net = (dir_ / "hale.bin").string();
  const auto hale = Tool({"inventory", game_, "Squad\\Hale", "--strict", "--save", text, "--net", net});
  ASSERT_EQ(hale.code, 0) << hale.err;
  EXPECT_NE(hale.out.find("Hands: Falcon AR loaded 5.56 Ball x18"), std::string::npos) << hale.out;
  EXPECT_NE(hale.out.find("    BeltPinL: Magazine Pouch"), std::string::npos) << hale.out;
  EXPECT_NE(hale.out.find("      CartridgeVertLeft1 [0,0]: Falcon Magazine"), std::string::npos) << hale.out;
  // Only the part from the head pocket on is compared, since the lines before it may differ
  // between an actor file and a stored form.
  const std::string kit = hale.out.substr(hale.out.find("  Head:"));
  for (const std::string& in : {std::string("--load"), std::string("--read-net")}) {
    const auto back = Tool({"inventory", game_, in, in == "--load" ? text : net});
    ASSERT_EQ(back.code, 0) << back.err;
    EXPECT_EQ(back.out.substr(back.out.find("  Head:")), kit) << in;
  }
  const std::string cutText = sqtest::ReadFile(text), cutNet = sqtest::ReadFile(net);
  // Half of each form is kept, so both readers start on good data and run out in the middle.
  sqtest::WriteFile(dir_ / "cut.txt", cutText.substr(0, cutText.size() / 2));
  sqtest::WriteFile(dir_ / "cut.bin", cutNet.substr(0, cutNet.size() / 2));
  for (const auto& [flag, file] : {std::pair{"--load", "cut.txt"}, std::pair{"--read-net", "cut.bin"}}) {
    const auto run = Tool({"inventory", game_, flag, (dir_ / file).string()});
    EXPECT_EQ(run.code, 1) << file;
    EXPECT_NE(run.err.find("is refused: "), std::string::npos) << run.err;
  }
  // Twenty machine guns: the hands and slings take three, the rest fit nowhere.
  std::string crowded = "ActorFile \"soldier.act\" Name \"Mule\"\nInventory 1 VARIANT\n";
  for (int i = 0; i < 20; ++i) crowded += "  Item \"Anvil MG\"\n";
  crowded += "END_VARIANT\nEndOfInventory\n";
  std::vector<std::uint8_t> bytes(crowded.begin(), crowded.end());
  // The actor file must be scrambled with the data files' start state, as the tool reads it like
  // the game's own files.
  ScrambleBytes(bytes.data(), bytes.size(), kDataFileScrambleState);
  sqtest::WriteFile(game_ + "/ActorsINI/ToolTest/Mule.ini", std::string(bytes.begin(), bytes.end()));
  const auto loose = Tool({"inventory", game_, "ToolTest\\Mule"});
  // Without --strict the misfits are only notes and the run succeeds; with it the same misfits
  // become problems and the code is 1.
  EXPECT_EQ(loose.code, 0) << loose.err;
  EXPECT_NE(loose.err.find("note: "), std::string::npos) << loose.err;
  const auto strict = Tool({"inventory", game_, "ToolTest\\Mule", "--strict"});
  EXPECT_EQ(strict.code, 1);
  EXPECT_NE(strict.err.find("problem: "), std::string::npos) << strict.err;
  // The kit needs exactly one source: neither an actor file nor a stored form is a usage mistake,
  // and so is giving both.
  EXPECT_EQ(Tool({"inventory", game_}).code, 2);
  EXPECT_EQ(Tool({"inventory", game_, "Squad\\Hale", "--load", text}).code, 2);
}

}  // namespace
