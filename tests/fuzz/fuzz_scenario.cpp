// The scenario file (plain or scrambled) and the scenario's network form on
// any bytes; the first byte chooses. A scenario read is written again in
// both forms and read back: the same again; a refused one leaves the
// scenario it was read into untouched. The last 111 bytes are also tried as
// a lobby summary on the scenario read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MultiPlayer/Scenario.h"
#include "app/AppScenario.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemFixtures.h"
#include "support/FuzzSeeds.h"

namespace {

// The game's codec over the items' test set, with two actor models and the
// set's "Turtle" as the item to own.
struct FuzzCodec : ScenarioCodec {
  ScenarioCodec& game = GameScenarioCodec();
  bool ReadItemText(TextReader& r, bool inventoryForm, std::vector<std::uint8_t>& net, std::string& error) override {
    return game.ReadItemText(r, inventoryForm, net, error);
  }
  void WriteItemText(const std::vector<std::uint8_t>& net, bool inventoryForm, TextWriter& w) override {
    game.WriteItemText(net, inventoryForm, w);
  }
  std::size_t ItemNetSize(const std::uint8_t* data, std::size_t size, std::string& error) override {
    return game.ItemNetSize(data, size, error);
  }
  std::string ItemDescription(const std::vector<std::uint8_t>& net) override { return game.ItemDescription(net); }
  int FindItemDefinition(const std::string& name) override {
    return game.FindItemDefinition(name == "Golden Turtle" ? "Turtle" : name);
  }
  bool ReadSkills(TextReader& r, std::array<std::uint8_t, kScenarioSkillBytes>& packed) override {
    return game.ReadSkills(r, packed);
  }
  void WriteSkills(const std::array<std::uint8_t, kScenarioSkillBytes>& packed, TextWriter& w) override {
    game.WriteSkills(packed, w);
  }
  int FindModel(const std::string& name) override { return name == "Recruit" ? 0 : name == "Veteran" ? 1 : -1; }
  std::string ModelName(int index) override { return index == 0 ? "Recruit" : index == 1 ? "Veteran" : ""; }
  int ModelCount() override { return 2; }
};

std::vector<std::uint8_t> Net(const Scenario& s) {
  std::vector<std::uint8_t> out;
  if (!s.WriteNet(out)) out.clear();
  return out;
}

const char* const kSkills =
    "Skills 100 90 55 50 45 50 60 60 50 45 50 55 50 50 35 45 40 45 40 35 60 30 35 50 40 35\n"
    " InitialValues 100 90 55 50 45 50 60 60 50 45 50 55 50 50 35 45 40 45 40 35 60 30 35 50 40 35\n"
    " SkillProgressInfo 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";

// A scenario of every game type over the test set's items.
std::string SeedText(int gameType, const std::string& groundObject) {
  std::string rules = gameType == 1   ? "GameType 1 PauseTime 120 TimeLimit 900 CheckPlaceCenter 4 0 -6 "
                                        "CheckPlaceRadius 3 TimeToSpendOnCheckPlace 60 DefenderColor 1"
                      : gameType == 2 ? "GameType 2 PauseTime 60 InitialPlacesCount 2 1 0 1 2 0 2 TimeToOwn 90"
                                      : "GameType 0 PauseTime 60 TimeLimit 600";
  std::string soldier = std::string("//----------\nName \"Ash\" Actor \"Recruit\" Pos 2 0 -6 Target 0 0 0\n") +
                        kSkills + "Inventory ItemsCount 2 Item \"Rifle\" Into Hands Item \"Medkit\" Into Back\n";
  return "//--------------------\nGUID \"seed\" Desc \"d\" Sector \"DEMO\"\nTime 12 0\nRules " + rules +
         "\nGroundObjectsCount " + (groundObject.empty() ? "0" : "1 This " + groundObject + " Pos 1 0 1") +
         "\nNumRoles 2\nName \"Blue\" NumSoldiers 1\n" + soldier + "Color 0 AIType 0\nName \"Red\" NumSoldiers 1\n" +
         soldier + "Color 1 AIType 2 AttackPlace 0 0 -10\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool loaded = itemtest::LoadGameItems().Total() == 0;
  if (!loaded) __builtin_trap();
  static FuzzCodec codec;
  fuzz::WriteSeedsIfAsked("fuzz_scenario", [](auto& seeds) {
    std::unique_ptr<Item> kit = MakeItem(FindItemDef("Medkit"));
    const std::string ground = fuzz::WrittenText([&](TextWriter& w) { kit->Save(w); });
    for (int type = 0; type < 3; ++type) {
      const std::string text = SeedText(type, type == 1 ? ground : "");
      seeds.emplace_back("text_type" + std::to_string(type), '\0' + text);
      Scenario s;
      TextReader r(text.data(), text.size(), false);
      if (!s.Load(r, codec)) continue;
      const std::vector<std::uint8_t> net = Net(s);
      seeds.emplace_back("net_type" + std::to_string(type), '\2' + std::string(net.begin(), net.end()));
      if (type == 1)
        seeds.emplace_back("scrambled_type1", '\1' + fuzz::Written(true, [&](TextWriter& w) { s.Save(w, codec); }));
    }
  });
  if (size < 1) return 0;
  Scenario s;
  s.guid = "untouched";
  bool read = false;
  if (data[0] == 2) {
    read = s.ReadNet(data + 1, size - 1, codec) != 0;
  } else {
    TextReader r(data + 1, size - 1, data[0] == 1);
    read = s.Load(r, codec);
    if (!read && (s.valid || s.guid != "Invalid GUID")) __builtin_trap();
  }
  if (!read) {
    if (data[0] == 2 && s.guid != "untouched") __builtin_trap();
    return 0;
  }
  if (!s.valid) __builtin_trap();
  // Written and read again, in either form, it is the same scenario.
  const std::vector<std::uint8_t> net = Net(s);
  if (net.empty()) __builtin_trap();
  Scenario fromNet;
  if (fromNet.ReadNet(net.data(), net.size(), codec) != net.size() || Net(fromNet) != net) __builtin_trap();
  // The file form is read back and soon written the same: numbers in "%g"
  // and items as inventory entries are what it keeps (an entry does not say
  // an empty magazine, so an emptied rifle comes back loaded once, then
  // stays so).
  auto reread = [](const std::string& text, Scenario& out) {
    TextReader r(text.data(), text.size(), false);
    return out.Load(r, codec);
  };
  auto written = [](const Scenario& from) { return fuzz::WrittenText([&](TextWriter& w) { from.Save(w, codec); }); };
  // (A network item the entry form cannot say at all makes a file the
  // reader refuses: the received copy is kept in memory either way.)
  Scenario cur;
  if (!reread(written(s), cur)) return 0;
  bool settled = false;
  for (int pass = 0; pass < 3 && !settled; ++pass) {
    const std::string text = written(cur);
    Scenario next;
    if (!reread(text, next)) __builtin_trap();
    settled = written(next) == text;
    cur = std::move(next);
  }
  if (!settled) __builtin_trap();
  if (size >= kSummaryBytes) {
    ScenarioSummary sum;
    if (!sum.Read(data + size - kSummaryBytes, kSummaryBytes)) __builtin_trap();
    Scenario applied = s;
    if (sum.ApplyTo(applied) && applied.CheckRanges(codec) != nullptr) __builtin_trap();
  }
  return 0;
}
