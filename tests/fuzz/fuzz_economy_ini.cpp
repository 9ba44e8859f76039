// "INI\Economy.ini" (even first byte) or "Coefs.ini" (odd) on any bytes,
// against the small fixture item set; the second bit scrambles. A read
// definition is the same twice, its markets run two weeks, and its save
// block reads back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Random.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "inventory/trade/Economy.h"
#include "items/ItemFixtures.h"
#include "support/FuzzSeeds.h"

// Reads one of two economy files from the input and checks that the result can be reproduced. Bit
// 0 of the first byte picks the coefficients, which must survive being written and read again.
// Otherwise a shop definition is loaded into two separate economies, both advanced equally, and
// their saves must match as text. The result of loading a definition is ignored, so a refused one
// is run as well.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool loaded = itemtest::LoadGameItems().Total() == 0;
  if (!loaded) __builtin_trap();
  fuzz::WriteSeedsIfAsked("fuzz_economy_ini", [](auto& seeds) {
    // The zero byte is built by count because a literal starting with a zero would convert to an
    // empty string and lose the selector.
    seeds.emplace_back("shops", std::string(1, '\0') +
                                    "Item \"Rifle\" 1 100\nItem \"Box\" 0.5 20\nItem \"Mag\" -1 5\nItem \"Gone\" 1 1\n"
                                    "Shop ID 1 Name \"Quartermaster\" Factory_Production\n"
                                    "  Item \"Rifle\" 2 0.5 Item \"Box\" 20 1 Info \"Stores\"\n"
                                    "Shop ID 2 Factory_Production Item \"Box\" 3 0.3\n");
    seeds.emplace_back("faults", std::string(1, '\0') +
                                     "Item \"Rifle\" nan 1e39\nItem Rifle 1 1\nShop ID x Name\n"
                                     "Factory_Production Item \"Box\" inf -3\nInfo \"\nUnknown 4\n");
    seeds.emplace_back("coefs",
                       '\1' + fuzz::Written(false, [](TextWriter& w) { WriteEconomyCoefs(w, EconomyCoefs{}); }));
    // 3 sets bit 0 for the coefficients and bit 1 for scrambling, which must agree with the true
    // given to Written.
    seeds.emplace_back("coefs_scrambled",
                       '\3' + fuzz::Written(true, [](TextWriter& w) { WriteEconomyCoefs(w, EconomyCoefs{}); }));
  });
  if (size < 1) return 0;
  const bool scrambled = (data[0] & 2) != 0;
  if (data[0] & 1) {
    EconomyCoefs c;
    TextReader r(data + 1, size - 1, scrambled);
    if (ReadEconomyCoefs(r, &c)) {
      std::string text;
      TextWriter w(&text);
      WriteEconomyCoefs(w, c);
      w.Close();
      EconomyCoefs back;
      TextReader again(text.data(), text.size(), false);
      if (!ReadEconomyCoefs(again, &back) || back.soldLimit != c.soldLimit) __builtin_trap();
    }
    return 0;
  }
  std::string first, second;
  for (std::string* out : {&first, &second}) {
    // Each pass restarts the random sequence from the same seed; without this the second economy
    // would draw other numbers and the comparison would mean nothing.
    SeededRandomScope random(7);
    Economy e(ItemDefs().Count());
    TextReader r(data + 1, size - 1, scrambled);
    e.LoadDefinition(r, ItemDefs());
    // Updating before the save makes the comparison cover the state the markets reach, not just
    // the definition as read.
    for (int step = 0; step < 20; ++step) e.Update(kEconomyDay);
    *out = fuzz::WrittenText([&](TextWriter& w) { e.Save(w); });
  }
  if (first != second) __builtin_trap();
  return 0;
}
