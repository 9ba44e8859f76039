/*
 * Keeps two tables: the material id for a texture name and the description of each material. Both
 * readers turn names into ids with MaterialIdByName, where a name's place in kMaterialNames is its
 * id. A texture without an entry counts as id 0. Reading the descriptions ends by handing every
 * material's fragile flag to SetMaterialFragile.
 */
#include "world/Materials.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "collision/CollideTri.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "platform/text/Encoding.h"
#include "world/WorldTextures.h"

// The order fixes the ids, which also index gMaterialDescs; "Unknown" must stay first because 0 is
// the fallback.
const char* const kMaterialNames[kMaterialCount] = {"Unknown", "Metal",   "Wood",      "Stone",  "Grass",
                                                    "Glass",   "Asphalt", "Cardboard", "Ground", "Window",
                                                    "Sand",    "Gravel",  "Water",     "Fence",  "Leaves"};

MaterialDesc gMaterialDescs[kMaterialCount];

namespace {
// Later lines shadow earlier ones, as a list pushed at the front would.
std::map<std::string, int, std::less<>> g_kinds;
}  // namespace

int MaterialIdByName(std::string_view name) {
  for (int i = 0; i < kMaterialCount; ++i)
    if (name == kMaterialNames[i]) return i;
  return -1;
}

void ReadMaterialKinds(TextReader& r) {
  while (!r.AtEnd() && !r.IsKeyword("END", false)) {
    std::string texture = r.ReadQuoted();
    if (texture.empty()) break;
    const int id = MaterialIdByName(r.ReadToken());
    // Both parts of the entry are read by now, so an unknown material costs just that entry.
    if (id < 0) continue;
    // FindMaterialId compares exactly and expects upper case.
    texture = plat::text::AsciiUpper(texture);
    g_kinds[texture] = id;
  }
}

void FreeMaterialKinds() { g_kinds.clear(); }

int FindMaterialId(std::string_view upperTextureName) {
  auto it = g_kinds.find(upperTextureName);
  return it == g_kinds.end() ? 0 : it->second;
}

void FreeMaterialDescs() {
  for (MaterialDesc& d : gMaterialDescs) {
    d.ricochetSounds.clear();
    d.hitSounds.clear();
    d.decals.clear();
  }
}

bool LoadGlassMaterials() {
  TextReader r;
  if (!r.Open("INI\\MatDesc.", true)) {
    LogMessage(5, "The material table INI\\MatDesc. cannot be read; no glass breaks");
    return false;
  }
  // No decal textures are loaded, so the decal slots stay null.
  ReadMaterialDescs(r, false);
  return true;
}

void ReadMaterialDescs(TextReader& r, bool loadDecals) {
  FreeMaterialDescs();
  for (int block = 0; block < kMaterialCount; ++block) {
    if (r.AtEnd()) break;
    r.SkipToken();  // "Material"
    const std::string name = r.ReadToken();
    const int id = MaterialIdByName(name);
    // A block of an unknown material is read through and dropped, never written
    // over the material of the block before it.
    MaterialDesc dropped;
    MaterialDesc& d = id >= 0 ? gMaterialDescs[id] : dropped;
    if (id < 0) LogMessage(5, "INI\\MatDesc.: unknown material \"%s\"; its block is dropped", name.c_str());
    d.id = id >= 0 ? id : 0;
    if (r.IsKeyword("FRAGILE", true)) d.fragile = 1;
    auto sounds = [&r](const char* key, std::vector<SoundChoice>& out) {
      while (r.IsKeyword(key, true)) {
        SoundChoice s;
        s.file = r.ReadQuoted();
        s.weight = r.ReadFloat();
        // Keeps the list in rising weight, equal weights in file order: 0.5 then 0.2 is stored as
        // 0.2, 0.5.
        out.insert(std::upper_bound(out.begin(), out.end(), s,
                                    [](const SoundChoice& a, const SoundChoice& b) { return a.weight < b.weight; }),
                   s);
      }
    };
    sounds("RicochetWav", d.ricochetSounds);
    sounds("HitWav", d.hitSounds);
    r.SkipToken();  // "DecalCount"
    const int count = std::clamp(r.ReadInt(), 0, 64);
    d.decals.assign(std::size_t(count), nullptr);
    for (int i = 0; i < count; ++i) {
      // A missing entry leaves its slot null, so users of `decals` must test for it.
      if (!r.IsKeyword("DecalMap", true)) continue;
      // Read even when decals are not loaded, to keep the reader in step with the text.
      const std::string picture = r.ReadQuoted();
      if (loadDecals) d.decals[std::size_t(i)] = LoadWorldTexture(picture);
    }
    r.SkipToken();  // "RicochetAngle"
    d.ricochetAngle = r.ReadFloat();
    r.SkipToken();  // "DecCoeff"
    d.decCoeff = r.ReadFloat();
  }
  // Runs over all ids, so materials without a block pass on their flag too.
  for (int i = 0; i < kMaterialCount; ++i) SetMaterialFragile(i, gMaterialDescs[i].fragile != 0);
}
