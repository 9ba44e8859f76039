// Built actions as text, for the path tool and the developer console.
#include <cstdio>
#include <string>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/paths/PathBuilder.h"

namespace {

// Returns string literals, so nothing needs freeing. Kinds without a case are printed as a plain
// action.
const char* KindName(ActionKind kind) {
  switch (kind) {
    case ActionKind::akStep:
      return "step";
    case ActionKind::akTurn:
      return "turn";
    case ActionKind::akStepTurn:
      return "enter";
    case ActionKind::akDoor:
      return "door";
    case ActionKind::akLadderClimb:
      return "climb";
    case ActionKind::akLadderEnd:
      return "ladder-end";
    case ActionKind::akDeferred:
      return "batch";
    default:
      return "action";
  }
}

}  // namespace

// A null action gives an empty string. Every other line starts with the kind, state and both end
// points, and then gets a tail that depends on the kind.
std::string DescribePathAction(const QueuedAction* a) {
  if (!a) return {};
  char line[256];
  const Vec3 o = a->Origin, d = a->Destination;
  // Doors and ladder actions keep an index or a direction in Options, not an animation state, so
  // -1 is printed for them.
  int n = std::snprintf(
      line, sizeof line, "%-10s state %4d  (%.2f %.2f %.2f) -> (%.2f %.2f %.2f)", KindName(a->WType),
      a->WType == ActionKind::akDoor || a->WType == ActionKind::akLadderClimb || a->WType == ActionKind::akLadderEnd
          ? -1
          : a->Options.Int(),
      double(o.x), double(o.y), double(o.z), double(d.x), double(d.y), double(d.z));
  std::string s(line, std::size_t(n > 0 ? n : 0));
  if (a->WType == ActionKind::akDoor) {
    std::snprintf(line, sizeof line, "  door %d", a->Options.Int());
    s += line;
  } else if (a->WType == ActionKind::akLadderClimb || a->WType == ActionKind::akLadderEnd) {
    // Ladder actions use Options1 for the ladder's index. For the remaining kinds it may hold the
    // actor that the step goes round, which the next branch prints.
    std::snprintf(line, sizeof line, "  ladder %d %s", a->Options1.Int(), a->Options.Int() ? "up" : "down");
    s += line;
  } else if (const ZMonster* b = a->Options1.AsActor()) {
    s += "  round ";
    s += b->Name ? b->Name : "an actor";
  }
  return s;
}
