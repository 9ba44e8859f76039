// A pocket set's save block on any bytes, plain or scrambled (bit 0 of the
// first byte), read into a body doll or a vest (bit 1): a block read is saved,
// read into a fresh set and saved again, the same; a refused block leaves
// the set as it was.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ItemSeeds.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "inventory/pockets/ContainmentRules.h"
#include "inventory/pockets/PocketHookTables.h"
#include "inventory/pockets/PocketSet.h"
#include "items/ItemHooks.h"
#include "support/FuzzSeeds.h"

namespace {

std::string Save(const PocketSet& set) {
  std::string text;
  TextWriter w(&text);
  set.Save(w);
  w.Close();
  return text;
}

bool Setup() {
  if (itemtest::LoadGameItems().Total() != 0) return false;
  static PocketItemHooks hooks;
  SetItemHooks(&hooks);
  std::string rules;
  for (int t = 0; t < kPocketTypeCount; ++t) rules += std::to_string(t) + " CAN_CONTAIN_EVERYTHING\n";
  ContainmentRules::Game().LoadText(rules, ItemDefs());
  return true;
}

std::unique_ptr<PocketSet> Doll() {
  std::unique_ptr<PocketSet> doll(CreatePocketSet(pkMonster));
  for (auto& entry : itemseeds::SampleItems()) doll->AutoPlace(entry.second.release());
  doll->AutoPlace(itemseeds::Make("Vest Rig").release());
  doll->AutoPlace(itemseeds::Make("Mag").release());
  return doll;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = Setup();
  if (!ready) __builtin_trap();
  fuzz::WriteSeedsIfAsked("fuzz_pocket_sets", [](auto& seeds) {
    const std::unique_ptr<PocketSet> doll = Doll();
    seeds.emplace_back("plain_doll", '\0' + Save(*doll));
    seeds.emplace_back("scrambled_doll", '\1' + fuzz::Written(true, [&](TextWriter& w) { doll->Save(w); }));
    const itemseeds::ItemPtr vest = itemseeds::Make("Vest Rig");
    vest->Stuff->AutoPlace(itemseeds::Make("Mag").release());
    seeds.emplace_back("plain_vest", '\2' + Save(*vest->Stuff));
  });
  if (size < 1) return 0;
  const bool vest = (data[0] & 2) != 0;
  TextReader r(data + 1, size - 1, (data[0] & 1) != 0);
  std::unique_ptr<PocketSet> set(vest ? CreatePocketSet(pkVest) : Doll().release());
  const std::string before = Save(*set);
  if (!set->Load(r, nullptr)) {
    if (Save(*set) != before) __builtin_trap();
    return 0;
  }
  const std::string first = Save(*set);
  std::unique_ptr<PocketSet> again(CreatePocketSet(set->m_Kind));
  TextReader back(first.data(), first.size(), false);
  if (!again->Load(back, nullptr) || Save(*again) != first) __builtin_trap();
  return 0;
}
