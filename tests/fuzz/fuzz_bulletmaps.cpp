// "INI\BulletMaps.ini" on any bytes, plain or scrambled (the first byte
// chooses): read, it keeps at most as many pairs as it announced, each name
// within 51 characters, and the last pair of a key is the one found.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/TextReader.h"
#include "inventory/windows/ClipBox.h"
#include "support/FuzzSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteSeedsIfAsked("fuzz_bulletmaps", [](auto& seeds) {
    seeds.emplace_back("pairs", std::string(1, '\0') +
                                    "3\n\"5.56 Ball\" \"556.sqb\"\n\"5.56 AP\" \"556AP.sqb\"\n"
                                    "\"5.56 Ball\" \"556b.sqb\"\n");
    seeds.emplace_back("faults", std::string(1, '\0') +
                                     "7 \"a\" \"b\" \"0123456789012345678901234567890123456789"
                                     "0123456789abc\" \"c\" \"d");
    seeds.emplace_back("scrambled", '\1' + fuzz::Written(true, [](TextWriter& w) {
                                      w.WriteInt(1);
                                      w.WriteQuoted("9mm Ball");
                                      w.WriteQuoted("9mm.sqb");
                                      w.NewLine();
                                    }));
  });
  if (size < 1) return 0;
  TextReader r(data + 1, size - 1, (data[0] & 1) != 0);
  BulletMap map;
  map.Read(r);
  for (const auto& [key, picture] : map.Pairs()) {
    if (key.size() > 51 || picture.size() > 51) __builtin_trap();
    const std::string* found = map.PictureOf(key);
    if (!found) __builtin_trap();
  }
  if (!map.Pairs().empty() && map.PictureOf(map.Pairs().back().first) != &map.Pairs().back().second) __builtin_trap();
  return 0;
}
