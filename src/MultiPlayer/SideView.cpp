#include "MultiPlayer/SideView.h"

#include "MultiPlayer/Manager.h"

int LocalSideIndex() { return gMultiPlayer ? gMultiPlayer->LocalSideIndex() : kNoSide; }

bool LocalSideHasMembers() {
  const GameSide* local = gMultiPlayer ? gMultiPlayer->LocalSide() : nullptr;
  return local && local->MemberCount() > 0;
}

bool IsHostileSide(int from, int to) {
  if (!gMultiPlayer || from < 0 || from >= kMaxSides || to < 0 || to >= kMaxSides) return false;
  return gMultiPlayer->Attitude(from, to) == atHostile;
}

bool AnyHostileMember(int side, const std::function<bool(WorldObject*)>& test) {
  MultiPlayerManager* m = gMultiPlayer;
  if (!m || side == kNoSide) return false;
  for (int s = 0; s < m->SideCount(); ++s) {
    GameSide* other = m->Side(s);
    if (!other || m->Attitude(side, s) != atHostile) continue;
    for (SafeListIter it(other->m_Members); it.Next();)
      if (test(it.As<WorldObject>())) return true;
  }
  return false;
}

int ReleaseGameLock() {
  MultiPlayerManager* m = gMultiPlayer;
  if (!m || !m->HoldsLock()) return 0;
  const int depth = m->LockDepth();
  for (int i = 0; i < depth; ++i) m->Unlock();
  return depth;
}

void RetakeGameLock(int depth) {
  for (int i = 0; i < depth && gMultiPlayer; ++i) gMultiPlayer->Lock();
}
