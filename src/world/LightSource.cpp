/*
 * Reads a level's torch text once into plain records and derives two sets of values: scaled ones
 * for the Direct3D lights and the file's own for the lightmap groups. Both number groups down from
 * the same count, so a light's group is also its slot in the record and state tables. Moving or
 * turning a light ends in OnChanged, which flags dynamic lights for repainting and has spot beams
 * rebuilt. Switching and breaking write the group state as well as the light's own flag, and do
 * nothing while the light has no index.
 */
#include "world/LightSource.h"

#include <cmath>
#include <cstdio>

#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "platform/d3d/D3DTypes.h"
#include "world/LightGroups.h"
#include "world/LightManager.h"
#include "world/WorldEnv.h"

namespace d3d = plat::d3d;

namespace {

// Slots 0 and 1 are the sun's and the moon's. With the full count, record 0 lands in count + 1,
// the last slot of the tables.
constexpr int kMaxTorchCount = kLightGroupCount - 2;  // groups 2..511

void Copy4(const float* in, d3d::D3DCOLORVALUE& out) { out = {in[0], in[1], in[2], in[3]}; }

// The fields of one record, in their fixed order; the two passes keep
// different values of them.
struct TorchRecord {
  bool portal = false;
  int kind = 0;
  bool hasUserId = false;
  int userId = 0;
  Vec3 position;
  bool hasDirection = false, hasPhi = false, hasTheta = false, hasRange = false, hasColour = false;
  bool hasIntensity = false, hasGroup = false;
  Vec3 direction;
  float phi = 0, theta = 0, range = 0, intensity = 0;
  float colour[3] = {};
  int group = -1;
  bool alwaysOn = false;
};

// Each optional key is tried once, in this order. Its flag tells an absent key from a zero, so
// that each pass can put in its own default.
void ReadTorchRecord(TextReader& r, TorchRecord& t) {
  t = TorchRecord{};
  if (r.IsKeyword("Portal", true)) {
    t.portal = true;
    t.kind = 2;
  } else {
    t.kind = r.ReadInt();
  }
  // Both passes accept the key, so files that carry it read alike.
  if (r.IsKeyword("UserID", true)) t.hasUserId = true, t.userId = r.ReadInt();
  r.ReadVector(&t.position);
  if (r.IsKeyword("Direction", true)) t.hasDirection = true, r.ReadVector(&t.direction);
  if (r.IsKeyword("Phi", true)) t.hasPhi = true, t.phi = r.ReadFloat();
  if (r.IsKeyword("Theta", true)) t.hasTheta = true, t.theta = r.ReadFloat();
  if (r.IsKeyword("Range", true)) t.hasRange = true, t.range = r.ReadFloat();
  if (r.IsKeyword("Color", true)) {
    t.hasColour = true;
    for (float& c : t.colour) c = r.ReadFloat();
  }
  if (r.IsKeyword("Intensity", true)) t.hasIntensity = true, t.intensity = r.ReadFloat();
  if (r.IsKeyword("Group", true)) t.hasGroup = true, t.group = r.ReadInt();
  if (r.IsKeyword("AlwaysOn", true)) t.alwaysOn = true;
}

void DefineTorchConstants(TextReader& r) {
  r.DefineInt("Torch", 2);
  r.DefineInt("Haze", 2);
  r.DefineInt("Omni", 1);
  r.DefineInt("Portal", 2);
  r.DefineInt("Direct", 0);
}

// Every record of the file, read once (so that each problem is logged once);
// record i belongs to group count + 1 - i.
int ReadTorchRecords(const std::uint8_t* data, std::size_t size, const char* where, std::vector<TorchRecord>& out) {
  out.clear();
  if (!data || size == 0) return 0;
  TextReader r(data, size, false);
  r.NameMemory(where);
  DefineTorchConstants(r);
  r.SkipToken();  // "Count"
  int n = r.ReadInt();
  // A larger Count would put the first records past the end of the group tables.
  if (n > kMaxTorchCount) {
    LogMessage(5, "%s: Count %d is more than %d light groups; the rest is not read", where, n, kMaxTorchCount);
    n = kMaxTorchCount;
  }
  if (n < 0) n = 0;
  while (int(out.size()) < n) {
    // Blanks after the last record are no record.
    const bool more = !r.PeekToken().empty();
    r.Rewind();
    if (!more) break;
    ReadTorchRecord(r, out.emplace_back());
  }
  if (int(out.size()) < n)
    LogMessage(5, "%s: Count %d but the text ends after %d records; the other %d groups have no light", where, n,
               int(out.size()), n - int(out.size()));
  // The clamped Count, not the number of records, because groups are numbered down from it. Count
  // 5 with three records fills groups 6, 5 and 4 and leaves 3 and 2 without a light.
  return n;
}

void ApplyTorchLights(const std::vector<TorchRecord>& records, int n, LevelLightList& out) {
  // Deletes the lights read before, so pointers to them must be dropped by then.
  out.Clear();
  std::vector<LevelLight> read;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const TorchRecord& t = records[i];
    if (t.portal) continue;  // portals only light the lightmaps
    auto* l = new LightSource;
    l->Type = std::uint32_t(t.kind);
    l->Position = t.position;
    l->Direction = t.hasDirection ? t.direction : Vec3(0, -1, 0);
    // The defaults of phi and range are already scaled: 1.4279967 * 0.88 = 1.2566371 and 25 * 0.28
    // = 7, from the defaults in ApplyTorchGroups.
    l->Phi = t.hasPhi ? t.phi * 0.88f : 1.2566371f;
    l->Theta = t.hasTheta ? t.theta * 1.75f : 0.7853982f;
    l->Range = t.hasRange ? t.range * 0.28f : 7.0f;
    if (t.hasColour) {
      for (int c = 0; c < 3; ++c) l->Diffuse[c] = t.colour[c] / 65535.0f;
    } else {
      l->Diffuse[0] = 1.0f, l->Diffuse[1] = 1.0f, l->Diffuse[2] = 0.9f;
    }
    l->Diffuse[3] = 0.75f;
    // Counted from the record's place in the file, so a skipped portal leaves a gap and the other
    // groups keep their numbers.
    l->group = n + 1 - int(i);
    // t.group is the file's Group key and becomes the beam group; l->group is the lightmap slot.
    read.push_back({t.group, l});
  }
  // Read from the last group down and pushed at the front: ascending groups.
  out.Items().assign(read.rbegin(), read.rend());
}

