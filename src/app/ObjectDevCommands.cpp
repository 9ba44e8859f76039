#include "app/ObjectDevCommands.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "app/AppControllerHooks.h"
#include "app/AppGroundHooks.h"
#include "app/CommandFiles.h"
#include "app/DevArgs.h"
#include "app/DevCollision.h"
#include "app/Hooks.h"
#include "app/WorldServices.h"
#include "collision/CollideTri.h"
#include "collision/CollisionWorld.h"
#include "console/Console.h"
#include "core/Maths.h"
#include "core/SafeList.h"
#include "effects/Explosions.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "models/MeshObject.h"
#include "objects/ExplosionWave.h"
#include "objects/GroundItem.h"
#include "objects/LevelPhysics.h"
#include "objects/ObjectLists.h"
#include "objects/WorldObject.h"
#include "world/Fragile.h"
#include "world/SceneObject.h"
#include "world/World.h"

namespace {

constexpr float kBlastReach = 5.0f;

// The words of a command after its name, with "at x y z" (or any keyword
// and numbers) taken off the end.
struct Words {
  std::vector<std::string> words;
  bool Take(const char* keyword, float* out, int n) {
    const int size = int(words.size());
    if (size < n + 1 || words[std::size_t(size - n - 1)] != keyword) return false;
    for (int i = 0; i < n; ++i)
      if (!DevFiniteNumber(words[std::size_t(size - n + i)].c_str(), out[i])) return false;
    words.resize(std::size_t(size - n - 1));
    return true;
  }
  // A last word that is a number in [lo, hi].
  bool TakeNumber(float& out, float lo, float hi) {
    if (words.size() < 2 || !DevFiniteNumber(words.back().c_str(), out) || out < lo || out > hi) return false;
    words.pop_back();
    return true;
  }
  std::string Joined() const {
    std::string s;
    for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
    return s;
  }
};

Words WordsOf(int argc, char** argv) {
  Words w;
  for (int i = 1; i < argc; ++i) w.words.emplace_back(argv[i]);
  return w;
}

// Where the commands act: the loaded level with its object list, or the
// DEMO level's collision alone with a list of the commands' own. There the
// commands bring a physics step of their own for their length; in a level
// the game's physics works.
struct Playground {
  CollisionWorld* world = nullptr;
  SafeList* list = nullptr;
  bool headless = false;
  std::unique_ptr<LevelPhysics> own;
  PhysicsLevel* saved = nullptr;
  Playground() = default;
  Playground(const Playground&) = delete;
  Playground& operator=(const Playground&) = delete;
  ~Playground() {
    if (own) SetPhysicsLevel(saved);
  }
};

// Kept for the whole run (a blast may push them later); never freed at exit,
// when the models they hold are gone already.
SafeList& HeadlessObjects() {
  static SafeList* list = new SafeList;
  return *list;
}

bool Prepare(const char* command, Playground& p) {
  const bool level = CurrentWorld() && LevelLists().ground && CurrentCollisionWorld();
  p.world = level ? CurrentCollisionWorld() : DevCollisionLevel(command);
  if (!p.world) return false;
  p.headless = !level;
  p.list = level ? LevelLists().ground : &HeadlessObjects();
  if (p.headless) {
    p.own = std::make_unique<LevelPhysics>(*p.world);
    p.own->SetPaneBrokenHook(&BreakLevelPane, nullptr);
    p.saved = CurrentPhysicsLevel();
    SetPhysicsLevel(p.own.get());
  }
  return true;
}

// The point under the cursor, else under the camera, else the given one.
bool TargetPoint(Vec3& out) {
  Vec3 p;
  if (!PickCursorWorldPoint(&p) && !TacticalCameraPosition(&p)) return false;
  DropPointToGround(p + Vec3(0, 2, 0), out);
  return true;
}

std::string V(const Vec3& v) {
  char b[80];
  std::snprintf(b, sizeof b, "(%.2f %.2f %.2f)", double(v.x), double(v.y), double(v.z));
  return b;
}

// A new item lying in the playground, shown and free to take.
GroundItem* DropNewItem(ItemDef& def, Playground& p, const Vec3& at) {
  // The ground object holds it.
  GroundItem* ground = DropItemInto(nullptr, p.list, MakeItem(&def).release(), at, true);
  ground->TakeFromGround = 1;
  ground->SetVisible(true);
  return ground;
}

void Launched(const char* command, Playground& p, WorldObject* o) {
  if (!p.headless) return;
  SettleObject(o);
  ConsolePrintf(o->m_PhysicsActive ? "%s: still moving at %s." : "%s: came to rest at %s.", command,
                V(o->m_Centre).c_str());
}

ItemDef* ItemNamed(const char* command, const std::string& key) {
  ItemDef* def = key.empty() ? nullptr : FindItemDef(key);
  if (!def && !key.empty()) ConsolePrintf("%s: no item is called \"%s\".", command, key.c_str());
  return def;
}

void DevDrop(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "near") return DevDropNear(argc, argv);
  Words w = WordsOf(argc, argv);
  float at[3] = {};
  const bool given = w.Take("at", at, 3);
  float n = 1;
  w.TakeNumber(n, 1, 50);
  ItemDef* def = ItemNamed(argv[0], w.Joined());
  if (!def) return ConsolePrint("Usage: dev_drop KEY [n] [at x y z] | KEY near WHO [DIST] [locked]");
  Playground p;
  if (!Prepare(argv[0], p)) return;
  Vec3 point{at[0], at[1], at[2]};
  if (!given && !TargetPoint(point))
    return ConsolePrintf("%s: nothing is under the cursor; say where: at x y z.", argv[0]);
  const int count = int(n);
  for (int i = 0; i < count; ++i) {
    // A small spiral, so that a handful lands as a heap, not as one body.
    const float a = float(i) * 2.4f, r = 0.12f * std::sqrt(float(i));
    const Vec3 start = point + Vec3(r * std::cos(a), 1.5f + 0.05f * float(i), r * std::sin(a));
    WorldObject* o = DropNewItem(*def, p, start);
    o->SetAngles(0, a, 0);
    o->StartFalling();
    Launched(argv[0], p, o);
  }
  ConsolePrintf("%s: %d x %s dropped over %s.", argv[0], count, def->Name.c_str(), V(point).c_str());
}

