/*
 * Runs the level's lamps and the moving lights: which ones burn, their beams and coronas, and
 * which of them the device uses for a box. Registration hands a light an index and, for a spot, a
 * beam; level lamps then follow the clock through Step, while dynamic lights are painted and
 * restored as they change. A change of state goes in the order restore, switch, repaint, and
 * batches do the outer two once for all their lights. Light sources are borrowed by pointer, while
 * beams and dynamic entries are owned here.
 */
#include "world/LightManager.h"
#include "world/WorldTextures.h"

#include <algorithm>
#include <cmath>

#include "core/Maths.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "platform/d3d/Device.h"
#include "render/RenderBatch.h"
#include "render/RenderContext.h"
#include "render/Texture.h"
#include "world/DynamicLight.h"
#include "world/LightGroups.h"
#include "world/LightSource.h"
#include "world/SkyManager.h"
#include "world/WorldEnv.h"

namespace d3d = plat::d3d;

LightManager* gLightManager = nullptr;

namespace {

constexpr float kCoronaFade = 0.7f;

// Clamping comes after scaling, so 0.5 gives 127 and an overbright 1.5 gives 255 instead of
// spilling into the next channel.
std::uint32_t DiffuseBytes(const LightSource& l, unsigned alpha) {
  auto b = [](float v) { return unsigned(std::clamp(int(v * 255.0f), 0, 255)); };
  return d3d::MakeArgb(alpha, b(l.Diffuse[0]), b(l.Diffuse[1]), b(l.Diffuse[2]));
}

// The spot factor of a direction a (radians off the axis): 1 inside Theta,
// falling to 0 at Phi.
float SpotFactor(float a, float theta, float phi) {
  // With Theta 0.2 and a Phi of 0.6 above the minimum, 0.4 gives 0.5. The test of phi against
  // theta below also keeps the division from a zero or negative width.
  phi = std::max(phi, kLightMinPhi);
  if (a > phi) return 0;
  if (a <= theta || phi <= theta) return 1;
  return 1 - (a - theta) / (phi - theta);
}

}  // namespace

// ---- beams ----

void LightBeam::Rebuild() {
  const LightSource& l = *light;
  const Vec3 d = Vec3Normalize(l.Direction);
  // A beam straight up or down is parallel to the Y axis, which would leave nothing after the
  // projection below, so Z serves instead.
  const Vec3 up = (d.x == 0 && d.z == 0) ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  const Vec3 s1 = Vec3Normalize(up - d * Dot(d, up));
  const Vec3 s2 = Cross(d, s1);
  const float len = 1.5f * l.Range;
  // The cone widens every edge of the near face by the light's own angle. A
  // pyramid through one apex would keep the near face's proportions instead,
  // and the flat face of lamps hung side by side would fan out over the sky.
  const float spread = std::tan(std::max(l.Phi, kLightMinPhi) / 2) * len;
  // A width or height of 0, as AddLight passes, means 0.2.
  const float nw = (width > 0 ? width : 0.2f) / 2, nh = (height > 0 ? height : 0.2f) / 2;
  const float fw = nw + spread, fh = nh + spread;
  // The signs go round the face corner by corner, so neighbours in the arrays share an edge.
  const float sg[4] = {1, -1, -1, 1}, sh[4] = {1, 1, -1, -1};
  Vec3 far[4], nearc[4];
  for (int i = 0; i < 4; ++i) {
    far[i] = l.Position + d * len + s1 * (fw * sg[i]) + s2 * (fh * sh[i]);
    nearc[i] = l.Position + s1 * (nw * sg[i]) + s2 * (nh * sh[i]);
  }
  const std::uint32_t colour = DiffuseBytes(l, 51);
  // The near edge takes the middle of the picture's narrow end, as wide as
  // the near face is against the far one.
  const float k = (nw + nh) / (fw + fh);
  // With half sizes 0.1 near and 0.5 far, k is 0.2, so nu is 0.4 and nv 0.1: the near edge spans
  // 0.4 to 0.59 of the picture's width.
  const float nu = std::min((1 - k) / 2, 0.99f), nv = std::min(k / 2, 0.99f);
  const float uv[6][2] = {{0, 0.99f}, {nu, nv}, {0.99f, 0.99f}, {0.99f - nu, nv}, {0, 0.99f}, {nu, nv}};
  // Far and near corners alternate round the beam, and the first pair comes again at the end. Side
  // s is therefore vertices 2s to 2s + 3, which DrawBeams relies on. The picture runs forwards and
  // backwards on alternate sides, so it meets itself at the edges.
  for (int i = 0; i < 10; ++i) {
    const int c = (i / 2) % 4;
    const Vec3& p = (i % 2 == 0) ? far[c] : nearc[c];
    const float* t = uv[i < 4 ? i : i - 4];
    vertices[i] = {p.x, p.y, p.z, colour, t[0], t[1]};
  }
  const Vec3 axisMid = l.Position + d * len;
  for (int s = 0; s < 4; ++s) {
    Vec3 n = Cross(far[(s + 1) % 4] - far[s], nearc[s] - far[s]);
    // Outward, away from the beam's axis.
    if (Dot(n, far[s] - axisMid) < 0) n = -n;
    normals[s] = Vec3Normalize(n);
  }
  // Lies nearer than the far corners, which are at 1.5 ranges; DrawBeams uses it to choose beams
  // and sides.
  farPoint = l.Position + l.Direction * (l.Range * 1.05f);
}

