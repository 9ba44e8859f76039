/*
 * Passes the actors' ground window calls on to the free functions, and holds the console commands
 * that set up scenes with items and bodies. Each command checks its words and names before it
 * changes the world, and prints the reason when it stops. DevDropNear is not registered here: its
 * caller passes the command name as argv[0].
 */
#include "app/AppGroundHooks.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "app/AppActorHooks.h"
#include "console/Console.h"
#include "inventory/windows/GroundWindow.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "objects/GroundItem.h"

// ---- the actors' entries ----

bool AppActorHooks::IsGroundWindowOpen() { return ::IsGroundWindowOpen(); }
void AppActorHooks::OpenGroundWindow(ZMonster* actor) { ::OpenGroundWindow(actor); }
void AppActorHooks::CloseGroundWindow() { ::CloseGroundWindow(); }
bool AppActorHooks::IsGroundWindowOpenedWithDoll() {
  GroundWindow* w = TheGroundWindow();
  return w && w->m_OpenedWithInventory;
}

namespace {

void DevGround(int, char** argv) {
  if (IsGroundWindowOpen()) {
    CloseGroundWindow();
    return ConsolePrintf("%s: the ground window is closed.", argv[0]);
  }
  ZMonster* main = MainSelected();
  if (!main) return ConsolePrintf("%s: nobody is selected.", argv[0]);
  OpenGroundWindow(main);
  GroundWindow* w = TheGroundWindow();
  // Opening returns nothing, so the window is looked up again to learn whether it is there.
  if (!w) return ConsolePrintf("%s: no ground window here.", argv[0]);
  ConsolePrintf("%s: the ground window lists %d thing(s) within %s's reach.", argv[0], int(w->m_Shown.size()),
                main->Name ? main->Name : "the actor");
}

// dev_body WHO near OTHER: WHO stands beside OTHER and dies there.
void DevBody(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[2], "near") != 0) return ConsolePrint("Usage: dev_body WHO near OTHER");
  ZMonster* a = FindMonsterByName(argv[1]);
  ZMonster* other = FindMonsterByName(argv[3]);
  if (!a || !other || a == other) return ConsolePrintf("%s: name two actors.", argv[0]);
  const float h = other->m_Angles.y;
  a->m_Queue.ClearActions(true);
  // One step of 1.2 to the side, at right angles to the facing used in DevDropNear: heading 0
  // gives an offset of (1.2, 0, 0).
  a->m_Position = other->m_Position + Vec3(std::cos(h), 0.0f, std::sin(h)) * 1.2f;
  // Transform, floor and bounds follow the new position before the death is posted; an actor
  // already dead is only moved.
  a->UpdateTransform(true);
  a->m_Perception.UpdateFloor(true);
  a->UpdateBounds();
  if (!a->IsDead()) a->PostDeath(nullptr, 0);
  ConsolePrintf("%s: %s lies beside %s.", argv[0], argv[1], argv[3]);
}

}  // namespace

// dev_drop KEY... near WHO [DIST] [locked]
void DevDropNear(int argc, char** argv) {
  int near = -1;
  // The last "near" wins, so a key may hold that word itself. In "dev_drop Big Box near Bob 2"
  // near is 3, the key is "Big Box" and WHO is argv[4].
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "near") == 0) near = i;
  if (near < 2 || near + 1 >= argc) return ConsolePrint("Usage: dev_drop KEY near WHO [DIST] [locked]");
  std::string key;
  for (int i = 1; i < near; ++i) key += (i > 1 ? " " : "") + std::string(argv[i]);
  ItemDef* def = FindItemDef(key);
  if (!def) return ConsolePrintf("%s: no item is called \"%s\".", argv[0], key.c_str());
  ZMonster* who = FindMonsterByName(argv[near + 1]);
  if (!who) return ConsolePrintf("%s: no actor is named \"%s\".", argv[0], argv[near + 1]);
  float dist = 1.0f;
  bool locked = false;
  // Distance and "locked" may come in either order; a later distance replaces an earlier one.
  for (int i = near + 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "locked") == 0) {
      locked = true;
      continue;
    }
    char* end = nullptr;
    const float d = std::strtof(argv[i], &end);
    // Trailing characters are refused too, so "2m" is an error and not 2.
    if (!end || *end || !std::isfinite(d) || d < 0 || d > 20)
      return ConsolePrintf("%s: bad distance \"%s\".", argv[0], argv[i]);
    dist = d;
  }
  // In front of him: the z axis of his heading.
  const float a = who->m_Angles.y;
  const Vec3 at = who->m_Position + Vec3(-std::sin(a), 0.0f, std::cos(a)) * dist;
  std::unique_ptr<Item> item = MakeItem(def);
  // The unique_ptr keeps the item through the call, so a failed drop frees it on return.
  GroundItem* g = DropItemAt(who, item.get(), at, true);
  if (!g) return ConsolePrintf("%s: no level to drop it in.", argv[0]);
  item.release();  // the ground object holds it
  g->TakeFromGround = locked ? 0 : 1;
  g->SetVisible(true);
  ConsolePrintf("%s: %s lies %.1f m in front of %s%s.", argv[0], def->Name.c_str(), double(dist), argv[near + 1],
                locked ? " (locked)" : "");
}

void RegisterGroundDevCommands(Console& console) {
  console.RegisterCommand(DevGround, "dev_ground", true);
  console.RegisterCommand(DevBody, "dev_body", true);
}
