// Which item definitions each pocket type may ever hold: one bit per
// definition and type, read once from "Ini\Pockets.ini" on the first question.
// Records act in file order ("CAN_CONTAIN_EVERYTHING", "CANNOT_CONTAIN_ITEM",
// family and two-handed rules); the last record touching a bit decides. A
// record the reader cannot use is consumed, changes nothing and is logged
// with its line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "inventory/pockets/PocketTypes.h"

class ItemDefTable;

// The pocket types that may hold one definition, a bit each.
struct PocketTypeMask {
  std::uint64_t words[2] = {0, 0};
  bool Has(int type) const {
    return IsPocketType(type) && (words[std::size_t(type) / 64] >> (std::size_t(type) % 64)) & 1;
  }
};

class ContainmentRules {
 public:
  // The game's table (filled on first use from the game folder).
  static ContainmentRules& Game();

  // Reads the file (scrambled, whole); returns the count of skipped records.
  // A missing file leaves every type refusing everything.
  int Load(const char* path = "Ini\\Pockets.ini");
  // Reads records from plain text against the given definitions.
  int LoadText(std::string_view text, const ItemDefTable& defs);
  // Every bit clear, not loaded.
  void Reset();

  bool Loaded() const { return loaded_; }
  // Whether the type may hold items of the definition index; false outside the table.
  bool Allows(int type, int defIndex) const {
    if (!IsPocketType(type) || defIndex < 0 || defIndex >= bits_) return false;
    return byDef_[std::size_t(defIndex)].Has(type);
  }
  // Every type that may hold items of the definition index (none outside the
  // table): one look-up for a search over many pockets.
  PocketTypeMask TypesFor(int defIndex) const {
    return defIndex >= 0 && defIndex < bits_ ? byDef_[std::size_t(defIndex)] : PocketTypeMask{};
  }
  // Why each record was skipped, "line N: reason", in file order.
  const std::vector<std::string>& Skipped() const { return skipped_; }
  // Definition indexes that the type allows, in order.
  std::vector<int> AllowedIndexes(int type) const;

 private:
  void Set(int type, int index, bool on);
  bool loaded_ = false;
  int bits_ = 0;  // definitions covered: indexes 0 .. bits_ - 1
  // A bit per type for each definition: a search over many pockets asks
  // about one definition, whose bits then sit together.
  std::vector<PocketTypeMask> byDef_;
  std::vector<std::string> skipped_;
};
