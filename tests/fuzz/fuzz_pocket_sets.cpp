// A pocket set's save block on any bytes, plain or scrambled (bit 0 of the
// first byte), read into a body doll or a vest (bit 1): a block read is saved,
// read into a fresh set and saved again, the same; a refused block leaves
// the set as it was.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "PocketSeeds.h"
#include "core/TextReader.h"
#include "inventory/pockets/PocketSet.h"
#include "support/FuzzSeeds.h"

namespace {

std::unique_ptr<PocketSet> PocketSetsDoll() {
  std::unique_ptr<PocketSet> doll(CreatePocketSet(pkMonster));
  for (auto& entry : itemseeds::SampleItems()) doll->AutoPlace(entry.second.release());
  doll->AutoPlace(itemseeds::Make("Vest Rig").release());
  doll->AutoPlace(itemseeds::Make("Mag").release());
  return doll;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = pocketseeds::Setup();
  if (!ready) __builtin_trap();
  fuzz::WriteSeedsIfAsked("fuzz_pocket_sets", [](auto& seeds) {
    const std::unique_ptr<PocketSet> doll = PocketSetsDoll();
    seeds.emplace_back("plain_doll", '\0' + pocketseeds::Save(*doll));
    seeds.emplace_back("scrambled_doll", '\1' + fuzz::Written(true, [&](TextWriter& w) { doll->Save(w); }));
    const itemseeds::ItemPtr vest = itemseeds::Make("Vest Rig");
    vest->Stuff->AutoPlace(itemseeds::Make("Mag").release());
    seeds.emplace_back("plain_vest", '\2' + pocketseeds::Save(*vest->Stuff));
  });
  if (size < 1) return 0;
  const bool vest = (data[0] & 2) != 0;
  TextReader r(data + 1, size - 1, (data[0] & 1) != 0);
  std::unique_ptr<PocketSet> set(vest ? CreatePocketSet(pkVest) : PocketSetsDoll().release());
  const std::string before = pocketseeds::Save(*set);
  if (!set->Load(r, nullptr)) {
    if (pocketseeds::Save(*set) != before) __builtin_trap();
    return 0;
  }
  const std::string first = pocketseeds::Save(*set);
  std::unique_ptr<PocketSet> again(CreatePocketSet(set->m_Kind));
  TextReader back(first.data(), first.size(), false);
  if (!again->Load(back, nullptr) || pocketseeds::Save(*again) != first) __builtin_trap();
  return 0;
}