// Portals are kept here, and angles and range stay unscaled. Slots without a record are not
// touched and hold whatever the caller left in them.
void ApplyTorchGroups(const std::vector<TorchRecord>& records, int n, LightGroupRecord* out, std::uint8_t* states) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    const TorchRecord& t = records[i];
    const int group = n + 1 - int(i);
    LightGroupRecord& g = out[group];
    g.kind = t.kind;
    g.portal = t.portal ? 1 : 0;
    g.position = ToLightmapFrame(t.position);
    g.direction = ToLightmapFrame(t.hasDirection ? t.direction : Vec3(0, -1, 0));
    // Cosines fall as angles grow, so a test against these runs the other way round from one
    // against the angles.
    g.cosPhi = std::cos(t.hasPhi ? t.phi : 1.4279966695092663f);
    g.cosTheta = std::cos(t.hasTheta ? t.theta : 0.7853981852531433f);
    g.range = t.hasRange ? t.range : 25.0f;
    if (t.hasColour) {
      for (int c = 0; c < 3; ++c) g.colour[c] = t.colour[c];
    } else {
      // 0.81 of full scale, and 0.729 for blue: the same 1 : 1 : 0.9 tint as the Direct3D default.
      g.colour[0] = 53083.35f, g.colour[1] = 53083.35f, g.colour[2] = 47775.01f;
    }
    g.intensity = t.hasIntensity ? t.intensity : 1.0f;
    g.alwaysOn = t.alwaysOn ? 1 : 0;
    // This overwrites a broken state too, so broken groups from a save must be applied after the
    // torches are read.
    states[group] = kGroupOn;
  }
}

}  // namespace

void LightSource::ToD3D(d3d::D3DLIGHT8& out) const {
  out.Type = static_cast<d3d::LightType>(Type);
  Copy4(Diffuse, out.Diffuse);
  Copy4(Specular, out.Specular);
  Copy4(Ambient, out.Ambient);
  out.Position = {Position.x, Position.y, Position.z};
  out.Direction = {Direction.x, Direction.y, Direction.z};
  out.Range = Range;
  out.Falloff = Falloff;
  out.Attenuation0 = Attenuation0;
  out.Attenuation1 = Attenuation1;
  out.Attenuation2 = Attenuation2;
  out.Theta = Theta;
  out.Phi = Phi;
}

void LightSource::Init(const Vec3* position, float r, float g, float b, float a, float range) {
  Type = kLightPoint;
  Diffuse[0] = r, Diffuse[1] = g, Diffuse[2] = b, Diffuse[3] = a;
  for (int i = 0; i < 4; ++i) Specular[i] = Ambient[i] = 0;
  Falloff = 1.0f;
  // Direct3D divides by A0 + A1 * d + A2 * d * d, so the light falls to a third at distance 1 and
  // to a seventh at distance 2.
  Attenuation0 = Attenuation1 = Attenuation2 = 1.0f;
  if (position) Position = *position;
  Range = range;
  OnChanged();
}

