// Reading mesh objects from .x data and ".bin" level members, writing
// ".bin" bodies, and the "SMInfo" specular-map records.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/Log.h"
#include "core/Options.h"
#include "core/TextReader.h"
#include "core/Utility.h"
#include "models/ActorModel.h"
#include "models/MeshObject.h"
#include "models/ModelHooks.h"
#include "models/SMInfo.h"
#include "packages/PackArchive.h"
#include "platform/d3d/Mesh.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Encoding.h"
#include "platform/xfile/XFile.h"
#include "render/RenderContext.h"
#include "render/Texture.h"

namespace d3d = plat::d3d;

namespace {

// With a pack given, only the pack is searched; a member it lacks is a failure, with no fallback
// to a loose file of the same name.
bool ReadMemberOrFile(PackArchive* pack, std::string_view path, std::vector<std::uint8_t>& out) {
  if (pack) return pack->ReadEntry(path, out);
  return plat::fs::IsFile(path) && plat::fs::ReadWhole(path, out);
}

constexpr d3d::D3DCOLORVALUE kWhite{1, 1, 1, 1};

}  // namespace

// Yields a parsed document or logs why not: a missing source is logged at level 4, bytes that
// don't parse at level 5 with the parser's own message.
bool ReadXDocument(PackArchive* pack, std::string_view path, plat::xfile::Document& doc) {
  std::vector<std::uint8_t> bytes;
  if (!ReadMemberOrFile(pack, path, bytes)) {
    LogMessage(4, "Mesh %s: no such file", std::string(path).c_str());
    return false;
  }
  std::string error;
  if (!plat::xfile::Read(bytes.data(), bytes.size(), doc, &error)) {
    LogMessage(5, "Mesh %s: %s", std::string(path).c_str(), error.c_str());
    return false;
  }
  return true;
}