void DevToss(int argc, char** argv) {
  Words w = WordsOf(argc, argv);
  // "arm" last: an explosive flies armed (its fuse, trail and flight sound).
  const bool arm = !w.words.empty() && w.words.back() == "arm";
  if (arm) w.words.pop_back();
  float from[3] = {}, to[3] = {};
  const bool given = w.Take("to", to, 3) && w.Take("from", from, 3);
  float speed = 8;
  w.TakeNumber(speed, 0.1f, 60);
  ItemDef* def = ItemNamed(argv[0], w.Joined());
  if (!def) return ConsolePrint("Usage: dev_toss KEY [speed] [from x y z to x y z] [arm]");
  Playground p;
  if (!Prepare(argv[0], p)) return;
  Vec3 start{from[0], from[1], from[2]}, target{to[0], to[1], to[2]};
  if (!given) {
    if (!TacticalCameraPosition(&start) || !PickCursorWorldPoint(&target))
      return ConsolePrintf("%s: no camera view; say where: from x y z to x y z.", argv[0]);
  }
  const Vec3 d = target - start;
  const float len = std::sqrt(LengthSq(d));
  if (!(len > 0.01f)) return ConsolePrintf("%s: the two points are the same.", argv[0]);
  WorldObject* o = DropNewItem(*def, p, start);
  o->StartFalling();
  o->m_Velocity = d * (speed / len);
  o->m_SpinAxis = {0, 0, 1};
  o->m_SpinRate = 3;
  ConsolePrintf("%s: %s thrown from %s at %.1f units a second.", argv[0], def->Name.c_str(), V(start).c_str(),
                double(speed));
  if (arm) {
    GroundItem* ground = AsGroundItem(o);
    Item* item = ground ? ground->m_Item : nullptr;
    if (item && item->Grenade && !p.headless) {
      item->Grenade->Grenade = o;
      ArmExplosive(item, MainSelected());
      ConsolePrintf("%s: it flies armed.", argv[0]);
    } else {
      ConsolePrintf("%s: %s is no explosive that arms here; it flies unarmed.", argv[0], def->Name.c_str());
    }
  }
  Launched(argv[0], p, o);
}

void BlastList(SafeList* list, const Vec3& point, float power, int& pushed) {
  if (!list) return;
  for (SafeListIter it(*list); it.Next();) {
    auto* o = static_cast<WorldObject*>(it.Value());
    if (!o || o->m_Removed || LengthSq(o->m_Centre - point) > kBlastReach * kBlastReach) continue;
    if (o->ApplyBlast(point, power) >= 0) ++pushed;
  }
}