// ---- the manager ----

LightManager::LightManager() { beamTexture_ = LoadWorldTexture("bmp\\cone.tga"); }

LightManager::~LightManager() { DisableAll(); }

// The window wraps past midnight: 19:00 and 5:29 are night, 5:30 is day.
bool LightManager::IsNightWindow(int hour, int minute) {
  const int m = hour * 60 + minute;
  return m >= 19 * 60 || m < 5 * 60 + 30;
}

// A released index is used again before a new one is made. The group and the beam size matter only
// to spots, as no other type gets a beam.
void LightManager::RegisterLight(int group, LightSource* light, float beamWidth, float beamHeight, bool switchOn) {
  if (!light) return;
  if (!free_.empty()) {
    light->index = free_.front();
    free_.erase(free_.begin());
  } else {
    light->index = top_++;
  }
  light->Attenuation0 = 1.0f;
  // Must come before BuildBeam, which copies the light's state into the beam.
  if (switchOn) light->SwitchOn();
  if (light->Type == 2) BuildBeam(group, light, beamWidth, beamHeight);
}

// Lights of one group share a single wide beam. Each newcomer measures the group again, builds the
// shape from its own direction and range, and copies it to the earlier members.
void LightManager::BuildBeam(int group, LightSource* light, float width, float height) {
  auto beam = std::make_unique<LightBeam>();
  LightBeam& b = *beam;
  b.light = light;
  b.width = width;
  b.height = height;
  b.group = group;
  b.on = light->on != 0;
  Corona& c = b.corona;
  c.texture = LoadWorldTexture("bmp\\SkyFX\\corona.tga");
  c.minSize = 1.4f;
  c.maxSize = 3.25f;
  c.nearDistance = 1.0f;
  c.farDistance = 70.0f;
  c.fadeTime = 400.0f;
  c.position = light->Position;
  c.colour = DiffuseBytes(*light, 0xDB);
  c.ComputeSlope();
  b.testPoint = light->Position;
  std::vector<LightBeam*> members;
  if (group >= 0) {
    Vec3 centre = light->Position;
    int n = 1;
    // The new beam is not in the list yet, so its own light is counted by starting at 1.
    for (auto& o : beams_)
      if (o->group == group) {
        centre += o->light->Position;
        ++n;
        members.push_back(o.get());
      }
    centre = centre / float(n);
    b.testPoint = centre;
    const Vec3 d = light->Direction;
    const float hl = std::sqrt(d.x * d.x + d.z * d.z);
    const Vec3 u = hl < 0.001f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    const float du = Dot(d, u), dd = LengthSq(d);
    // Both forms give an axis at right angles to d; the second divides by du and is used only when
    // du is not near 0. For d (0.6, -0.8, 0) it gives (0.6, 0.45, 0), whose dot product with d is
    // 0.
    Vec3 a1 = std::fabs(du) <= 0.001f ? u - d * (du / std::max(dd, 1e-12f)) : d - u * (dd / du);
    Vec3 a2 = Cross(d, a1);
    const float l1 = std::max(Vec3Length(a1), 1e-6f), l2 = std::max(Vec3Length(a2), 1e-6f);
    // The largest distance from the centre along each axis is half the group's extent.
    float m1 = std::fabs(Dot(light->Position - centre, a1)) / l1;
    float m2 = std::fabs(Dot(light->Position - centre, a2)) / l2;
    for (LightBeam* o : members) {
      m1 = std::max(m1, std::fabs(Dot(o->light->Position - centre, a1)) / l1);
      m2 = std::max(m2, std::fabs(Dot(o->light->Position - centre, a2)) / l2);
    }
    // Replaces the size passed in, which counts only for lights without a group. Two lamps 2 units
    // apart along the second axis give a width of 0.25 and a height of 2.45.
    b.width = 2 * m1 + 0.25f;
    b.height = 2 * m2 + 0.45f;
  }
  b.Rebuild();
  for (LightBeam* o : members) {
    o->width = b.width, o->height = b.height, o->testPoint = b.testPoint;
    std::copy(std::begin(b.vertices), std::end(b.vertices), std::begin(o->vertices));
    std::copy(std::begin(b.normals), std::end(b.normals), std::begin(o->normals));
  }
  beams_.push_front(std::move(beam));
}