// Builds the mesh in stages whose order matters: load, fill the per-subset arrays, convert the
// vertex format, write lightmap coordinates and colours, then reorder and clone to managed memory.
// Failures return early after a log line, with the flags, index and lightmap page set above
// already changed.
void MeshObject::LoadX(int index, PackArchive* pack, std::string_view pathIn, MaterialAlias* aliases,
                       const SMInfoObject* lightmapInfo, bool vertexColourFlag, bool fadeFlag) {
  vertexColours = vertexColourFlag ? 1 : 0;
  const std::string path = plat::text::AsciiUpper(pathIn);
  objectIndex = index;
  worldMatrix.reset();
  lightmapPage = -1;

  plat::xfile::Document doc;
  if (!ReadXDocument(pack, path, doc)) return;
  const plat::xfile::DataObject* object = d3d::FirstTopLevelMesh(doc);
  if (!object) {
    LogMessage(5, "Mesh %s: no top-level Mesh object", path.c_str());
    return;
  }
  d3d::LoadedXMesh x;
  std::string error;
  if (!d3d::LoadMeshFromXof(*object, d3d::D3DXMESH_SYSTEMMEM, gRender.device, false, &x, &error)) {
    LogMessage(5, "Mesh %s: %s", path.c_str(), error.c_str());
    return;
  }
  // Ownership moves here: the pointer is cleared in x so that only this object goes on holding the
  // mesh.
  mesh = x.mesh;
  x.mesh = nullptr;
  adjacency = std::move(x.adjacency);

  const std::uint32_t n = std::uint32_t(x.materials.size());
  // A mesh without materials stops here, so it keeps its loaded vertex format and face order and
  // gets no box update.
  if (n == 0) return;
  subsetCount = n;
  materials.resize(n);
  alternateMaterials.resize(n);
  if (fadeFlag) fade.assign(n, FadeDescriptor{});
  textures.assign(std::size_t(textureSetCount) * n, nullptr);
  subsetWords.assign(n, 0);
  texturePaths.assign(n, {});
  maskPaths.assign(n, {});
  // Tests characters 7 to 12 of the upper-cased path, so a seven-character folder prefix must come
  // before ITEMS\. The length test comes first because compare throws when its start lies past the
  // end of the string.
  const bool items = path.size() >= 13 && path.compare(7, 6, "ITEMS\\") == 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    d3d::D3DMATERIAL8 m = x.materials[i].material;
    m.Ambient = {};
    // alt starts as a copy, so a subset without a texture has the same colours in both sets; only
    // textured subsets get the green variant below.
    d3d::D3DMATERIAL8 alt = m;
    if (!x.materials[i].textureFilename.empty()) {
      const std::string texture = plat::text::AsciiUpper(x.materials[i].textureFilename);
      m.Diffuse = kWhite;
      m.Emissive = {0.3f, 0.3f, 0.3f, 1};
      alt.Diffuse = {0, 1, 0, 1};
      alt.Emissive = {0, 0.9f, 0, 1};
      std::string full = "MEDIA\\";
      if (items) full += "ITEMS\\";
      // A name that begins with BLEND and a quote is not a file name; all such names share one
      // fixed texture.
      full += texture.compare(0, 7, "BLEND '") == 0 ? std::string("blend_01.tga") : texture;
      std::string mask;
      // The first alias with this texture decides and the search stops there. The comparison is
      // case-sensitive against an upper-cased name, so an alias has to be stored in upper case to
      // match. An alias carries either a mask file (hasSecond) or an alpha value, and the alpha
      // counts only if fade descriptors were made.
      for (MaterialAlias* a = aliases; a; a = a->next) {
        if (a->texture != texture) continue;
        if (a->hasSecond) {
          mask = "MEDIA\\" + a->second;
        } else if (!fade.empty()) {
          fade[i].baseAlpha = fade[i].currentAlpha = a->value;
        }
        break;
      }
      // The word packs two things: the low 28 bits hold the material id and the top four are kept
      // free for the alpha-blend mark set below. An id of 0x12 with blending becomes 0xF0000012.
      subsetWords[i] = GetModelHooks().FindMaterialId(texture.c_str()) & 0x0FFFFFFFu;
      texturePaths[i] = full;
      maskPaths[i] = mask;
      // With two or more texture sets only the paths are recorded here; the texture pointers stay
      // null and the blend mark is not set.
      if (textureSetCount < 2) {
        Texture* t = TextureCache::Get(full, mask, -1, -1);
        textures[i] = t;
        if (t && t->NeedsAlphaBlend()) subsetWords[i] |= 0xF0000000u;
      }
    }
    // Both ambients take the normal diffuse colour, so this must follow the texture branch, which
    // may have replaced the diffuse with white.
    m.Ambient = m.Diffuse;
    alt.Ambient = m.Diffuse;
    m.Specular = alt.Specular = {};
    m.Power = alt.Power = 0;
    materials[i] = m;
    alternateMaterials[i] = alt;
  }

  if (!lightmapInfo) {
    // The clone replaces the mesh only if it succeeds; otherwise the object keeps the mesh it had,
    // in its old format.
    if (mesh->GetFVF() != kPlainFvf) {
      d3d::Mesh* copy = nullptr;
      if (d3d::Succeeded(mesh->CloneMeshFVF(mesh->GetOptions(), kPlainFvf, gRender.device, &copy))) {
        mesh->Release();
        mesh = copy;
      }
    }
  } else {
    lightmapPage = lightmapInfo->mapNumber;
    smInfoMap = -1;
    // The diffuse component is needed for stored vertex colours as well as for fading, so either
    // flag selects the wider format.
    const std::uint32_t fvf = (vertexColours || fadeFlag) ? kLightmappedColourFvf : kLightmappedFvf;
    if (mesh->GetFVF() != fvf) {
      d3d::Mesh* copy = nullptr;
      if (d3d::Succeeded(mesh->CloneMeshFVF(mesh->GetOptions(), fvf, gRender.device, &copy))) {
        mesh->Release();
        mesh = copy;
      }
    }
    // The clone above may have failed. The offsets used below exist only in the lightmapped
    // formats, so nothing is written unless the format really matches.
    if (mesh->GetFVF() == fvf) {
      const d3d::VertexParts& parts = mesh->Parts();
      std::uint8_t* vb = mesh->MutableVertexData();
      // Every vertex first gets a far-off coordinate. The face loop then overwrites each vertex
      // that a face uses, so only unused vertices keep it.
      const float far[2] = {1000000.0f, 1000000.0f};
      for (std::uint32_t v = 0; v < mesh->GetNumVertices(); ++v)
        std::memcpy(vb + std::size_t(v) * parts.size + parts.texCoord[1], far, 8);
      for (std::uint32_t f = 0; f < mesh->GetNumFaces(); ++f) {
        Vec3 c[3];
        for (int k = 0; k < 3; ++k) {
          const d3d::D3DVECTOR p = mesh->Position(mesh->Index(f, k));
          c[k] = {p.x, p.y, p.z};
        }
        // The triangle is looked up by its three corner positions. A vertex shared by several
        // faces ends with the coordinates of the last face that uses it.
        const LMTriangle* t = FindLightmapPlane(lightmapInfo->triangles, c[0], c[1], c[2]);
        for (int k = 0; k < 3; ++k) {
          // fmod keeps the fraction and its sign: 2.25 becomes 0.25 and -1.25 becomes -0.25. A
          // face with no matching triangle gets 0, 0.
          const float uv[2] = {t ? std::fmod(t->uv[k].x, 1.0f) : 0.0f, t ? std::fmod(t->uv[k].y, 1.0f) : 0.0f};
          std::memcpy(vb + std::size_t(mesh->Index(f, k)) * parts.size + parts.texCoord[1], uv, 8);
        }
      }
      if (parts.diffuse >= 0) {
        std::vector<std::uint8_t> colours;
        // The colours are a text member stored beside the mesh, three floats per vertex in the
        // order of the vertices as loaded. They have to be applied before the mesh is reordered
        // below. Without a pack or that member, each vertex is opaque white.
        const bool have = pack && pack->ReadEntry(path + ".colorinfo", colours);
        TextReader reader;
        if (have) reader.OpenMemory(colours.data(), colours.size(), false);
        for (std::uint32_t v = 0; v < mesh->GetNumVertices(); ++v) {
          std::uint32_t colour = 0xFFFFFFFFu;
          if (have) {
            const float r = reader.ReadFloat(), g = reader.ReadFloat(), b = reader.ReadFloat();
            auto part = [](float x) { return std::uint32_t(std::int64_t(std::isfinite(x) ? x : 0.0f)) & 0xFF; };
            // Alpha is the mean of the three channels scaled to 255, since 85 is 255 / 3. For 1,
            // 0.5, 0 the sum 1.5 gives 127.5, cut to 127, and the colour is 0x7FFF7F00. The mask
            // keeps the low eight bits, so the inputs are expected to lie within 0 to 1.
            colour = part((r + g + b) * 85) << 24 | part(r * 255) << 16 | part(g * 255) << 8 | part(b * 255);
          }
          std::memcpy(vb + std::size_t(v) * parts.size + parts.diffuse, &colour, 4);
        }
      }
    }
  }

  // Attribute order, then vertex-cache order; managed memory.
  std::vector<std::uint32_t> sorted(adjacency.size()), cached(adjacency.size());
  // The first pass moves faces, so the second must be given the adjacency the first one wrote, not
  // the original.
  mesh->OptimizeInplace(d3d::D3DXMESHOPT_COMPACT | d3d::D3DXMESHOPT_ATTRSORT, adjacency.data(), sorted.data(), nullptr,
                        nullptr);
  mesh->OptimizeInplace(d3d::D3DXMESHOPT_COMPACT | d3d::D3DXMESHOPT_ATTRSORT | d3d::D3DXMESHOPT_VERTEXCACHE,
                        sorted.data(), cached.data(), nullptr, nullptr);
  // The kept adjacency follows the reordered faces.
  adjacency.swap(cached);
  d3d::Mesh* managed = nullptr;
  // The 32-bit index option is carried over because a mesh that needs it has indices a 16-bit
  // buffer can't hold.
  if (d3d::Succeeded(mesh->CloneMeshFVF(d3d::D3DXMESH_MANAGED | (mesh->GetOptions() & d3d::D3DXMESH_32BIT),
                                        mesh->GetFVF(), gRender.device, &managed))) {
    mesh->Release();
    mesh = managed;
  }

  if (lightmapInfo) {
    // Vertex ranges per subset are known only once the mesh is sorted by attribute, which is why
    // the fade descriptors are completed this late. Only subsets with a base alpha below 255 get a
    // range.
    for (const d3d::AttributeRange& r : mesh->AttributeTable())
      if (r.AttribId < n && !fade.empty() && fade[r.AttribId].baseAlpha < 255) {
        fade[r.AttribId].firstVertex = std::int32_t(r.VertexStart);
        fade[r.AttribId].vertexCount = std::int32_t(r.VertexCount);
      }
    d3d::D3DVECTOR lo, hi;
    d3d::ComputeBoundingBox(mesh->VertexData(), mesh->GetNumVertices(), mesh->GetNumBytesPerVertex(), &lo, &hi);
    m_BoxMin = {lo.x, lo.y, lo.z};
    m_BoxMax = {hi.x, hi.y, hi.z};
    UpdateBoxDerived();
  }
}

