/*
 * Prints and draws what actors see, who is noticing them and how they would walk to a point.
 * dev_sight and dev_actorpath leave their results in g_sight, g_path and g_pathLeft;
 * QueueSenseDevOverlay turns these into lines and numbers on each call, and StepSenseDevOverlay
 * runs the path's time down. The other commands print at once and keep nothing. Sight lines depend
 * on the sight table, which LivingActors rebuilds when its actors have changed.
 */
#include "app/SenseDevCommands.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/paths/PathBuilder.h"
#include "Monster/senses/SenseCommon.h"
#include "Monster/senses/SightTable.h"
#include "Monster/senses/SpotState.h"
#include "MultiPlayer/Manager.h"
#include "app/AppControllerHooks.h"
#include "app/DevArgs.h"
#include "app/GameApplication.h"
#include "app/Hooks.h"
#include "collision/CollisionWorld.h"
#include "console/Console.h"
#include "core/Maths.h"
#include "render/Overlay2D.h"
#include "render/RenderBatch.h"
#include "world/World.h"

namespace {

constexpr std::uint32_t kSpotted = 0xFF40E040u;
constexpr std::uint32_t kNoticing = 0xFFE0D040u;
constexpr std::uint32_t kBlocked = 0xFFE04040u;
constexpr std::uint32_t kPathColour = 0xFF40C0FFu;
constexpr float kPathShownFor = 20.0f;

bool g_sight = false;
std::vector<Vec3> g_path;
float g_pathLeft = 0;

// Prints the reason itself, so a caller only has to return on false.
bool NeedsLevelWithCollision(const char* command) {
  if (gApp && gMultiPlayer && CurrentWorld() && CurrentCollisionWorld()) return true;
  ConsolePrintf("%s: no level is loaded (try --level DEMO).", command);
  return false;
}

void Line(const Vec3& a, const Vec3& b, std::uint32_t c) {
  const LineVertex3D v[2] = {{a.x, a.y, a.z, c}, {b.x, b.y, b.z, c}};
  QueueLineBatch3D(v, 2, 2 /* line list */, true, false);
}

// The living actors, and the table rebuilt when they are not the ones it holds.
std::vector<ZMonster*> LivingActors() {
  std::vector<ZMonster*> all, living;
  senses::ForEachActor([&](ZMonster* a) { all.push_back(a); });
  SightTable& t = TheSightTable();
  // Both tests are needed: the size alone would miss one actor replaced by another, and the rows
  // alone would miss an actor that has gone. Dead and removed actors count here too; they are left
  // out only of the result.
  bool fresh = t.Size() == int(all.size());
  for (ZMonster* a : all) fresh = fresh && t.RowOf(a) >= 0;
  if (!fresh) BuildSightTable();
  for (ZMonster* a : all)
    if (!a->IsDead() && !a->m_Removed) living.push_back(a);
  return living;
}

void DevSight(int argc, char** argv) {
  // The test of the second character refuses longer words such as "10". Turning the lines on
  // without a level still sets g_sight, and LivingActors then brings the table up to date once a
  // level can be drawn.
  if (argc == 2 && (argv[1][0] == '0' || argv[1][0] == '1') && !argv[1][1]) {
    g_sight = argv[1][0] == '1';
    if (g_sight && NeedsLevelWithCollision(argv[0])) BuildSightTable();
  } else if (argc != 1) {
    return ConsolePrint("Usage: dev_sight [0|1]");
  }
  ConsolePrintf("%s: sight lines %s.", argv[0], g_sight ? "on" : "off");
}

void DevSpot(int argc, char** argv) {
  if (argc != 2) return ConsolePrint("Usage: dev_spot NAME");
  if (!NeedsLevelWithCollision(argv[0])) return;
  ZMonster* a = DevActorNamed(argv[0], argv[1]);
  if (!a) return;
  ConsolePrintf("%s: light %.2f, concealment %.2f, stealth %.2f, %d observers.", DevActorName(a),
                double(a->m_Perception.GetLightLevel()), double(a->m_Perception.GetConcealment()),
                double(a->m_Perception.GetStealth()), a->m_Perception.SpotState.Count());
  for (const SpottedByEntry* e = a->m_Perception.SpotState.spottedBy; e; e = e->next) {
    // The time falls into three ranges: kNotSpotted or more is lost, zero or less is spotted, and
    // what lies between is the time remaining. A remaining 0.04 still prints as "0.0 s to go".
    if (e->time >= kNotSpotted)
      ConsolePrintf("  %s: lost (unseen %.1f s)", DevActorName(e->observer), double(e->age));
    else if (e->time <= 0)
      ConsolePrintf("  %s: spotted", DevActorName(e->observer));
    else
      ConsolePrintf("  %s: %.1f s to go", DevActorName(e->observer), double(e->time));
  }
  for (int s = 0; s < ZMonster::kSides; ++s)
    if (a->m_Perception.SpotterSlots[s])
      ConsolePrintf("  side %d's spotter: %s", s, DevActorName(a->m_Perception.SpotterSlots[s]));
}

void DevActorLights(int argc, char** argv) {
  if (argc != 1) return;  // dev_light GROUP ... switches a lamp (the level's command)
  if (!NeedsLevelWithCollision(argv[0])) return;
  int shown = 0;
  senses::ForEachActor([&](ZMonster* a) {
    if (a->IsDead()) return;
    ConsolePrintf("  %-12s side %2d  light %.2f  concealment %.2f", DevActorName(a), int(a->SideIndex),
                  double(a->m_Perception.GetLightLevel()), double(a->m_Perception.GetConcealment()));
    ++shown;
  });
  if (!shown) ConsolePrintf("%s: no living actors.", argv[0]);
}

void DevActorPath(int argc, char** argv) {
  float x = 0, z = 0, walk = 0;
  // The argument count is tested first, so argv[2] to argv[4] are read only when present. The walk
  // value is parsed as a float and cut to a whole number later: 2.7 passes and becomes 2.
  if ((argc != 4 && argc != 5) || !DevFiniteNumber(argv[2], x) || !DevFiniteNumber(argv[3], z) ||
      (argc == 5 && (!DevFiniteNumber(argv[4], walk) || walk < 0 || walk > 7)))
    return ConsolePrint("Usage: dev_actorpath NAME X Z [WALK 0..7]");
  if (!NeedsLevelWithCollision(argv[0])) return;
  ZMonster* a = DevActorNamed(argv[0], argv[1]);
  if (!a) return;
  // The floor of the actor's own storey there (not a roof above it), else the highest.
  const Vec3 above{x, a->m_Position.y + 1.8f, z};
  Vec3 dest = above;
  DropPointToGround(above, dest);
  // dest starts out equal to above, so an unchanged height is taken to mean that no floor was
  // found. For an actor at height 10 the first drop starts at 11.8 and this second one at 60.
  if (dest.y == above.y) DropPointToGround(Vec3{x, a->m_Position.y + 50, z}, dest);
  PathRequest request;
  QueuedAction* list = a->m_Path.BuildPath(dest, int(walk), false, 0, &request);
  // A failed build returns before g_path is touched, so an earlier path stays drawn for the rest
  // of its time.
  if (!list)
    return ConsolePrintf("%s: no path for %s to (%.1f %.1f %.1f).", argv[0], DevActorName(a), double(dest.x),
                         double(dest.y), double(dest.z));
  g_path.clear();
  g_path.push_back(a->m_Position);
  int count = 0;
  for (QueuedAction* q = list; q; q = q->next, ++count) {
    ConsolePrint(("  " + DescribePathAction(q)).c_str());
    // A turn is printed and counted but adds no point to the drawn line.
    if (q->WType != ActionKind::akTurn) g_path.push_back(q->Destination);
  }
  ConsolePrintf("%s: %d actions for %s (nothing walks them yet).", argv[0], count, DevActorName(a));
  // g_path holds its own copies of the positions, so the overlay does not need the list after
  // this.
  FreeActionList(&list);
  g_pathLeft = kPathShownFor;
}

}  // namespace

