// The turn and animated-move steps the builders' queues end in.
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/paths/PathBuilder.h"

bool ZMonster::ExecuteTurn() {
  if (!m_Queue.Actions) return true;
  Vec3 angles;
  GetActionMoveVector(m_Queue.Actions, angles);
  SetAngles(angles);
  return true;
}
