/*
 * Keeps every playing sound as a node in the list of its group and gives callers a handle of node,
 * id and group. The Play methods create an object and pass it to Start, which links it or frees
 * it. Tick steps the sounds and removes those that ended, while UpdateGroups stops and resumes
 * whole groups as the screen, pause and level state change. The lists own nodes and sounds, so
 * every use of a handle first goes through FindValid.
 */
#include "audio/SoundManager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "audio/AudioServices.h"
#include "core/Log.h"
#include "core/Options.h"
#include "game/GameModes.h"

SoundManager* gSoundManager = nullptr;

void PlayUiSound(const char* name) {
  if (gSoundManager && name) gSoundManager->PlayUi(name);
}

namespace {

bool IsTacticalScreen(ScreenId s) {
  return s == ScreenId::MainHud || s == ScreenId::TimedMessage || s == ScreenId::RecorderPanel;
}

// The node must already be out of its list; Unlink sees to that.
void Destroy(SoundNode* node) {
  SoundObject::Free(node->sound);
  delete node;
}

}  // namespace

SoundManager::SoundManager() { ApplyVolumes(); }

SoundManager::~SoundManager() { FreeGroups(); }

// The ambient switch silences every flat sound, interface and voice included. The caller owns the
// result until it passes it to Start.
SoundObject* SoundManager::CreateFlat(const char* name, bool loop) {
  if (!name || !*name || !gConfig.AmbientSoundEnable) return nullptr;
  SoundObject* s = SoundObject::Create(std::string("Sounds\\") + name, false, false);
  s->position = Vec3{};
  s->followsListener = false;
  s->playFlags = loop ? kSoundLoop : 0;
  return s;
}

SoundObject* SoundManager::Create3D(const char* name, const Vec3& position, float minDistance, float maxDistance,
                                    float noiseRadius, WorldObject* owner, int /*spare*/, bool frequencyControl) {
  if (!name || !*name) return nullptr;
  // Noise comes before the switch for effects, so actors are heard in the game even when the
  // player has effects turned off. A missing name makes no noise.
  if (owner) MakeNoise(owner, position, noiseRadius);
  if (!gConfig.FXSoundEnable) return nullptr;
  SoundObject* s = SoundObject::Create(std::string("Sounds\\") + name, true, frequencyControl);
  s->position = position;
  s->minDistance = minDistance;
  s->maxDistance = maxDistance;
  return s;
}

// Whether the group may sound in the present game state. Both pause states matter to kGroupWorld
// alone; the interface and voice groups go on even during a level change.
bool SoundManager::MayPlay(int group) const {
  if (allGroupsOn_) return true;
  AudioServices& services = GetAudioServices();
  const bool tactical = IsTacticalScreen(services.HudState());
  const bool changing = services.IsLevelChanging();
  switch (group) {
    case kGroupTactical:
      return tactical && !changing;
    case kGroupInterface:
    case kGroupVoice:
      return true;
    case kGroupWorld:
      return tactical && !services.IsPaused() && !services.IsHardPaused() && !changing;
    case kGroupPausable:
      return !changing;
    default:
      return false;
  }
}

// Takes ownership of the object in every case: it is linked into the group or freed. An empty
// handle means it did not start.
SoundHandle SoundManager::Start(SoundObject* object, int group, bool stopOnPause) {
  if (!object) return {};
  // A sound asked for while its group is stopped is refused, not kept for the resume.
  if (group < 0 || group >= kSoundGroups || GetAudioServices().IsLevelChanging() || !object->buffer ||
      (groups_[group].stopped && !allGroupsOn_)) {
    SoundObject::Free(object);
    return {};
  }
  // Distances, position and listener are set before Play, so the sound does not begin with stale
  // placement.
  if (object->is3D && !object->followsListener) {
    const float at[3] = {object->position.x, object->position.y, object->position.z};
    object->buffer->SetDistances(object->minDistance, object->maxDistance);
    object->buffer->SetPosition(at);
    UpdateListener(object, false);
  }
  SoundGroup& g = groups_[group];
  object->buffer->SetVolume(g.volume);
  object->buffer->Play(object->playFlags & kSoundLoop);
  auto* node = new SoundNode;
  node->sound = object;
  node->stopped = allGroupsOn_ ? false : g.stopped;
  node->stopOnPause = stopOnPause;
  // Ids run 1..INT32_MAX and start again at 1.
  g.nextId = g.nextId >= INT32_MAX || g.nextId < 0 ? 1 : g.nextId + 1;
  // The id tells this node from an earlier one at the same address, since the allocator may hand
  // out freed storage again.
  node->id = g.nextId;
  // New nodes go in at the head, so each list runs from newest to oldest.
  node->next = g.head;
  if (g.head) g.head->prev = node;
  g.head = node;
  return {node, node->id, group};
}

SoundHandle SoundManager::PlayAmbient(const char* name, bool loop) {
  return Start(CreateFlat(name, loop), kGroupTactical, false);
}

SoundHandle SoundManager::PlayUi(const char* name) { return Start(CreateFlat(name, false), kGroupInterface, false); }

SoundHandle SoundManager::PlayAt(const char* name, const Vec3& position, float minDistance, float maxDistance,
                                 float noiseRadius, WorldObject* owner, int spare, bool frequencyControl,
                                 bool stopOnPause) {
  return Start(Create3D(name, position, minDistance, maxDistance, noiseRadius, owner, spare, frequencyControl),
               kGroupWorld, stopOnPause);
}

