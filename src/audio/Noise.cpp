#include "audio/Noise.h"

#include <algorithm>

#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "audio/AudioServices.h"
#include "audio/SoundObject.h"
#include "audio/SoundTables.h"
#include "core/Maths.h"

namespace {

std::vector<HeardMarker> gMarkers;

// An enemy's model is shown while the player's side sees it; the seen flag
// of the local side says so whether or not the level hides unseen models.
bool IsShown(const ZMonster& actor) {
  const int local = gMultiPlayer ? gMultiPlayer->LocalSideIndex() : -1;
  if (local < 0 || local >= ZMonster::kSides) return true;
  return actor.SeenBySide[local] != 0;
}

// The first able member of a side allied to the local one that hears the
// noise; null when none does.
ZMonster* LocalHearer(const Vec3& position, float noiseRadius) {
  const int local = gMultiPlayer->LocalSideIndex();
  for (int s = 0; s < kMaxSides; ++s) {
    GameSide* side = gMultiPlayer->Side(s);
    if (!side || gMultiPlayer->Attitude(local, s) != 0) continue;
    for (SafeListIter it(side->m_Members); it.Next();) {
      ZMonster* member = AsActor(it.As<WorldObject>());
      if (!member || member->IsIncapacitated()) continue;
      const float d = Vec3Length(member->m_Position - position);
      const float range = noiseRadius * member->HearVisCam[1];
      // The draw is made only where chance decides, as the hearing test
      // always has.
      const bool sure = range > 0 && d < range / 2;
      if (sure || (range > 0 && d < range && HearsNoise(d, range, SoundRandomFloat()))) return member;
    }
  }
  return nullptr;
}

}  // namespace

void HeardMarker::Rotate(float delta) {
  angle += delta;
  Matrix4 turn, move;
  MatrixRotationY(turn, angle);
  MatrixTranslation(move, position.x, position.y, position.z);
  world = turn * move;
}

bool HearsNoise(float distance, float range, float draw) {
  if (!(range > 0) || !(distance < range)) return false;
  if (distance < range / 2) return true;
  return draw > 2 * (distance - range / 2) / range;
}

void MakeNoise(WorldObject* owner, const Vec3& position, float noiseRadius) {
  ZMonster* actor = AsActor(owner);
  if (!actor) return;
  AudioServices& game = GetAudioServices();
  game.NotifyNoise(actor, noiseRadius);
  if (!gMultiPlayer || actor->SideIndex >= kMaxSides) return;
  const int local = gMultiPlayer->LocalSideIndex();
  if (local < 0 || local >= kMaxSides || gMultiPlayer->Attitude(local, actor->SideIndex) != 1 || IsShown(*actor))
    return;
  ZMonster* hearer = LocalHearer(position, noiseRadius);
  if (!hearer) return;
  auto it =
      std::find_if(gMarkers.begin(), gMarkers.end(), [&](const HeardMarker& m) { return m.actor == actor->GUMID; });
  if (it != gMarkers.end()) {
    if (SoundRandomFloat() < 0.1f) {
      it->position = actor->m_Position;
      it->Rotate(0);
    }
    it->timeLeft = 3;
    return;
  }
  HeardMarker m;
  m.position = actor->m_Position;
  m.actor = actor->GUMID;
  m.Rotate(0);
  gMarkers.insert(gMarkers.begin(), m);
  if (hearer->IsOnLocalSide()) game.NoiseHeard(hearer, actor->m_Position + Vec3(0, 1, 0));
}

const std::vector<HeardMarker>& HeardMarkers() { return gMarkers; }

void StepHeardMarkers(float gameDt, float realDt) {
  for (auto it = gMarkers.begin(); it != gMarkers.end();) {
    it->timeLeft -= gameDt;
    const ZMonster* actor = FindMonsterByGUMID(it->actor, true);
    if (it->timeLeft < 0 || !actor || IsShown(*actor)) {
      it = gMarkers.erase(it);
      continue;
    }
    if (realDt > 0) it->Rotate(realDt);
    ++it;
  }
}

void ClearHeardMarkers() { gMarkers.clear(); }