// Needed after a light has moved, turned or changed colour, because the beam and corona hold
// copies of those values.
void LightManager::RebuildBeams(LightSource* light) {
  for (auto& b : beams_)
    if (b->light == light) {
      b->Rebuild();
      b->corona.position = light->Position;
      b->corona.colour = DiffuseBytes(*light, 0xDB);
    }
}

// The entry stays owned by the manager. Repainting reorders the list but moves only the owning
// pointers, so the returned address holds until the entry is erased.
DynamicLight* LightManager::AddLight(LightSource* light) {
  if (!light) return nullptr;
  light->dynamic = 1;
  RegisterLight(-1, light, 0, 0, true);
  dynamic_.push_front(std::make_unique<DynamicLight>(light));
  return dynamic_.front().get();
}

// Takes the light off at once, whereas ReleaseLightIndex alone leaves a painted entry to the next
// restore. Erasing the entry first means the release finds none to defer.
void LightManager::RemoveDynamicLight(LightSource* light) {
  auto it = std::find_if(dynamic_.begin(), dynamic_.end(), [light](const auto& d) { return d->light == light; });
  if (!light || it == dynamic_.end()) return;
  (*it)->Restore();
  dynamic_.erase(it);
  ReleaseLightIndex(light);
}

void LightManager::ReleaseLightIndex(LightSource* light) {
  if (!light || light->index < 0) return;
  const int index = light->index;
  // Releasing the highest index also gives back the free ones right below it. With top_ 6 and 2
  // and 4 free, releasing 5 lowers top_ to 4 and leaves only 2 in the list.
  if (index == top_ - 1) {
    std::vector<int> all = free_;
    all.push_back(index);
    // The binary search below needs sorted input.
    std::sort(all.begin(), all.end());
    while (top_ > 0 && std::binary_search(all.begin(), all.end(), top_ - 1)) --top_;
    free_.clear();
    for (int i : all)
      if (i < top_) free_.insert(free_.begin(), i);
  } else if (std::find(free_.begin(), free_.end(), index) == free_.end()) {
    free_.insert(free_.begin(), index);
  }
  light->SwitchOff();
  beams_.remove_if([light](const std::unique_ptr<LightBeam>& b) { return b->light == light; });
  // Released twice would corrupt the free list.
  light->index = -1;
  for (auto it = dynamic_.begin(); it != dynamic_.end(); ++it) {
    if ((*it)->light != light) continue;
    // An entry with rectangles must first be restored, so it is only marked and goes in the next
    // restore pass. Until then it still points at the light, which must stay alive.
    if ((*it)->HasRects()) {
      (*it)->remove = true;
      light->changed = 1;
    } else {
      dynamic_.erase(it);
    }
    // The iterator is no longer valid after the erase, so the loop has to end here.
    break;
  }
}

