// The sight table: one record per ordered pair of actors, remembering the
// points and the result of the last line-of-sight ray (from the eyes and
// from the weapon in each pose), the view-cone test and the smoke that
// blocked last time, so that a pair that has not moved casts no ray.
#pragma once
#include <cstdint>
#include <vector>

#include "Monster/senses/SpotState.h"
#include "core/MathTypes.h"

class ZMonster;

inline constexpr int kSightIdBase = 1000000;
inline constexpr float kSightStale = 1000000.0f;
// A record's eye answer whose ray waits until a question needs it.
inline constexpr std::uint8_t kSightNotCast = 2;

// The fields every question reads come first, in the record's first 40
// bytes: a frame walks all n * n records and waits on their cache lines.
struct SightRecord {
  Vec3 eye{kSightStale, kSightStale, kSightStale};
  float yaw = kSightStale;  // observer yaw at the last view-cone test
  Vec3 target{kSightStale, kSightStale, kSightStale};
  std::uint8_t eyeBlocked = 0;
  std::uint8_t inCone = 0;
  std::uint8_t weaponBlocked[3] = {};
  int smokeEffect = -1;
  int smokePuff = -1;
  Vec3 weaponTarget{kSightStale, kSightStale, kSightStale};
  Vec3 weaponEye[3] = {{kSightStale, kSightStale, kSightStale},
                       {kSightStale, kSightStale, kSightStale},
                       {kSightStale, kSightStale, kSightStale}};
  SpotEntryMemo spot;  // the observer's entry in the target's spot list
};

class SightTable {
 public:
  // Rows for the given actors; each actor's m_Id becomes 1000000 + its row.
  void Build(const std::vector<ZMonster*>& actors);
  void Free();
  // Every cached eye and target point back to 1,000,000.
  void ResetAll();
  // The actor's row, or -1 when its id names no row or another actor's.
  int RowOf(const ZMonster* actor) const;
  SightRecord* Record(int observerRow, int targetRow);
  int Size() const { return n_; }

  // Counters for tools and benchmarks.
  long long rays = 0;
  long long cacheHits = 0;

 private:
  int n_ = 0;
  std::vector<ZMonster*> rows_;
  std::vector<SightRecord> records_;
};

// The level's table (empty until built).
SightTable& TheSightTable();
// Numbers every member of every side (sides in index order) and makes the table.
void BuildSightTable();
void FreeSightTable();
void InvalidateSightTable();

// The smoke test of a segment with a record's cache: false when a puff blocks it.
bool SmokeClear(const Vec3& eye, const Vec3& target, int* effect, int* puff);

// The view half-angle of an aim kind (pocket2: an item in doll pocket 2).
float ViewHalfAngleFor(int aimKind, bool pocket2, bool hasWeapon, const struct ScopeFacts* scope);

// Whether an actor that is alive and able belongs to a side hostile to the
// local side and the actor notices it.
bool ActorSeesEnemy(ZMonster* actor);
