// Muzzle flashes: a short-lived mesh at the flash point of a firing weapon
// that grows from a small to a large version of the same flash shape (the
// blend runs in a vertex program), drawn additively with the level's
// transparent objects. WeaponFireFx holds the two pairs of flash meshes and
// the program; a shot effect (item type 4) owns one MuzzleFlash for 0.1 s of
// game time.
//
// Our weapon models hold the barrel along +z, so a flash's length runs along
// the flash point's z axis and its width across x and y; the roll turns it
// about z.
#pragma once
#include <cstdint>
#include <memory>

#include "core/MathTypes.h"
#include "models/MeshObject.h"

struct EffItem;
struct WeaponInfo;
class ZMonster;

// The flash program and its saved pixel states, made on the first draw.
class FireFlashRenderer {
 public:
  std::uint32_t stateBlock = 0;
  std::uint32_t vertexShader = 0;

  // Sets c0..c3 (world x view x projection, transposed), c4 = (0, 0, 0,
  // alpha), c5 = (phase, 0, 0, 0) and captures the pixel states; false
  // (nothing to draw) without a device or program.
  bool Begin(const Matrix4& world, float alpha, float phase);
  // The captured pixel states back, z writes on.
  void End();
  // Lets go of the program and state block (a lost device, shutdown).
  void Release();
};

// The constants Begin writes (tests read them back).
struct FlashConstants {
  float transform[16];  // c0..c3
  float colour[4];      // c4
  float blend[4];       // c5
};
FlashConstants ComputeFlashConstants(const Matrix4& world, const Matrix4& view, const Matrix4& projection, float alpha,
                                     float phase);

class WeaponFireFx {
 public:
  // Loads "Actors\flash_min.act", "flash_max.act" (kind 1) and
  // "flash2_min.act", "flash2_max.act" (kind 2) from the model packs or
  // plain files, each cloned to position plus one texture coordinate.
  WeaponFireFx();
  ~WeaponFireFx();
  WeaponFireFx(const WeaponFireFx&) = delete;
  WeaponFireFx& operator=(const WeaponFireFx&) = delete;

  // The pair of a flash kind (1 or 2); false for any other kind or when a
  // mesh of the pair is missing.
  bool Pair(int kind, MeshObject** small, MeshObject** large) const;

  std::unique_ptr<MeshObject> small[2];
  std::unique_ptr<MeshObject> large[2];
  FireFlashRenderer renderer;
};

extern WeaponFireFx* gWeaponFireFx;
void CreateWeaponFireFx();
void FreeWeaponFireFx();

class MuzzleFlash : public MeshObject {
 public:
  MuzzleFlash();
  ~MuzzleFlash() override;

  // Takes the weapon's flash kind: the mesh pair, duration 0.1, visible.
  // False (and nothing set) without WeaponFireFx, for another kind or a
  // missing mesh.
  bool Attach(const WeaponInfo* weapon);
  // phase += dt / duration.
  void Advance(float dt);
  // The flash point's world matrix; the box follows.
  void Place(const Matrix4& pointWorld);
  // Scale by length and width, the roll, then the point's matrix.
  Matrix4 Transform() const;
  void Render(bool unused) override;
  float DistanceTo(const Vec3& point) const override;

  const WeaponInfo* weapon = nullptr;
  MeshObject* smallMesh = nullptr;
  MeshObject* largeMesh = nullptr;
  float phase = 0;
  float flashAlpha = 0;
  float duration = 0;
  Matrix4 world = Matrix4::Identity();
  bool visible = false;
  float roll = 0;
};

// The global list of live flashes (the level's effect meshes).
void AddMuzzleFlash(MuzzleFlash* flash);
void RemoveMuzzleFlash(MuzzleFlash* flash);

// The flash's alpha `elapsed` seconds into its 0.1 s: 0.625 at the start,
// 1.125 at 0.04 s, 0 at the end.
float ShotFlashAlpha(float elapsed);

// The shot effect (type 4) of a shot of `weapon` by `shooter`: a flash at the
// flash point of the shooter's weapon model (`start` without one), following
// the gun for 0.1 s. Null when the weapon has no flash.
EffItem* CreateShotEffect(ZMonster* shooter, const WeaponInfo* weapon, const Vec3& start);
// The shooter of a shot effect, or null.
ZMonster* ShotEffectShooter(const EffItem* item);