namespace {
bool Differs(const Vec3& a, const Vec3& b, float limit) {
  return std::fabs(a.x - b.x) > limit || std::fabs(a.y - b.y) > limit || std::fabs(a.z - b.z) > limit;
}
}  // namespace

void LightSource::SetPosition(const Vec3* position, const Vec3* direction) {
  if (!position || !direction) return;
  // A refused move is not stored, so small steps add up against the last accepted place: of steps
  // of 0.015 along one axis, the second gets through.
  if (!Differs(*position, Position, 0.02f) && !Differs(*direction, Direction, 0.01f)) return;
  Position = *position;
  Direction = *direction;
  OnChanged();
}

void LightSource::MoveTo(const Vec3* position) {
  if (!position || !Differs(*position, Position, 0.02f)) return;
  Position = *position;
  OnChanged();
}

void LightSource::PointAt(const Vec3* direction) {
  if (!direction || !Differs(*direction, Direction, 0.01f)) return;
  Direction = *direction;
  OnChanged();
}

void LightSource::OnChanged() {
  if (index == -1) return;
  if (dynamic) changed = 1;
  if (Type == kLightSpot && gLightManager) gLightManager->RebuildBeams(this);
}

void LightSource::SwitchOn() {
  if (index == -1) return;
  if (!dynamic && group >= 0) SetLightGroupState(group, true);
  on = 1;
}

void LightSource::SwitchOff() {
  if (index == -1) return;
  if (group >= 0) SetLightGroupState(group, false);
  on = 0;
}

// The sound belongs to breaking a light in play; ReadLightSources breaks groups directly and stays
// silent.
void LightSource::Break() {
  if (index == -1) return;
  if (group >= 0) BreakLightGroup(group);
  GetWorldEnv().Sound("TORCH_CRACKED", Position, 20.0f, 20.0f);
  on = 0;
}

// A light without a group is never reported broken, even after Break; only its on flag shows it.
bool LightSource::IsBroken() const { return group >= 0 && IsLightGroupBroken(group); }

bool LightSource::IsAlwaysOn() const { return group >= 0 && IsLightGroupAlwaysOn(group); }

void LevelLightList::Clear() {
  for (LevelLight& l : items_) delete l.light;
  items_.clear();
}

int ReadTorchLights(const std::uint8_t* data, std::size_t size, LevelLightList& out) {
  std::vector<TorchRecord> records;
  const int n = ReadTorchRecords(data, size, "Torch.ini", records);
  ApplyTorchLights(records, n, out);
  return n;
}

int ReadTorchGroups(const std::uint8_t* data, std::size_t size, LightGroupRecord* records, std::uint8_t* states) {
  if (!records || !states) return 0;
  std::vector<TorchRecord> read;
  const int n = ReadTorchRecords(data, size, "Torch.ini", read);
  ApplyTorchGroups(read, n, records, states);
  return n;
}

int ReadTorchIni(const std::uint8_t* data, std::size_t size, const std::string& where, LevelLightList& lights,
                 LightGroupRecord* records, std::uint8_t* states) {
  std::vector<TorchRecord> read;
  const int n = ReadTorchRecords(data, size, where.c_str(), read);
  ApplyTorchLights(read, n, lights);
  // Null tables drop only this half and the lights are still read, whereas ReadTorchGroups returns
  // 0 at once.
  if (records && states) ApplyTorchGroups(read, n, records, states);
  return n;
}

void WriteLightSources(TextWriter& w) {
  w.WriteKey("LightSources");
  for (int g = 0; g < kLightGroupCount; ++g)
    if (gLightGroupStates[g] == kGroupBroken) w.WriteInt(g);
  w.WriteKey("END");
}

// Only adds broken groups and repairs none, so the states must be fresh before a save is read.
void ReadLightSources(TextReader& r) {
  if (!r.IsKeyword("LightSources", true)) return;
  while (!r.AtEnd() && !r.IsKeyword("END", true)) {
    const int g = r.ReadInt();
    if (IsValidLightGroup(g)) BreakLightGroup(g);
  }
}

void WriteIdList(const std::vector<int>& ids, TextWriter& w) {
  for (int id : ids) {
    w.WriteKey("IdList");
    w.WriteInt(id);
  }
}

// Writing 3, 5, 8 and reading it back gives 8, 5, 3. There is no end mark: the first other key
// ends the list, and an empty list writes nothing.
void ReadIdList(std::vector<int>& ids, TextReader& r) {
  ids.clear();
  while (!r.AtEnd() && r.IsKeyword("IdList", true)) ids.insert(ids.begin(), r.ReadInt());
}
