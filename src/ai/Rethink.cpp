/*
 * Decides which weapon a computer actor should hold and keeps it loaded, one visit at a time. A
 * visit values the carried weapons and looks over the ground items through a score function, then
 * changes hands, puts a pick-up task at the front of the queue, or goes on to reloading from spare
 * magazines, add-ons and other weapons. The actor's PerformIdleChecks timer is the state that
 * links visits: a positive value is a wait, and -1 asks for another visit without one. Ground
 * searches go through the cheap refusals before any route is planned.
 */
#include "ai/Rethink.h"

#include <cmath>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "ai/AiGroup.h"
#include "ai/Plan.h"
#include "ai/PositionQueries.h"
#include "ai/TacticalAi.h"
#include "ai/tasks/AiTask.h"
#include "ai/tasks/Equipment.h"
#include "ai/tasks/MoveTasks.h"
#include "collision/CollisionWorld.h"
#include "collision/Routes.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "items/CombineItems.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"

namespace {

// The search refuses scores that are not above its threshold, so an item with this score loses
// even when the threshold is kNoValue itself.
constexpr float kNoValue = -1e6f;

// A copy of the pointers, so that a loop can remove an item from the actor without disturbing a
// walk over what it carries.
std::vector<Item*> CarriedItems(ZMonster* actor) {
  std::vector<Item*> items;
  ForEachCarriedItem(actor, [&](Item* i) { items.push_back(i); });
  return items;
}

const WeaponInfo* WeaponOf(const Item* item) {
  return item && item->Family() == ifWeapon ? item->WeaponInfoOf() : nullptr;
}

// As the actor's group value reads it: -1 off the computer's sides, 0
// without a group.
int UnitRoleOf(const ZMonster* actor) {
  if (!IsBotSide(actor->SideIndex)) return -1;
  const AiGroup* g = GroupOfActor(actor);
  const AiUnit* u = g ? FindUnitRecord(g->m_Units, actor) : nullptr;
  return u ? u->m_Role : 0;
}

// An emptied magazine keeps no kind of round: it is filled with its own.
void FillToCapacity(Item* weapon) {
  WeaponData* w = weapon->Weapon();
  Item* clip = w ? w->Clip : nullptr;
  if (!clip) return;
  if (weapon->GetRounds() <= 0) {
    const ClipInfo* info = clip->ClipInfoOf();
    if (ItemDef* ammo = info ? FindItemDef(info->DefaultAmmo) : nullptr; ammo && ammo->Family == ifAmmo)
      weapon->AddRound(ammo);
  }
  weapon->SetRounds(weapon->GetCapacity());
}

// Asked before a pick-up is ordered, so that two units of a side are not both sent to fetch by
// this code.
bool SideHasPickUpTask(const ZMonster* actor) {
  return FindSideUnitWithTask(utPickUpItem, actor->SideIndex) != nullptr;
}

// The pick-up goes first; the actions are cleared but for the running part.
void PutPickUpFirst(ZMonster* actor, AiTask** queue, GroundItem* item) {
  AiTask* t = NewPickUpItemTask(item);
  if (!t) return;
  t->Next = *queue;
  *queue = t;
  actor->m_Queue.ClearActions(false);
}

// Whether a unit of the side's no-weapon group already fetches the item.
bool NoWeaponGroupFetches(const ZMonster* actor, const GroundItem* item) {
  SideAi* side = AiSide(actor->SideIndex);
  AiGroup* g = side ? side->Group(side->m_NoWeaponGroup) : nullptr;
  for (AiUnit* u = g ? g->m_Units : nullptr; u; u = u->m_Next)
    for (AiTask* t = u->m_Tasks; t; t = t->Next)
      if (t->Type == utPickUpItem)
        if (auto* p = t->BlockAs<ItemPlacePayload>(); p && p->objectId == item->m_Id) return true;
  return false;
}

// Distances are squared here: 144 means within 12 of a member of the local player's side.
bool NearLocalSide(const Vec3& p) {
  GameSide* local = gMultiPlayer ? gMultiPlayer->Side(gMultiPlayer->LocalSideIndex()) : nullptr;
  if (!local) return false;
  for (SafeListIter it(local->m_Members); it.Next();)
    if (const ZMonster* m = AsActor(it.As<WorldObject>()); m && LengthSq(m->m_Position - p) < 144.0f) return true;
  return false;
}

// The walking checks of a candidate: not flying, on the ground below it, and
// a route (or a straight way) to it.
bool CanFetch(ZMonster* actor, GroundItem* item) {
  if (LengthSq(item->m_Velocity) > 0.2f && item->m_PhysicsActive) return false;
  Vec3 ground = item->m_Position;
  DropPointToGround(item->m_Position, ground);
  // An item at height 2.0 over ground at 0.5 is 1.5 up and is refused; 1.2 is the most allowed.
  if (std::fabs(ground.y - item->m_Position.y) > 1.2f) return false;
  // The route only proves that the item can be walked to, so its actions are freed at once.
  QueuedAction* route = actor->m_Path.BuildPath(ground, 0, true, 0, nullptr);
  if (route) {
    FreeActionList(&route);
    return true;
  }
  return RouteSegmentCost(actor->m_Position, ground, StraightRouteBox(actor)) <= 10.0f;
}

// minScore rises to each accepted score, so the last item accepted is also the best. CanFetch
// comes last because it may plan a route, the dearest of the tests.
GroundItem* SearchGroundItems(ZMonster* actor, GroundItemScoreFn score, const void* context, float minScore) {
  SafeList* ground = LevelLists().ground;
  if (!actor || !score || !ground) return nullptr;
  GroundItem* best = nullptr;
  for (SafeListIter it(*ground); it.Next();) {
    GroundItem* g = AsGroundItem(it.As<WorldObject>());
    if (!g || g->m_Removed || !g->GetItem()) continue;
    float d = Vec3Distance(g->m_Position, actor->m_Position);
    if (d < 0.1f) d = 0.1f;
    // Distance first: routes are planned only for what beats the best.
    const float s = d < 20.0f ? score(g, context, d) : kNoValue;
    if (s <= minScore) continue;
    if (minScore > 0 && NearLocalSide(g->m_Position)) continue;
    if (NoWeaponGroupFetches(actor, g)) continue;
    if (!CanFetch(actor, g)) continue;
    minScore = s;
    best = g;
  }
  return best;
}

}  // namespace

