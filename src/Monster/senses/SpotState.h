// The spotting and light state an actor carries: the list of observers that
// have a line of sight to it with the time each still needs to notice it,
// and the light at the actor (the lightmap light and the light sources),
// cached until the actor moves. Kept inside the actor record and saved with
// it under "SeeMeInfo".
#pragma once
#include <cstdint>

#include "core/MathTypes.h"

class TextReader;
class TextWriter;
class ZMonster;

inline constexpr float kNotSpotted = 1000000.0f;

// A stamp no list had before (never 0).
std::uint64_t NewSpotListStamp();

// One observer of the owner (small-block pool).
struct SpottedByEntry {
  ZMonster* observer = nullptr;
  float time = 0;  // seconds still needed; 1,000,000 = lost
  float age = 0;   // seconds since the observer last looked
  std::uint8_t looked = 0;
  SpottedByEntry* next = nullptr;
  int observerGumid = -1;  // kept for the references a save resolves later
};

// Where one observer's entry stood in a target's list (null: none), good
// while the list keeps the stamp it had then: the sight table keeps one per
// pair so that the update needs no walk to it.
struct SpotEntryMemo {
  SpottedByEntry* entry = nullptr;
  std::uint64_t stamp = 0;  // 0: not looked up yet
};

struct SpotState {
  SpotState() = default;
  SpotState(const SpotState&) = delete;
  SpotState& operator=(const SpotState&) = delete;
  ~SpotState() { ClearSpottedBy(); }

  Vec3 lastLookedAt;
  int savedPose = -1;
  int savedWalkType = 0;
  std::uint8_t lightStale = 1;
  float lightmapLight = -1;
  float dynamicLight = -1;  // -1: stale
  float lightQuery[2] = {};
  Vec3 lastLightSample{kNotSpotted, kNotSpotted, kNotSpotted};
  ZMonster* observerUnderTest = nullptr;
  SpottedByEntry* spottedBy = nullptr;
  // Changed by everything that adds, drops or re-points an entry: a memo of
  // an older stamp may name a freed entry.
  std::uint64_t listStamp = NewSpotListStamp();

  // Frees the list.
  void ClearSpottedBy();
  SpottedByEntry* FindObserver(const ZMonster* observer) const;
  // A new entry at the head of the list (null when the pool is exhausted).
  SpottedByEntry* AddObserver(ZMonster* observer, float time);
  // The least time left among observers allied (attitude 0) to the side as
  // that side sees them; 1,000,000 for none. 0 or less: the side spotted it.
  float MinTimeForSide(int side) const;
  int Count() const;
  // Drops the entry (and frees it).
  void Remove(SpottedByEntry* entry);
  // Drops every entry of the observer.
  void RemoveObserver(const ZMonster* observer);

  // "SeeMeInfo": a "Spec" per entry with an observer (time, age, looked,
  // observer GUMID), "LastLookedAt", "SavedPose", "SavedWalkType",
  // "LightStale", "LightmapLight", "LastLightSample".
  void Save(TextWriter& w) const;
  // Entries whose times are no number are dropped; observers are filled
  // later from their GUMIDs (ResolveObservers); the light is made stale.
  // False when the record is damaged (what was read stays).
  bool Load(TextReader& r);
  // Fills observers still unknown from their GUMIDs (the dead included) and
  // drops the entries whose observer does not exist.
  void ResolveObservers();
};

// The enemies an actor has seen lately, each with a timer (the AI's cover
// and reaction code reads it). An entry without an actor ends the first batch.
struct SeenEnemy {
  ZMonster* actor = nullptr;
  float timer = 0;
};
struct SeenEnemyList {
  SeenEnemy* items = nullptr;
  int count = 0, capacity = 0;
  SeenEnemyList() = default;
  SeenEnemyList(const SeenEnemyList&) = delete;
  SeenEnemyList& operator=(const SeenEnemyList&) = delete;
  ~SeenEnemyList() { Clear(); }
  void Clear();
  void Add(ZMonster* actor, float timer);
  void RemoveAt(int index);
  int Find(const ZMonster* actor) const;
};