void LightManager::SetBeamsOn(const LightSource* light, bool on) {
  for (auto& b : beams_)
    if (b->light == light) b->on = on;
}

// Pass refresh as false only inside a caller that restores before and repaints after, as the batch
// switches do. A broken light is left alone.
void LightManager::TurnOn(LightSource* light, bool refresh) {
  if (!light || light->IsBroken()) return;
  if (refresh) RestoreDynamicLights(true);
  light->SwitchOn();
  SetBeamsOn(light, true);
  if (refresh) RepaintDynamicLights();
}

void LightManager::TurnOff(LightSource* light, bool refresh) {
  if (!light || light->IsBroken()) return;
  if (refresh) RestoreDynamicLights(true);
  light->SwitchOff();
  SetBeamsOn(light, false);
  if (refresh) RepaintDynamicLights();
}

// Breaking turns the beam off too; a second break returns before any repaint.
void LightManager::BreakLight(LightSource* light, bool refresh) {
  if (!light || light->IsBroken()) return;
  if (refresh) RestoreDynamicLights(true);
  light->Break();
  SetBeamsOn(light, false);
  if (refresh) RepaintDynamicLights();
}

// Each light flips by its own state, so a mixed list stays mixed. The sound follows the first
// light as it stands after the flip, and a null first entry makes none.
void LightManager::ToggleLights(const std::vector<LightSource*>& lights) {
  RestoreDynamicLights(true);
  for (LightSource* l : lights) {
    if (!l) continue;
    if (l->on)
      TurnOff(l, false);
    else
      TurnOn(l, false);
  }
  RepaintDynamicLights();
  if (!lights.empty() && lights.front())
    GetWorldEnv().Sound(lights.front()->on ? "LIGHT_ON" : "LIGHT_OFF", lights.front()->Position, 10.0f, 10.0f);
}

// Keeps a pointer to the list, which must live until DisableAll drops it. The lamps start in the
// day state, and Step lights them if the clock says night.
void LightManager::AddLevelLights(LevelLightList& lights) {
  levelLights_ = &lights;
  for (LevelLight& l : lights.Items()) {
    const bool grouped = l.beamGroup >= 0;
    RegisterLight(l.beamGroup, l.light, grouped ? 1.55f : 0.2f, grouped ? 3.0f : 0.2f, false);
  }
  SwitchLevelLightsOff(lights, 0, false);
}

// Switches the lights from this position to the end, a negative start counting as 0.
void LightManager::SwitchLevelLightsOn(LevelLightList& lights, int from) {
  RestoreDynamicLights(true);
  for (int i = std::max(from, 0); i < lights.Count(); ++i) TurnOn(lights.At(i), false);
  // Tells Step that the night switch is done, so it waits for the next change between day and
  // night.
  night_ = true;
  RepaintDynamicLights();
}

void LightManager::SwitchLevelLightsOff(LevelLightList& lights, int from, bool /*flag*/) {
  RestoreDynamicLights(true);
  for (int i = std::max(from, 0); i < lights.Count(); ++i) {
    LightSource* l = lights.At(i);
    if (l->IsAlwaysOn()) {
      // Its group is left alone; its beam shows that it burns.
      l->on = 1;
      SetBeamsOn(l, true);
    } else {
      TurnOff(l, false);
    }
  }
  night_ = false;
  RepaintDynamicLights();
}