// ---- ".bin" bodies ----

namespace {

// Bounded little-endian reader over a cursor that belongs to the caller. Since p_ is a reference,
// each read moves the caller's pointer, and a nested body can go on exactly where the outer one
// stopped.
class BinIn {
 public:
  BinIn(const std::uint8_t*& p, const std::uint8_t* end) : p_(p), end_(end) {}
  bool Ok() const { return ok_; }
  std::size_t Left() const { return std::size_t(end_ - p_); }
  // Failure sticks: after one read past the end, each later read returns null and the cursor stays
  // put. The typed readers then give zeros, so callers can read a batch of fields and check Ok()
  // once before relying on them.
  const std::uint8_t* Take(std::size_t n) {
    if (!ok_ || n > Left()) {
      ok_ = false;
      return nullptr;
    }
    const std::uint8_t* at = p_;
    p_ += n;
    return at;
  }
  std::uint8_t U8() {
    const std::uint8_t* b = Take(1);
    return b ? *b : 0;
  }
  std::int32_t I32() {
    const std::uint8_t* b = Take(4);
    // Lowest byte first, built from bytes so that neither alignment nor the host's byte order
    // matters: 01 02 00 00 gives 513.
    return b ? std::int32_t(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                            std::uint32_t(b[3]) << 24)
             : 0;
  }
  std::uint32_t U32() { return std::uint32_t(I32()); }
  float F32() {
    const std::uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  Vec3 V3() {
    Vec3 v;
    // Separate statements fix the order of the reads; as arguments of one call their order would
    // be unspecified.
    v.x = F32();
    v.y = F32();
    v.z = F32();
    return v;
  }
  // A length byte followed by that many characters, with no terminator.
  std::string Text() {
    const std::size_t n = U8();
    const std::uint8_t* b = Take(n);
    return b ? std::string(reinterpret_cast<const char*>(b), n) : std::string();
  }

 private:
  const std::uint8_t*& p_;
  const std::uint8_t* end_;
  bool ok_ = true;
};

// The writing counterpart of BinIn. It appends to the caller's vector, so nested bodies follow one
// another in a single buffer.
class BinOut {
 public:
  explicit BinOut(std::vector<std::uint8_t>& out) : out_(out) {}
  void U8(std::uint8_t v) { out_.push_back(v); }
  void I32(std::int32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(std::uint8_t(std::uint32_t(v) >> (8 * i)));
  }
  void F32(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    I32(std::int32_t(bits));
  }
  void V3(const Vec3& v) {
    F32(v.x);
    F32(v.y);
    F32(v.z);
  }
  void Bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
  }
  void Text(const std::string& s) {
    // The length must fit in one byte, so longer text is cut: 300 characters are stored as their
    // first 255.
    const std::size_t n = std::min<std::size_t>(s.size(), 255);
    U8(std::uint8_t(n));
    Bytes(s.data(), n);
  }

