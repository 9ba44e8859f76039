// sqtool throw: an item thrown (or blasted) through a level by the game's own
// physics step, without the game: a line every 0.05 s, then what happened.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>

#include "collision/CollideTri.h"
#include "collision/HeadlessWorld.h"
#include "core/LocalStrings.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "models/ModelRef.h"
#include "objects/GroundItem.h"
#include "objects/LevelPhysics.h"
#include "objects/ObjectList.h"
#include "objects/ObjectLists.h"
#include "objects/Shivers.h"
#include "objects/TransientObjects.h"
#include "objects/WorldObject.h"
#include "packages/PackArchive.h"
#include "platform/fs/FileSystem.h"
#include "sqtool/ArgNumbers.h"
#include "sqtool/Commands.h"
#include "sqtool/ItemFlight.h"
#include "sqtool/LevelLoad.h"

namespace sqtool {
namespace {

// Loads a level without the game, sends one item flying through it and prints its path and a
// summary. The arguments fill a Throw, the level is resolved, and the process moves into the game
// folder, where RunThrow loads the level and the item tables and hands the found definition to
// FlyItem. FlyItem installs the world, the physics and its own object lists as the current ones,
// steps the body at a fixed rate and takes them down again. Contacts pass through a shared
// counter, which is reset for every flight.
const std::string kThrowUsage =
    std::string("usage: throw GAMEFOLDER LEVEL KEY x y z vx vy vz [--seconds S] [--seed N] [--blast x y z power]\n  ") +
    kLevelForms + ".\n";

constexpr float kThrowStep = 1.0f / 60;
constexpr int kStepsPerSample = 3;  // a line every 0.05 s

struct Throw {
  std::string game, level, key;
  LevelArg resolved;
  ItemFlight flight;
};

// Needs ten entries, args[0] included: folder, level, key and six numbers at 4 to 9. On false, t
// may be half filled and must not be used.
bool ParseThrowArgs(const Args& args, Throw& t) {
  if (args.size() < 10) return false;
  t.game = args[1];
  t.level = args[2];
  t.key = args[3];
  float c[6];
  for (int i = 0; i < 6; ++i)
    if (!Float(args[std::size_t(i) + 4], c[i])) return false;
  t.flight.at = {c[0], c[1], c[2]};
  t.flight.velocity = {c[3], c[4], c[5]};
  for (std::size_t i = 10; i < args.size(); ++i) {
    const std::string& f = args[i];
    // An option whose value is missing fails its own test, falls through to the last branch and is
    // refused.
    if (f == "--seconds" && i + 1 < args.size()) {
      if (!Float(args[++i], t.flight.seconds) || t.flight.seconds < 0 || t.flight.seconds > 600) return false;
    } else if (f == "--seed" && i + 1 < args.size()) {
      float s;
      if (!Float(args[++i], s) || s < 0 || s > 4294967295.0f) return false;
      t.flight.seed = std::uint32_t(s);
    } else if (f == "--blast" && i + 4 < args.size()) {
      float b[4];
      // Each ++i takes one of the four numbers, so i ends on the power and the outer loop goes on
      // with the next option.
      for (float& v : b)
        if (!Float(args[++i], v)) return false;
      t.flight.blast = true;
      t.flight.blastAt = {b[0], b[1], b[2]};
      t.flight.blastPower = b[3];
    } else {
      return false;
    }
  }
  return true;
}

// The columns must keep the order of the "# time x y z" header that FlyItem prints.
std::string Line(float t, const WorldObject& o, int contacts) {
  char b[200];
  std::snprintf(b, sizeof b, "%.2f %.4f %.4f %.4f %.4f %.4f %.4f %d %d", double(t), double(o.m_Centre.x),
                double(o.m_Centre.y), double(o.m_Centre.z), double(o.m_Velocity.x), double(o.m_Velocity.y),
                double(o.m_Velocity.z), int(o.m_PhysicsActive), contacts);
  return b;
}

std::string ThrowPoint(const Vec3& v) {
  char b[96];
  std::snprintf(b, sizeof b, "(%.4f %.4f %.4f)", double(v.x), double(v.y), double(v.z));
  return b;
}

// The callback receives only the object, so the count has to live outside it.
int g_contactSteps = 0;
bool CountContact(WorldObject*) {
  ++g_contactSteps;
  return true;
}

struct Splinters {
  int count = 0;
};

int RunThrow(const Throw& t, std::ostream& out, std::ostream& err) {
  HeadlessWorld world;
  if (!LoadLevel(t.resolved, world, err, "throw")) return 1;
  LoadLocalStrings();  // the item texts of the folder's language
  LoadItemTables();
  BuildItemDefs();
  const ItemDef* def = FindItemDef(t.key);
  if (def) {
    FlyItem(world, *def, t.key, t.flight, out);
  } else {
    err << "throw: no item \"" << t.key << "\" in the game folder's item files\n";
  }
  FreeItemDefs();
  FreeLocalStrings();
  // The definitions are already freed here; def may only be compared with null, not read.
  return def ? 0 : 1;
}

}  // namespace

// The caller must have loaded the level and the item definitions. On return the current collision
// world and the object lists are null, not what they were before.
void FlyItem(HeadlessWorld& world, const ItemDef& def, const std::string& key, const ItemFlight& t, std::ostream& out) {
  LoadFragileMaterials();
  const std::string model = ItemGroundModelPath(def.ModelName);

  OpenModelPacks();
  SetCurrentCollisionWorld(&world);
  LevelPhysics physics(world);
  physics.Install();
  Splinters splinters;
  physics.SetPaneBrokenHook(
      [](const CollideTri* tri, WorldObject*, void* data) {
        static_cast<Splinters*>(data)->count += SpawnShiversFromTriangle(tri, nullptr, false);
      },
      &splinters);
  SafeList objects, ground, mines;
  SetLevelObjectLists(&objects, &ground, &mines);
  // Seeded after loading and just before the body is made, so random draws made earlier cannot
  // change the flight.
  SeedRandom(t.seed);
  const long long movesBefore = PhysicsMoves();

  auto* body = new WorldObject(1, t.at, model.c_str(), true, 0, false);
  if (!body->m_Model) {
    // No model: a small bundle's box.
    body->m_Bounds.min = {-0.05f, -0.05f, -0.05f};
    body->m_Bounds.max = {0.05f, 0.05f, 0.05f};
  }
  // The division is done in float to keep the fraction: a Weight of 250 is passed as 0.25.
  body->InitPhysics(float(def.Weight) / 1000.0f, true);
  g_contactSteps = 0;
  body->SetCallback(0, CountContact, 0);
  body->StartFalling();
  // This assigns the velocity, so it must come before the blast, or it would wipe out any speed
  // the blast gave.
  body->m_Velocity = t.velocity;
  if (t.blast) body->ApplyBlast(t.blastAt, t.blastPower);

  out << "# time x y z vx vy vz active contacts (" << key << ", " << (body->m_Model ? model : "no model") << ", mass "
      << body->m_Mass << ")\n";
  out << Line(0, *body, 0) << "\n";
  // Rounded, because the float step is not exactly 1/60 and truncation could lose a step: 2
  // seconds give 120 steps. With 0 seconds only the starting line and the summary are printed.
  const int steps = int(std::lround(t.seconds / kThrowStep));
  // Negative means it has not happened yet.
  float firstContact = -1, restTime = -1;
  Vec3 firstAt;
  for (int i = 1; i <= steps; ++i) {
    // Both values are taken before the step, so that a change made by this step shows.
    const int before = g_contactSteps;
    const bool wasActive = body->m_PhysicsActive;
    body->Step(kThrowStep);
    const float now = float(i) * kThrowStep;
    if (firstContact < 0 && g_contactSteps > before) {
      firstContact = now;
      firstAt = body->m_Centre;
    }
    // Only the first change from active to inactive counts. The loop runs on after it, so the
    // other objects keep moving.
    if (wasActive && !body->m_PhysicsActive && restTime < 0) restTime = now;
    ObjectList::StepAll(objects, kThrowStep);
    PurgeRemovedObjects(objects);
    // Steps 3, 6, 9 and so on are printed. Of 100 steps the last line is for step 99, and the
    // summary gives the final position.
    if (i % kStepsPerSample == 0) out << Line(now, *body, g_contactSteps) << "\n";
  }
  out << "first contact: "
      << (firstContact < 0 ? std::string("none") : std::to_string(firstContact) + " " + ThrowPoint(firstAt)) << "\n";
  out << "panes broken: " << physics.BrokenPaneCount() << "\n";
  out << "splinters: " << splinters.count << "\n";
  // An inactive body that was never seen to stop, as with no steps at all, gets rest time 0.
  if (body->m_PhysicsActive)
    out << "rest: still moving at " << ThrowPoint(body->m_Centre) << "\n";
  else
    out << "rest: " << ThrowPoint(body->m_Centre) << " at " << (restTime < 0 ? 0.0f : restTime) << "\n";
  out << "moves: " << PhysicsMoves() - movesBefore << "\n";

  delete body;
  DeleteAllObjects(objects);
  ClearTransientRing();
  // The lists are locals of this function, so the global pointers to them must be cleared before
  // it returns.
  SetLevelObjectLists(nullptr, nullptr, nullptr);
  SetCurrentCollisionWorld(nullptr);
  CloseModelPacks();
  ClearFragileMaterials();
}

int CmdThrow(const Args& args, std::ostream& out, std::ostream& err) {
  Throw t;
  if (!ParseThrowArgs(args, t)) {
    err << kThrowUsage;
    return 2;
  }
  // Done before the folder changes, so a relative path still means what the caller typed.
  if (!ResolveLevelArg(t.level, t.game, true, t.resolved, err, "throw")) return 1;
  const std::string old = plat::fs::CurrentFolder();
  std::error_code ec;
  const std::string game = std::filesystem::absolute(t.game, ec).string();
  if (!plat::fs::ChangeFolder(game)) {
    err << "throw: no game folder " << t.game << "\n";
    return 1;
  }
  const int code = RunThrow(t, out, err);
  // Runs whatever RunThrow returned, so the process is back in the caller's folder after a failure
  // too.
  plat::fs::ChangeFolder(old);
  plat::fs::InvalidateCache();
  return code;
}

}  // namespace sqtool
