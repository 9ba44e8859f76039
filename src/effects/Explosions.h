// Explosives and their explosions: the fuse of a thrown grenade or launched
// shell (timers of kinds 1, 2), the contact that sets it off, the blast
// itself (fragments flying as bullets) and the blast wave, a sphere growing
// at 15 units a second that pushes and hurts each actor and object it
// passes once. The deciding machine (single player, server, recorder)
// draws the seed; the explosion's own draws all follow it.
#pragma once
#include <cstdint>
#include <vector>

#include "core/MathTypes.h"

struct EffItem;
struct ExplosionWave;
class Item;
class ItemDef;
class WorldObject;
class TextReader;
class TextWriter;
class ZMonster;

// What one explosion is made of; also what a peer repeats.
struct ExplosionRecord {
  std::int32_t objectId = -1;
  Vec3 position;
  std::int32_t seed = 0;
  const char* sound = nullptr;
  std::int32_t firstEffectId = -1;
  // Fragments that hit an actor: index, GUMID, body part.
  struct Hit {
    std::int32_t fragment = 0;
    std::int32_t gumid = -1;
    std::int32_t part = 0;
  };
  std::vector<Hit> hits;
};

// The figures of an explosive's definition (a grenade weapon or
// ammunition, or a mine).
struct ExplosiveFigures {
  int type = -1;  // grenade type; -1 a mine
  int fragments = 0;
  float fragmentReach = 0;
  float waveDistance = 0, waveForce = 0, fragmentDamage = 1;
  float fuseMin = 0, fuseMax = 0, secondMin = -1, secondMax = -1;
  float smoke = 0;  // a smoke grenade's seconds of emission
  const char* sound = nullptr;
};
bool FiguresOf(const ItemDef* def, ExplosiveFigures& out);

// The fuse of the item's world object starts; `owner` answers for it.
void ArmExplosive(Item* item, ZMonster* owner);
// After a physics step with a contact: false ends the callback.
bool ExplosiveContactCallback(WorldObject* explosive);
// The timers' calls (their data is the world object).
void MarkFuseBurnt(void* explosive);
// An explosive's timer or trail ends by other means than its own call or
// the explosion: its explosive's state stops pointing at it.
void ForgetExplosiveEffect(EffItem* effect);
void FireSecondStage(void* explosive);
// Goes off now (not on a client or in playback).
void DetonateExplosive(WorldObject* explosive);
// The record of the last explosion this machine decided (its fragment hits
// for the console), or null before the first.
const ExplosionRecord* LastDecidedExplosion();
// The explosion of a record, on every machine.
void Explode(ExplosionRecord& record);
// One fragment as the blast threw it (for the tools): where it flew, where
// it ended (what it hit, or its full reach) and how hard.
struct FragmentFlight {
  Vec3 direction, start, end;
  float speedFactor = 1;
  bool hit = false;
  int gumid = -1, part = 0;  // an actor hit
};
// Fragments and the wave; the number of fragments made. `flights`, when
// given, gets each fragment.
int ExplosionBlast(ExplosionRecord& record, WorldObject* explosive, const ItemDef* def, ZMonster* owner,
                   std::vector<FragmentFlight>* flights = nullptr);

// Makes the wave (type 10, game time) in the running list.
EffItem* CreateExplosionWave(const Vec3& centre, const ItemDef* def, ZMonster* master);
// The shell a step of the wave covers: [from, to]; false when the wave ends
// after it. The step that passes the distance still reaches the distance.
bool WaveShell(float lastRadius, float radius, float distance, float* from, float* to);
bool StepExplosionWave(void* wave, float dt);
void FreeExplosionWave(void* wave, int reason);
// Time passes on the strategic map: the wave hits at once, settled, whatever
// it would still have reached (within its distance).
void ApplyWaveEverywhere(void* wave);

// The danger timer's call: once one of this machine's side sees the
// explosive, the whole side is warned and the timer ends.
void WarnOfExplosive(void* explosive);
// The wave's save block ("ID", "Center", "Radius", "LastRadius", "Weapon"
// by definition index, "Master" by GUMID). A load that names no explosive
// or is damaged is dropped (logged): null.
void SaveExplosionWave(TextWriter& w, const void* wave);
EffItem* LoadExplosionWave(TextReader& r);
// Registers the fuse timers' calls for loaded timers.
void InstallExplosiveTimers();
// Actors about to lay down that explosive drop their orders.
void ForgetPutDownsOf(std::int32_t objectId, const Item* item);

// The ammunition whose bullets are an explosion's fragments.
const ItemDef* FragmentAmmunition();