// One byte for each light in list order, without a count, so reading needs a list of the same
// length.
void LightManager::WriteLightFlags(const LevelLightList& lights, TextWriter& w) const {
  for (const LevelLight& l : lights.Items()) w.WriteByte(l.light->on);
}

// Each flag switches its light and all later ones, and the later flags then correct the rest: 1,
// 0, 1 sets all on, then all but the first off, then the third on. The last flag also decides
// night_.
void LightManager::ReadLightFlags(LevelLightList& lights, TextReader& r) {
  for (int i = 0; i < lights.Count(); ++i) {
    if (r.ReadBool())
      SwitchLevelLightsOn(lights, i);
    else
      SwitchLevelLightsOff(lights, i, false);
  }
}

// Picks at most eight lights: the sky's light in slot 0 and up to seven others in slots 1 to 7.
// Without a device the choice is still recorded in selected_.
void LightManager::SelectLightsForBox(const Vec3* min, const Vec3* max) {
  if (!min || !max) return;
  const Vec3 c = (*min + *max) * 0.5f;
  const float diagSq = LengthSq(*max - *min);
  struct Slot {
    LightSource* light;
    float distSq;
  };
  Slot slots[8];
  int count = 0;
  selected_.clear();
  auto consider = [&](LightSource* l) {
    if (!l || !l->on) return;
    const float d2 = LengthSq(l->Position - c);
    // The box counts as a sphere of its full diagonal, compared in squares. With range 4 and
    // diagonal 3, a squared distance of 25 is kept and 26 is dropped.
    if (l->Range * l->Range < d2 - diagSq) return;
    if (count < 7) {
      slots[1 + count++] = {l, d2};
      return;
    }
    // With all seven slots taken, the farthest light gives way to a nearer newcomer; at equal
    // distance the earlier one stays.
    int worst = -1;
    for (int i = 1; i <= 7; ++i)
      if (slots[i].distSq > d2 && (worst < 0 || slots[i].distSq > slots[worst].distSq)) worst = i;
    if (worst >= 0) slots[worst] = {l, d2};
  };
  if (levelLights_)
    for (LevelLight& l : levelLights_->Items()) consider(l.light);
  for (auto& d : dynamic_) consider(d->light);
  LightSource* sky = gSkyManager ? gSkyManager->SunLight() : nullptr;
  int first = 1;
  // The sky's light does not compete by distance, so nearby lamps cannot push it out.
  if (sky) {
    slots[0] = {sky, 0};
    first = 0;
  }
  d3d::Device* dev = gRender.device;
  int n = 0;
  for (int i = first; i <= count; ++i) {
    selected_.push_back(slots[i].light);
    if (dev) {
      d3d::D3DLIGHT8 d{};
      slots[i].light->ToD3D(d);
      dev->SetLight(std::uint32_t(n), &d);
      dev->LightEnable(std::uint32_t(n), true);
    }
    ++n;
  }
  if (dev)
    for (int i = n; i < enabledCount_; ++i) dev->LightEnable(std::uint32_t(i), false);
  enabledCount_ = n;
}