GroundItem* FindBestGroundItem(ZMonster* actor, GroundItemScoreFn score, const void* context, float minScore) {
  return SearchGroundItems(actor, score, context, minScore);
}

// A weapon worth 100 scores 110 at distance 1, 100 at 5 and 33.3 at 10 (100 / 3). The last two
// bands meet at 8, where the divisor is 1. In multiplayer a scenario item outbids weapons with its
// fixed score; a null role counts as 0.
float GroundWeaponScore(GroundItem* item, const void* role, float d) {
  const Item* it = item ? item->GetItem() : nullptr;
  if (const WeaponInfo* w = WeaponOf(it)) {
    const float v = WeaponValue(w, role ? *static_cast<const int*>(role) : 0, true);
    if (d <= 1.5f) return v * 1.1f;
    if (d <= 8.0f) return v;
    return v / (d - 7.0f);
  }
  return IsMultiplayerGame() && IsScenarioItem(it) ? 1e6f : kNoValue;
}

// The added 50 lets nearness weigh more than a few rounds: 30 rounds at distance 4 score 80 / 4 =
// 20, while 10 rounds at distance 2 score 30. Within 1.5 the distance no longer counts. Empty
// magazines and those that do not fit are refused.
float GroundAmmoScore(GroundItem* item, const void* weapon, float d) {
  Item* it = item ? item->GetItem() : nullptr;
  if (!it || it->Family() != ifClip) return kNoValue;
  const int n = it->GetRounds();
  if (n <= 0 || !CanCombineItems(static_cast<const Item*>(weapon), it)) return kNoValue;
  return d > 1.5f ? float(n + 50) / d : float(n + 50);
}

