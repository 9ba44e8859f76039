// Small look-ups over the side table shared by the senses and path code.
#pragma once
#include <cstdint>
#include <vector>

#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/SideView.h"
#include "core/SafeList.h"

// The scope add-on of a weapon, as sight and spotting read it.
struct ScopeFacts {
  int kind = 0;  // ScopeKind: 1 collimator, 2 night scope, others plain optics
  float viewAngle = 0;
  float distance = 0;
  float shadowImpact = 0;
};

// The scope at the scope place of the weapon in the actor's hands; false
// without a weapon or scope.
bool HeldScope(const ZMonster& actor, ScopeFacts& out);

namespace senses {

// Side b as side a sees it; neutral without a side table or for side 64.
inline std::uint8_t AttitudeOf(int a, int b) {
  return gMultiPlayer ? gMultiPlayer->Attitude(a, b) : std::uint8_t(atNeutral);
}

// The side was added through AddSide (computer and other players' sides).
inline bool IsCountedSide(int side) {
  const GameSide* s = gMultiPlayer && side >= 0 && side < kMaxSides ? gMultiPlayer->Side(side) : nullptr;
  return s && s->m_Counted;
}

inline int SideKind(int side) {
  const GameSide* s = gMultiPlayer && side >= 0 && side < kMaxSides ? gMultiPlayer->Side(side) : nullptr;
  return s ? s->m_Kind : 0;
}

inline int LocalSide() { return LocalSideIndex(); }

// The side's seen flag on the actor; false for no side or one out of range.
inline bool IsSeenBy(const ZMonster& actor, int side) {
  return side >= 0 && side < ZMonster::kSides && actor.m_Perception.SeenBySide[side] != 0;
}
// The local side sees the actor; false without a local side.
inline bool IsSeenByLocalSide(const ZMonster& actor) { return IsSeenBy(actor, LocalSide()); }

// The walks over the sides' members: every actor of one side in list order
// (none for a null side), or of every side, sides in index order.
template <class F>
void ForEachSideActor(GameSide* side, F&& f) {
  if (!side) return;
  for (SafeListIter it(side->m_Members); it.Next();)
    if (ZMonster* a = AsActor(it.As<WorldObject>())) f(a);
}
template <class F>
void ForEachActor(F&& f) {
  if (!gMultiPlayer) return;
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s) ForEachSideActor(gMultiPlayer->Side(s), f);
}
// The side's actors in list order (the dead left out when asked): a copy
// that stays good while the walk changes the side.
inline std::vector<ZMonster*> SideActors(GameSide* side, bool livingOnly = false) {
  std::vector<ZMonster*> out;
  ForEachSideActor(side, [&](ZMonster* a) {
    if (!livingOnly || !a->IsDead()) out.push_back(a);
  });
  return out;
}

}  // namespace senses
