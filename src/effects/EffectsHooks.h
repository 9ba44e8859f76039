// What the effects ask of the layers above them (the shell's clock, pause
// and screen, the controller and camera, the sound manager, the quests'
// key places) and of subsystems not built yet (the tactical AI, the
// network game and the recorder). Actors and combat, below the effects, are
// called directly. The game's composition root installs the real answers
// (app/AppEffectsHooks.cpp); tests install recording ones. The defaults
// answer "nothing" and log it.
//
// The sound seam: the effect manager owns the sound device and steps the
// sound manager once a frame. OpenSoundDevice runs when the manager is made,
// TickSoundManager at the end of every Tick, CloseSoundDevice when it goes;
// the audio code fills these three.
#pragma once
#include <cstdint>

#include "core/HookTable.h"
#include "game/GameModes.h"

struct EffItem;
class Item;
class ZMonster;
struct ShootData;
struct ArrivalRecord;
struct Vec3;

class EffectsHooks : public HookTable {
 public:
  EffectsHooks() : HookTable("EffectsHooks") {}

  // ---- the shell ----
  SQ_HOOK_R(Shell, FrameMode, CurrentGameState, (), FrameMode::Tactical)
  SQ_HOOK_R(Shell, ScreenId, CurrentHudState, (), ScreenId::MainHud)
  // Slow motion off and any of pause, hard pause or system pause set.
  SQ_HOOK_R(Shell, bool, IsGamePaused, (), false)
  // The clock's bullet time for a bullet of that life (seconds).
  SQ_HOOK(Shell, RequestBulletTime, (float /*life*/))

  // ---- the controller ----
  // The controller holds the item as a marker of its current mode.
  SQ_HOOK_R(Controller, bool, IsModeSubject, (EffItem*), false)
  // KilledEnemy for the shooter and its target (and the hard pause when the
  // event asks for it).
  SQ_HOOK(Controller, PostKilledEnemy, (ZMonster* /*shooter*/, ZMonster* /*target*/))
  // One of the player's men noticed an armed charge lying at the point: the
  // automatic camera's Grenade event (with its pause when flagged).
  SQ_HOOK(Controller, PostChargeNoticed, (ZMonster* /*actor*/, const Vec3& /*at*/))
  // An explosion's blast shakes the tactical camera (once per explosion id).
  SQ_HOOK(Controller, ShakeCamera, (const Vec3& /*centre*/, float /*amplitude*/, float /*duration*/, int /*id*/))

  // ---- tactical AI ----
  // The target's side hears of the attack (event 6).
  SQ_HOOK(TacticalAi, TellAttacked, (ZMonster* /*target*/, ZMonster* /*shooter*/))

  // ---- sound ----
  SQ_HOOK(Audio, OpenSoundDevice, ())
  SQ_HOOK(Audio, CloseSoundDevice, ())
  SQ_HOOK(Audio, TickSoundManager, (float /*game*/, float /*real*/))
  SQ_HOOK_R(Audio, bool, IsVoiceBusy, (ZMonster*), false)
  SQ_HOOK(Audio, SayPhrase, (ZMonster*, const char* /*event*/))
  // A world sound of the sound manager at a point (impacts, ricochets).
  SQ_HOOK(Audio, PlaySoundAt, (const char* /*name*/, const Vec3& /*at*/, float /*near*/, float /*far*/))
  // A looping world sound picked from an event list of the sound tables (a
  // shell's flight): its number, -1 for none; moved with its shell, stopped.
  SQ_HOOK_R(Audio, int, StartLoopSound, (const char* /*list*/, const Vec3& /*at*/, float /*near*/, float /*far*/), -1)
  SQ_HOOK(Audio, MoveLoopSound, (int /*sound*/, const Vec3& /*at*/))
  SQ_HOOK(Audio, StopLoopSound, (int /*sound*/))

  // ---- the quests ----
  // An explosion of the named explosive: each key place holding the centre
  // raises its quest event.
  SQ_HOOK(Quests, ExplosionAtKeyPlaces, (const char* /*explosive*/, const Vec3& /*centre*/))

  // ---- network and recorder ----
  // (The recorder's state: game/RecorderState.h.)
  // Game message 30: the server removed a networked effect.
  SQ_HOOK(Network, SendEffectRemoved, (EffItem*))
  // Game message 31: a networked bullet arrived.
  SQ_HOOK(Network, SendBulletArrived, (ShootData*, const ArrivalRecord&))
};

EffectsHooks& GetEffectsHooks();
// Null restores the defaults; the caller keeps ownership.
void SetEffectsHooks(EffectsHooks* hooks);

// Where this machine stands (its network role: MultiPlayer/Manager.h): a recording played back, or
// recording.
bool IsPlayback();
bool IsRecording();
// A networked match runs with this machine as its server.
bool IsServerOfRunningMatch();
// This machine decides what happens (explosions, traps, ricochets): it is
// neither a network client nor playing a recording back.
bool DecidesOutcomes();
