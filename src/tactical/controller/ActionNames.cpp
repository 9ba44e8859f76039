/*
 * Turns an action kind, or a queued action, into the id of a local string, with -1 for one that
 * has no name. The queued form settles ladders and steps itself and hands the other kinds, as
 * numbers, to the table of kinds.
 */
#include "tactical/controller/ActionNames.h"

#include <cstdint>

#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/AnimStates.h"

int ActionNameId(int kind) {
  // This run of kinds sits one above its strings: 8 gives 7 and 20 gives 19.
  if (kind >= 8 && kind <= 20) return kind - 1;
  switch (kind) {
    case 1:
    case 2:
    case 3:
      return kind + 1;
    case 6:
      return 5;
    case 23:
    case 24:
      return kind - 1;
    case 27:
      return 24;
    case 28:
    case 40:
      return 0;
    case 29:
      return 25;
    case 31:
    case 32:
      return kind - 5;
    case 35:
      return 28;
    case 38:
      return 29;
    default:
      return -1;
  }
}

int ActionNameId(const QueuedAction& q) {
  if (q.WType == ActionKind::akLadderClimb || q.WType == ActionKind::akLadderEnd)
    return q.Destination.y > q.Origin.y ? 918 : 919;
  if (q.WType != ActionKind::akStep) return ActionNameId(KindNumber(q.WType));
  int actionClass = 0, moveClass = 0, pose = -1;
  std::uint8_t side = 0;
  GetAnimStateTraits(q.Options.Int(), actionClass, moveClass, pose, side);
  switch (pose) {
    case 0:
      return moveClass == 5 ? 924 : 920;
    case 1:
      return 921;
    case 2:
      return moveClass == 1 || moveClass == 2 ? 923 : 922;
    default:
      return -1;
  }
}