 private:
  std::vector<std::uint8_t>& out_;
};

// Writes 17 floats, 68 bytes. ReadMaterial must keep the same order, and the subset size check in
// ParseBody counts on this size.
void WriteMaterial(BinOut& o, const d3d::D3DMATERIAL8& m) {
  for (const d3d::D3DCOLORVALUE* c : {&m.Diffuse, &m.Ambient, &m.Specular, &m.Emissive}) {
    o.F32(c->r);
    o.F32(c->g);
    o.F32(c->b);
    o.F32(c->a);
  }
  o.F32(m.Power);
}

d3d::D3DMATERIAL8 ReadMaterial(BinIn& in) {
  d3d::D3DMATERIAL8 m;
  for (d3d::D3DCOLORVALUE* c : {&m.Diffuse, &m.Ambient, &m.Specular, &m.Emissive}) {
    c->r = in.F32();
    c->g = in.F32();
    c->b = in.F32();
    c->a = in.F32();
  }
  m.Power = in.F32();
  return m;
}

}  // namespace

// Reads one body from p and recurses for a second state. The layout mirrors WriteBody field for
// field, so the two have to change together. Nothing in the data says whether fade descriptors are
// present; fadeFlag must agree with how the body was written. A failure may leave members partly
// filled, which ParseBin cleans up.
bool MeshObject::ParseBody(const std::uint8_t*& p, const std::uint8_t* end, bool fadeFlag, int depth) {
  BinIn in(p, end);
  auto fail = [&](const char* why) {
    LogMessage(5, "Mesh body of %s: %s", name.empty() ? "a level object" : name.c_str(), why);
    return false;
  };
  // The recursion depth comes from the data, so it is capped. The outermost body has depth 0.
  if (depth > kMaxSecondStateDepth) return fail("second states nested too deep");
  const std::uint8_t colourFlag = in.U8();
  const std::int32_t V = in.I32(), F = in.I32();
  if (!in.Ok()) return fail("cut short");
  // Indices are stored in 16 bits, so 65536 vertices, numbered 0 to 65535, is the most they can
  // address.
  if (V <= 0 || V > 65536 || F <= 0) return fail("vertex or face count out of range");
  const bool wide = colourFlag != 0 || fadeFlag;
  const std::size_t stride = wide ? 32 : 28;
  // Checked before the allocations, so that a wrong count can't ask for huge buffers. A face takes
  // 22 bytes: three 2-byte indices, one 4-byte attribute and three 4-byte neighbours. Dividing the
  // remainder avoids overflow in the product.
  if (std::size_t(V) * stride > in.Left() || std::size_t(F) > in.Left() / 22) return fail("counts beyond the data");
  // This points into the caller's buffer and is copied only once the mesh exists, so the input
  // must stay alive until then.
  const std::uint8_t* vertices = in.Take(std::size_t(V) * stride);
  std::vector<std::uint32_t> indices(std::size_t(F) * 3);
  for (std::uint32_t& i : indices) {
    const std::uint8_t* b = in.Take(2);
    i = b ? std::uint32_t(b[0] | b[1] << 8) : 0;
    if (i >= std::uint32_t(V)) return fail("a face names a vertex beyond the vertex count");
  }
  std::vector<std::uint32_t> attributes(static_cast<std::size_t>(F));
  for (std::uint32_t& a : attributes) a = in.U32();
  std::vector<std::uint32_t> adj(std::size_t(F) * 3);
  for (std::uint32_t& a : adj) {
    a = in.U32();
    // Any neighbour number outside the faces, including a stored 0xFFFFFFFF, becomes the
    // no-neighbour mark.
    if (a >= std::uint32_t(F)) a = d3d::kNoFace;
  }
  objectIndex = in.I32();
  m_Group = in.I32();
  inner = in.U8();
  secondFlag = in.U8();
  zBias = in.I32();
  if (zBias == 16) zBias = 1;
  lightmapPage = in.I32();
  m_BoxMin = in.V3();
  m_BoxMax = in.V3();
  boxSize = in.V3();
  // The centre is not stored but derived from the corners; the size is taken from the data as it
  // stands.
  boxCentre = (m_BoxMin + m_BoxMax) * 0.5f;
  alpha = in.U8();
  alwaysLast = in.U8();
  // A presence byte: both ladder points follow it or neither does.
  if (in.U8()) {
    ladderPoints[0] = std::make_unique<Vec3>(in.V3());
    ladderPoints[1] = std::make_unique<Vec3>(in.V3());
  }
  const std::int32_t n = in.I32();
  if (!in.Ok()) return fail("cut short");
  // The smallest subset record is 74 bytes: 68 of material, a 4-byte word and two length bytes for
  // empty texts.
  if (n < 0 || n > kMaxSubsets || std::size_t(n) > in.Left() / 74) return fail("subset count out of range");
  // The attributes come before the subset count in the data, so they can be checked only here.
  // Later code uses them as indices into the per-subset arrays.
  for (std::uint32_t a : attributes)
    if (a >= std::uint32_t(n)) return fail("a face names a subset beyond the subset count");
  vertexColours = colourFlag;
  subsetCount = std::uint32_t(n);
  textureSetCount = 1;
  materials.resize(std::size_t(n));
  alternateMaterials.resize(std::size_t(n));
  subsetWords.resize(std::size_t(n));
  texturePaths.resize(std::size_t(n));
  maskPaths.resize(std::size_t(n));
  for (std::int32_t s = 0; s < n; ++s) {
    materials[std::size_t(s)] = ReadMaterial(in);
    d3d::D3DMATERIAL8 alt = materials[std::size_t(s)];
    // Only the normal material is stored; the green alternate is made again from it, keeping its
    // alpha values.
    alt.Diffuse.r = 0, alt.Diffuse.g = 1, alt.Diffuse.b = 0;
    alt.Emissive.r = 0, alt.Emissive.g = 0.9f, alt.Emissive.b = 0;
    alternateMaterials[std::size_t(s)] = alt;
    subsetWords[std::size_t(s)] = in.U32();
    texturePaths[std::size_t(s)] = in.Text();
    maskPaths[std::size_t(s)] = in.Text();
  }
  if (fadeFlag) {
    // A descriptor takes 20 bytes: four 4-byte integers, the dirty byte and three bytes of
    // padding, which are skipped below.
    if (std::size_t(n) * 20 > in.Left()) return fail("fade descriptors cut short");
    fade.resize(std::size_t(n));
    for (FadeDescriptor& d : fade) {
      d.baseAlpha = in.I32();
      d.currentAlpha = in.I32();
      d.firstVertex = in.I32();
      d.vertexCount = in.I32();
      d.dirty = in.U8();
      in.Take(3);
      // The sum is taken in 64 bits so that two large 32-bit values can't overflow and slip past
      // the test.
      if (d.firstVertex < 0 || d.vertexCount < 0 || std::int64_t(d.firstVertex) + d.vertexCount > V)
        return fail("a fade range lies outside the vertices");
      // Any stored base alpha below 255 is replaced by 60, so 128 becomes 60 while 255 stays.
      // currentAlpha keeps the value read.
      if (d.baseAlpha < 255) d.baseAlpha = 60;
    }
  }
  const std::uint8_t second = in.U8();
  if (!in.Ok()) return fail("cut short");

  // The format must match the stride chosen above, because the vertices are copied in as one
  // block.
  const std::uint32_t fvf = wide ? kLightmappedColourFvf : kLightmappedFvf;
  d3d::Mesh* m = nullptr;
  if (d3d::Failed(
          d3d::Mesh::Create(std::uint32_t(F), std::uint32_t(V), d3d::D3DXMESH_MANAGED, fvf, gRender.device, &m)))
    return fail("mesh not made");
  void* vb = nullptr;
  m->LockVertexBuffer(0, &vb);
  std::memcpy(vb, vertices, std::size_t(V) * stride);
  m->UnlockVertexBuffer();
  std::uint16_t* ib = nullptr;
  m->LockIndexBuffer(0, reinterpret_cast<void**>(&ib));
  // The narrowing loses nothing: each index was checked against a vertex count of at most 65536.
  for (std::size_t i = 0; i < indices.size(); ++i) ib[i] = std::uint16_t(indices[i]);
  m->UnlockIndexBuffer();
  std::uint32_t* attr = nullptr;
  m->LockAttributeBuffer(0, &attr);
  std::copy(attributes.begin(), attributes.end(), attr);
  m->UnlockAttributeBuffer();
  adjacency.assign(adj.size(), d3d::kNoFace);
  // Sorting by attribute moves faces, so the stored neighbours serve as input and the member
  // receives those of the new order.
  m->OptimizeInplace(d3d::D3DXMESHOPT_ATTRSORT, adj.data(), adjacency.data(), nullptr, nullptr);
  mesh = m;

  if (second) {
    // secondState owns the nested object and m_OtherState only points at it, so the pointer is
    // valid no longer than the owner. The shared cursor p already stands just past this body.
    secondState = std::make_unique<MeshObject>();
    if (!secondState->ParseBody(p, end, fadeFlag, depth + 1)) return false;
    m_OtherState = secondState.get();
  }
  return true;
}