SoundHandle SoundManager::PlayVoice(const char* name, bool loop) {
  return Start(CreateFlat(name, loop), kGroupVoice, false);
}

// The node is looked up in its group's list, never read through the handle:
// a stale handle may point at freed storage.
SoundNode* SoundManager::FindValid(const SoundHandle& h) const {
  if (!h.node || h.group < 0 || h.group >= kSoundGroups) return nullptr;
  // Live nodes have distinct addresses, so the first match decides. If its id differs, the handle
  // belonged to a node since deleted.
  for (SoundNode* n = groups_[h.group].head; n; n = n->next)
    if (n == h.node) return n->id == h.id ? n : nullptr;
  return nullptr;
}

bool SoundManager::IsValid(const SoundHandle& h) const { return FindValid(h) != nullptr; }

// Also deletes the node, so a caller walking the list must read next beforehand. A node without a
// prev is the head.
void SoundManager::Unlink(int group, SoundNode* node) {
  if (node->prev)
    node->prev->next = node->next;
  else
    groups_[group].head = node->next;
  if (node->next) node->next->prev = node->prev;
  Destroy(node);
}

// A stale or empty handle does nothing, so stopping twice does no harm.
void SoundManager::StopHandle(const SoundHandle& h) {
  if (SoundNode* n = FindValid(h)) Unlink(h.group, n);
}

void SoundManager::SetHandlePosition(const SoundHandle& h, const Vec3& position) {
  if (SoundNode* n = FindValid(h)) n->sound->SetPosition(position);
}

void SoundManager::ApplyGroupVolume(int group) {
  SoundGroup& g = groups_[group];
  // Volume runs from -10000 up to 0, the loudest: -12000 becomes -10000 and 300 becomes 0. Start
  // reads the stored value for later sounds; those already playing are changed below.
  g.volume = std::max(-10000, std::min(0, baseVolume_[group]));
  for (SoundNode* n = g.head; n; n = n->next)
    if (!n->finished && n->sound->buffer) n->sound->buffer->SetVolume(g.volume);
}

// Voices follow the ambient volume and interface sounds the effects volume, although CreateFlat
// checks the ambient switch for both. kGroupPausable stays at full volume.
void SoundManager::ApplyVolumes() {
  baseVolume_[kGroupTactical] = AmbientSoundVolume();
  baseVolume_[kGroupVoice] = AmbientSoundVolume();
  baseVolume_[kGroupInterface] = FxSoundVolume();
  baseVolume_[kGroupWorld] = FxSoundVolume();
  baseVolume_[kGroupPausable] = 0;
  for (int g = 0; g < kSoundGroups; ++g) ApplyGroupVolume(g);
}

// Works in two passes: the first steps the sounds and only marks those that ended, the second
// frees them once the batch of updates is closed.
void SoundManager::Tick(float /*gameDt*/, float realDt) {
  // One batch of settings a frame: the listener once, then every sound.
  plat::sound::BeginUpdates();
  UpdateListenerFromCamera();
  for (int g = 0; g < kSoundGroups; ++g)
    for (SoundNode* n = groups_[g].head; n; n = n->next)
      if (!n->stopped && !n->finished && !SoundObject::Step(n->sound, realDt)) n->finished = true;
  plat::sound::EndUpdates();
  for (int g = 0; g < kSoundGroups; ++g)
    for (SoundNode* n = groups_[g].head; n;) {
      // Read first, because Unlink deletes the node.
      SoundNode* next = n->next;
      if (n->finished) Unlink(g, n);
      n = next;
    }
}

// Acts only when a group's permission changes. Without stopAll, nodes lacking stopOnPause play on
// in a stopped group, while Start refuses new ones.
void SoundManager::UpdateGroups(bool stopAll) {
  for (int gi = 0; gi < kSoundGroups; ++gi) {
    SoundGroup& g = groups_[gi];
    if (MayPlay(gi)) {
      if (!g.stopped) continue;
      g.stopped = false;
      // Play is called for every unfinished node, including those that were left running during
      // the stop.
      for (SoundNode* n = g.head; n; n = n->next)
        if (!n->finished) {
          if (n->sound->buffer) n->sound->buffer->Play(n->sound->playFlags & kSoundLoop);
          n->stopped = false;
        }
    } else if (!g.stopped) {
      g.stopped = true;
      for (SoundNode* n = g.head; n; n = n->next)
        if (!n->finished && (stopAll || n->stopOnPause)) {
          if (n->sound->buffer) n->sound->buffer->Stop();
          n->stopped = true;
        }
    }
  }
}

// Voice and interface sounds outlive the level. A group that was already stopped is skipped by
// UpdateGroups; freeing it ends whatever still ran there.
void SoundManager::OnLevelUnload() {
  UpdateGroups(true);
  for (int g : {kGroupTactical, kGroupWorld, kGroupPausable}) FreeGroup(g);
}

void SoundManager::FreeGroup(int group) {
  if (group < 0 || group >= kSoundGroups) return;
  while (SoundNode* n = groups_[group].head) Unlink(group, n);
}

void SoundManager::FreeGroups() {
  for (int g : {kGroupVoice, kGroupTactical, kGroupInterface, kGroupWorld, kGroupPausable}) FreeGroup(g);
}

// Counts nodes, not audible sounds: stopped ones are included, and an ended one counts until Tick
// removes it.
int SoundManager::PlayingCount(int group) const {
  int n = 0;
  if (group < 0 || group >= kSoundGroups) return 0;
  for (SoundNode* s = groups_[group].head; s; s = s->next) ++n;
  return n;
}
