// The builders of fire, throw, put and inventory orders. The combat and
// item actions fill them in; until then each order is refused (logged once)
// and queues nothing.
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/paths/PathBuilder.h"
#include "core/Log.h"

#include <set>
#include <string>

namespace {

void NotYet(const char* what) {
  static std::set<std::string> logged;
  if (logged.insert(what).second) LogMessage(4, "%s: no actor can carry this order out yet; nothing queued", what);
}

}  // namespace

bool ZMonster::ExecuteTurn() {
  if (!Actions) return true;
  Vec3 angles;
  GetActionMoveVector(Actions, angles);
  SetAngles(angles);
  return true;
}
