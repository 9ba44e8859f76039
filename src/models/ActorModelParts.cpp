// Mesh parts, materials and textures of actor models.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/Log.h"
#include "core/Maths.h"
#include "models/ActMesh.h"
#include "models/ActorModel.h"
#include "packages/PackArchive.h"
#include "platform/d3d/Mesh.h"
#include "platform/text/Encoding.h"
#include "platform/xfile/XFile.h"
#include "render/Texture.h"

namespace d3d = plat::d3d;

// The part holds one reference on each level's drawable mesh and skin mesh, both handed over by
// LoadActMesh, and gives them back here.
ActMesh::~ActMesh() {
  for (ActMeshLevel& l : levels) {
    if (l.mesh) l.mesh->Release();
    if (l.skin) l.skin->Release();
  }
}

// An out-of-range or empty level falls back to level 0. That one may be empty too, when the part's
// main mesh did not load, so a caller still has to test the result.
const ActMeshLevel& ActMesh::Level(int level) const {
  if (level < 0 || level > 2 || levels[level].Empty()) return levels[0];
  return levels[level];
}

namespace {

// Indexed by skin variant; each entry replaces the ".tga" at the end of the body texture's name.
const char* const kVariantSuffixes[3] = {"_armour.tga", "_razgr.tga", "_razgr2.tga"};

bool EndsWithBody(const std::string& name) {
  if (name.size() < 9) return false;
  std::string tail = name.substr(name.size() - 9);
  tail = plat::text::AsciiUpper(tail);
  return tail == "_BODY.TGA";
}

// A material as the model keeps it: textured ones drawn white with a glow,
// ambient following diffuse.
d3d::D3DMATERIAL8 ModelMaterial(const d3d::XMaterial& m, bool textured) {
  d3d::D3DMATERIAL8 out = m.material;
  if (textured) {
    out.Diffuse = {1, 1, 1, 1};
    out.Emissive = {0.15f, 0.15f, 0.15f, 1};
  }
  out.Ambient = out.Diffuse;
  return out;
}

}  // namespace

void ActorModel::ReleaseParts() {
  for (ActMesh* m : meshes_) delete m;
  meshes_.clear();
}

