// The turn and animated-move steps the builders' queues end in.
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/paths/PathBuilder.h"

bool ActionQueueState::ExecuteTurn() {
  if (!Actions) return true;
  Vec3 angles;
  GetActionMoveVector(Actions, angles);
  m_Actor.SetAngles(angles);
  return true;
}
