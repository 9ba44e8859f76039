/*
 * Turns a level description, its meshes and their lightmap charts into the scene members of a
 * level package. BakeScene drives the work: it checks the lamp switches, writes one text record
 * and one binary mesh for each level mesh, then the portal records, and last the SMInfo lists. The
 * index in the mesh list ties these together, since it gives the mesh its file name and selects
 * its charts and lightmap page, so the list must keep the order the charts were laid out for. The
 * texture helpers choose the picture for a block or material and pair pictures with material
 * names. ReadObjectUses goes the other way and recovers from the index text which objects switch
 * lights or raise events.
 */
#include "level/LevelScene.h"

#include "level/LevelLighting.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

#include "core/Maths.h"
#include "level/LevelText.h"
#include "models/MeshObject.h"
#include "platform/d3d/Mesh.h"

namespace level {
namespace {

namespace d3d = plat::d3d;

constexpr float kTextureTile = 2.0f;  // metres a texture repeats over
constexpr float kSmallLod = 90.0f;    // small props are not drawn farther away

std::string V3(const Vec3& v) { return FloatText(v.x) + " " + FloatText(v.y) + " " + FloatText(v.z); }

// The first triangle speaks for the whole mesh. The mask drops the top four bits, which MakeMesh
// uses for its blend mark, and a mesh without triangles counts as material 0.
int MeshMaterial(const LevelMesh& m) { return m.tris.empty() ? 0 : m.tris[0].material & 0x0FFFFFFF; }

// A level mesh as a mesh object: one subset, three vertices a face (the
// lightmap coordinates differ from chart to chart), faces in their order.
std::unique_ptr<MeshObject> MakeMesh(const LevelMesh& lm, const std::vector<LevelMesh>& meshes,
                                     const ChartLayout& layout, int meshIndex, int state, const std::string& texture,
                                     int dim, float tile = kTextureTile) {
  auto m = std::make_unique<MeshObject>();
  const std::uint32_t faces = std::uint32_t(lm.tris.size());
  // The result is never null: a mesh without faces, or a failed Create, gives back an object with
  // none of the fields below filled in.
  if (faces == 0) return m;
  d3d::Mesh* mesh = nullptr;
  if (d3d::Failed(d3d::Mesh::Create(faces, faces * 3, d3d::D3DXMESH_SYSTEMMEM, kLightmappedFvf, nullptr, &mesh)))
    return m;
  // Each face region's chart.
  std::map<int, const LevelChart*> chartOf;
  // Only charts of this mesh and this state count. A door's second state has its own charts under
  // the same mesh index, so without the state test the two would overwrite each other's regions.
  for (const LevelChart& c : layout.charts)
    if (c.mesh == meshIndex && c.state == state) chartOf[c.region] = &c;
  // Turns the region lists round so that a face finds its region directly. A face in no region
  // keeps -1, finds no chart and takes the fallback axes below.
  std::vector<int> regionOf(faces, -1);
  for (std::size_t r = 0; r < lm.regions.size(); ++r)
    for (int t : lm.regions[r].tris) regionOf[std::size_t(t)] = int(r);
  float* v = nullptr;
  mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
  for (std::uint32_t f = 0; f < faces; ++f) {
    const MeshTri& t = lm.tris[f];
    auto it = chartOf.find(regionOf[f]);
    const LevelChart* c = it == chartOf.end() ? nullptr : it->second;
    const Vec3 n = Vec3Normalize(Cross(t.c[1] - t.c[0], t.c[2] - t.c[0]));
    // Fallback texture axes for a face without a chart. A nearly level face starts from the X
    // axis; any other takes the horizontal direction at right angles to its normal, so n = (0, 0,
    // 1) gives u = (1, 0, 0).
    Vec3 u = std::fabs(n.y) > 0.9f ? Vec3{1, 0, 0} : Vec3{n.z, 0, -n.x};
    // Takes out the part of u along the normal. It matters for slightly tilted faces, where the
    // plain X axis does not lie in the face.
    u = Vec3Normalize(u - n * Dot(u, n));
    const Vec3 w = Vec3Normalize(Cross(u, n));
    for (int k = 0; k < 3; ++k) {
      const Vec3& p = t.c[k];
      // Seven floats a vertex: position, picture coordinates, lightmap coordinates. This stride
      // must agree with kLightmappedFvf.
      float* o = v + (f * 3 + std::uint32_t(k)) * 7;
      o[0] = p.x, o[1] = p.y, o[2] = p.z;
      // Picture coordinates come from the position itself, not from the face's corner, so the
      // pattern runs on across faces that share axes. With a tile of 2, a point 3 m along u gets
      // 1.5.
      o[3] = Dot(p, c ? c->u : u) / tile;
      o[4] = Dot(p, c ? c->w : w) / tile;
      if (c) {
        const Point2 tx = ChartTexel(*c, p);
        // Texels become fractions of the page: texel 64 on a page of 256 gives 0.25.
        o[5] = tx.x / float(dim), o[6] = tx.y / float(dim);
      } else {
        o[5] = o[6] = 0;
      }
    }
  }
  mesh->UnlockVertexBuffer();
  void* idx = nullptr;
  mesh->LockIndexBuffer(0, &idx);
  auto* i16 = static_cast<std::uint16_t*>(idx);
  // Vertices are not shared, so the indices simply count up and the faces keep the order of
  // lm.tris.
  for (std::uint32_t i = 0; i < faces * 3; ++i) i16[i] = std::uint16_t(i);
  mesh->UnlockIndexBuffer();
  std::uint32_t* attr = nullptr;
  mesh->LockAttributeBuffer(0, &attr);
  std::fill(attr, attr + faces, 0u);
  mesh->UnlockAttributeBuffer();
  m->mesh = mesh;
  d3d::D3DMATERIAL8 mat{};
  mat.Diffuse = {1, 1, 1, 1};
  mat.Ambient = {1, 1, 1, 1};
  m->materials = {mat};
  m->alternateMaterials = {mat};
  m->subsetCount = 1;
  const int material = MeshMaterial(lm);
  const bool blended = material == 5 || material == 9 || material == 13 || material == 14;
  // Blended materials carry their mark in the top four bits: material 5 becomes 0xF0000005, while
  // material 2 stays 2. BakeScene tests the same four numbers for its Transparent word, so the two
  // lists must change together.
  m->subsetWords = {std::uint32_t(material) | (blended ? 0xF0000000u : 0u)};
  m->texturePaths = {texture};
  m->maskPaths = {std::string()};
  m->textures.assign(1, nullptr);
  m->m_Group = lm.building;
  // The second state has a lightmap page of its own, looked up by the same mesh index.
  m->lightmapPage = state == 0 ? layout.meshPage[std::size_t(meshIndex)] : layout.secondPage[std::size_t(meshIndex)];
  m->m_BoxMin = lm.boxMin;
  m->m_BoxMax = lm.boxMax;
  m->alpha = blended ? 1 : 0;
  if (lm.ladder) {
    m->ladderPoints[0] = std::make_unique<Vec3>(lm.ladderEnds[0]);
    m->ladderPoints[1] = std::make_unique<Vec3>(lm.ladderEnds[1]);
  }
  (void)meshes;
  return m;
}

// The complex and floor of each building's storeys: buildings with more than one storey are complexes.
struct Floors {
  std::map<int, int> complexOf;                // building -> complex
  // The float key is matched exactly. That works because both the entries and the later lookups
  // take the storey value unchanged from the blocks.
  std::map<std::pair<int, float>, int> level;  // (building, storey) -> level
};

// Gathers the distinct storey heights of each building; blocks with a building below 1 are left
// out. The set sorts the heights, so storeys 0, 3 and 6 become levels 0, 1 and 2.
Floors CollectFloors(const LevelDesc& desc) {
  Floors f;
  std::map<int, std::set<float>> storeys;
  for (const Block& b : desc.blocks)
    if (b.building >= 1) storeys[b.building].insert(b.storey);
  int next = 0;
  for (auto& [building, set] : storeys) {
    // A single-storey building uses up no complex number, so the numbers run without gaps.
    if (set.size() < 2) continue;
    f.complexOf[building] = next++;
    int level = 0;
    for (float s : set) f.level[{building, s}] = level++;
  }
  return f;
}

struct Portal {
  int building;
  Vec3 corners[4];
  Vec3 normal;  // into the building
  // Name of the door mesh that closes the opening; when empty, the record gets no LinkedTo.
  std::string door;
};

std::vector<Portal> CollectPortals(const LevelDesc& desc, const std::vector<LevelMesh>& meshes) {
  std::vector<Portal> out;
  for (std::size_t bi = 0; bi < desc.blocks.size(); ++bi) {
    const Block& wall = desc.blocks[bi];
    Vec3 a, d, normal;
    if (!OpeningWallFrame(desc, wall, a, d, normal)) continue;
    const float y0 = wall.storey + wall.base;
    int k = 0;
    for (const Opening& o : wall.openings) {
      // Counts windows as well as doors, from 1, so a door after one window is Door2. The number
      // must follow the naming of the door meshes, or the match below finds nothing.
      ++k;
      Portal p;
      p.building = wall.building;
      p.normal = normal;
      // A door starts at the wall's base, a window at its sill. With y0 = 3, a sill of 1 and a top
      // of 2, a window spans heights 4 to 5.
      const float lo = y0 + (o.type == Opening::kWindow ? o.sill : 0), hi = y0 + o.top;
      const Vec3 c0 = a + d * o.at;
      // The corners go round the opening: near bottom, far bottom, far top, near top, with near
      // meaning the wall's From end.
      p.corners[0] = c0 + Vec3(0, lo, 0);
      p.corners[1] = c0 + d * o.width + Vec3(0, lo, 0);
      p.corners[2] = c0 + d * o.width + Vec3(0, hi, 0);
      p.corners[3] = c0 + Vec3(0, hi, 0);
      if (o.type == Opening::kDoor) {
        const std::string name =
            (wall.name.empty() ? std::string("Wall.") + std::to_string(bi) : wall.name) + ".Door" + std::to_string(k);
        // A door is linked only if its mesh exists and has a switch index; otherwise the portal is
        // still written, but without a door.
        for (const LevelMesh& m : meshes)
          if (m.name == name && m.switchIndex >= 0) p.door = name;
      }
      out.push_back(p);
    }
  }
  return out;
}

}  // namespace

std::string MaterialTexture(int material) {
  static const char* const kPictures[15] = {"Concrete", "Metal",   "Planks",    "Stone",  "Grass",
                                            "Glass",    "Asphalt", "Cardboard", "Ground", "Glass",
                                            "Sand",     "Gravel",  "Water",     "Wire",   "Leaves"};
  // The clamp keeps an out-of-range number inside the table: -1 gives Concrete and 20 gives
  // Leaves.
  return std::string("MEDIA\\Textures\\Level\\") + kPictures[std::clamp(material, 0, 14)] + ".tga";
}

std::string BlockTexture(const Block& b) { return b.texture.empty() ? MaterialTexture(b.material) : b.texture; }

std::vector<std::pair<std::string, std::string>> TextureMaterials(const LevelDesc& desc) {
  std::vector<std::pair<std::string, std::string>> out;
  std::set<std::string> seen;
  auto add = [&](const std::string& texture, int material) {
    // The first use of a picture decides its material; later blocks with the same picture add
    // nothing, even if their material differs.
    if (seen.insert(texture).second) out.push_back({texture, kMaterialNames[std::clamp(material, 0, 14)]});
  };
  for (const Block& b : desc.blocks) add(BlockTexture(b), b.material);
  // Doors, gates and panes take their material's picture.
  add(MaterialTexture(2), 2);
  add(MaterialTexture(5), 5);
  return out;
}

std::string MaterialsFile(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string t =
      "// Surface material of level textures: \"texture name\" Material (made from the level descriptions).\n";
  for (const auto& [texture, material] : pairs) t += "\"" + texture + "\" " + material + "\n";
  return t + "END\n";
}

bool BakeScene(const LevelDesc& desc, const std::vector<LevelMesh>& meshes, const ChartLayout& layout,
               LevelMembers& out, SceneReport* reportOut, std::string& error) {
  SceneReport report;
  const Floors floors = CollectFloors(desc);
  // Lamps named by a switch object.
  std::map<std::string, std::vector<Vec3>> switches;
  // Several lamps may name one switch object; their positions gather under its name and each
  // becomes a SWITCH word in its record.
  for (const LampSpec& l : desc.lamps)
    if (!l.switchObject.empty()) switches[l.switchObject].push_back(l.position);
  for (const auto& entry : switches) {
    const std::string& name = entry.first;
    // This check runs before anything is stored, so on failure out and the report are left
    // untouched.
    if (std::none_of(meshes.begin(), meshes.end(), [&](const LevelMesh& m) { return m.name == name; })) {
      error = desc.path + ": a lamp's Switch names \"" + name + "\", which is no level object";
      return false;
    }
  }
  std::string index =
      "// The level's objects: each record names its building, floor and flags, its mesh (<mesh>.bin), its\n"
      "// name and its centre; groups are culled together; portals join the buildings to the outside.\n";
  index += std::to_string(meshes.size()) + "\n";
  std::map<int, std::vector<std::size_t>> byBuilding;
  for (std::size_t i = 0; i < meshes.size(); ++i) byBuilding[meshes[i].building].push_back(i);
  int lastBlock = -1;
  std::vector<bool> own(meshes.size(), false);
  for (std::size_t i = 0; i < meshes.size(); ++i) {
    // The first mesh in a run of the same block is the block itself; those after it are its doors
    // and panes. Blocks 0, 0, 0, 1 give true, false, false, true, so a block's meshes must stand
    // together with its own first.
    own[i] = meshes[i].block != lastBlock;
    lastBlock = meshes[i].block;
  }
  // Objects in their level order (the collision members count positions in it), grouped by building.
  std::vector<std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < meshes.size(); ++i) {
    // A group is a run of neighbours, not a whole building: buildings 1, 1, 0, 1 make three
    // groups. Merging the first and last would change the object order.
    if (groups.empty() || meshes[groups.back().front()].building != meshes[i].building) groups.push_back({});
    groups.back().push_back(i);
  }
  report.groups = int(groups.size());
  for (const auto& group : groups) {
    index += "GroupStart\n";
    for (std::size_t i : group) {
      const LevelMesh& m = meshes[i];
      const Block& b = desc.blocks[std::size_t(m.block)];
      std::string rec = "  ";
      auto cx = floors.complexOf.find(b.building);
      if (cx != floors.complexOf.end()) {
        auto lv = floors.level.find({b.building, b.storey});
        rec += "comp " + std::to_string(cx->second) + " level " +
               std::to_string(lv == floors.level.end() ? 0 : lv->second) + " ";
      }
      rec += "Building " + std::to_string(m.building);
      if (m.building >= 1) rec += " INNER";
      auto sw = switches.find(m.name);
      if (sw != switches.end())
        for (const Vec3& p : sw->second) {
          rec += " SWITCH " + V3(p);
          ++report.switches;
        }
      if (b.kind == Kind::Floor && m.building == 0) rec += " GROUND";
      if (b.passable) rec += " PASSABLE";
      if (m.tree) rec += " TREE";
      const Vec3 size = m.boxMax - m.boxMin;
      // Small means that even the longest side of the box is under 1.5.
      if (std::max(size.x, std::max(size.y, size.z)) < 1.5f) rec += " LOD " + FloatText(kSmallLod);
      if (!b.event.empty()) rec += " EVENT \"" + b.event + "\"";
      // The record and the .bin member share this name, which comes from the list position, so
      // meshes with equal display names do not collide.
      const std::string meshName = "o" + std::to_string(i);
      rec += " " + meshName;
      const int material = MeshMaterial(m);
      const std::string texture = own[i] ? BlockTexture(b) : MaterialTexture(material);
      if (material == 5 || material == 9 || material == 13 || material == 14)
        rec += " Transparent 1 \"" + texture + "\" GRADIENT";
      if (m.ladder) rec += " Ladder";
      // The display name must be the last quoted word of the record, because ReadObjectUses takes
      // that one as the object's name.
      rec += " \"" + m.name + "\" 0 " + V3((m.boxMin + m.boxMax) * 0.5f) + "\n";
      index += rec;
      // A block's own picture repeats over its Tile; doors and panes keep the material's.
      std::unique_ptr<MeshObject> mo =
          MakeMesh(m, meshes, layout, int(i), 0, texture, desc.dim, own[i] ? b.tile : kTextureTile);
      if (!m.second.empty()) {
        // State 1 selects the second state's charts and page. Its picture is that of its material,
        // at the default tile.
        mo->secondState =
            MakeMesh(m.second[0], meshes, layout, int(i), 1, MaterialTexture(MeshMaterial(m.second[0])), desc.dim);
        mo->secondFlag = 1;
      }
      out[meshName + ".bin"] = mo->WriteBin();
      ++report.objects;
    }
    index += "GroupEnd\n";
  }
  for (const Portal& p : CollectPortals(desc, meshes)) {
    std::string rec = "Building " + std::to_string(p.building) + " PORTAL Normal " + V3(p.normal) + " Bounds";
    for (const Vec3& c : p.corners) rec += " " + V3(c);
    if (!p.door.empty()) rec += " LinkedTo \"" + p.door + "\"";
    index += rec + "\n";
    ++report.portals;
  }
  out["index.s3p"] = TextBytes(index);
  // SMInfo: a record per object in the order the level hands them out
  // (buildings in order, each list from the last object read to the first).
  std::string sm;
  // With meshes A, B and C in buildings 1, 0 and 1, the list reads B, C, A.
  for (const auto& [building, list] : byBuilding)
    for (auto it = list.rbegin(); it != list.rend(); ++it) sm += "Object \"" + meshes[*it].name + "\" map -1\n";
  // The sixteen slots get identical lists.
  for (int slot = 0; slot < 16; ++slot) out["SMInfo." + std::to_string(slot)] = TextBytes(sm);
  if (reportOut) *reportOut = report;
  return true;
}

