/*
 * Builds an in-memory .x document from an XMesh and serializes it as text or binary. Values are
 * appended in the order the file will hold them, with the start of each member recorded beside the
 * flat value list, so the order of the calls is the layout. The Mesh object is filled first;
 * normals, texture coordinates, materials and skin blocks are then nested under it as children,
 * and the finished tree goes to the format writer in one call. A block whose source list is empty
 * is left out.
 */
#include "demo/XMeshWriter.h"

#include <algorithm>

#include "core/Maths.h"
#include "platform/xfile/XFile.h"

namespace demo {

namespace {

namespace xf = plat::xfile;

// Appends one object's values member by member.
class Fill {
 public:
  Fill(xf::Document& doc, const char* type) : o_(doc.NewObject(doc.FindTemplate(type))) {}
  xf::DataObject* Object() { return o_; }
  // Opens a member by recording the index of its first value. After Member().Dword(n) the next
  // Member() records 1, which makes the count and the array behind it two separate members.
  Fill& Member() {
    o_->memberStart.push_back(std::uint32_t(o_->values.size()));
    return *this;
  }
  Fill& Dword(std::uint32_t v) { return Put(xf::Value::kInt, xf::Prim::kDword, double(v)); }
  Fill& Word(std::uint32_t v) { return Put(xf::Value::kInt, xf::Prim::kWord, double(v)); }
  Fill& Float(float v) { return Put(xf::Value::kFloat, xf::Prim::kFloat, double(v)); }
  Fill& String(const std::string& s) {
    xf::Value v;
    v.kind = xf::Value::kString;
    v.prim = xf::Prim::kString;
    // The value holds an index into the object's string table, so the index is taken before the
    // push.
    v.str = std::uint32_t(o_->strings.size());
    o_->strings.push_back(s);
    o_->values.push_back(v);
    return *this;
  }
  Fill& Vector(const Vec3& p) { return Float(p.x).Float(p.y).Float(p.z); }
  // The closing Member() records the total value count as an end marker, so the last member is
  // bounded like the others. Call it once, after the last value.
  xf::DataObject* Done() {
    Member();
    return o_;
  }

 private:
  Fill& Put(xf::Value::Kind kind, xf::Prim prim, double n) {
    xf::Value v;
    v.kind = kind;
    v.prim = prim;
    v.number = n;
    o_->values.push_back(v);
    return *this;
  }
  xf::DataObject* o_;
};

void Nest(xf::DataObject* parent, xf::DataObject* child) {
  parent->children.push_back(xf::Child{child, false, {}, {}});
}

}  // namespace

std::vector<std::uint8_t> WriteXMesh(const XMesh& m, bool binary) {
  xf::Document doc;
  Fill mesh(doc, "Mesh");
  mesh.Object()->name = m.name;
  mesh.Member().Dword(std::uint32_t(m.positions.size())).Member();
  for (const Vec3& p : m.positions) mesh.Vector(p);
  mesh.Member().Dword(std::uint32_t(m.faces.size())).Member();
  for (const auto& f : m.faces) mesh.Dword(3).Dword(f[0]).Dword(f[1]).Dword(f[2]);
  xf::DataObject* meshObject = mesh.Done();

  if (!m.normals.empty()) {
    Fill n(doc, "MeshNormals");
    n.Member().Dword(std::uint32_t(m.normals.size())).Member();
    for (const Vec3& v : m.normals) n.Vector(Vec3Normalize(v));
    n.Member().Dword(std::uint32_t(m.faces.size())).Member();
    // Normals run parallel to positions, so the normal faces repeat the position indices.
    for (const auto& f : m.faces) n.Dword(3).Dword(f[0]).Dword(f[1]).Dword(f[2]);
    Nest(meshObject, n.Done());
  }
  if (!m.uvs.empty()) {
    Fill t(doc, "MeshTextureCoords");
    t.Member().Dword(std::uint32_t(m.uvs.size())).Member();
    for (const Point2& uv : m.uvs) t.Float(uv.x).Float(uv.y);
    Nest(meshObject, t.Done());
  }
  if (!m.materials.empty()) {
    Fill l(doc, "MeshMaterialList");
    l.Member().Dword(std::uint32_t(m.materials.size())).Member().Dword(std::uint32_t(m.faces.size())).Member();
    // A face beyond the end of faceMaterials gets material 0.
    for (std::size_t i = 0; i < m.faces.size(); ++i) l.Dword(i < m.faceMaterials.size() ? m.faceMaterials[i] : 0);
    xf::DataObject* list = l.Done();
    for (const XMeshMaterial& mat : m.materials) {
      Fill f(doc, "Material");
      f.Member().Float(mat.r).Float(mat.g).Float(mat.b).Float(mat.a);
      f.Member().Float(mat.power).Member().Vector(mat.specular).Member().Vector(mat.emissive);
      xf::DataObject* material = f.Done();
      if (!mat.texture.empty()) {
        Fill tex(doc, "TextureFilename");
        tex.Member().String(mat.texture);
        Nest(material, tex.Done());
      }
      Nest(list, material);
    }
    Nest(meshObject, list);
  }
  if (!m.skin.empty()) {
    std::vector<std::uint32_t> perVertex(m.positions.size(), 0);
    for (const XSkinBone& b : m.skin)
      for (std::uint32_t v : b.vertices)
        if (v < perVertex.size()) ++perVertex[v];
    std::uint32_t perFace = 0;
    for (const auto& f : m.faces) {
      // Distinct bones touching the face, counted loosely from its corners.
      std::uint32_t n = 0;
      for (std::uint32_t c : f) n += perVertex[c];
      // A bone shared by several corners is counted at each, so the sum can only be too high.
      // Corners with 2, 2 and 1 bones give 5, which a skin of 4 bones cuts to 4.
      perFace = std::max(perFace, std::min<std::uint32_t>(n, std::uint32_t(m.skin.size())));
    }
    Fill h(doc, "XSkinMeshHeader");
    h.Member().Word(*std::max_element(perVertex.begin(), perVertex.end()));
    h.Member().Word(perFace).Member().Word(std::uint32_t(m.skin.size()));
    Nest(meshObject, h.Done());
    for (const XSkinBone& b : m.skin) {
      Fill s(doc, "SkinWeights");
      s.Member().String(b.name).Member().Dword(std::uint32_t(b.vertices.size())).Member();
      for (std::uint32_t v : b.vertices) s.Dword(v);
      s.Member();
      for (float w : b.weights) s.Float(w);
      s.Member();
      // The diagonal of a 4x4 matrix sits at 0, 5, 10 and 15, the multiples of 5.
      for (int i = 0; i < 16; ++i) s.Float(i % 5 == 0 ? 1.0f : 0.0f);
      Nest(meshObject, s.Done());
    }
  }
  doc.top.push_back(meshObject);
  xf::WriteOptions o;
  o.binary = binary;
  return xf::Write(doc, o);
}

}  // namespace demo
