// Ground items from untrusted save text: the level's ground list ("Objects",
// "Count", "GrenadeID" entries and "ObjectData" with an item and its ground
// item's record) and a grenade's own object record. Nothing may crash, leak
// or hang; every ground item read back and stepped stays finite and saves.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Monster/GroundItemTestHooks.h"
#include "core/Maths.h"
#include "core/SafeList.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemFixtures.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"

namespace {

void GroundItemListStepAndCheck(WorldObject& o) {
  for (int i = 0; i < 4; ++i) o.Step(0.05f);
  if (!Finite(o.m_Position) || !Finite(o.m_Velocity) || !Finite(o.m_Centre)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool loaded = itemtest::LoadGameItems().Total() == 0;
  if (!loaded) __builtin_trap();
  static objtest::GroundItemHooks hooks;
  SetItemHooks(&hooks);
  SafeList objects, ground, mines;
  SetLevelObjectLists(&objects, &ground, &mines);
  {
    TextReader r(data, size, false);
    LoadGroundObjects(r, ground);
    // Placeholders of "GrenadeID" stay empty without their carried grenade.
    for (SafeListIter it(ground); it.Next();)
      if (auto* o = static_cast<WorldObject*>(it.Value())) GroundItemListStepAndCheck(*o);
    std::string text;
    TextWriter w(&text);
    SaveObjectList(w, ground, true);
    w.Close();
  }
  {
    Item* grenade = (new Item(0, 0, FindItemDef("Grenade"), nullptr, 0))->InitSpecificData(0);
    TextReader r(data, size, false);
    if (GroundItem* g = LoadGrenadeObject(r, grenade)) {
      GroundItemListStepAndCheck(*g);
      delete g;  // takes the grenade with it
    } else {
      delete grenade;
    }
  }
  DeleteAllObjects(ground);
  SetLevelObjectLists(nullptr, nullptr, nullptr);
  SetItemHooks(nullptr);
  return 0;
}
