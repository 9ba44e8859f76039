// What lies under the cursor: the world point, the ground below a point, the
// actors by side, and the classification the hover and click choices use.
#include <cmath>

#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/BodyModels.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "collision/CollideTri.h"
#include "collision/CollisionWorld.h"
#include "core/Maths.h"
#include "core/SafeList.h"
#include "models/MeshObject.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "platform/window/Window.h"
#include "tactical/camera/TacticalCamera.h"
#include "tactical/controller/Controller.h"
#include "ui/KeyBindings.h"
#include "world/World.h"

namespace {

// The level's solid surfaces under the cursor, and the ground probe's.
constexpr std::uint32_t kWorldPickFlags = 0x1009f;
constexpr std::uint32_t kGroundFlags = 0x1009f;
constexpr float kRayLength = 424.27502f;

}  // namespace

// Undoes the projection's scale, then the view. Vectors are rows here, so the inverse view's first
// three rows are the camera's axes and its fourth is the eye. The centre pixel, 400, 300 of 800 by
// 600, gives v = (0, 0, 1) and so the third row as direction.
bool Controller::ScreenRay(int x, int y, Vec3* from, Vec3* direction) {
  Matrix4 view, projection;
  float w = 0, h = 0;
  if (!m_Host.PickView(&view, &projection, &w, &h) || !(w > 0) || !(h > 0)) return false;
  // Both scales are divisors below. The negated greater-than also turns away NaN, which a plain
  // less-than would let through.
  if (!(std::fabs(projection.m[0][0]) > 1e-6f) || !(std::fabs(projection.m[1][1]) > 1e-6f)) return false;
  // Pixels are mapped to -1 to 1 before the scale is divided out: x 600 of 800 gives 2 * 600 / 800
  // - 1 = 0.5. The y term is negated because pixel rows grow downwards.
  const Vec3 v((2.0f * float(x) / w - 1.0f) / projection.m[0][0], -(2.0f * float(y) / h - 1.0f) / projection.m[1][1],
               1.0f);
  Matrix4 inv;
  if (!MatrixInverse(inv, nullptr, view)) return false;
  Vec3 d(v.x * inv.m[0][0] + v.y * inv.m[1][0] + v.z * inv.m[2][0],
         v.x * inv.m[0][1] + v.y * inv.m[1][1] + v.z * inv.m[2][1],
         v.x * inv.m[0][2] + v.y * inv.m[1][2] + v.z * inv.m[2][2]);
  const float len = std::sqrt(LengthSq(d));
  if (!(len > 1e-6f)) return false;
  *direction = d * (1.0f / len);
  *from = Vec3(inv.m[3][0], inv.m[3][1], inv.m[3][2]);
  return Finite(*from) && Finite(*direction);
}

bool Controller::ProjectToScreen(const Vec3& p, float* x, float* y) {
  Matrix4 view, projection;
  float w = 0, h = 0;
  if (!m_Host.PickView(&view, &projection, &w, &h)) return false;
  Matrix4 vp;
  MatrixMultiply(vp, view, projection);
  const float cx = p.x * vp.m[0][0] + p.y * vp.m[1][0] + p.z * vp.m[2][0] + vp.m[3][0];
  const float cy = p.x * vp.m[0][1] + p.y * vp.m[1][1] + p.z * vp.m[2][1] + vp.m[3][1];
  const float cw = p.x * vp.m[0][3] + p.y * vp.m[1][3] + p.z * vp.m[2][3] + vp.m[3][3];
  // In a perspective view cw is near zero or negative for a point beside or behind the eye.
  // Dividing by it would blow the point up or mirror it onto the screen.
  if (!(cw > 1e-4f)) return false;
  *x = (cx / cw + 1.0f) * 0.5f * w;
  *y = (1.0f - cy / cw) * 0.5f * h;
  return std::isfinite(*x) && std::isfinite(*y);
}

