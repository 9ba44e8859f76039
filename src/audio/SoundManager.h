// The sound manager: every sound the game plays by name goes into one of
// five groups, each with its own rule for when it may sound, its own volume
// and its own list of playing sounds. A group is what is silenced and
// restarted when the screen, the pause or the level changes. Every play call
// returns a handle by value that can stop, move or re-level its sound later;
// a stale handle does nothing.
#pragma once
#include <cstdint>

#include "audio/SoundObject.h"
#include "core/MathTypes.h"

class WorldObject;

enum SoundGroupIndex : int {
  kGroupTactical = 0,  // ambience, the options' test sound
  kGroupInterface = 1,
  kGroupWorld = 2,     // positional sounds of the level
  kGroupPausable = 3,  // no play call uses it
  kGroupVoice = 4,
  kSoundGroups = 5,
};

struct SoundNode {
  SoundObject* sound = nullptr;
  bool finished = false;
  bool stopped = false;
  bool stopOnPause = false;
  std::int32_t id = 0;
  SoundNode* next = nullptr;
  SoundNode* prev = nullptr;
};

struct SoundHandle {
  SoundNode* node = nullptr;
  std::int32_t id = 0;
  int group = kSoundGroups;  // none
  bool IsEmpty() const { return node == nullptr; }
};

struct SoundGroup {
  SoundNode* head = nullptr;
  std::int32_t nextId = 0;
  bool stopped = false;
  int volume = 0;
};

class SoundManager {
 public:
  SoundManager();
  ~SoundManager();
  SoundManager(const SoundManager&) = delete;
  SoundManager& operator=(const SoundManager&) = delete;

  // Flat sound at the listener; null for an empty name or with ambient sounds off.
  SoundObject* CreateFlat(const char* name, bool loop);
  // 3D sound; null for an empty name or with sound effects off. An owner's
  // noise is heard by the sides first, even with sound effects off.
  SoundObject* Create3D(const char* name, const Vec3& position, float minDistance, float maxDistance, float noiseRadius,
                        WorldObject* owner, int spare, bool frequencyControl);
  SoundHandle Start(SoundObject* object, int group, bool stopOnPause);

  SoundHandle PlayAmbient(const char* name, bool loop);
  SoundHandle PlayUi(const char* name);
  SoundHandle PlayAt(const char* name, const Vec3& position, float minDistance, float maxDistance, float noiseRadius,
                     WorldObject* owner, int spare, bool frequencyControl, bool stopOnPause);
  SoundHandle PlayVoice(const char* name, bool loop);

  void StopHandle(const SoundHandle& handle);
  void SetHandlePosition(const SoundHandle& handle, const Vec3& position);
  bool IsValid(const SoundHandle& handle) const;

  void ApplyVolumes();
  void Tick(float gameDt, float realDt);
  void UpdateGroups(bool stopAll);
  void OnScreenChange() { UpdateGroups(true); }
  void OnPauseChange() { UpdateGroups(false); }
  // Level unload: the level's sounds stop, then groups 0, 2 and 3 are emptied
  // (their sounds belong to the level being left).
  void OnLevelUnload();
  void SetAllGroupsOn(bool on) { allGroupsOn_ = on; }
  bool MayPlay(int group) const;
  void FreeGroups();

  // Stops and frees every sound of one group.
  void FreeGroup(int group);

  const SoundGroup& Group(int group) const { return groups_[group]; }
  int PlayingCount(int group) const;
  // Test hook: the id the group hands out next is this one plus one.
  void SetNextId(int group, std::int32_t id) { groups_[group].nextId = id; }

 private:
  SoundNode* FindValid(const SoundHandle& handle) const;
  void Unlink(int group, SoundNode* node);
  void ApplyGroupVolume(int group);

  SoundGroup groups_[kSoundGroups];
  int baseVolume_[kSoundGroups] = {};
  bool allGroupsOn_ = false;
};

// The one sound manager of the game (null before the set-up and after shutdown).
extern SoundManager* gSoundManager;
// An interface sound of that name (nothing without the sound manager).
void PlayUiSound(const char* name);
