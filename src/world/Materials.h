// The fifteen surface materials: which texture is which material
// ("INI\Materials."; only while a level loads) and what bullets do to each
// ("INI\MatDesc.": fragility, sounds, decals, ricochet angle, energy taken).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TextReader;
class Texture;

inline constexpr int kMaterialCount = 15;
extern const char* const kMaterialNames[kMaterialCount];
// -1 for a name not in the table (compared exactly).
int MaterialIdByName(std::string_view name);

struct SoundChoice {
  std::string file;
  float weight = 0;
};

struct MaterialDesc {
  int id = 0;
  std::uint8_t fragile = 0;
  std::vector<SoundChoice> ricochetSounds;  // ascending weight
  std::vector<SoundChoice> hitSounds;
  std::vector<Texture*> decals;  // null where a slot has no picture
  float ricochetAngle = 0;
  float decCoeff = 0;
};

extern MaterialDesc gMaterialDescs[kMaterialCount];

// "INI\Materials.": quoted texture names and material names up to "END".
void ReadMaterialKinds(TextReader& r);
void FreeMaterialKinds();
// The material of an upper-case texture name (the last line naming it); 0 when none.
int FindMaterialId(std::string_view upperTextureName);

// "INI\MatDesc.": fifteen blocks. A block naming no known material is read and dropped.
void ReadMaterialDescs(TextReader& r, bool loadDecals = true);
// The glass of the game folder's material table: which materials are
// FRAGILE, read once at set-up (a level reads the whole table again). False
// when the table cannot be read (logged; no glass breaks).
bool LoadGlassMaterials();
void FreeMaterialDescs();