// Height replaces the point's y when absolute is set and is added otherwise: a hit at y 2 with
// height 1 gives 1 or 3. A miss still writes out, so callers must look at the return value. A null
// out just refreshes the cached pick.
bool Controller::PickWorldPoint(Vec3* out, float height, bool absolute) {
  // The cache holds for one cursor position within one frame and one view:
  // a click while the camera scrolls goes to the point under it now.
  TacticalCamera* cam = m_Host.Camera();
  // Frame number in the upper half, view stamp in the lower: frame 5 with view stamp 3 gives
  // 0x500000003, so a change of either makes the pick stale.
  const std::uint64_t stamp = (std::uint64_t(m_Host.FrameNumber()) << 32) ^ std::uint64_t(cam ? cam->m_ViewStamp : 0u);
  if (m_CursorX != m_PickX || m_CursorY != m_PickY || stamp != m_PickStamp) {
    // The key is stored before the pick is tried, so a miss is remembered too and not repeated for
    // the same cursor and stamp.
    m_PickX = m_CursorX, m_PickY = m_CursorY, m_PickStamp = stamp;
    m_PickHit = false;
    m_PickOwner = nullptr;
    Matrix4 view, projection;
    float w = 0, h = 0;
    CollisionWorld* world = CurrentCollisionWorld();
    if (world && m_Host.PickView(&view, &projection, &w, &h) && m_CursorX >= 0 && m_CursorY >= 0 &&
        float(m_CursorX) < w && float(m_CursorY) < h) {
      PickView pv;
      pv.width = w, pv.height = h, pv.projection = projection, pv.view = view;
      SegmentHit hit;
      m_PickHit = world->PickScreenRay(pv, float(m_CursorX), float(m_CursorY), kWorldPickFlags, 0xFFFFFFFFu, hit);
      m_PickPoint = m_PickHit ? hit.m_Point : Vec3();
      m_PickNormal = m_PickHit ? hit.m_Normal : Vec3();
      m_PickOwner = m_PickHit && hit.m_Tri ? hit.m_Tri->owner : nullptr;
    }
  }
  if (out) {
    *out = m_PickPoint;
    out->y = absolute ? height : out->y + height;
  }
  return m_PickHit;
}

// Probes 200 units straight down from the point; where nothing is hit, the point itself counts as
// ground. The result is kept without the height, so the same point asked for with another height
// needs no new probe.
Vec3 Controller::PickGroundPoint(const Vec3& point, float height) {
  if (point.x != m_GroundIn.x || point.y != m_GroundIn.y || point.z != m_GroundIn.z) {
    m_GroundIn = point;
    m_GroundOut = point;
    CollisionWorld* world = CurrentCollisionWorld();
    if (world && Finite(point)) {
      Vec3 from = point, to = point - Vec3(0, 200, 0);
      SegmentHit hit;
      if (world->TestSegment(from, to, kGroundFlags, 0xFFFFFFFFu, hit)) m_GroundOut = hit.m_Point;
    }
  }
  return m_GroundOut + Vec3(0, height, 0);
}

// Finds the nearest actor whose model the ray hits before the level's surface ends it. A null
// accept lets every actor with a model through and adds the corpses. The hit point is written only
// when an actor is found.
ZMonster* Controller::ActorUnderCursor(int x, int y, bool (*accept)(ZMonster*, void*), void* ctx, Vec3* hit) {
  // The ray and the level's reach along it hold for one cursor position
  // within one frame and one view, as the world pick's: a frame's several
  // asks (hover, mode marks, classification) cast it once.
  TacticalCamera* cam = m_Host.Camera();
  const std::uint64_t stamp = (std::uint64_t(m_Host.FrameNumber()) << 32) ^ std::uint64_t(cam ? cam->m_ViewStamp : 0u);
  CollisionWorld* world = CurrentCollisionWorld();
  if (x != m_ActorRayX || y != m_ActorRayY || stamp != m_ActorRayStamp || world != m_ActorRayWorld) {
    m_ActorRayX = x, m_ActorRayY = y, m_ActorRayStamp = stamp, m_ActorRayWorld = world;
    m_ActorRayOk = ScreenRay(x, y, &m_ActorRayFrom, &m_ActorRayDir);
    // Nothing behind the level's surfaces.
    m_ActorRayLimit = kRayLength;
    if (m_ActorRayOk && world) {
      Vec3 a = m_ActorRayFrom, b = m_ActorRayFrom + m_ActorRayDir * kRayLength;
      SegmentHit level;
      // The slack of 0.3 keeps a body that touches the surface or sinks slightly into it
      // selectable: with a wall at 10, model hits short of 10.3 still count.
      if (world->TestSegment(a, b, kWorldPickFlags, 0xFFFFFFFFu, level))
        m_ActorRayLimit = std::sqrt(LengthSq(level.m_Point - m_ActorRayFrom)) + 0.3f;
    }
  }
  if (!m_ActorRayOk) return nullptr;
  const Vec3 from = m_ActorRayFrom, dir = m_ActorRayDir;
  const float limit = m_ActorRayLimit;
  ZMonster* best = nullptr;
  float bestDistance = limit;
  const auto test = [&](ZMonster* a) {
    if (!a->m_Model || (accept && !accept(a, ctx))) return;
    // A cheap sphere round the body first.
    const Vec3 centre = a->m_Position + Vec3(0, 0.9f, 0);
    // As dir has unit length, this is the distance along the ray to the point closest to the
    // centre. A negative value means that the centre lies behind the eye.
    const float along = Dot(centre - from, dir);
    if (along < 0 || LengthSq(from + dir * along - centre) > 1.6f * 1.6f) return;
    float d = 0;
    if (RayHitsModel(a->m_Model, from, dir, &d) && d < bestDistance) {
      bestDistance = d;
      best = a;
    }
  };
  senses::ForEachActor(test);
  // Corpses have left their sides; only the plain classification asks for them.
  if (SafeList* dead = accept ? nullptr : ActorNeighbours().DeadActors())
    for (SafeListIter it(*dead); it.Next();)
      if (ZMonster* a = AsActor(it.As<WorldObject>())) test(a);
  if (best && hit) *hit = from + dir * bestDistance;
  return best;
}