// All or nothing for the caller: if any nested body fails, the whole object is cleared and only
// its name is put back.
bool MeshObject::ParseBin(const std::uint8_t* data, std::size_t size, bool fadeFlag, bool loadTextures) {
  if (!data) return false;
  const std::uint8_t* p = data;
  if (!ParseBody(p, data + size, fadeFlag, 0)) {
    const std::string keep = name;
    Clear();
    name = keep;
    return false;
  }
  // Textures of a single-set mesh come with it.
  for (MeshObject* o = this; o; o = o->secondState.get()) {
    // Runs for this object and each nested second state. The texture list always gets one entry
    // per subset, null when loading is off or the path is empty.
    o->textures.assign(o->subsetCount, nullptr);
    if (!loadTextures) continue;
    for (std::uint32_t s = 0; s < o->subsetCount; ++s)
      if (!o->texturePaths[s].empty()) o->textures[s] = TextureCache::Get(o->texturePaths[s], o->maskPaths[s], -1, -1);
  }
  return true;
}

bool MeshObject::LoadBin(PackArchive* pack, std::string_view path, bool fadeFlag) {
  std::vector<std::uint8_t> bytes;
  if (!ReadMemberOrFile(pack, path, bytes)) {
    LogMessage(4, "Mesh body %s: no such member", std::string(path).c_str());
    return false;
  }
  // The name is set before parsing so that the failure messages can show it.
  if (name.empty()) name = std::string(path);
  if (!ParseBin(bytes.data(), bytes.size(), fadeFlag)) return false;
  // The alpha byte read from the body is overridden for the outer object: it becomes 1 if any
  // subset word has all four top bits set, the mark LoadX gives to blended textures. Second states
  // keep the byte they read.
  alpha = 0;
  for (std::uint32_t w : subsetWords)
    if ((w >> 28) == 0xF) alpha = 1;
  return true;
}