AiUnit* FindSideUnitWithTask(int taskType, int side) {
  if (!IsBotSide(side)) return nullptr;
  SideAi* s = AiSide(side);
  if (!s) return nullptr;
  for (int i = 0; i < s->GroupCount(); ++i) {
    AiGroup* g = s->Group(i);
    if (!g) continue;
    // A group with plans answers through them alone; its own unit list is searched only when it
    // has none.
    if (g->m_Plans) {
      if (AiUnit* u = g->m_Plans->FindUnitWithTask(taskType)) return u;
      continue;
    }
    for (AiUnit* u = g->m_Units; u; u = u->m_Next)
      if (HasUnitTask(u->m_Tasks, taskType)) return u;
  }
  return nullptr;
}

void RethinkUnitWeapon(ZMonster* actor, AiTask** queue) {
  if (!actor || !queue) return;
  float& timer = actor->m_Queue.PerformIdleChecks;
  // Written before the later exits, so that each leaves a wait behind unless it sets its own. The
  // name is a reference: writing it changes the actor's timer directly.
  timer = RandomFloat() * 8 + 3;
  TacticalAiState& ai = TheTacticalAi();
  if (!ai.m_SideHasEnemies && RandomFloat() > 0.1f) return;
  const float nearest = NearestEnemyDistSq(actor);
  // The distance is squared, so close means within 20.
  const bool close = nearest < 400.0f;
  const int role = UnitRoleOf(actor);
  PocketSet* pockets = actor->Inventory;

  // Carried weapons.
  Item* bestLoaded = nullptr;
  // Starting at 0 leaves out weapons valued at zero or less, loaded or empty.
  float loadedValue = 0;
  Item* bestEmpty = nullptr;
  float emptyValue = kNoValue;
  for (Item* item : CarriedItems(actor)) {
    if (const WeaponInfo* w = WeaponOf(item)) {
      const float v = WeaponValue(w, role, close);
      if (v > loadedValue) {
        if (HasAmmoFor(pockets, item)) {
          bestLoaded = item;
          loadedValue = v;
        } else if (v > emptyValue) {
          bestEmpty = item;
          emptyValue = v;
        }
      }
    } else if (IsMultiplayerGame() && IsScenarioItem(item)) {
      // A carried scenario item ends the comparison in multiplayer: its value is meant to top that
      // of weapons.
      bestLoaded = item;
      loadedValue = 1e6f;
      break;
    }
  }

  // A better weapon on the ground.
  GroundItem* groundPick = nullptr;
  float groundValue = kNoValue;
  GameSide* side = gMultiPlayer ? gMultiPlayer->Side(actor->SideIndex) : nullptr;
  if (ai.m_PlayerHasEnemies && side && side->m_Kind == kComputerSideKind) {
    // The ground item must beat the best loaded weapon by half: with 40 in hand it has to score
    // above 60. With nothing loaded the threshold is 0.
    groundPick = FindBestGroundItem(actor, &GroundWeaponScore, &role, loadedValue * 1.5f);
    if (groundPick) {
      const Item* it = groundPick->GetItem();
      if (const WeaponInfo* w = WeaponOf(it)) {
        const float d = Vec3Distance(groundPick->m_Position, actor->m_Position);
        if (d > 8.0f) groundValue = WeaponValue(w, role, close) / (d - 7.0f);
      } else if (IsScenarioItem(it)) {
        groundValue = 1e6f;
      }
    }
  }

  Item* held = actor->BodyInfo.GetItemInHands();
  if (bestLoaded && bestLoaded != held) {
    TakeItemInHands(actor, bestLoaded, true);
    held = actor->BodyInfo.GetItemInHands();
  }
  if (!bestLoaded && bestEmpty) {
    AiGroup* g = GroupOfActor(actor);
    if (g && g->BehType() == 4) {
      // With only empty weapons, a group of this BehType has the best one filled on the spot and
      // needs no magazine from the ground.
      FillToCapacity(bestEmpty);
      return;
    }
  }
  // The values are compared again because a loaded weapon later in the walk may have overtaken the
  // empty one: empty 50 found first, then loaded 80, leaves bestEmpty set but no longer worth
  // feeding.
  if (bestEmpty && (!bestLoaded || emptyValue > loadedValue) && bestEmpty != held) {
    if (!bestLoaded) {
      TakeItemInHands(actor, bestEmpty, true);
      held = actor->BodyInfo.GetItemInHands();
    }
    if (ai.m_PlayerHasEnemies) {
      // The lowest threshold: a magazine that fits and can be reached will do, however few its
      // rounds.
      GroundItem* ammo = FindBestGroundItem(actor, &GroundAmmoScore, bestEmpty, kNoValue);
      if (ammo && !SideHasPickUpTask(actor)) {
        PutPickUpFirst(actor, queue, ammo);
        return;
      }
    }
  }
  if (groundPick && groundValue > loadedValue && !SideHasPickUpTask(actor)) {
    PutPickUpFirst(actor, queue, groundPick);
    return;
  }
  // The chosen weapon has not reached the hands, so reloading now would work on another one. The
  // visit ends and asks for the next at once.
  if (bestLoaded && bestLoaded != actor->BodyInfo.GetItemInHands()) {
    timer = -1;
    return;
  }
  // Nothing loaded and nobody fetching: a wait of 10 becomes 3.
  if (!bestLoaded && !SideHasPickUpTask(actor)) timer *= 0.3f;

  // Reload and fit add-ons.
  Item* weapon = actor->BodyInfo.GetItemInHands();
  if (!WeaponOf(weapon)) return;
  int rounds = weapon->GetRounds();
  // With a capacity of 30, low means 5 rounds or fewer.
  const bool low = float(rounds) < 0.2f * float(weapon->GetCapacity());
  // While GetEnemySpotter gives an answer, only an empty weapon is worth the reload.
  if (actor->m_Perception.GetEnemySpotter() && rounds > 0) return;
  // A combination: true when the visit stops.
  auto combineInto = [&](Item* x) {
    // Working copies go into the call, so x and weapon still name the same items in the tests
    // after it.
    Item* dropped = x;
    Item* target = weapon;
    bool cameOut = false;
    Item* result = CombineItems(actor, dropped, target, cameOut, false);
    if (result == weapon) {
      // The weapon has taken x in, so x leaves the actor's pockets before it is deleted; otherwise
      // they would keep a freed item.
      actor->BodyInfo.RemoveItem(x);
      delete x;
      timer = -1;
      return true;
    }
    if (cameOut) {
      timer = -1;
      return true;
    }
    return false;
  };
  for (Item* x : CarriedItems(actor)) {
    if (x == weapon) continue;
    // A magazine must hold more than the weapon does: with 4 rounds left, one of 3 is passed over.
    if (low && x->Family() == ifClip && x->GetRounds() > rounds) {
      if (combineInto(x)) break;
      continue;
    }
    if (x->Family() == ifAddon) {
      const AddonInfo* a = x->AddonInfoOf();
      if (a && !weapon->GetAddonName(a->Place) && combineInto(x)) break;
    }
  }
  // A negative timer here means that something was combined or swapped above; other weapons are
  // looked at on a later visit.
  if (timer < 0) return;
  rounds = weapon->GetRounds();
  for (Item* y : CarriedItems(actor)) {
    if (y == weapon || !WeaponOf(y)) continue;
    WeaponData* yd = y->Weapon();
    Item* magazine = yd ? yd->Clip : nullptr;
    // Another weapon gives up its magazine only if it has more rounds than the one in hand and the
    // magazine fits.
    if (!magazine || y->GetRounds() <= rounds || !CanCombineItems(weapon, magazine)) continue;
    // Unhooked before the call: if the weapon takes the magazine in, the delete below would leave
    // y pointing at freed memory.
    yd->Clip = nullptr;
    Item* dropped = magazine;
    Item* target = weapon;
    bool swapped = false;
    Item* result = CombineItems(actor, dropped, target, swapped, false);
    if (result == weapon) {
      // The magazine was copied into the weapon.
      delete magazine;
      timer = -1;
    } else if (swapped) {
      // The weapon's own magazine came out in its record: back into Y.
      Item* back = magazine;
      Item* into = y;
      bool again = false;
      if (CombineItems(actor, back, into, again, false) == y)
        delete magazine;
      else if (!yd->Clip)
        yd->Clip = magazine;
      return;
    } else {
      // The combination was refused, so the magazine goes back to the weapon it came from.
      yd->Clip = magazine;
      continue;
    }
    // The next donor must beat the new count: after going from 5 to 12, only a weapon with more
    // than 12 is tried.
    rounds = weapon->GetRounds();
  }
}