// Returns a part even when nothing loads: a missing or unreadable level is skipped and stays
// empty. It appends to materials_ and textureNames_, so LoadMeshParts clears both before the first
// part and sizes the per-material tables only after the last.
ActMesh* ActorModel::LoadActMesh(const ActorPartDesc& desc, d3d::Device* device) {
  auto* part = new ActMesh;
  part->skinned = desc.skinned;
  part->link = desc.link;
  part->lookAt = desc.lookAt;
  part->axis = desc.axis, part->src = desc.src, part->dst = desc.dst;
  part->equipmentKind = desc.equipmentKind;
  part->equipmentValue = desc.equipmentValue;
  part->swaps = desc.swaps;
  for (int s = 0; s < 3; ++s) part->swapFrom[s].assign(desc.swaps.size(), nullptr), part->swapTo[s] = part->swapFrom[s];

  for (int level = 0; level < 3; ++level) {
    // A part whose mesh is "body" reads the members "body", "body.LOD1" and "body.LOD2".
    std::string member = level == 0 ? desc.mesh : desc.mesh + ".LOD" + std::to_string(level);
    std::vector<std::uint8_t> bytes;
    if (!ReadMember(member, bytes)) continue;
    plat::xfile::Document doc;
    std::string error;
    const plat::xfile::DataObject* object = nullptr;
    if (plat::xfile::Read(bytes.data(), bytes.size(), doc, &error)) object = d3d::FirstTopLevelMesh(doc);
    if (!object) {
      LogMessage(5, "%s: mesh \"%s\" cannot be read (%s); that level is empty", path_.c_str(), member.c_str(),
                 error.empty() ? "no Mesh object" : error.c_str());
      continue;
    }
    d3d::LoadedXMesh loaded;
    if (!d3d::LoadMeshFromXof(*object, d3d::D3DXMESH_SYSTEMMEM, device, desc.skinned, &loaded, &error)) {
      LogMessage(5, "%s: mesh \"%s\" is damaged (%s); that level is empty", path_.c_str(), member.c_str(),
                 error.c_str());
      loaded.Release();
      continue;
    }
    ActMeshLevel& l = part->levels[level];
    l.adjacency = loaded.adjacency;
    // A part marked skinned whose file yields no skin mesh takes the rigid branch below.
    if (desc.skinned && loaded.skinMesh) {
      // Skin bones map to skeleton bones by name; others are dropped.
      d3d::SkinInfo& skin = loaded.skinMesh->Skin();
      std::vector<int> map(skin.NumBones(), -1);
      for (std::uint32_t b = 0; b < skin.NumBones(); ++b) {
        map[b] = skeleton_->FindBone(skin.GetBone(b).name);
        if (map[b] < 0)
          LogMessage(4, "%s: mesh \"%s\" weights the bone \"%s\" that the skeleton lacks; dropped", path_.c_str(),
                     member.c_str(), skin.GetBone(b).name.c_str());
      }
      skin.MapBones(map);
      d3d::Mesh* drawable = nullptr;
      std::vector<std::uint32_t> adjOut(l.adjacency.size());
      if (loaded.skinMesh->GenerateSkinnedMesh(d3d::D3DXMESH_SYSTEMMEM, 0, l.adjacency.data(), adjOut.data(), device,
                                               &drawable) == d3d::D3D_OK) {
        l.mesh = drawable;
        l.skin = loaded.skinMesh;
        // The level owns the skin mesh from here on; the pointer is cleared so that
        // loaded.Release() does not release it as well.
        loaded.skinMesh = nullptr;
      }
    } else {
      // Rigid: sorted by attribute and reordered for the vertex cache, then kept.
      d3d::Mesh* m = loaded.mesh;
      std::vector<std::uint32_t> adj(l.adjacency.size());
      m->OptimizeInplace(d3d::D3DXMESHOPT_COMPACT | d3d::D3DXMESHOPT_ATTRSORT, l.adjacency.data(), adj.data(), nullptr,
                         nullptr);
      std::vector<std::uint32_t> adj2(adj.size());
      // The first pass has already reordered the faces, so this one must start from its output
      // adjacency (adj), not from the adjacency the file gave.
      m->OptimizeInplace(d3d::D3DXMESHOPT_COMPACT | d3d::D3DXMESHOPT_ATTRSORT | d3d::D3DXMESHOPT_VERTEXCACHE,
                         adj.data(), adj2.data(), nullptr, nullptr);
      l.adjacency = adj2;
      d3d::Mesh* managed = nullptr;
      // The index width has to be carried over: a mesh with 32-bit indices may number vertices
      // beyond what 16-bit ones can hold.
      std::uint32_t options = d3d::D3DXMESH_MANAGED | (m->Has32BitIndices() ? d3d::D3DXMESH_32BIT : 0u);
      if (m->CloneMeshFVF(options, m->GetFVF(), device, &managed) == d3d::D3D_OK) l.mesh = managed;
    }
    // Materials: one slot per texture name (untextured ones share one).
    if (level == 0) {
      // Subset i of the mesh uses model slot subsetMaterial[i]. Only level 0 fills this list.
      // Slots are shared by all parts of the model, so textures a, none, a in a first part give
      // slots 0, 1, 0, and the first material seen with a texture name sets the colours for that
      // slot.
      part->subsetMaterial.clear();
      for (const d3d::XMaterial& xm : loaded.materials) {
        bool textured = !xm.textureFilename.empty();
        std::string name = textured ? "MEDIA\\Actors\\" + xm.textureFilename : std::string();
        int slot = -1;
        for (int i = 0; i < int(textureNames_.size()); ++i)
          if (textureNames_[std::size_t(i)] == name) {
            slot = i;
            break;
          }
        if (slot < 0) {
          // Slots are stored as 16-bit numbers. At 65535 entries the list stops growing, and
          // further new names use slot 65534.
          if (textureNames_.size() >= 0xFFFF) {
            LogMessage(5, "%s: more materials than a model can hold; the rest share the last", path_.c_str());
            slot = int(textureNames_.size()) - 1;
          } else {
            slot = int(textureNames_.size());
            textureNames_.push_back(name);
            materials_.push_back(ModelMaterial(xm, textured));
          }
        }
        part->subsetMaterial.push_back(std::uint16_t(slot));
      }
      if (part->subsetMaterial.empty()) {
        // A mesh without a material list draws nothing (no subset has a slot).
        LogMessage(4, "%s: mesh \"%s\" has no materials; it is not drawn", path_.c_str(), member.c_str());
      }
    }
    loaded.Release();
  }
  if (part->levels[0].Empty()) LogMessage(4, "%s: part \"%s\" has no mesh", path_.c_str(), desc.mesh.c_str());
  return part;
}

