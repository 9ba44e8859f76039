/*
 * Shows the player where an unseen enemy was heard. MakeNoise passes a noise on to the audio
 * services, then looks for a listener among the local side and its allies; if one hears a hidden
 * enemy, a marker is put at the enemy's position or an existing one is renewed. StepHeardMarkers
 * ages and turns the markers and removes those whose enemy is gone or has come into view, and
 * DrawHeardMarkers draws what remains. All of them work on one shared list, where a marker refers
 * to its actor by GUMID, not by pointer, so it can outlive the actor.
 */
#include "audio/Noise.h"

#include <algorithm>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "audio/AudioServices.h"
#include "audio/SoundObject.h"
#include "audio/SoundTables.h"
#include "core/Maths.h"
#include "platform/d3d/Device.h"
#include "render/RenderContext.h"

namespace {

// Newest first. MakeNoise looks an actor up before adding, so it keeps one marker per actor.
std::vector<HeardMarker> gMarkers;

// An enemy's model is shown while the player's side sees it; the seen flag
// of the local side says so whether or not the level hides unseen models.
bool IsShown(const ZMonster& actor) {
  const int local = senses::LocalSide();
  // Without a valid local side, each actor counts as shown, and so gets no marker.
  if (local < 0 || local >= ZMonster::kSides) return true;
  return senses::IsSeenBy(actor, local);
}

// The first able member of a side allied to the local one that hears the
// noise; null when none does.
ZMonster* LocalHearer(const Vec3& position, float noiseRadius) {
  const int local = gMultiPlayer->LocalSideIndex();
  for (int s = 0; s < kMaxSides; ++s) {
    GameSide* side = gMultiPlayer->Side(s);
    // Attitude 0 stands for an ally here, while MakeNoise takes 1 for an enemy.
    if (!side || gMultiPlayer->Attitude(local, s) != 0) continue;
    for (SafeListIter it(side->m_Members); it.Next();) {
      ZMonster* member = AsActor(it.As<WorldObject>());
      if (!member || member->IsIncapacitated()) continue;
      const float d = Vec3Length(member->m_Position - position);
      // The listener's own hearing scales the noise: a radius of 20 and a factor of 0.5 give a
      // range of 10.
      const float range = noiseRadius * member->m_Perception.HearVisCam[1];
      // The draw is made only where chance decides, as the hearing test
      // always has.
      const bool sure = range > 0 && d < range / 2;
      // The order of the tests matters: the random number is drawn only between half the range and
      // the full range, so other cases do not advance the random sequence.
      if (sure || (range > 0 && d < range && HearsNoise(d, range, SoundRandomFloat()))) return member;
    }
  }
  return nullptr;
}

}  // namespace

// Rebuilds the matrix from the angle and the position, so Rotate(0) serves to apply a changed
// position.
void HeardMarker::Rotate(float delta) {
  angle += delta;
  Matrix4 turn, move;
  MatrixRotationY(turn, angle);
  MatrixTranslation(move, position.x, position.y, position.z);
  // Turn first, then move: the marker spins about its own axis. The other order would swing it
  // round the world's origin.
  world = turn * move;
}

// Certain within half the range, impossible from the full range on, and falling evenly between.
// With a range of 20, a noise at 8 is heard, and one at 15 needs a draw above 2 * (15 - 10) / 20 =
// 0.5.
bool HearsNoise(float distance, float range, float draw) {
  // Written as negations so that a NaN fails too; it also keeps zero out of the division below.
  if (!(range > 0) || !(distance < range)) return false;
  if (distance < range / 2) return true;
  return draw > 2 * (distance - range / 2) / range;
}

void MakeNoise(WorldObject* owner, const Vec3& position, float noiseRadius) {
  ZMonster* actor = AsActor(owner);
  if (!actor) return;
  AudioServices& game = GetAudioServices();
  // Comes before the tests below, so the services learn of an actor's noise even when no marker
  // can follow.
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
    // A further noise moves the marker only one time in ten, so it trails a moving enemy instead
    // of following each step.
    if (SoundRandomFloat() < 0.1f) {
      it->position = actor->m_Position;
      it->Rotate(0);
    }
    // Renewed even if the marker did not move, so an enemy who keeps making noise stays marked.
    it->timeLeft = 3;
    return;
  }
  AddHeardMarker(*actor);
  // Reported only for a new marker, and only if the listener is on the local side and not merely
  // allied to it.
  if (hearer->IsOnLocalSide()) game.NoiseHeard(hearer, actor->m_Position + Vec3(0, 1, 0));
}

const std::vector<HeardMarker>& HeardMarkers() { return gMarkers; }

void StepHeardMarkers(float gameDt, float realDt) {
  for (auto it = gMarkers.begin(); it != gMarkers.end();) {
    // Lifetime runs on game time but the turning below on real time, so markers still spin while
    // game time stands still.
    it->timeLeft -= gameDt;
    const ZMonster* actor = FindMonsterByGUMID(it->actor, true);
    if (it->timeLeft < 0 || !actor || IsShown(*actor)) {
      // erase returns the next marker, so the loop must not step on as well.
      it = gMarkers.erase(it);
      continue;
    }
    if (realDt > 0) it->Rotate(realDt);
    ++it;
  }
}

void ClearHeardMarkers() { gMarkers.clear(); }

