// Marks left on the level's surfaces: bullet holes and the blood spots that
// settle into permanent stains. 150 slots reused oldest first, drawn every
// frame on their triangles and written with the effects' save section.
#pragma once
#include <cstdint>

#include "core/MathTypes.h"

class Texture;
class TextReader;
class TextWriter;
struct CollideTri;

inline constexpr int kDecalSlots = 150;
inline constexpr int kDecalBlood = 2;

struct Decal {
  float timeToLive = 0;  // -1 permanent
  Vec3 right, up, vertex;
  Vec3 angles;  // always zero; only saved
  bool visible = false;
  std::int32_t type = -1;  // 2 blood, 0..3 a bullet hole's kind
  CollideTri* triangle = nullptr;
  Texture* texture = nullptr;
  std::int32_t colourOp = 2, alphaOp = 2;
  std::uint32_t colour = 0xFFFFFFFFu;

  bool Alive() const { return timeToLive > 0 || timeToLive == -1.0f; }
};

// What a bullet's arrival knows of its hole.
struct ImpactRecord {
  int kind = 0;
  float timeToLive = -1.0f;
  Vec3 shotStart;
  CollideTri* triangle = nullptr;
  Vec3 point, normal;
  int material = 0;
  Texture* texture = nullptr;
};

class DecalManager {
 public:
  DecalManager() = default;
  DecalManager(const DecalManager&) = delete;
  DecalManager& operator=(const DecalManager&) = delete;

  // Null for a triangle with an edge under 0.25 (or none).
  Decal* AddDecal(int type, float timeToLive, float scale, CollideTri* triangle, const Vec3& centre, const Vec3& axis1,
                  const Vec3& axis2, int material, Texture* texture);
  // Puts out the lights the shot passed, then places the hole.
  Decal* AddImpactDecal(const ImpactRecord& r);
  Decal* PlaceImpactDecal(const ImpactRecord& r);
  // A shot's permanent hole in a pane that held: on the triangle's face
  // towards the shooter. Its slot number (the decal id), or -1.
  int AddHitMark(CollideTri* triangle, const Vec3& point, const Vec3& direction, int material);
  void Step(float gameDt);
  // Queues the visible decals (their step decides which are).
  void Draw() const;
  void RefreshVisibility();
  // A scene object that switches state shows or hides its decals.
  void ToggleFor(const void* object);
  // A triangle leaves the level: its decals stay where they are but forget it.
  void ForgetTriangle(const CollideTri* triangle);

  // After "DecalManager": the live slots oldest first as 1..n.
  void Save(TextWriter& w) const;
  // False (logged) when the block is refused; the slots are then empty.
  bool Load(TextReader& r);

  int Cursor() const { return cursor_; }
  const Decal& Slot(int i) const { return slots_[i]; }
  int LiveCount() const;
  // A texture when none is given: one of the material's pictures.
  static Texture* MaterialDecal(int material);

 private:
  Decal& Next();
  Decal slots_[kDecalSlots];
  int cursor_ = 0;
  // No slot alive or visible since the last step: the step and the draw
  // have nothing to do (a frame of the effect manager pays three passes
  // over the slots otherwise). Anything that hands out or shows a slot
  // clears it.
  bool quiet_ = true;
};

// The manager's decals (null without an effect manager).
DecalManager* Decals();
// The two axes of a surface quad about its normal, turned by an angle.
void SurfaceAxes(const Vec3& normal, float angle, Vec3* axisA, Vec3* axisC);
// A world quad spanned by two axes with a depth bias.
void QueueBiasedQuad(Texture* texture, const Vec3& at, const Vec3& axis1, const Vec3& axis2, float size1, float size2,
                     int colourOp, int alphaOp, std::uint32_t colour, bool noDepthTest, float bias);