// Sums the dynamic lights only; level lamps and the sky's light are not counted. A point light of
// mean colour 0.6 and range 10 adds 0.36 at distance 4.
float LightManager::GetLightLevelAt(const Vec3* p, float* pointLevel, float* spotLevel) const {
  if (pointLevel) *pointLevel = 0;
  if (spotLevel) *spotLevel = 0;
  if (!p) return 0;
  float total = 0;
  for (const auto& dl : dynamic_) {
    const LightSource& l = *dl->light;
    if (!l.on || l.Range <= 0) continue;
    const Vec3 toP = *p - l.Position;
    const float d = Vec3Length(toP);
    if (d > l.Range) continue;
    const float mean = (l.Diffuse[0] + l.Diffuse[1] + l.Diffuse[2]) / 3;
    if (l.Type == 1) {
      // Brightest at the light, nothing at its range.
      const float term = mean * (l.Range - d) / l.Range;
      total += term;
      if (pointLevel) *pointLevel += term;
    } else if (l.Type == 2) {
      const Vec3 dir = Vec3Normalize(l.Direction);
      // Rounding can push the dot product just past 1, where acos has no value; at the light
      // itself the angle counts as 0.
      const float a = d > 0 ? std::acos(std::clamp(Dot(dir, toP / d), -1.0f, 1.0f)) : 0.0f;
      const float f = SpotFactor(a, l.Theta, l.Phi);
      const float term = mean * f * (l.Range - d) / l.Range;
      total += term;
      if (spotLevel) *spotLevel += term;
    }
  }
  return total;
}

// Level lamps switch only when day turns to night or back, so a lamp switched by hand stays so
// until then.
void LightManager::Step() {
  ClockReading clock;
  if (levelLights_ && GetWorldEnv().Clock(&clock)) {
    const bool night = IsNightWindow(clock.hour, clock.minute);
    if (night && !night_)
      SwitchLevelLightsOn(*levelLights_, 0);
    else if (!night && night_)
      SwitchLevelLightsOff(*levelLights_, 0, false);
  }
  // Must run before the restore, so that lights overlapping a changed one are restored and
  // repainted along with it.
  PropagateChanges();
  RestoreDynamicLights(false);
  RepaintDynamicLights();
}

void LightManager::StepCoronas(float dt) {
  const Vec3 eye = gRender.cameraPosition;
  // During this pass visible means that an earlier beam of the group has already passed the test
  // for all of them.
  for (auto& b : beams_) b->visible = false;
  for (auto it = beams_.begin(); it != beams_.end(); ++it) {
    LightBeam& b = **it;
    if (!b.light->on) continue;
    float dist = 0;
    if (b.visible) {
      // Covered by an earlier member's test, so no test point is passed.
      b.corona.Step(dt, kCoronaFade, &dist, false, nullptr);
    } else if (b.group >= 0 && Vec3Distance(eye, b.light->Position) > b.light->Range * 0.35714287f) {
      b.visible = b.corona.Step(dt, kCoronaFade, &dist, true, &b.testPoint);
      if (b.visible)
        for (auto later = std::next(it); later != beams_.end(); ++later)
          if ((*later)->group == b.group) (*later)->visible = true;
    } else {
      b.corona.Step(dt, kCoronaFade, &dist, true, nullptr);
    }
  }
}

void LightManager::DrawCoronasAndBeams() {
  for (auto& b : beams_)
    if (b->light->on) b->corona.Draw();
  DrawBeams(gRender.cameraPosition);
}

void LightManager::DrawBeams(const Vec3& eye) {
  for (auto& b : beams_) b->visible = true;  // now: still to draw
  for (auto it = beams_.begin(); it != beams_.end(); ++it) {
    LightBeam& b = **it;
    if (!b.visible || !b.on) continue;
    // Skips a beam whose far point lies across the level y = 0 from the eye.
    if ((eye.y > 0 && b.farPoint.y < 0) || (eye.y < 0 && b.farPoint.y > 0)) continue;
    if (b.group >= 0) {
      // The members share one shape, so the first lit one drawn stands for the whole group.
      for (auto& o : beams_)
        if (o->group == b.group) o->visible = false;
    }
    bool sides[4] = {true, true, true, true};
    // Short of the far point only the sides facing the eye are drawn; from beyond it, all four.
    if (Dot(eye - b.farPoint, b.light->Direction) <= 0) {
      bool any = false;
      for (int s = 0; s < 4; ++s) {
        const LightBeam::Vertex& v = b.vertices[2 * s];
        sides[s] = Dot(eye - Vec3(v.x, v.y, v.z), b.normals[s]) >= 0;
        any = any || sides[s];
      }
      // No side faces an eye inside the beam, and without this the beam would vanish around it.
      if (!any) std::fill(std::begin(sides), std::end(sides), true);
    }
    for (int s = 0; s < 4; ++s) {
      if (!sides[s]) continue;
      const int k = 2 * s;
      const LightBeam::Vertex tri1[3] = {b.vertices[k], b.vertices[k + 1], b.vertices[k + 2]};
      const LightBeam::Vertex tri2[3] = {b.vertices[k + 1], b.vertices[k + 2], b.vertices[k + 3]};
      QueueTexturedBatch3D(tri1, 3, d3d::D3DPT_TRIANGLELIST, beamTexture_, d3d::D3DTOP_MODULATE, d3d::D3DTOP_MODULATE,
                           false, false);
      QueueTexturedBatch3D(tri2, 3, d3d::D3DPT_TRIANGLELIST, beamTexture_, d3d::D3DTOP_MODULATE, d3d::D3DTOP_MODULATE,
                           false, false);
    }
  }
}