void AddHeardMarker(const ZMonster& actor) {
  HeardMarker m;
  m.position = actor.m_Position;
  m.actor = actor.GUMID;
  // Fills in the world matrix, which drawing uses directly.
  m.Rotate(0);
  gMarkers.insert(gMarkers.begin(), m);
}

void DropHeardMarkers(const ZMonster& actor) {
  std::erase_if(gMarkers, [&](const HeardMarker& m) { return m.actor == actor.GUMID; });
}

namespace {

// The layout must match the vertex format set in DrawHeardMarkers: three floats, then a 32-bit
// colour.
struct MarkerVertex {
  float x, y, z;
  std::uint32_t colour;
};

// Two four-sided pyramids joined at their square, over the head of a
// standing man; faces alternate light and dark so the turn shows.
const std::vector<MarkerVertex>& MarkerMesh() {
  // Built once, on first use: 8 triangles, 24 vertices, with the tips at heights 2.5 and 1.9.
  static const std::vector<MarkerVertex> mesh = [] {
    constexpr float kMiddle = 2.2f, kHalfHeight = 0.3f, kRadius = 0.18f;
    const float corners[4][2] = {{kRadius, 0}, {0, kRadius}, {-kRadius, 0}, {0, -kRadius}};
    std::vector<MarkerVertex> v;
    for (int tip = 0; tip < 2; ++tip)
      for (int i = 0; i < 4; ++i) {
        // Adding the tip number shifts the pattern by one face, so a light face above meets a dark
        // one below.
        const std::uint32_t colour = ((i + tip) & 1) ? 0xffffb020u : 0xffa05a00u;
        const float* a = corners[i];
        const float* b = corners[(i + 1) % 4];
        v.push_back({0, kMiddle + (tip ? -kHalfHeight : kHalfHeight), 0, colour});
        v.push_back({a[0], kMiddle, a[1], colour});
        v.push_back({b[0], kMiddle, b[1], colour});
      }
    return v;
  }();
  return mesh;
}

}  // namespace

void DrawHeardMarkers() {
  namespace d3d = plat::d3d;
  d3d::Device* dev = gRender.device;
  if (gMarkers.empty() || !dev) return;
  const d3d::RenderState states[] = {d3d::D3DRS_LIGHTING, d3d::D3DRS_CULLMODE, d3d::D3DRS_ALPHABLENDENABLE,
                                     d3d::D3DRS_FOGENABLE};
  // Both pyramids list their corners in the same order, so their faces wind opposite ways; with
  // culling on, one of them would vanish from outside.
  const std::uint32_t wanted[] = {0, d3d::D3DCULL_NONE, 0, 0};
  // Each state changed in these loops is read first and put back at the end, so later drawing
  // finds it as it was.
  std::uint32_t saved[4] = {};
  for (int i = 0; i < 4; ++i) {
    dev->GetRenderState(states[i], &saved[i]);
    dev->SetRenderState(states[i], wanted[i]);
  }
  const d3d::TextureStageState stage[] = {d3d::D3DTSS_COLOROP, d3d::D3DTSS_COLORARG1, d3d::D3DTSS_ALPHAOP,
                                          d3d::D3DTSS_ALPHAARG1};
  // Takes colour and alpha straight from the vertices, with no texture or light involved.
  const std::uint32_t stageWanted[] = {d3d::D3DTOP_SELECTARG1, d3d::D3DTA_DIFFUSE, d3d::D3DTOP_SELECTARG1,
                                       d3d::D3DTA_DIFFUSE};
  std::uint32_t stageSaved[4] = {}, nextColour = 0, nextAlpha = 0;
  for (int i = 0; i < 4; ++i) {
    dev->GetTextureStageState(0, stage[i], &stageSaved[i]);
    dev->SetTextureStageState(0, stage[i], stageWanted[i]);
  }
  dev->GetTextureStageState(1, d3d::D3DTSS_COLOROP, &nextColour);
  dev->GetTextureStageState(1, d3d::D3DTSS_ALPHAOP, &nextAlpha);
  dev->SetTextureStageState(1, d3d::D3DTSS_COLOROP, d3d::D3DTOP_DISABLE);
  dev->SetTextureStageState(1, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_DISABLE);
  dev->SetTexture(0, nullptr);
  dev->SetVertexShader(d3d::D3DFVF_XYZ | d3d::D3DFVF_DIFFUSE);
  const std::vector<MarkerVertex>& mesh = MarkerMesh();
  for (const HeardMarker& m : gMarkers) {
    dev->SetTransform(d3d::D3DTS_WORLD, &m.world);
    // The count is in triangles, hence the division by 3.
    dev->DrawPrimitiveUP(d3d::D3DPT_TRIANGLELIST, std::uint32_t(mesh.size() / 3), mesh.data(), sizeof(MarkerVertex));
  }
  // The world matrix is reset to identity, not to what it was before the call.
  dev->SetTransform(d3d::D3DTS_WORLD, &gRender.identity);
  dev->SetTextureStageState(1, d3d::D3DTSS_COLOROP, nextColour);
  dev->SetTextureStageState(1, d3d::D3DTSS_ALPHAOP, nextAlpha);
  for (int i = 0; i < 4; ++i) dev->SetTextureStageState(0, stage[i], stageSaved[i]);
  for (int i = 0; i < 4; ++i) dev->SetRenderState(states[i], saved[i]);
}
