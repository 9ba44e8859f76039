// Game functions about the world: characters sent to places and sectors,
// quest groups, the strategic sides' orders, trade, items, the outro and
// the game's end, and a few pure computations.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Monster/actions/AimOrders.h"
#include "Monster/actors/ActorDefs.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/SideView.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/Random.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "objects/GroundItem.h"
#include "objects/ObjectState.h"
#include "quest/IdCodeSupport.h"
#include "quest/KeyPlaces.h"
#include "quest/NpcTeams.h"
#include "quest/QuestGroups.h"
#include "quest/QuestHooks.h"
#include "quest/QuestRelations.h"
#include "quest/QuestState.h"
#include "quest/QuestWorld.h"
#include "quest/Talk.h"
#include "quest/TalkScreen.h"
#include "ui/ScreenManager.h"
#include "ui/UiHooks.h"

namespace {

// Stands for "no distance known" in the two distance handlers below, so that a script asking for
// "nearer than" some small number gets a no. Measured distances are not clamped to it.
constexpr int kFarAway = 10000;

bool Multiplayer() { return IsMultiplayerGame(); }

float Distance(const Vec3& a, const Vec3& b) {
  const Vec3 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// The members of a group as they are now (the handlers may change the list).
std::vector<int> MembersOf(int groupId) {
  // An unknown id gives an empty list, so callers loop over nothing and need no test of their own.
  // The returned copy stays valid while a loop removes or kills the members it is walking over.
  const QuestGroup* g = FindQuestGroup(groupId);
  return g ? g->members : std::vector<int>();
}

// 91, 92
void GoToPlace(const UserFuncCall& c, bool run) {
  // Both names have to resolve before the order is given; a wrong character or place name makes
  // the call do nothing.
  ZMonster* a = CharacterByName(c.Str(0));
  const std::string place = c.Str(1);
  if (a && FindKeyPlace(place.c_str())) QuestNeighbours().GoToKeyPlace(a, place.c_str(), run);
}
void WalkToKeyPlace(const UserFuncCall& c) { GoToPlace(c, false); }
void RunToKeyPlace(const UserFuncCall& c) { GoToPlace(c, true); }
// 93, 94
void SendActorAway(ZMonster* a, bool tracked) {
  // An actor standing in the player's sector is not taken out of it here: its actions are cleared
  // and its emergency plan is reset. Elsewhere it leaves its sector at once, but only when the
  // caller says it is tracked.
  QuestHooks& h = QuestNeighbours();
  if (IsInCurrentSectorWithPlayer(a)) {
    a->m_Queue.ClearActions(false);
    h.ResetEmergencyPlan(a);
  } else if (tracked) {
    h.LeaveSector(a);
  }
}
void SendAway(const UserFuncCall& c) {
  if (ZMonster* a = CharacterByName(c.Str(0))) SendActorAway(a, true);
}
void SendGroupAway(const UserFuncCall& c) {
  for (int m : MembersOf(c.Int(0))) {
    ZMonster* a = FindMonsterByGUMID(m, false);
    // Tracked means that a lookup by name leads back to this very actor. A nameless member, or one
    // whose name finds somebody else, is therefore left alone when it is outside the player's
    // sector.
    const bool tracked = a && a->Name && QuestNeighbours().FindCharacterByName(a->Name) == a;
    if (a) SendActorAway(a, tracked);
  }
}
// 95
void AddMapNote(const UserFuncCall& c) {
  // The strings have to live in this array until the hook returns, because t holds only pointers
  // into them.
  std::string texts[6];
  for (int i = 0; i < 6; ++i) texts[i] = c.Str(i + 1);
  // The fourth text may arrive as "0" or "-1" to mean no text. It is cleared before the pointers
  // are taken, so the hook sees an empty string.
  if (texts[3] == "0" || texts[3] == "-1") texts[3].clear();
  const char* t[6];
  for (int i = 0; i < 6; ++i) t[i] = texts[i].c_str();
  const int v[4] = {c.Int(7), c.Int(8), c.Int(9), c.Int(10)};
  QuestNeighbours().AddMapNote(c.Int(0), t, v);
}
// 96, 97
void RandomRange(const UserFuncCall& c) {
  // The span goes to RandomInt and the first argument is added back: 5 and 9 give 5 +
  // RandomInt(4). Equal or reversed bounds, or a span that does not fit an int, give the first
  // argument with no draw.
  const long range = long(c.Int(1)) - long(c.Int(0));
  c.Return(range > 0 && range <= 0x7fffffffL ? c.Int(0) + RandomInt(int(range)) : c.Int(0));
}
// Scripts pass whole numbers, so the root is returned in hundredths to keep two decimals: 9 gives
// 300, that is 3.00.
void Sqrt100(const UserFuncCall& c) { c.Return(Saturated(std::sqrt(double(c.Int(0))) * 100.0)); }
// 98, 102
void OpenTrade(const UserFuncCall& c, int kind) {
  QuestHooks& h = QuestNeighbours();
  const std::string trader = c.Str(0), buyerName = c.Str(1), shop = c.Str(2);
  // The first actor of the local side with the wanted name becomes the buyer. It stays null when
  // nobody matches, and the trade screen is still requested.
  ZMonster* buyer = nullptr;
  const int local = LocalSideIndex();
  senses::ForEachActor([&](ZMonster* a) {
    if (!buyer && a->SideIndex == local && a->Name && buyerName == a->Name) buyer = a;
  });
  // The mode is set before the conversation check, so it is in place whether the screen opens now
  // or later. The two numbers are percentages: 150 becomes 1.5.
  h.SetTradeMode(kind, float(c.Int(3)) * 0.01f, float(c.Int(4)) * 0.01f);
  // In a conversation the trade screen opens when it ends.
  if (DeferTradeAfterTalk(shop.c_str())) return;
  h.OpenTradeScreen(shop.c_str(), trader.c_str(), buyer);
}
void OpenTradeKind0(const UserFuncCall& c) { OpenTrade(c, 0); }
void OpenTradeKind1(const UserFuncCall& c) { OpenTrade(c, 1); }
// 99, 100
void AddCoefficient2(const UserFuncCall& c) { QuestNeighbours().AddEconomyCoefficient(1, c.Int(0)); }
// The hook's index is one less than the number in the handler's name: coefficient 4 goes in as 3,
// and coefficient 2 above as 1.
void AddCoefficient4(const UserFuncCall& c) { QuestNeighbours().AddEconomyCoefficient(3, c.Int(0)); }
// 101
void OpenHireScreen(const UserFuncCall& c) {
  // As with the map note, names owns the text and n only points into it, so both must last until
  // the hook returns. Six entries are passed whatever the strings hold.
  std::string names[6];
  const char* n[6];
  for (int i = 0; i < 6; ++i) {
    names[i] = c.Str(i);
    n[i] = names[i].c_str();
  }
  QuestNeighbours().OpenHireScreen(n, 6);
}
// 104..106
void MoveCharacterToSector(const UserFuncCall& c) {
  QuestHooks& h = QuestNeighbours();
  ZMonster* a = CharacterByName(c.Str(0));
  const std::string sector = c.Str(1);
  if (!a || sector.empty()) return;
  // A character with no known sector counts as being elsewhere and is moved. One already there is
  // left untouched, which avoids a needless leave and re-entry.
  const char* now = h.CharacterSector(a);
  if (now && sector == now) return;
  // The old sector is left before the new one is set; the other way round, the leaving would act
  // on the new sector.
  h.LeaveSector(a);
  h.SetSector(a, sector.c_str());
}
void CharacterSector(const UserFuncCall& c) {
  ZMonster* a = CharacterByName(c.Str(0));
  // A null result is turned into an empty string first, because building a string_view from a null
  // pointer is undefined. The other text getters in this file do the same.
  const char* s = a ? QuestNeighbours().CharacterSector(a) : nullptr;
  c.Return(std::string_view(s ? s : ""));
}
void CharacterTown(const UserFuncCall& c) {
  ZMonster* a = CharacterByName(c.Str(0));
  const char* s = a ? QuestNeighbours().CharacterTown(a) : nullptr;
  c.Return(std::string_view(s ? s : ""));
}
// 107..110
void SpawnNpcGroup(const UserFuncCall& c) { c.Return(CreateNpcTeam(c.Str(0), c.Int(1), c.Int(2), c.Int(3))); }
void AddNpcsToGroup(const UserFuncCall& c) { c.Return(AddToNpcTeam(c.Str(0), c.Int(1))); }
void AddToQuestGroup(const UserFuncCall& c) {
  // Both the group and the character must exist. The group stores the GUMID and not the pointer,
  // which is why its users look each member up again.
  QuestGroup* g = FindQuestGroup(c.Int(1));
  ZMonster* a = CharacterByName(c.Str(0));
  if (g && a) g->AddMember(a->GUMID);
}
void MergeQuestGroups(const UserFuncCall& c) {
  // Both lists are copied before anything is created or removed, since the loop below empties the
  // old groups while it walks them. Unknown ids count as empty, so a new group is made and its id
  // returned in any case.
  const std::vector<int> first = MembersOf(c.Int(0)), second = MembersOf(c.Int(1));
  QuestGroup* merged = NewQuestGroup();
  for (const auto* list : {&first, &second}) {
    // The old group is looked up after NewQuestGroup instead of being held across it. With lists
    // {5, 3} and {9} the members are added in the order 3, 5, 9, which keeps the age order within
    // each group and puts the second group's members last.
    QuestGroup* old = FindQuestGroup(list == &first ? c.Int(0) : c.Int(1));
    // Newest first in the list: the oldest member is added first.
    for (auto it = list->rbegin(); it != list->rend(); ++it) {
      if (old) old->RemoveMember(*it);
      merged->AddMember(*it);
    }
  }
  c.Return(merged->id);
}
// 111..124: the strategic map's sectors, sides and squads.
void SetSectorCanBeAttacked(const UserFuncCall& c) {
  // Only 0 and 1 are accepted; another value leaves the flag as it was. SetSectorVisible below
  // works differently and takes any non-zero value as 1.
  if (c.Int(1) == 0 || c.Int(1) == 1) QuestNeighbours().SetSectorFlag(c.Str(0).c_str(), 0, c.Int(1));
}
void SetSectorOwner(const UserFuncCall& c) { QuestNeighbours().SetSectorOwner(c.Str(0).c_str(), c.Int(1)); }
void GetSectorOwner(const UserFuncCall& c) { c.Return(QuestNeighbours().SectorOwner(c.Str(0).c_str())); }
// Attack and defend orders take the same arguments in the same places; the type number, 6 or 7, is
// the one difference between them.
void GiveOrder(const UserFuncCall& c, int type) {
  QuestNeighbours().GiveQuestOrder(c.Int(0), c.Str(1).c_str(), type, c.Int(2), c.Int(3), c.Int(4), c.Int(5), c.Int(6),
                                   c.Str(7).c_str());
}
void GiveAttackOrder(const UserFuncCall& c) { GiveOrder(c, 6); }
void GiveDefendOrder(const UserFuncCall& c) { GiveOrder(c, 7); }
void FinishQuestOrder(const UserFuncCall& c) { QuestNeighbours().FinishQuestOrder(c.Int(0), c.Str(1).c_str()); }
void CreateSquadWithOrder(const UserFuncCall& c) {
  c.Return(
      QuestNeighbours().CreateSquadWithOrder(c.Int(0), c.Str(1).c_str(), c.Str(2).c_str(), c.Int(3), c.Str(4).c_str()));
}
void GiveSquadOrder(const UserFuncCall& c) {
  QuestNeighbours().GiveSquadOrder(c.Int(0), c.Int(1), c.Str(2).c_str(), c.Str(3).c_str());
}
void GetSquadSector(const UserFuncCall& c) {
  const char* s = QuestNeighbours().SquadSector(c.Int(0), c.Int(1));
  c.Return(std::string_view(s ? s : ""));
}
void AddCarToPlayerSquad(const UserFuncCall& c) { QuestNeighbours().AddCarToPlayerSquad(c.Str(0).c_str()); }
void IsSectorDefended(const UserFuncCall& c) {
  c.Return(QuestNeighbours().IsSectorDefended(c.Str(0).c_str(), c.Int(1)) ? 1 : 0);
}
void SetSectorVisible(const UserFuncCall& c) {
  QuestNeighbours().SetSectorFlag(c.Str(0).c_str(), 1, c.Int(1) != 0 ? 1 : 0);
}
void SetSectorMapPosition(const UserFuncCall& c) {
  // Script coordinates are whole numbers in a smaller unit than the hook's: 100 becomes about
  // 162.76 on either axis.
  constexpr float kMapScale = 1.6276041f;
  QuestNeighbours().SetSectorMapPosition(c.Str(0).c_str(), float(c.Int(1)) * kMapScale, float(c.Int(2)) * kMapScale);
}
void GetSquadQuestGroup(const UserFuncCall& c) { c.Return(QuestNeighbours().SquadQuestGroup(c.Int(0))); }
// 125, 127
void SetGroupRelationCode(const UserFuncCall& c) {
  // SetGroupRelation recomputes by itself, but only when both groups exist. The call after it
  // makes the sides get rebuilt for an unknown group id as well.
  SetGroupRelation(c.Int(0), c.Int(1), c.Int(2));
  RecomputeRelations();
}
void SetHitReaction(const UserFuncCall& c) {
  // Exactly 1 switches the reaction on; every other number switches it off.
  if (ZMonster* a = CharacterOrActor(c.Str(0))) quest_world::SetHitReaction(a, c.Int(1) == 1);
}
// 128
void SpawnWorldObject(const UserFuncCall& c) {
  const std::string name = c.Str(0);
  // The name is checked before it becomes part of a path under the objects folder, so a rejected
  // or empty name never reaches the loader.
  if (name.empty() || !IsSafeDataName(name.c_str(), "Scripted object")) return;
  // The product is an angle in radians: a script value of 180 gives about 1.57, a quarter turn,
  // and 720 is a full one.
  constexpr float kDegree = 0.00872638888888889f;  // half a degree, as the scripts count
  quest_world::SpawnWorldObject(("objects\\" + name).c_str(), Vec3(float(c.Int(1)), float(c.Int(2)), float(c.Int(3))),
                                float(c.Int(4)) * kDegree);
}
// 129..131
void DisbandQuestGroup(const UserFuncCall& c) {
  QuestGroup* g = FindQuestGroup(c.Int(0));
  if (!g) return;
  // The state is stored before the task runs, so code called from the task already finds the group
  // in state 8. KillQuestGroup keeps the same order with state 7.
  g->CurrentState = 8;
  QuestNeighbours().RunGroupTask(8, g->id);
}
void KillQuestGroup(const UserFuncCall& c) {
  QuestGroup* g = FindQuestGroup(c.Int(0));
  if (!g) return;
  // The id is kept because g may no longer be valid once members start dying; after the loop the
  // group is reached only through a new lookup.
  const int id = g->id;
  g->CurrentState = 7;
  for (int m : MembersOf(id))
    if (ZMonster* a = FindMonsterByGUMID(m, false); a && !a->IsDead()) a->Kill();
  // The deaths may have removed the group, in which case there is nothing left to run the task
  // for.
  if (FindQuestGroup(id)) QuestNeighbours().RunGroupTask(7, id);
}
void KillCharacter(const UserFuncCall& c) {
  if (ZMonster* a = CharacterByName(c.Str(0))) QuestNeighbours().KillCharacter(a);
}
// 132, 133
void EnemiesPresent(const UserFuncCall& c) {
  const int local = LocalSideIndex();
  // The test for a local side comes first, so the manager is asked only when there is a side to
  // ask about.
  c.Return(local != kNoSide && gMultiPlayer->CountHostileActors(local) > 0 ? 1 : 0);
}
void GroupSeesCharacter(const UserFuncCall& c) {
  ZMonster* target = CharacterOrActor(c.Str(0));
  if (!target) return;
  const float radius = float(c.Int(2));
  // One member is enough, and the loop stops at the first. The target itself is skipped when it
  // belongs to the group, and the distance is compared before the sight test, so CanSee runs only
  // for members strictly inside the radius.
  for (int m : MembersOf(c.Int(1))) {
    ZMonster* a = FindMonsterByGUMID(m, false);
    if (a && a != target && Distance(a->m_Position, target->m_Position) < radius &&
        a->m_Perception.CanSee(target, false))
      return c.Return(1);
  }
}
// 137, 138
void SetTargetForGroup(const UserFuncCall& c) {
  if (ZMonster* t = CharacterOrActor(c.Str(0)); t && FindQuestGroup(c.Int(1)))
    QuestNeighbours().SetAiGroupTarget(t, c.Int(1), nullptr);
}
void SetTargetOfCharacter(const UserFuncCall& c) {
  ZMonster* t = CharacterOrActor(c.Str(0));
  ZMonster* member = CharacterOrActor(c.Str(1));
  // SetAiGroupTarget is told whom to direct either by group id or by one member. Here the id is -1
  // and the member is given; SetTargetForGroup passes the id and a null member.
  if (t && member) QuestNeighbours().SetAiGroupTarget(t, -1, member);
}
// 139..142
void GetCurrentPlace(const UserFuncCall& c) {
  ZMonster* a = CharacterOrActor(c.Str(0));
  // A character can be inside several places at once, and the last one in the list is reported.
  // The view refers to the name in the KeyPlace, not to this local list, so it does not depend on
  // the list's lifetime.
  const std::vector<const KeyPlace*> places = a ? PlacesOf(a) : std::vector<const KeyPlace*>();
  c.Return(std::string_view(places.empty() ? std::string_view() : std::string_view(places.back()->name)));
}
void GiveItem(const UserFuncCall& c) {
  const std::string item = c.Str(1);
  if (ZMonster* a = CharacterOrActor(c.Str(0)); a && !item.empty()) a->m_Carried.GiveNewItem(item.c_str());
}
void PostGuards(const UserFuncCall& c) { c.Return(CreateGuardTeam(c.Int(0), c.Int(1))); }
void SetKeyPlace(const UserFuncCall& c) {
  KeyPlace* p = FindKeyPlace(c.Str(0).c_str());
  if (!p) return;
  // Zero and negative numbers switch the place off, and positive ones are stored as 1. The text is
  // replaced even by an empty one, and hasStateText tells a text set here from one never set.
  p->active = c.Int(2) > 0 ? 1 : 0;
  p->stateText = c.Str(1);
  p->hasStateText = true;
}
// 144..146
void SetLights(const UserFuncCall& c) {
  if (c.Int(0) == 0 || c.Int(0) == 1) quest_world::SetLights(c.Int(0) == 1);
}
void LockDoorsNearCharacter(const UserFuncCall& c) {
  ZMonster* a = CharacterOrActor(c.Str(0));
  // This relies on the sector check being false for a null actor, because the position is read
  // right after it. A lock argument other than 0 or 1 cancels the call instead of counting as
  // true.
  if (!IsInCurrentSectorWithPlayer(a) || (c.Int(2) != 0 && c.Int(2) != 1)) return;
  quest_world::LockDoorsNear(a->m_Position, float(c.Int(1)), c.Int(2) == 1, false);
}
void LockDoorsNearPlace(const UserFuncCall& c) {
  const KeyPlace* p = FindKeyPlace(c.Str(0).c_str());
  // Positions mean something only within one sector, so a place belonging to another sector must
  // not lock doors around the same coordinates here. The last argument tells the hook that the
  // centre is a place and not a character.
  if (!p || p->sector != QuestNeighbours().CurrentSector() || (c.Int(2) != 0 && c.Int(2) != 1)) return;
  quest_world::LockDoorsNear(p->center, float(c.Int(1)), c.Int(2) == 1, true);
}
// 147, 148
void HasWeaponInHands(const UserFuncCall& c) {
  ZMonster* a = CharacterOrActor(c.Str(0));
  const Item* held = a ? a->BodyInfo.GetItemInHands() : nullptr;
  // An item counts as a weapon when its family is 0. Empty hands, another family and an unknown
  // character all answer 0.
  c.Return(held && held->Family() == 0 ? 1 : 0);
}
void ClearActions(const UserFuncCall& c) {
  ZMonster* a = CharacterOrActor(c.Str(0));
  if (!a) return;
  a->m_Queue.ClearActions(false);
  // With the talk screen open the conversation partner's actions are freed too, whichever
  // character was named in the call.
  if (ScreenManager::OpenScreen() == ScreenId::Talk) FreeTalkPartnerActions();
}
// 150..153
void SetRarityLimit(const UserFuncCall& c) { QuestNeighbours().SetRarityLimit(float(c.Int(0)) * 0.01f); }
void ChangeShopStock(const UserFuncCall& c) {
  QuestNeighbours().ChangeShopStock(c.Str(0).c_str(), c.Str(1).c_str(), c.Int(2), c.Int(3));
}
void GetShopValue(const UserFuncCall& c) { c.Return(QuestNeighbours().ShopValue(c.Str(0).c_str(), c.Str(1).c_str())); }
void SetShopItem(const UserFuncCall& c) {
  QuestNeighbours().SetShopItem(c.Str(0).c_str(), c.Str(1).c_str(), c.Int(2), c.Int(3));
}
// 154..157
void ShowOutro(const UserFuncCall& c) { QuestNeighbours().ShowOutro(c.Int(0)); }
void GameOver(const UserFuncCall& c) { QuestNeighbours().ShowGameOver(c.Int(0)); }
void PlayDeathVideo(const UserFuncCall& c) { QuestNeighbours().EndWithDeathVideo(c.Str(0).c_str()); }
void SetCharacterModel(const UserFuncCall& c) {
  const std::string model = c.Str(1);
  ZMonster* a = CharacterOrActor(c.Str(0));
  if (!a || model.empty() || !IsSafeDataName(model.c_str(), "Character model")) return;
  quest_world::ChangeModel(a, model.c_str());
}
// 158, 159
void SkillCurve(const UserFuncCall& c) {
  // The second argument is squeezed into e, from 0.2 at 0 to about 0.6 at 100, and e then shapes
  // the curve: v is how fast it rises, and the quadratics below give its height and its start.
  const double e = (double(c.Int(1)) * 0.39999998 + 20) * 0.01;
  const double v = (0.75641024 - e * 0.42735043) * e + 0.16581197;
  // The two arctangents cancel when the first argument is 1, leaving just the start value. With a
  // second argument of 0, v is about 0.3 and the height about 13.8, so 1 gives 2, 10 gives 24, and
  // large values level off at 39.
  const double r = std::floor((std::atan(double(c.Int(0)) * v - 2.5) - std::atan(v - 2.5)) *
                                  (e * (e * 61.28205 - 83.26923) + 28.002563) +
                              e * (e * 5.1282053 - 8.076923) + 3.4102564);
  c.Return(std::max(0, Saturated(r)));
}
void ChancePercent(const UserFuncCall& c) {
  // g is the score at which the chance becomes zero, and (f + 1) * 10 the one at which x reaches
  // 1. For 5 against 50, f is 0.5 and g is 2, so x is 3 / 13, about 0.23, and the chance comes to
  // about 31 percent.
  const double f = double(c.Int(1)) * 0.01, g = 6 * f - 1;
  const double x = (double(c.Int(0)) - g) / ((f + 1) * 10 - g);
  // Written as a negated comparison so that a NaN ends here as well. A negative x must not reach
  // pow, which has no real result for it with the exponent 0.8. At the upper end the chance stops
  // at 99.
  if (!(x >= 0)) return c.Return(0);
  c.Return(Saturated(std::min(std::pow(x, 0.8), 0.99) * 100));
}
// 160..165: items.
void DropItemAtCode(const UserFuncCall& c) {
  if (Multiplayer()) return;
  const std::string name = c.Str(0);
  // An empty name skips the lookup and ends in the same log message as an unknown one.
  ItemDef* def = name.empty() ? nullptr : FindItemDef(name);
  if (!def) {
    LogMessage(4, "Quest drop: no item definition \"%s\"", name.c_str());
    return;
  }
  Item* item = MakeItem(def).release();  // the ground item takes it
  // The condition comes in percent and is held to 0..1, so 150 counts as 1.0. Items without a
  // condition are left as they were made.
  if (item->HasCondition()) item->SetConditionRatio(std::clamp(float(c.Int(4)) * 0.01f, 0.0f, 1.0f), 1.0f);  // clean
  // Positions are given in tenths, which lets whole script numbers place an item more finely: 25
  // becomes 2.5.
  const Vec3 at(float(c.Int(1)) * 0.1f, float(c.Int(2)) * 0.1f, float(c.Int(3)) * 0.1f);
  GroundItem* g = DropItemAt(nullptr, item, at, true);
  if (!g) return;
  g->TakeFromGround = 1;
  // The item can be launched only into a loaded level. This test has to stay ahead of Launch,
  // because after it the ground item is no longer simply ours to delete.
  if (!QuestNeighbours().IsLevelLoaded()) {
    // Nowhere to lie: the unlisted ground item is its own.
    delete g;
    return;
  }
  ObjectState s;
  s.position = g->m_Position;
  s.active = 1;
  s.velocity = Vec3(-0.3f, 0, -0.3f);
  // The push is the same for every drop, while the random spin axis makes items dropped at one
  // spot tumble differently.
  s.spinAxis = Vec3(float(RandomInt(6)), float(RandomInt(6)), float(RandomInt(6)));
  s.spinRate = 1;
  g->Launch(s);
}
void GiveItemInHands(const UserFuncCall& c) {
  if (Multiplayer()) return;
  ZMonster* a = CharacterOrActor(c.Str(2));
  // The item comes first and the character last, the reverse of GiveItem, so the indices cannot be
  // copied between the two. The number between them is a percentage: 50 becomes 0.5.
  const std::string item = c.Str(0);
  if (a && !item.empty()) quest_world::GiveItemInHands(a, item.c_str(), float(c.Int(1)) * 0.01f);
}
void TakeItem(const UserFuncCall& c) {
  if (Multiplayer()) return;
  ZMonster* a = CharacterOrActor(c.Str(1));
  const std::string item = c.Str(0);
  if (a && !item.empty()) quest_world::TakeItem(a, item.c_str());
}
void HasItem(const UserFuncCall& c) {
  if (Multiplayer()) return;
  ZMonster* a = CharacterOrActor(c.Str(1));
  const std::string item = c.Str(0);
  c.Return(a && !item.empty() && quest_world::HasItem(a, item.c_str()) ? 1 : 0);
}
void EnemyNear(const UserFuncCall& c) {
  if (Multiplayer() || !gMultiPlayer) return;
  ZMonster* a = CharacterOrActor(c.Str(0));
  ZMonster* of = CharacterOrActor(c.Str(2));
  if (!a || !of) return;
  const float radius = float(c.Int(1));
  bool near = false;
  senses::ForEachActor([&](ZMonster* e) {
    // The walk cannot be stopped early, so once an enemy is found the others are skipped;
    // otherwise a later, farther one would overwrite near with false. Hostility is judged from the
    // side of the third argument, while the distance is measured from the first.
    if (near || e->IsDead() || e->SideIndex == of->SideIndex) return;
    if (gMultiPlayer->Attitude(of->SideIndex, e->SideIndex) != atHostile) return;
    near = Distance(e->m_Position, a->m_Position) < radius;
  });
  c.Return(near ? 1 : 0);
}
void LookUpOnly(const UserFuncCall& c) { CharacterOrActor(c.Str(0)); }
// 166..171
void GetHeroName(const UserFuncCall& c) {
  const std::string& name = MainCharacterFullName();
  if (!name.empty()) return c.Return(std::string_view(name));
  // Used while the main character has no name. The lookup may still give null, so its result is
  // checked before it is turned into a view.
  const char* fallback = GetLocalString(895, "Commander");
  c.Return(std::string_view(fallback ? fallback : ""));
}
void CharacterDistance(const UserFuncCall& c) {
  ZMonster* a = CharacterOrActor(c.Str(0));
  ZMonster* b = CharacterOrActor(c.Str(1));
  // Both must share the player's sector, since coordinates from different sectors cannot be
  // compared. A name that finds nobody is answered in the same way.
  if (!IsInCurrentSectorWithPlayer(a) || !IsInCurrentSectorWithPlayer(b)) return c.Return(kFarAway);
  c.Return(Saturated(Distance(a->m_Position, b->m_Position)));
}
void DistanceToPlace(const UserFuncCall& c) {
  ZMonster* a = CharacterOrActor(c.Str(0));
  const KeyPlace* p = FindKeyPlace(c.Str(1).c_str());
  // Here only a failed lookup gives kFarAway; the sectors of the character and the place are not
  // compared.
  c.Return(a && p ? Saturated(Distance(a->m_Position, p->center)) : kFarAway);
}
void SetNpcWithSide(const UserFuncCall& c) {
  if (ZMonster* a = CharacterByName(c.Str(0))) QuestNeighbours().MarkNpcWithSide(a, c.Int(1) != 0);
}
void GetPlaceSector(const UserFuncCall& c) {
  const KeyPlace* p = FindKeyPlace(c.Str(0).c_str());
  const char* s = p ? QuestNeighbours().SectorName(p->sector) : nullptr;
  c.Return(std::string_view(s ? s : ""));
}
void GetGroupSize(const UserFuncCall& c) {
  const QuestGroup* g = FindQuestGroup(c.Int(0));
  c.Return(g ? int(g->members.size()) : 0);
}
// 172..180
void HealCharacter(const UserFuncCall& c) {
  ZMonster* a = CharacterByFile(c.Str(0));
  if (!a) return;
  BodyInfo& b = a->BodyInfo;
  // This has to come before HP is restored, or the difference would be gone. The table marks the
  // call as not recorded because it records itself here, and curing wounds at full health leaves
  // no record.
  if (b.HP != b.InitHP) RecordCall(c);
  b.HP = b.InitHP;
  b.SetPH(b.InitPH, true);
  b.ClearWounds();
  b.m_LegsDamaged = b.m_LeftArmDamaged = b.m_RightArmDamaged = b.m_HeadDamaged = false;
}
void ResetAutoCamera(const UserFuncCall&) { QuestNeighbours().LoadAutoCamera("autocamera.def"); }
void GetMainSelectedName(const UserFuncCall& c) {
  ZMonster* a = MainSelected();
  // A script gets "noname" both when nobody is selected and when the selected actor has no name.
  c.Return(std::string_view(a && a->Name ? a->Name : "noname"));
}
void ForgetPlayer(const UserFuncCall&) {
  ZMonster* a = MainSelected();
  if (!a) return;
  // The other handlers here clear actions with false; this one passes true. Without a selected
  // actor the function has already returned, so the side is not forgotten either.
  a->m_Queue.ClearActions(true);
  quest_world::ForgetSeenSide(LocalSideIndex());
}
// Only the bit with value 2 counts: pause bits of 3 answer 1, and 1 alone answers 0.
void IsHardPaused(const UserFuncCall& c) { c.Return((GetUiHooks().PauseBits() & 2) ? 1 : 0); }
void AlliesAim(const UserFuncCall&) {
  if (!gMultiPlayer) return;
  const int local = gMultiPlayer->LocalSideIndex();
  // The idle allies are gathered first and given orders afterwards, so that no queue is changed
  // while the actors are still being walked.
  std::vector<ZMonster*> idle;
  senses::ForEachActor([&](ZMonster* a) {
    if (!a->IsDead() && !a->m_Queue.Actions && gMultiPlayer->Attitude(local, a->SideIndex) == atAllied)
      idle.push_back(a);
  });
  for (ZMonster* a : idle) QueueAim(*a);
}
void MainSelectedBusy(const UserFuncCall& c) {
  ZMonster* a = MainSelected();
  c.Return(a && a->m_Queue.Actions ? 1 : 0);
}
void HurtMainSelected(const UserFuncCall&) {
  if (ZMonster* a = MainSelected()) quest_world::HurtActor(a, 1, 100.0f);
}
void GetGameDate(const UserFuncCall& c) {
  const char* d = QuestNeighbours().GameDate();
  c.Return(std::string_view(d ? d : ""));
}

}  // namespace

void RegisterWorldIdCodes() {
  // Scripts call these functions by number, so an entry's id must not change. The numbers 103, 126
  // and 149 have no entry here, while those tied to IgnoreCall are accepted and do nothing. The
  // recorded flag is set entry by entry and does not follow from a handler changing something:
  // GetSquadSector only reads and is recorded.
  static constexpr IdCodeEntry kTable[] = {
      {91, WalkToKeyPlace, kRecorded},
      {92, RunToKeyPlace, kRecorded},
      {93, SendAway, kRecorded},
      {94, SendGroupAway, kRecorded},
      {95, AddMapNote, kNotRecorded},
      {96, RandomRange, kNotRecorded},
      {97, Sqrt100, kNotRecorded},
      {98, OpenTradeKind0, kNotRecorded},
      {99, AddCoefficient2, kNotRecorded},
      {100, AddCoefficient4, kNotRecorded},
      {101, OpenHireScreen, kNotRecorded},
      {102, OpenTradeKind1, kNotRecorded},
      {104, MoveCharacterToSector, kRecorded},
      {105, CharacterSector, kNotRecorded},
      {106, CharacterTown, kNotRecorded},
      {107, SpawnNpcGroup, kRecorded},
      {108, AddNpcsToGroup, kRecorded},
      {109, AddToQuestGroup, kRecorded},
      {110, MergeQuestGroups, kRecorded},
      {111, SetSectorCanBeAttacked, kRecorded},
      {112, SetSectorOwner, kRecorded},
      {113, GetSectorOwner, kNotRecorded},
      {114, GiveAttackOrder, kRecorded},
      {115, GiveDefendOrder, kRecorded},
      {116, FinishQuestOrder, kRecorded},
      {117, CreateSquadWithOrder, kRecorded},
      {118, GiveSquadOrder, kRecorded},
      {119, GetSquadSector, kRecorded},
      {120, AddCarToPlayerSquad, kRecorded},
      {121, IsSectorDefended, kRecorded},
      {122, SetSectorVisible, kRecorded},
      {123, SetSectorMapPosition, kRecorded},
      {124, GetSquadQuestGroup, kRecorded},
      {125, SetGroupRelationCode, kRecorded},
      {127, SetHitReaction, kRecorded},
      {128, SpawnWorldObject, kRecorded},
      {129, DisbandQuestGroup, kRecorded},
      {130, KillQuestGroup, kRecorded},
      {131, KillCharacter, kRecorded},
      {132, EnemiesPresent, kNotRecorded},
      {133, GroupSeesCharacter, kNotRecorded},
      {134, IgnoreCall, kRecorded},
      {135, IgnoreCall, kRecorded},
      {136, IgnoreCall, kNotRecorded},
      {137, SetTargetForGroup, kRecorded},
      {138, SetTargetOfCharacter, kRecorded},
      {139, GetCurrentPlace, kNotRecorded},
      {140, GiveItem, kRecorded},
      {141, PostGuards, kRecorded},
      {142, SetKeyPlace, kRecorded},
      {143, IgnoreCall, kNotRecorded},
      {144, SetLights, kRecorded},
      {145, LockDoorsNearCharacter, kRecorded},
      {146, LockDoorsNearPlace, kRecorded},
      {147, HasWeaponInHands, kNotRecorded},
      {148, ClearActions, kNotRecorded},
      {150, SetRarityLimit, kNotRecorded},
      {151, ChangeShopStock, kNotRecorded},
      {152, GetShopValue, kNotRecorded},
      {153, SetShopItem, kNotRecorded},
      {154, ShowOutro, kNotRecorded},
      {155, GameOver, kNotRecorded},
      {156, PlayDeathVideo, kNotRecorded},
      {157, SetCharacterModel, kNotRecorded},
      {158, SkillCurve, kNotRecorded},
      {159, ChancePercent, kNotRecorded},
      {160, DropItemAtCode, kRecorded},
      {161, GiveItemInHands, kRecorded},
      {162, TakeItem, kRecorded},
      {163, HasItem, kRecorded},
      {164, EnemyNear, kRecorded},
      {165, LookUpOnly, kRecorded},
      {166, GetHeroName, kNotRecorded},
      {167, CharacterDistance, kNotRecorded},
      {168, DistanceToPlace, kNotRecorded},
      {169, SetNpcWithSide, kNotRecorded},
      {170, GetPlaceSector, kNotRecorded},
      {171, GetGroupSize, kNotRecorded},
      {172, HealCharacter, kNotRecorded},  // recorded when it changes health
      {173, ResetAutoCamera, kNotRecorded},
      {174, GetMainSelectedName, kNotRecorded},
      {175, ForgetPlayer, kNotRecorded},
      {176, IsHardPaused, kNotRecorded},
      {177, AlliesAim, kNotRecorded},
      {178, MainSelectedBusy, kNotRecorded},
      {179, HurtMainSelected, kNotRecorded},
      {180, GetGameDate, kNotRecorded},
  };
  RegisterIdCodes(kTable);
}
