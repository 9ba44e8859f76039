// One light of the tactical scene: a Direct3D light followed by the values
// that tie it to the lightmaps (its group), to the light manager (its
// registration) and to its switch state. Level lights come from the level
// member "Torch.ini"; actors and effects make dynamic ones.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/MathTypes.h"

class TextReader;
class TextWriter;
struct LightGroupRecord;
namespace plat::d3d {
struct D3DLIGHT8;
}

enum : std::uint32_t { kLightPoint = 1, kLightSpot = 2, kLightDirectional = 3, kLightUnread = 0x7FFFFFFFu };
// The narrowest spot cone the lights take: a cone of no angle would divide by zero.
inline constexpr float kLightMinPhi = 0.01f;

struct LightSource {
  // ---- the Direct3D light ----
  std::uint32_t Type = kLightUnread;
  float Diffuse[4] = {};
  float Specular[4] = {};
  float Ambient[4] = {};
  Vec3 Position;
  Vec3 Direction;
  float Range = 0;
  float Falloff = 0;
  float Attenuation0 = 0, Attenuation1 = 0, Attenuation2 = 0;
  float Theta = 0;
  float Phi = 0;
  // ---- the game's ----
  int group = -1;  // 2..511 for a level light, -1 none
  std::uint8_t on = 0;
  std::uint8_t portal = 0;   // read from a Portal record
  std::uint8_t dynamic = 0;  // added with LightManager::AddLight
  std::uint8_t changed = 1;  // to be repainted into the lightmaps
  int index = -1;            // from LightManager::RegisterLight; -1 not registered

  void ToD3D(plat::d3d::D3DLIGHT8& out) const;

  // A point light for actors and effects.
  void Init(const Vec3* position, float r, float g, float b, float a, float range);
  void SetPosition(const Vec3* position, const Vec3* direction);
  void MoveTo(const Vec3* position);
  void PointAt(const Vec3* direction);
  void OnChanged();
  void SwitchOn();
  void SwitchOff();
  void Break();
  bool IsBroken() const;
  bool IsGroupSlotFree() const { return IsBroken(); }
  bool IsAlwaysOn() const;
};

// The level's lights in group order, each with its beam group (-1 none).
struct LevelLight {
  int beamGroup = -1;
  LightSource* light = nullptr;  // owned by the list
};
class LevelLightList {
 public:
  LevelLightList() = default;
  ~LevelLightList() { Clear(); }
  LevelLightList(const LevelLightList&) = delete;
  LevelLightList& operator=(const LevelLightList&) = delete;
  void Clear();
  std::vector<LevelLight>& Items() { return items_; }
  const std::vector<LevelLight>& Items() const { return items_; }
  int Count() const { return int(items_.size()); }
  LightSource* At(int i) const { return items_[std::size_t(i)].light; }

 private:
  std::vector<LevelLight> items_;
};

int ReadTorchGroups(const std::uint8_t* data, std::size_t size, LightGroupRecord* records, std::uint8_t* states);
// Both at once from one reading of the text, so that a problem is logged once;
// `where` names the member in the log ("Media.pack\DEMO: Torch.ini").
int ReadTorchIni(const std::uint8_t* data, std::size_t size, const std::string& where, LevelLightList& lights,
                 LightGroupRecord* records, std::uint8_t* states);

// Save pieces: the broken groups ("LightSources" ... "END") and id lists.
void WriteLightSources(TextWriter& w);
void ReadLightSources(TextReader& r);
void WriteIdList(const std::vector<int>& ids, TextWriter& w);
// The read list is in reverse order of the file.
void ReadIdList(std::vector<int>& ids, TextReader& r);
