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
    return (sets_[type][std::size_t(defIndex) / 8] >> (defIndex % 8)) & 1;
  }
  // Why each record was skipped, "line N: reason", in file order.
  const std::vector<std::string>& Skipped() const { return skipped_; }
  // Definition indexes that the type allows, in order.
  std::vector<int> AllowedIndexes(int type) const;

 private:
  void Set(int type, int index, bool on);
  bool loaded_ = false;
  int bits_ = 0;  // definitions covered: indexes 0 .. bits_ - 1
  std::vector<std::uint8_t> sets_[kPocketTypeCount];
  std::vector<std::string> skipped_;
};