// Scene objects take the wave of the demo's hand grenade (pushed and
// damaged); glass within reach and in clear sight of the point breaks.
void BlastSceneAt(const Vec3& point, float power, int& pushed) {
  ExplosionWave wave;
  wave.Center = point;
  wave.Radius = kBlastReach;
  wave.Weapon = FindItemDef("Defensive Hand Grenade M61");
  const std::vector<SceneObject*> objects = SceneObjects();  // a blast may destroy some
  int destroyed = 0;
  for (SceneObject* o : objects) {
    if (LengthSq(o->m_Centre - point) > kBlastReach * kBlastReach || !o->IsReachableFrom(point)) continue;
    const float r = o->OnBlast(wave, power);
    destroyed += r >= 1000000.0f;
    pushed += r >= 0;
  }
  int panes = 0;
  if (World* w = CurrentWorld())
    for (FragileObject* f : w->m_Fragile) {
      const Vec3 c = (f->object->m_BoxMin + f->object->m_BoxMax) * 0.5f;
      Vec3 from = point, to = c;
      SegmentHit hit;
      if (LengthSq(c - point) > kBlastReach * kBlastReach || w->TestSegment(from, to, 0x41F, 0, hit)) continue;
      const int before = f->BrokenCount();
      f->HitAt(point, nullptr);
      panes += f->BrokenCount() > before;
    }
  if (destroyed || panes) ConsolePrintf("dev_blast: %d object(s) destroyed, %d pane(s) broken.", destroyed, panes);
}

// The demo hand grenade's own wave from the point: the effect the explosion
// makes, which spreads over the next frames and pushes and hurts the actors
// and objects it reaches in clear sight. Those standing within its reach
// are named now.
void BlastWaveAt(const char* command, const Vec3& point) {
  const ItemDef* grenade = FindItemDef("Defensive Hand Grenade M61");
  ExplosiveFigures f;
  if (!grenade || !FiguresOf(grenade, f)) return ConsolePrintf("%s: the game has no hand grenade.", command);
  if (!CreateExplosionWave(point, grenade, nullptr)) return ConsolePrintf("%s: no effects run here.", command);
  ConsolePrintf("%s: the wave of %s from %s, %.1f units of force %.0f.", command, grenade->Name.c_str(),
                V(point).c_str(), double(f.waveDistance), double(f.waveForce));
  int within = 0;
  senses::ForEachActor([&](ZMonster* a) {
    if (a->IsDead() || Vec3Distance(a->m_Position, point) > f.waveDistance || !a->HasClearLineFrom(point)) return;
    ++within;
    ConsolePrintf("%s: it reaches %s at %.1f.", command, a->Name ? a->Name : "someone",
                  double(Vec3Distance(a->m_Position, point)));
  });
  if (!within) ConsolePrintf("%s: nobody stands within its reach.", command);
}

void DevBlast(int argc, char** argv) {
  Words w = WordsOf(argc, argv);
  w.words.insert(w.words.begin(), argv[0]);  // TakeNumber leaves the first word
  float at[3] = {};
  const bool given = w.Take("at", at, 3);
  const bool wave = w.words.size() == 2 && w.words[1] == "wave";
  if (wave) w.words.pop_back();
  float power = 100;
  if (!wave) w.TakeNumber(power, 0, 100000);
  if (w.words.size() != 1) return ConsolePrint("Usage: dev_blast [power | wave] [at x y z]");
  Playground p;
  if (!Prepare(argv[0], p)) return;
  Vec3 point{at[0], at[1], at[2]};
  if (!given && !TargetPoint(point))
    return ConsolePrintf("%s: nothing is under the cursor; say where: at x y z.", argv[0]);
  if (wave) {
    if (p.headless) return ConsolePrintf("%s: a wave needs a loaded level.", argv[0]);
    return BlastWaveAt(argv[0], point);
  }
  int pushed = 0;
  if (p.headless) {
    BlastList(p.list, point, power, pushed);
    for (SafeListIter it(*p.list); it.Next();) SettleObject(static_cast<WorldObject*>(it.Value()));
  } else {
    BlastList(LevelLists().objects, point, power, pushed);
    BlastList(LevelLists().ground, point, power, pushed);
    BlastList(LevelLists().mines, point, power, pushed);
    BlastSceneAt(point, power, pushed);
  }
  ConsolePrintf("%s: %d object(s) pushed from %s with power %.0f.", argv[0], pushed, V(point).c_str(), double(power));
}

}  // namespace

void RegisterObjectDevCommands(Console& console) {
  console.RegisterCommand(DevDrop, "dev_drop", true);
  console.RegisterCommand(DevToss, "dev_toss", true);
  console.RegisterCommand(DevBlast, "dev_blast", true);
  RegisterCommandFileCommands(console);
}
