// A scenario codec without the item library: an item is its quoted name
// (network form: a length byte and the name), a skill record 26 plain values.
#pragma once
#include <string>
#include <vector>

#include "MultiPlayer/Scenario.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

// models is public and changeable, so a test can decide which names FindModel knows; the item
// methods keep nothing between calls.
struct FakeScenarioCodec : ScenarioCodec {
  std::vector<std::string> models{"Recruit", "Veteran"};
  bool ReadItemText(TextReader& r, bool, std::vector<std::uint8_t>& net, std::string& error) override {
    const std::string name = r.ReadQuoted();
    // The length has to fit the leading byte, and ItemNetSize refuses a zero length, so neither
    // kind of name gets as far as net.
    if (name.empty() || name.size() > 200) {
      error = "no item name";
      return false;
    }
    net.assign(1, std::uint8_t(name.size()));
    net.insert(net.end(), name.begin(), name.end());
    return true;
  }
  void WriteItemText(const std::vector<std::uint8_t>& net, bool, TextWriter& w) override {
    // Skips the length byte, so net must hold at least that byte.
    w.WriteQuoted(std::string(net.begin() + 1, net.end()));
  }
  std::size_t ItemNetSize(const std::uint8_t* data, std::size_t size, std::string& error) override {
    // The size test comes first so that data[0] is not read from empty input. A length byte of 3
    // needs 4 bytes in all; any bytes after those are ignored.
    if (size < 1 || data[0] == 0 || size < std::size_t(data[0]) + 1) {
      error = "cut short";
      return 0;
    }
    return std::size_t(data[0]) + 1;
  }
  std::string ItemDescription(const std::vector<std::uint8_t>& net) override {
    return std::string(net.begin() + 1, net.end());
  }
  int FindItemDefinition(const std::string& name) override { return name == "Golden Turtle" ? 7 : -1; }
  bool ReadSkills(TextReader& r, std::array<std::uint8_t, kScenarioSkillBytes>& packed) override {
    packed.fill(0);
    for (int i = 0; i < 26; ++i) {
      const int v = r.ReadInt();
      if (v < 0 || v > 255) return false;
      // The first value read lands in bytes 0 and 26, the last in 25 and 51. WriteSkills puts out
      // the first half only, which gives the same 26 values back.
      packed[std::size_t(i)] = packed[std::size_t(26 + i)] = std::uint8_t(v);
    }
    return true;
  }
  void WriteSkills(const std::array<std::uint8_t, kScenarioSkillBytes>& packed, TextWriter& w) override {
    for (int i = 0; i < 26; ++i) w.WriteInt(packed[std::size_t(i)]);
  }
  int FindModel(const std::string& name) override {
    for (std::size_t i = 0; i < models.size(); ++i)
      if (models[i] == name) return int(i);
    return -1;
  }
  std::string ModelName(int index) override {
    return index >= 0 && index < ModelCount() ? models[std::size_t(index)] : std::string();
  }
  int ModelCount() override { return int(models.size()); }
};