// Appends one body in the exact order ParseBody reads, then the second state's body if there is
// one.
void MeshObject::WriteBody(std::vector<std::uint8_t>& bytes) const {
  BinOut o(bytes);
  // The width chosen here is not recorded as such. A reader gets it from the colour byte and its
  // own fadeFlag.
  const bool wide = vertexColours || !fade.empty();
  const std::uint32_t fvf = wide ? kLightmappedColourFvf : kLightmappedFvf;
  d3d::Mesh* m = nullptr;
  // Works on a system-memory clone, so the live mesh is neither converted nor reordered by a save.
  if (mesh) mesh->CloneMeshFVF(d3d::D3DXMESH_SYSTEMMEM, fvf, nullptr, &m);
  // Without a mesh, or when the clone fails, both counts are 0 and the vertex and face blocks are
  // left out.
  const std::uint32_t V = m ? m->GetNumVertices() : 0, F = m ? m->GetNumFaces() : 0;
  o.U8(vertexColours);
  o.I32(std::int32_t(V));
  o.I32(std::int32_t(F));
  if (m) {
    std::vector<std::uint32_t> adj(std::size_t(F) * 3);
    // Sorting comes before any mesh data is written, so vertices, indices, attributes and
    // neighbours share one order. The kept adjacency is passed only if it has three entries per
    // face.
    m->OptimizeInplace(d3d::D3DXMESHOPT_ATTRSORT, adjacency.size() == adj.size() ? adjacency.data() : nullptr,
                       adj.data(), nullptr, nullptr);
    o.Bytes(m->VertexData(), std::size_t(V) * m->GetNumBytesPerVertex());
    for (std::uint32_t f = 0; f < F; ++f)
      for (int k = 0; k < 3; ++k) {
        const std::uint32_t i = m->Index(f, k);
        o.U8(std::uint8_t(i));
        o.U8(std::uint8_t(i >> 8));
      }
    for (std::uint32_t f = 0; f < F; ++f) o.I32(std::int32_t(m->AttributeData()[f]));
    for (std::uint32_t a : adj) o.I32(std::int32_t(a));
    m->Release();
  }
  o.I32(objectIndex);
  o.I32(m_Group);
  o.U8(inner);
  o.U8(secondFlag);
  o.I32(zBias);
  o.I32(lightmapPage);
  o.V3(m_BoxMin);
  o.V3(m_BoxMax);
  // The size is computed from the corners rather than taken from boxSize, so it agrees with the
  // box just written.
  o.V3(m_BoxMax - m_BoxMin);
  o.U8(alpha);
  o.U8(alwaysLast);
  const bool ladder = ladderPoints[0] && ladderPoints[1];
  o.U8(ladder ? 1 : 0);
  if (ladder) {
    o.V3(*ladderPoints[0]);
    o.V3(*ladderPoints[1]);
  }
  o.I32(std::int32_t(subsetCount));
  for (std::uint32_t s = 0; s < subsetCount; ++s) {
    // The per-subset arrays may be shorter than subsetCount. Defaults fill the gaps so that the
    // number of records matches the count written above.
    WriteMaterial(o, s < materials.size() ? materials[s] : d3d::D3DMATERIAL8{});
    o.I32(std::int32_t(s < subsetWords.size() ? subsetWords[s] : 0));
    o.Text(s < texturePaths.size() ? texturePaths[s] : std::string());
    o.Text(s < maskPaths.size() ? maskPaths[s] : std::string());
  }
  // No count is written. ParseBody expects one descriptor per subset, so fade must be empty or
  // hold exactly subsetCount entries.
  for (const FadeDescriptor& d : fade) {
    o.I32(d.baseAlpha);
    o.I32(d.currentAlpha);
    o.I32(d.firstVertex);
    o.I32(d.vertexCount);
    o.U8(d.dirty);
    o.U8(0);
    o.U8(0);
    o.U8(0);
  }
  o.U8(secondState ? 1 : 0);
  if (secondState) secondState->WriteBody(bytes);
}

