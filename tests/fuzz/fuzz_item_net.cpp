// The network form of items and pocket sets on any bytes (bit 0 of the first
// byte: an item or a body doll's pockets), against the small fixture item
// set: a form read is written, read again and written again, the same; a
// refused one leaves the set as it was.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PocketSeeds.h"
#include "inventory/pockets/ItemNet.h"
#include "inventory/pockets/PocketSet.h"
#include "support/FuzzSeeds.h"

namespace {

std::string AsString(char first, const std::vector<std::uint8_t>& bytes) {
  return first + std::string(bytes.begin(), bytes.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = pocketseeds::Setup();
  if (!ready) __builtin_trap();
  fuzz::WriteSeedsIfAsked("fuzz_item_net", [](auto& seeds) {
    std::unique_ptr<PocketSet> doll(CreatePocketSet(pkMonster));
    for (auto& entry : itemseeds::SampleItems()) {
      std::vector<std::uint8_t> bytes;
      WriteItemNet(entry.second.get(), bytes);
      seeds.emplace_back("item_" + entry.first, AsString('\0', bytes));
      doll->AutoPlace(entry.second.release());
    }
    doll->AutoPlace(itemseeds::Make("Vest Rig").release());
    doll->AutoPlace(itemseeds::Make("Mag").release());
    std::vector<std::uint8_t> bytes;
    WritePocketSetNet(*doll, bytes);
    seeds.emplace_back("doll", AsString('\1', bytes));
  });
  if (size < 1) return 0;
  const std::uint8_t* body = data + 1;
  const std::size_t length = size - 1;
  if ((data[0] & 1) == 0) {
    std::size_t used = 0;
    std::unique_ptr<Item> item(ReadItemNet(body, length, &used, data[0] >> 1));
    if (!item) return 0;
    if (used > length) __builtin_trap();
    std::vector<std::uint8_t> first, second;
    if (!WriteItemNet(item.get(), first)) return 0;
    std::size_t again = 0;
    std::unique_ptr<Item> back(ReadItemNet(first.data(), first.size(), &again, data[0] >> 1));
    if (!back || again != first.size() || !WriteItemNet(back.get(), second) || second != first) __builtin_trap();
    return 0;
  }
  std::unique_ptr<PocketSet> doll(CreatePocketSet(pkMonster));
  doll->AutoPlace(itemseeds::Make("Rifle").release());
  const std::string before = pocketseeds::Save(*doll);
  std::size_t used = 0;
  if (!ReadPocketSetNet(*doll, body, length, &used)) {
    if (pocketseeds::Save(*doll) != before) __builtin_trap();
    return 0;
  }
  std::vector<std::uint8_t> first, second;
  if (!WritePocketSetNet(*doll, first)) return 0;
  std::unique_ptr<PocketSet> again(CreatePocketSet(pkMonster));
  std::size_t n = 0;
  if (!ReadPocketSetNet(*again, first.data(), first.size(), &n) || !WritePocketSetNet(*again, second) ||
      second != first)
    __builtin_trap();
  return 0;
}