namespace {

struct SideCtx {
  int local;
};

// Asks for the attitude of the actor's side towards the local one, in that order. Without a
// manager, or with a side out of range, nobody is hostile.
bool HostileTo(const ZMonster* a, int local) {
  return gMultiPlayer && local >= 0 && local < ZMonster::kSides && a->SideIndex < ZMonster::kSides &&
         gMultiPlayer->Attitude(a->SideIndex, local) == atHostile;
}

bool SeenOrVisible(const ZMonster* a, int local) { return senses::IsSeenBy(*a, local) || a->IsVisible(); }

}  // namespace

ZMonster* Controller::NonHostileActorUnderCursor(int x, int y) {
  if (plat::window::IsKeyDown(KeyBindings::KeyForAction(BoundAction::ForceAttack))) return nullptr;
  SideCtx ctx{m_Host.LocalSide()};
  return ActorUnderCursor(
      x, y, [](ZMonster* a, void* c) { return !a->IsDead() && !HostileTo(a, static_cast<SideCtx*>(c)->local); }, &ctx);
}

// Any living actor of a different side qualifies, hostile or not. The filter runs inside the
// search, so an actor out of sight doesn't hide a visible one standing behind it.
ZMonster* Controller::OtherSideActorUnderCursor(int x, int y, Vec3* hit) {
  SideCtx ctx{m_Host.LocalSide()};
  return ActorUnderCursor(
      x, y,
      [](ZMonster* a, void* c) {
        const int local = static_cast<SideCtx*>(c)->local;
        return !a->IsDead() && a->SideIndex != local && SeenOrVisible(a, local);
      },
      &ctx, hit);
}

ZMonster* Controller::OwnActorUnderCursor(int x, int y) {
  struct Ctx {
    int side;
  } ctx{m_Host.LocalSide()};
  return ActorUnderCursor(
      x, y, [](ZMonster* a, void* c) { return a->SideIndex == static_cast<Ctx*>(c)->side && !a->IsDead(); }, &ctx);
}