void StepSenseDevOverlay(float real) {
  // A NaN step would turn g_pathLeft into NaN and make the path vanish, and a negative one would
  // lengthen its time; both are skipped.
  if (g_pathLeft > 0 && std::isfinite(real) && real > 0) g_pathLeft -= real;
}

void QueueSenseDevOverlay() {
  if (g_pathLeft > 0) {
    // Starting at 1 pairs each point with the one before it, so a path of a single point draws
    // nothing.
    for (std::size_t i = 1; i < g_path.size(); ++i)
      Line(g_path[i - 1] + Vec3(0, 0.1f, 0), g_path[i] + Vec3(0, 0.1f, 0), kPathColour);
  }
  if (!g_sight || !gMultiPlayer || !CurrentCollisionWorld()) return;
  const std::vector<ZMonster*> living = LivingActors();
  Matrix4 view;
  const bool hasView = gApp && controller_shell::GetViewMatrix(&view);
  for (ZMonster* a : living) {
    for (ZMonster* b : living) {
      if (a == b) continue;
      bool blocked = false;
      // This call comes before the attitude test, so friendly pairs are asked as well; three
      // living actors make six calls.
      const bool sees = a->m_Perception.CanSeeActor(b, true, &blocked, false, false);
      if (senses::AttitudeOf(a->SideIndex, b->SideIndex) != atHostile) continue;
      Vec3 from, to;
      a->GetHeadPosition(from);
      b->GetHeadPosition(to);
      if (blocked) {
        // Only the blocked lines from the player's side, so the rest can be read.
        if (a->SideIndex == senses::LocalSide()) Line(from, to, kBlocked);
        continue;
      }
      if (sees) {
        Line(from, to, kSpotted);
        continue;
      }
      // The record of a noticing b is kept with b, the one being seen.
      const SpottedByEntry* e = b->m_Perception.SpotState.FindObserver(a);
      if (!e || e->time >= kNotSpotted) continue;  // not in view
      Line(from, to, kNoticing);
      if (!hasView) continue;
      Vec3 screen;
      const Viewport vp{0, 0, gApp->m_BackBufferWidth, gApp->m_BackBufferHeight, 0, 1};
      Vec3Project(screen, (from + to) * 0.5f, vp, gApp->m_Projection, view, Matrix4::Identity());
      char text[32];
      std::snprintf(text, sizeof text, "%.1f", double(e->time));
      // With the viewport's depth running from 0 to 1, a midpoint outside the near and far planes
      // gets no number.
      if (screen.z > 0 && screen.z < 1) gOverlay.QueueText(int(screen.x), int(screen.y), text, kNoticing, 3);
    }
  }
}

void RegisterSenseDevCommands(Console& console) {
  // A new console (a new game) starts with nothing drawn.
  g_sight = false;
  g_path.clear();
  g_pathLeft = 0;
  console.RegisterCommand(DevSight, "dev_sight", true);
  console.RegisterCommand(DevSpot, "dev_spot", true);
  console.RegisterCommand(DevActorPath, "dev_actorpath", true);
  console.RegisterCommand(DevActorLights, "dev_light", true);
}