void ActorModel::LoadMeshParts(d3d::Device* device) {
  ReleaseParts();
  materials_.clear();
  textureNames_.clear();
  LoadPartDescs();
  // meshes_ stays parallel to parts_: the root entry has no mesh and is kept as null.
  for (const ActorPartDesc& d : parts_) meshes_.push_back(d.root ? nullptr : LoadActMesh(d, device));
  // The alternative set has the same slots in green; alpha and ambient stay as they were copied.
  altMaterials_ = materials_;
  for (d3d::D3DMATERIAL8& m : altMaterials_) {
    m.Diffuse.r = 0, m.Diffuse.g = 1, m.Diffuse.b = 0;
    m.Emissive.r = 0, m.Emissive.g = 0.9f, m.Emissive.b = 0;
  }
  // The tried flags tell "not loaded yet" from "loaded and failed", since both leave a null
  // texture.
  for (int s = 0; s < 3; ++s) {
    textures_[s].assign(materials_.size(), nullptr);
    textureTried_[s].assign(materials_.size(), 0);
  }
  bodyMaterial_ = -1;
  for (int i = 0; i < int(textureNames_.size()); ++i)
    if (EndsWithBody(textureNames_[std::size_t(i)])) {
      bodyMaterial_ = i;
      break;
    }
  for (int v = 0; v < 3; ++v) {
    variantNames_[v].clear();
    variantAvailable_[v] = bodyMaterial_ >= 0;
    if (bodyMaterial_ >= 0) {
      const std::string& body = textureNames_[std::size_t(bodyMaterial_)];
      // The name ends in a nine-character match, so cutting four is within range: "x_body.tga"
      // becomes "x_body_armour.tga" for variant 0.
      variantNames_[v] = body.substr(0, body.size() - 4) + kVariantSuffixes[v];
    }
  }
}

// Loads on first use, separately for each texture set, whose index picks the size limit. The tried
// flag is set before loading, so a failed texture stays null and is not requested again until
// LoadMeshParts resets the tables.
Texture* ActorModel::MaterialTexture(int i, int set) const {
  if (i < 0 || i >= MaterialCount() || set < 0 || set > 2 || textureNames_[std::size_t(i)].empty()) return nullptr;
  if (!textureTried_[set][std::size_t(i)]) {
    textureTried_[set][std::size_t(i)] = 1;
    Texture* t = LoadTexture(textureNames_[std::size_t(i)], {}, false, kActorTextureSizeLimits[set]);
    textures_[set][std::size_t(i)] = t && !t->LoadFailed() ? t : nullptr;
  }
  return textures_[set][std::size_t(i)];
}

// Loads on first use like MaterialTexture, but availability is kept per variant and not per set:
// one failed load at any size turns the variant off for all three sets.
Texture* ActorModel::SkinVariantTexture(int v, int set) const {
  if (v < 0 || v > 2 || set < 0 || set > 2 || !variantAvailable_[v]) return nullptr;
  if (!variants_[v][set]) {
    Texture* t = LoadTexture(variantNames_[v], {}, false, kActorTextureSizeLimits[set]);
    if (!t || t->LoadFailed()) {
      variantAvailable_[v] = false;
      return nullptr;
    }
    variants_[v][set] = t;
  }
  return variants_[v][set];
}

// Takes the squared distance, so the limits are 5, 10, 30 and 40 units. Each limit changes either
// the texture set or the mesh level, not both: at 20 units d2 is 400, which gives set 1 and level
// 1.
int ActorModel::PickDetail(float d2, int* textureSet) {
  int set, level;
  if (d2 <= 25)
    set = 0, level = 0;
  else if (d2 <= 100)
    set = 1, level = 0;
  else if (d2 <= 900)
    set = 1, level = 1;
  else if (d2 <= 1600)
    set = 2, level = 1;
  else
    set = 2, level = 2;
  if (textureSet) *textureSet = set;
  return level;
}

// Covers the level 0 vertices of all parts as stored in the meshes, without any pose. The values
// passed in are ignored: the first vertex starts the box, so the origin is not included by
// accident, and a model without vertices gets a zero box.
void ActorModel::ComputeBounds(Vec3& min, Vec3& max) const {
  bool any = false;
  for (const ActMesh* p : meshes_) {
    if (!p || p->levels[0].Empty()) continue;
    const d3d::Mesh* m = p->levels[0].mesh;
    for (std::uint32_t v = 0; v < m->GetNumVertices(); ++v) {
      d3d::D3DVECTOR q = m->Position(v);
      Vec3 pos(q.x, q.y, q.z);
      min = any ? Vec3Minimize(min, pos) : pos;
      max = any ? Vec3Maximize(max, pos) : pos;
      any = true;
    }
  }
  if (!any) min = max = Vec3();
}