void LightManager::ResetLevel() {
  beams_.clear();
  MendLightGroups();
}

void LightManager::DisableAll() {
  if (d3d::Device* dev = gRender.device)
    for (int i = 0; i < enabledCount_; ++i) dev->LightEnable(std::uint32_t(i), false);
  enabledCount_ = 0;
  dynamic_.clear();
  free_.clear();
  beams_.clear();
  levelLights_ = nullptr;
}

// Returns the first match in list order, or null when no level lights are set.
LightSource* LightManager::FindByGroup(int group) const {
  if (!levelLights_) return nullptr;
  for (const LevelLight& l : levelLights_->Items())
    if (l.light->group == group) return l.light;
  return nullptr;
}

bool LightManager::IsAlwaysOn(const LightSource* light) { return light && light->IsAlwaysOn(); }

// Spreads the changed mark through chains of overlap: if A touches B and B touches C, a change in
// A reaches C. Each further pass needs a newly marked light, so the loop ends.
void LightManager::PropagateChanges() {
  for (auto& d : dynamic_)
    if (d->remove) d->light->changed = 1;
  bool grew = true;
  while (grew) {
    grew = false;
    for (auto& c : dynamic_) {
      if (!c->light->changed) continue;
      for (auto& o : dynamic_) {
        if (o == c || o->light->changed || o->remove) continue;
        if (o->RectsOverlap(*c)) {
          o->light->changed = 1;
          grew = true;
        }
      }
    }
  }
}

// Entries marked for removal are erased here, after their painted light has been taken off.
void LightManager::RestoreDynamicLights(bool markAll) {
  for (auto it = dynamic_.begin(); it != dynamic_.end();) {
    DynamicLight& d = **it;
    if (markAll) d.light->changed = 1;
    if (d.light->changed && d.painted) d.Restore();
    if (d.remove) {
      it = dynamic_.erase(it);
    } else {
      ++it;
    }
  }
}

void LightManager::RepaintDynamicLights() {
  std::list<std::unique_ptr<DynamicLight>> old;
  old.swap(dynamic_);
  for (auto& d : old) {
    // Read before Paint, so the entry's place does not depend on what painting does to the mark.
    const bool changed = d->light->changed != 0;
    if (changed) d->Paint();
    // Repainted lights go to the front in reverse order and the rest keep theirs: A and C changed
    // among A, B, C gives C, A, B.
    if (changed)
      dynamic_.push_front(std::move(d));
    else
      dynamic_.push_back(std::move(d));
  }
}

LightSource* FindNearestLight(const LevelLightList& lights, const Vec3& p) {
  LightSource* best = nullptr;
  // A squared limit: a light 1000 units away or more is not found, and the result is then null.
  float bestSq = 1000000.0f;
  for (const LevelLight& l : lights.Items()) {
    const float d = LengthSq(l.light->Position - p);
    if (d < bestSq) {
      bestSq = d;
      best = l.light;
    }
  }
  return best;
}
