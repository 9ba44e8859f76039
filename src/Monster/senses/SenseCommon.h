// Small look-ups over the side table shared by the senses and path code.
#pragma once
#include <cstdint>

#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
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

inline int LocalSide() { return gMultiPlayer ? gMultiPlayer->LocalSideIndex() : ZMonster::kNoSideIndex; }

// Every member of every side, sides in index order, members in list order.
template <class F>
void ForEachActor(F&& f) {
  if (!gMultiPlayer) return;
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s) {
    GameSide* side = gMultiPlayer->Side(s);
    if (!side) continue;
    for (SafeListIter it(side->m_Members); it.Next();)
      if (ZMonster* a = AsActor(it.As<WorldObject>())) f(a);
  }
}

}  // namespace senses
