// The level's glass as moving bodies and shots meet it. Every glass triangle
// of one object gathers the same damage, and a triangle breaks when its
// damage reaches 0.7. The world scene's fragile objects are the glass of a
// level loaded with its scene; a level loaded without it (tools, tests) keeps
// the damage of each pane by the same rule.
#pragma once
#include "core/HookTable.h"
#include "core/MathTypes.h"

class CollisionWorld;
class WorldObject;
struct CollideTri;

inline constexpr float kGlassBreaks = 0.7f;

// How a body or a shot met the glass.
struct GlassContact {
  WorldObject* by = nullptr;  // the body; null for a shot or a blast
  Vec3 point;
  Vec3 direction;  // of the body's flight or of the shot; may be zero
  float speed = 0;
};

class LevelGlass {
 public:
  virtual ~LevelGlass() = default;
  // The level whose glass this is.
  virtual const CollisionWorld* Level() const = 0;
  // A fragile object of the level owns the triangle's mesh.
  virtual bool HasPane(const CollideTri* triangle) = 0;
  virtual bool IsTriangleBroken(const CollideTri* triangle) = 0;
  // Every glass triangle of the triangle's object gathers the strength.
  virtual void Hit(const CollideTri* triangle, float strength, const GlassContact& contact) = 0;
  // A shot's hit mark stays with the triangle until it breaks.
  virtual void AttachDecal(const CollideTri* triangle, int decal) = 0;
};

// The glass of the current level with its scene, or null.
LevelGlass* CurrentLevelGlass();
void SetCurrentLevelGlass(LevelGlass* glass);

// A shot as the glass test reads it: the point hit lies at start + direction
// x length x hit fraction.
struct ShotLine {
  Vec3 start;
  Vec3 direction;  // unit
  float length = 0;
  float hitFraction = 0;
};

// What the glass asks of the effects.
class GlassHooks : public HookTable {
 public:
  GlassHooks() : HookTable("GlassHooks") {}
  // A bullet's hit mark on the triangle, of its material; its decal id, or -1.
  SQ_HOOK_R(Effects, int, CreateHitMark,
            (const CollideTri* /*triangle*/, const Vec3& /*point*/, const Vec3& /*direction*/, int /*material*/), -1)
};
inline GlassHooks& GlassNeighbours() { return HookSlot<GlassHooks>::Get(); }
