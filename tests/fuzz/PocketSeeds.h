// What the pocket targets share: the fixture item set with every pocket type
// allowed to hold everything, and a set's save block as text.
#pragma once
#include <string>

#include "ItemSeeds.h"
#include "core/TextWriter.h"
#include "inventory/PocketTestHooks.h"
#include "inventory/pockets/ContainmentRules.h"
#include "inventory/pockets/PocketAnswers.h"
#include "inventory/pockets/PocketSet.h"
#include "items/ItemHooks.h"

namespace pocketseeds {

inline std::string Save(const PocketSet& set) {
  std::string text;
  TextWriter w(&text);
  set.Save(w);
  w.Close();
  return text;
}

// Once per process; false when the fixture items do not load.
inline bool Setup() {
  if (itemtest::LoadGameItems().Total() != 0) return false;
  static pockettest::ContainerItemHooks hooks;
  SetItemHooks(&hooks);
  std::string rules;
  for (int t = 0; t < kPocketTypeCount; ++t) rules += std::to_string(t) + " CAN_CONTAIN_EVERYTHING\n";
  ContainmentRules::Game().LoadText(rules, ItemDefs());
  return true;
}

}  // namespace pocketseeds
