// "Ini\Pockets.ini" on any bytes, plain or scrambled (the first byte
// chooses), against the small fixture item set: every record is either used
// or skipped with its line, reading is the same twice, and no bit lies
// outside the definitions.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Scrambler.h"
#include "inventory/pockets/ContainmentRules.h"
#include "items/ItemFixtures.h"
#include "support/FuzzSeeds.h"

// Both rule sets are loaded from one copy of the text and must agree on the skipped count and on
// each answer of Allows, so a load that depended on anything but the text and the definitions
// would trap.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool loaded = itemtest::LoadGameItems().Total() == 0;
  if (!loaded) __builtin_trap();
  fuzz::WriteSeedsIfAsked("fuzz_pockets_ini", [](auto& seeds) {
    // The selector is built as std::string(1, '\0') because a zero at the front of a plain literal
    // would end the text there. Bit 0 is clear, so these seeds are read as they stand.
    seeds.emplace_back("families", std::string(1, '\0') +
                                       "Hands CAN_CONTAIN_EVERYTHING\nHead CAN_CONTAIN_FAMILY HeadArmour\n"
                                       "Back CAN_CONTAIN_FAMILY BodyArmour\nNeck CAN_CONTAIN_TWO_HANDED\n"
                                       "LegLeft CAN_CONTAIN_FAMILY Clip\nLegLeft CANNOT_CONTAIN_FAMILY 7\n");
    seeds.emplace_back("items", std::string(1, '\0') +
                                    "VestPin CAN_CONTAIN_ITEM \"Vest Rig\"\n39 CAN_CONTAIN_ITEM \"Rifle\"\n"
                                    "62 CAN_CONTAIN_EVERYTHING\n62 CANNOT_CONTAIN_ITEM \"Vest Rig\"\n");
    seeds.emplace_back("faults",
                       std::string(1, '\0') +
                           "75 CAN_CONTAIN_EVERYTHING\nHands CAN_CONTAIN_ITEM Rifle\n"
                           "Hands CAN_CONTAIN_FAMILY Weapons\nHands CAN_HOLD\n\"Hands\" CAN_CONTAIN_ITEM \"\n");
    // The leading 1 sets bit 0, so ScrambleBytes runs over this seed before it is read.
    seeds.emplace_back("scrambled", '\1' + fuzz::Written(true, [](TextWriter& w) {
                                      w.WriteKey("Hands", false);
                                      w.WriteKey("CAN_CONTAIN_EVERYTHING", false);
                                      w.NewLine();
                                    }));
  });
  // Without a selector byte, size - 1 would wrap round to a huge length.
  if (size < 1) return 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 1) ScrambleBytes(reinterpret_cast<std::uint8_t*>(text.data()), text.size(), kDataFileScrambleState);
  ContainmentRules a, b;
  const int skippedA = a.LoadText(text, ItemDefs());
  const int skippedB = b.LoadText(text, ItemDefs());
  if (skippedA != skippedB) __builtin_trap();
  const int count = ItemDefs().Count();
  for (int t = 0; t < kPocketTypeCount; ++t) {
    // Valid items are 0 to count - 1. With 40 definitions, 40 and -1 lie just outside and must be
    // refused for each pocket type.
    if (a.Allows(t, count) || a.Allows(t, -1)) __builtin_trap();
    for (int i = 0; i < count; ++i)
      if (a.Allows(t, i) != b.Allows(t, i)) __builtin_trap();
  }
  return 0;
}