std::vector<std::uint8_t> MeshObject::WriteBin() const {
  std::vector<std::uint8_t> out;
  WriteBody(out);
  return out;
}

bool MeshObject::SaveBin(std::string_view path) const {
  const std::vector<std::uint8_t> bytes = WriteBin();
  return plat::fs::WriteAtomic(path, bytes.data(), bytes.size());
}

// ---- specular maps ----

void MeshObject::ReadSmInfo(TextReader* reader) {
  // With specular maps off nothing is consumed, and the reader stays where it was.
  if (!gConfig.SpecularMaps) return;
  smInfoValue = 0;
  smInfoMap = -1;
  if (!reader) return;
  reader->SkipKeyword("Object");
  reader->ReadQuoted('"');
  reader->SkipKeyword("map");
  smInfoMap = reader->ReadInt();
  // A map of -1 marks an object without a specular map; the mapping and triangle list are not
  // read.
  if (smInfoMap == -1) return;
  reader->SkipKeyword("default_mapping");
  Point2 base;
  base.x = reader->ReadFloat();
  base.y = reader->ReadFloat();
  const std::vector<LMTriangle> list = ReadLMPlaneList(*reader);
  // The list is read before this test, so the reader has moved past the record even when there is
  // no mesh to apply it to.
  if (!mesh) return;
  // The pairs go to a side array: no vertex format of these meshes has room for them.
  smInfoUv.assign(mesh->GetNumVertices(), base);
  for (std::uint32_t f = 0; f < mesh->GetNumFaces(); ++f) {
    Vec3 c[3];
    for (int k = 0; k < 3; ++k) {
      const d3d::D3DVECTOR p = mesh->Position(mesh->Index(f, k));
      c[k] = {p.x, p.y, p.z};
    }
    // A match by corner positions replaces the default pair for its three vertices; unmatched
    // faces leave it alone. For a shared vertex the last matching face wins.
    if (const LMTriangle* t = FindLightmapPlane(list, c[0], c[1], c[2]))
      for (int k = 0; k < 3; ++k) smInfoUv[mesh->Index(f, k)] = t->uv[k];
  }
}