// The nearest actor decides alone: if it fits no kind, such as an enemy neither seen nor visible,
// the answer is false and the level's object behind it isn't tried. Whenever false is returned,
// out is back at its defaults.
bool Controller::ClassifyUnderCursor(int x, int y, CursorTarget* out) {
  *out = CursorTarget{};
  ZMonster* a = ActorUnderCursor(x, y, nullptr, nullptr);
  if (!a) {
    // The level's objects: light switches, doors and gates, then passages.
    World* w = CurrentWorld();
    CollisionWorld* cw = CurrentCollisionWorld();
    // The cached pick belongs to m_CursorX and m_CursorY, so objects can be told only at that
    // position. PickWorldPoint must run before the m_Pick members are read, as it brings them up
    // to date.
    if (!cw || x != m_CursorX || y != m_CursorY || !PickWorldPoint(nullptr, 0, false) || !m_PickOwner) return false;
    // A level without its scene (the tools, the tests) holds stand-in
    // objects: they are no switch of any kind.
    const auto* mesh = dynamic_cast<const MeshObject*>(static_cast<const CollisionObject*>(m_PickOwner));
    out->point = m_PickPoint;
    out->normal = m_PickNormal;
    out->object = mesh;
    if (w && mesh) {
      // The first match wins, in the order light switch, two-state object, passage, quest object.
      // A switch that a quest also waits for is therefore reported as a switch, without its event.
      if (const auto light = w->m_LightSwitchOf.find(mesh); light != w->m_LightSwitchOf.end()) {
        out->kind = ckLightSwitch;
        out->value = light->second;
        return true;
      }
      if (const int index = w->TwoStateIndexOf(mesh); index >= 0) {
        out->kind = ckSwitch;
        out->value = index;
        return true;
      }
    }
    // A ladder or stair with a mark at each end: the squad passes through.
    for (std::size_t i = 0; i < cw->m_Ladders.size(); ++i) {
      const CollisionWorld::Ladder& l = cw->m_Ladders[i];
      if (l.object && l.object == m_PickOwner && l.ends[0] && l.ends[1]) {
        out->kind = ckPassage;
        out->value = int(i);
        return true;
      }
    }
    // An object whose use the level's quests wait for.
    if (w && mesh)
      if (const auto event = w->m_QuestEventOf.find(mesh); event != w->m_QuestEventOf.end()) {
        out->kind = ckQuestObject;
        out->event = event->second;
        return true;
      }
    *out = CursorTarget{};
    return false;
  }
  const int local = m_Host.LocalSide();
  out->actor = a;
  // Death is asked before side, so an own corpse is reported as a dead actor.
  if (a->IsDead()) {
    out->kind = ckDeadActor;
    return true;
  }
  if (a->SideIndex == local) {
    out->kind = ckOwnActor;
    return true;
  }
  const bool force = plat::window::IsKeyDown(KeyBindings::KeyForAction(BoundAction::ForceAttack));
  const bool hostile = gMultiPlayer && local >= 0 && local < ZMonster::kSides && a->SideIndex < ZMonster::kSides &&
                       gMultiPlayer->Attitude(a->SideIndex, local) == atHostile;
  const bool seen = senses::IsSeenBy(*a, local);
  // The force attack key makes a target of any other side's actor. A target neither seen nor
  // visible falls through to the false at the end and isn't tried as a friend.
  if (hostile || force) {
    if (seen || a->IsVisible()) {
      out->kind = ckHostileActor;
      return true;
    }
  } else if (a != MainSelected() && a->Name && *a->Name && a->IsVisible()) {
    out->kind = ckFriendlyActor;
    return true;
  }
  *out = CursorTarget{};
  return false;
}

WorldObject* Controller::UsableObjectUnderCursor(int x, int y) {
  Vec3 from, dir;
  if (!ScreenRay(x, y, &from, &dir)) return nullptr;
  const float len = std::sqrt(LengthSq(dir));
  if (!(len > 1e-6f)) return nullptr;
  dir = dir * (1.0f / len);
  constexpr float kReach = 424.27502f, kItemRadius = 0.35f;
  // The ground items first: the nearest along the ray whose small box the ray
  // passes through.
  WorldObject* best = nullptr;
  float bestAlong = kReach;
  SafeList* ground = LevelLists().ground;
  if (!ground) return nullptr;
  for (SafeListIter it(*ground); it.Next();) {
    WorldObject* o = it.As<WorldObject>();
    GroundItem* g = AsGroundItem(o);
    if (!g || o->m_Removed || !g->GetItem()) continue;
    const Vec3 centre = o->m_Position + Vec3(0, 0.15f, 0);
    const float along = Dot(centre - from, dir);
    // bestAlong shrinks with each find, so the nearest item along the ray wins, not the one best
    // centred: an item at 9 that the ray passes at 0.3 beats one at 12 passed at 0.1.
    if (along < 0 || along > bestAlong) continue;
    const Vec3 off = centre - (from + dir * along);
    if (LengthSq(off) > kItemRadius * kItemRadius) continue;
    best = o;
    bestAlong = along;
  }
  return best;
}