// Splits each line into words and keeps the objects that have a SWITCH or an EVENT. A line with
// EVENT "open" followed later by "Crate" gives Crate the event open. If a name occurs on several
// such lines, the last one stands.
std::map<std::string, ObjectUse> ReadObjectUses(const std::vector<std::uint8_t>& index) {
  std::map<std::string, ObjectUse> uses;
  const auto blank = [](std::uint8_t c) { return c == ' ' || c == '\t' || c == '\r'; };
  std::size_t i = 0;
  while (i < index.size()) {
    std::vector<std::pair<std::string, bool>> words;  // text, quoted
    while (i < index.size() && index[i] != '\n') {
      if (blank(index[i])) {
        ++i;
      } else if (index[i] == '"') {
        // A quote without an end takes the rest of the text, and i then lies past the end, which
        // stops both loops.
        const auto close = std::find(index.begin() + std::ptrdiff_t(i) + 1, index.end(), std::uint8_t('"'));
        words.emplace_back(std::string(index.begin() + std::ptrdiff_t(i) + 1, close), true);
        i = std::size_t(close - index.begin()) + 1;
      } else {
        const std::size_t start = i;
        while (i < index.size() && !blank(index[i]) && index[i] != '\n') ++i;
        words.emplace_back(std::string(index.begin() + std::ptrdiff_t(start), index.begin() + std::ptrdiff_t(i)),
                           false);
      }
    }
    ++i;
    ObjectUse use;
    const std::string* name = nullptr;
    for (std::size_t w = 0; w < words.size(); ++w) {
      if (words[w].second) name = &words[w].first;
      // The quoted flag keeps an object or picture that happens to be called SWITCH or EVENT from
      // passing as a keyword.
      if (!words[w].second && words[w].first == "SWITCH") use.lightSwitch = true;
      if (!words[w].second && words[w].first == "EVENT" && w + 1 < words.size() && words[w + 1].second)
        use.event = words[w + 1].first;
    }
    // Portal lines may quote a door's name too, but without either keyword they add no entry.
    if (name && (use.lightSwitch || !use.event.empty())) uses[*name] = use;
  }
  return uses;
}

}  // namespace level
