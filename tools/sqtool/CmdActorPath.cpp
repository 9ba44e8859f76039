// sqtool actorpath: the actions the game builds to walk an actor from one
// point to another on a level.
#include <cstdio>
#include <ostream>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/paths/PathBuilder.h"
#include "collision/HeadlessWorld.h"
#include "core/Maths.h"
#include "sqtool/Commands.h"
#include "sqtool/SenseTool.h"

namespace sqtool {

namespace {
// Returns 2 so that a caller can print the usage and leave in one statement. The no-path result
// uses the same exit code, while load failures give 1.
int ActorPathUsage(std::ostream& err) {
  err << "usage: sqtool actorpath GAMEDIR PACK X Y Z X Y Z [--walk W] [--pose P] [--approach A] [--local] [--lock N]\n"
         "                          [--stand X Y Z]...\n"
         "  PACK is a level package by its name in GAMEDIR's Media.pack (DEMO), Media.pack\\DEMO, its .sqp or\n"
         "  .sqi file or a path to either, or a level description (.txt or its folder);\n"
         "  --local walks an actor of the player's side (a computer actor otherwise), --lock N locks door N,\n"
         "  --stand X Y Z stands another actor of the same side there (at most three), to be walked around.\n"
         "  Prints each action and the cost; exit 2 when there is no path.\n";
  return 2;
}
}  // namespace

int CmdActorPath(const Args& args, std::ostream& out, std::ostream& err) {
  using namespace senses_tool;
  Vec3 from, to;
  // The game folder and the package sit at 1 and 2, the start at 3 to 5 and the goal at 6 to 8,
  // hence at least nine arguments and options from index 9 on.
  if (args.size() < 9 || !Point(args, 3, from) || !Point(args, 6, to)) return ActorPathUsage(err);
  float walk = 0, pose = 2, approach = 0;
  bool local = false;
  std::vector<int> locks;
  std::vector<Vec3> standing;
  for (std::size_t i = 9; i < args.size(); ++i) {
    const std::string& f = args[i];
    float v = 0;
    const bool hasValue = i + 1 < args.size() && Number(args[i + 1], v);
    if (f == "--local") {
      local = true;
    } else if (f == "--walk" && hasValue && v >= 0 && v <= 7) {
      walk = v, ++i;
    } else if (f == "--pose" && hasValue && v >= 0 && v <= 2) {
      pose = v, ++i;
    } else if (f == "--approach" && hasValue && v >= 0 && v <= 2) {
      approach = v, ++i;
    } else if (f == "--lock" && hasValue && v >= 0 && v < 65536) {
      // The tests run left to right: the limit of three is checked before emplace_back adds a slot
      // for Point to fill. A point that does not parse leaves a blank slot behind, but that branch
      // ends in the usage return, so no actor is made from it.
      locks.push_back(int(v)), ++i;
    } else if (f == "--stand" && standing.size() < 3 && Point(args, i + 1, standing.emplace_back())) {
      i += 3;
    } else {
      return ActorPathUsage(err);
    }
  }
  Scene scene;
  if (!scene.Load(args[1], args[2], err)) return 1;
  for (int n : locks) {
    if (n >= scene.World().SwitchCount()) {
      err << "sqtool actorpath: the level has no door " << n << "\n";
      return 1;
    }
    // Locks wait until the scene is loaded, because the door number can be checked against
    // SwitchCount only then.
    scene.World().m_SwitchLocks[std::size_t(n)] = 1;
  }
  ZMonster* actor = scene.MakeActor(from, local);
  for (const Vec3& at : standing) scene.MakeActor(at, local);
  actor->CurrentPose = int(pose);
  PathRequest request;
  // The standing actors are made before this call, so they are already on the level when the path
  // is built.
  QueuedAction* list = actor->m_Path.BuildPath(to, int(walk), true, int(approach), &request);
  if (!list) {
    // An empty list has two meanings. Within 0.1 of the goal there is nothing to walk and the exit
    // code is 0; farther away it is a failure.
    if (Vec3Distance(actor->m_Position, to) <= 0.1f) {
      out << "arrived: no actions\n";
      return 0;
    }
    out << "no path\n";
    return 2;
  }
  float length = 0;
  int count = 0;
  for (QueuedAction* a = list; a; a = a->next, ++count) {
    out << DescribePathAction(a) << "\n";
    // Turns are printed and counted as actions but add nothing to the length.
    if (a->WType != ActionKind::akTurn) length += Vec3Distance(a->Origin, a->Destination);
  }
  char line[160];
  // A limit of a million or more is reported as a direct walk, with no graph cost.
  if (request.limit < 1000000.0f)
    std::snprintf(line, sizeof line, "%d actions, length %.2f, graph cost %.2f\n", count, double(length),
                  double(request.limit));
  else
    std::snprintf(line, sizeof line, "%d actions, length %.2f, direct\n", count, double(length));
  out << line;
  FreeActionList(&list);
  return 0;
}

}  // namespace sqtool
