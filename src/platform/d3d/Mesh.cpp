/*
 * Keeps indexed triangle meshes in CPU memory and copies them to Direct3D buffers when a draw or a
 * buffer request needs them. PartsOfFvf turns a vertex format into byte offsets, and the copying,
 * normal and skinning code finds its data through those offsets. Writers change the CPU bytes and
 * set a dirty flag, and SyncBuffers later uploads what is flagged. Meshes made with a device sit
 * on one global list, so a lost device can be taken from them and a new one handed over. SkinInfo
 * flattens bones into per-vertex influence lists on first use, then blends a bind pose into a mesh
 * that must have the same vertex count, order and format.
 */
#include "platform/d3d/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/d3d/DeviceCore.h"

namespace plat::d3d {

namespace {
// Create applies this limit of 268435456 bytes to the vertex bytes and to the index bytes
// separately. Counting 12 bytes a face, it allows at most 22369621 faces, so face * 3 sums done in
// 32 bits elsewhere cannot wrap.
constexpr std::size_t kMaxBytes = 256u << 20;

// Vertex parts are reached through byte pointers, so floats are moved with memcpy, which needs no
// alignment and breaks no aliasing rule.
float GetF(const std::uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}
void PutF(std::uint8_t* p, float f) { std::memcpy(p, &f, 4); }

// The first of the meshes made on a device (the list lives as long as they do).
Mesh* gDeviceMeshes = nullptr;
}  // namespace

// Walks the parts in the fixed order in which an FVF vertex stores them, adding up offsets.
// Position, normal and one texture pair give normal 12, texCoord[0] 24 and size 32. Parts that are
// absent keep the default offset, which other code tests as negative. The result counts as usable
// only once valid is set at the end.
VertexParts PartsOfFvf(std::uint32_t fvf) {
  VertexParts p;
  std::uint32_t off = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
      p.position = 0;
      off = 12;
      break;
    case D3DFVF_XYZRHW:
      p.position = 0;
      off = 16;
      break;
    default:
      return p;  // no position, or blend weights: not a mesh format
  }
  if (fvf & D3DFVF_NORMAL) {
    p.normal = int(off);
    off += 12;
  }
  // No offset is recorded for the point size, but its four bytes must be counted or every later
  // part would be read from the wrong place.
  if (fvf & D3DFVF_PSIZE) off += 4;
  if (fvf & D3DFVF_DIFFUSE) {
    p.diffuse = int(off);
    off += 4;
  }
  if (fvf & D3DFVF_SPECULAR) {
    p.specular = int(off);
    off += 4;
  }
  p.texCount = int((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  // The count field can hold up to 15, while the format describes at most eight sets, so larger
  // values give an invalid result before the arrays are filled.
  if (p.texCount > 8) return VertexParts{};
  for (int i = 0; i < p.texCount; ++i) {
    // Each texture set has a two-bit code from bit 16 upward, and the codes are not in order of
    // size: 0 means two floats, 1 three, 2 four and 3 one. A format with no such bits set
    // therefore has plain pairs.
    static const int kSizes[4] = {2, 3, 4, 1};
    p.texSize[i] = kSizes[(fvf >> (16 + 2 * i)) & 3];
    p.texCoord[i] = int(off);
    off += std::uint32_t(p.texSize[i]) * 4;
  }
  p.size = off;
  p.valid = true;
  return p;
}

// ---- the mesh ----

HRESULT Mesh::Create(std::uint32_t faces, std::uint32_t vertices, std::uint32_t options, std::uint32_t fvf,
                     Device* device, Mesh** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // Everything that can be refused is checked before the allocation, so a failed call leaves a
  // null result and nothing to free.
  const VertexParts parts = PartsOfFvf(fvf);
  if (!parts.valid) {
    LogD3D(4, "Mesh: vertex format 0x%X has no plain position", fvf);
    return D3DERR_INVALIDCALL;
  }
  // Without the 32-bit option an index has 16 bits, so 65536 vertices, numbered 0 to 65535, are
  // the most it can reach. The products are widened to size_t first so that large counts cannot
  // wrap below the limit. Faces are charged 12 bytes even when their 16-bit indices take 6.
  const bool wide = (options & D3DXMESH_32BIT) != 0;
  if (faces == 0 || vertices == 0 || (!wide && vertices > 65536u) || std::size_t(vertices) * parts.size > kMaxBytes ||
      std::size_t(faces) * 12 > kMaxBytes) {
    LogD3D(4, "Mesh: %u faces and %u vertices do not fit", faces, vertices);
    return D3DERR_INVALIDCALL;
  }
  auto* m = new Mesh();
  m->faces_ = faces;
  m->vertices_ = vertices;
  m->options_ = options;
  m->fvf_ = fvf;
  m->parts_ = parts;
  m->vb_.assign(std::size_t(vertices) * parts.size, 0);
  m->ib_.assign(std::size_t(faces) * 3 * (wide ? 4 : 2), 0);
  m->attributes_.assign(faces, 0);
  m->device_ = device;
  // A mesh made without a device is not linked, so ReleaseDevice and AdoptWaiting never see it and
  // it stays a CPU-only mesh.
  if (device) {
    device->AddRef();
    m->nextOnDevice_ = gDeviceMeshes;
    if (gDeviceMeshes) gDeviceMeshes->prevOnDevice_ = m;
    gDeviceMeshes = m;
  }
  *out = m;
  return D3D_OK;
}

Mesh::~Mesh() {
  if (gpuVb_) gpuVb_->Release();
  if (gpuIb_) gpuIb_->Release();
  if (device_) device_->Release();
  // Unlinking covers all positions: a mesh at the head has no previous neighbour, so the head
  // pointer itself moves on. For a mesh that was never linked the three tests all fail.
  if (prevOnDevice_) prevOnDevice_->nextOnDevice_ = nextOnDevice_;
  if (nextOnDevice_) nextOnDevice_->prevOnDevice_ = prevOnDevice_;
  if (gDeviceMeshes == this) gDeviceMeshes = nextOnDevice_;
}

// Takes the device away from every mesh that uses it while the meshes live on with their CPU data.
// They stay on the list, marked as waiting, so that AdoptWaiting can find them again.
void Mesh::ReleaseDevice(Device* device) {
  if (!device) return;
  device->AddRef();  // the last mesh's reference must not end the device mid-walk
  for (Mesh* m = gDeviceMeshes; m; m = m->nextOnDevice_) {
    if (m->device_ != device) continue;
    if (m->gpuVb_) m->gpuVb_->Release();
    if (m->gpuIb_) m->gpuIb_->Release();
    m->gpuVb_ = nullptr;
    m->gpuIb_ = nullptr;
    // The new device's buffers will start out empty, so both copies have to be uploaded again in
    // full.
    m->vbDirty_ = m->ibDirty_ = true;
    m->device_ = nullptr;
    m->waitsForDevice_ = true;
    device->Release();
  }
  device->Release();
}

// Gives the new device to the meshes that ReleaseDevice detached, with one reference for each,
// which the mesh's destructor or the next ReleaseDevice gives back. No buffers are made here;
// SyncBuffers makes them on first use.
void Mesh::AdoptWaiting(Device* device) {
  if (!device) return;
  for (Mesh* m = gDeviceMeshes; m; m = m->nextOnDevice_) {
    if (!m->waitsForDevice_) continue;
    m->waitsForDevice_ = false;
    m->device_ = device;
    device->AddRef();
  }
}

// Hands out a pointer straight into the CPU copy, so unlocking has nothing to do. The dirty flag
// is set now, not at unlock, so writes must be finished before the next SyncBuffers. The pointer
// dies when OptimizeInplace moves vertices, because that replaces the storage.
HRESULT Mesh::LockVertexBuffer(std::uint32_t flags, void** data) {
  if (!data) return D3DERR_INVALIDCALL;
  *data = vb_.data();
  if (!(flags & D3DLOCK_READONLY)) vbDirty_ = true;
  return D3D_OK;
}
HRESULT Mesh::UnlockVertexBuffer() { return D3D_OK; }
HRESULT Mesh::LockIndexBuffer(std::uint32_t flags, void** data) {
  if (!data) return D3DERR_INVALIDCALL;
  *data = ib_.data();
  if (!(flags & D3DLOCK_READONLY)) ibDirty_ = true;
  return D3D_OK;
}
HRESULT Mesh::UnlockIndexBuffer() { return D3D_OK; }
// Attributes live only on the CPU side and have no device buffer, hence no dirty flag.
HRESULT Mesh::LockAttributeBuffer(std::uint32_t, std::uint32_t** data) {
  if (!data) return D3DERR_INVALIDCALL;
  *data = attributes_.data();
  return D3D_OK;
}
HRESULT Mesh::UnlockAttributeBuffer() { return D3D_OK; }

// Marks the copy dirty even if the caller ends up writing nothing, so callers that only read
// should use the const access instead.
std::uint8_t* Mesh::MutableVertexData() {
  vbDirty_ = true;
  return vb_.data();
}

// Reads one index at its stored width and widens it. The caller keeps face below the face count
// and corner within 0 to 2.
std::uint32_t Mesh::Index(std::uint32_t face, int corner) const {
  const std::size_t i = std::size_t(face) * 3 + std::size_t(corner);
  if (Has32BitIndices()) {
    std::uint32_t v;
    std::memcpy(&v, ib_.data() + i * 4, 4);
    return v;
  }
  std::uint16_t v;
  std::memcpy(&v, ib_.data() + i * 2, 2);
  return v;
}

// A 16-bit mesh keeps only the low 16 bits, so the value must already fit. The dirty flag is left
// to the caller: OptimizeInplace sets it once after its loop, and a fresh clone has no device
// buffer yet, whose creation sets it.
void Mesh::SetIndex(std::uint32_t face, int corner, std::uint32_t value) {
  const std::size_t i = std::size_t(face) * 3 + std::size_t(corner);
  if (Has32BitIndices()) {
    std::memcpy(ib_.data() + i * 4, &value, 4);
  } else {
    const auto v = std::uint16_t(value);
    std::memcpy(ib_.data() + i * 2, &v, 2);
  }
}

// Reads at the start of the vertex, which holds because PartsOfFvf puts the position at offset 0
// in every format it accepts.
D3DVECTOR Mesh::Position(std::uint32_t vertex) const {
  const std::uint8_t* p = vb_.data() + std::size_t(vertex) * parts_.size;
  return {GetF(p), GetF(p + 4), GetF(p + 8)};
}

// Checks all ranges before storing any, so a refused table leaves the old one in force. A count of
// zero clears the table, and DrawSubset then goes by the face attributes.
HRESULT Mesh::SetAttributeTable(const AttributeRange* table, std::uint32_t count) {
  if (count && !table) return D3DERR_INVALIDCALL;
  for (std::uint32_t i = 0; i < count; ++i) {
    const AttributeRange& r = table[i];
    // The sums are made in 64 bits: a start of 4294967295 with a count of 2 would wrap to 1 in 32
    // bits and pass.
    if (std::uint64_t(r.FaceStart) + r.FaceCount > faces_ || std::uint64_t(r.VertexStart) + r.VertexCount > vertices_)
      return D3DERR_INVALIDCALL;
  }
  table_.assign(table, table + count);
  return D3D_OK;
}

// Makes a new mesh with the same faces and vertices in another vertex format or index width. Parts
// that the source lacks stay at the zero Create filled in, except diffuse, which becomes opaque
// white. Going to 16-bit indices fails in Create when there are more than 65536 vertices.
HRESULT Mesh::CloneMeshFVF(std::uint32_t options, std::uint32_t fvf, Device* device, Mesh** out) const {
  if (!out) return D3DERR_INVALIDCALL;
  Mesh* m = nullptr;
  const HRESULT hr = Create(faces_, vertices_, options, fvf, device, &m);
  *out = nullptr;
  if (Failed(hr)) return hr;
  const VertexParts& a = parts_;
  const VertexParts& b = m->parts_;
  // The same format without parts the copy leaves out (the fourth float of
  // a transformed position, the point size): the buffer as it is. Every
  // actor made clones its body's meshes.
  const bool wholeVertices =
      fvf == fvf_ && (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZ && !(fvf & D3DFVF_PSIZE) && vb_.size() >= m->vb_.size();
  for (std::uint32_t v = 0; v < vertices_ && !wholeVertices; ++v) {
    const std::uint8_t* s = vb_.data() + std::size_t(v) * a.size;
    std::uint8_t* d = m->vb_.data() + std::size_t(v) * b.size;
    std::memcpy(d + b.position, s + a.position, 12);
    if (b.normal >= 0 && a.normal >= 0) std::memcpy(d + b.normal, s + a.normal, 12);
    if (b.diffuse >= 0) {
      if (a.diffuse >= 0)
        std::memcpy(d + b.diffuse, s + a.diffuse, 4);
      else
        std::memset(d + b.diffuse, 0xFF, 4);
    }
    if (b.specular >= 0 && a.specular >= 0) std::memcpy(d + b.specular, s + a.specular, 4);
    // Texture sets that differ in size share their leading floats: from three floats to two the
    // last is dropped, from two to three the last stays 0.
    for (int t = 0; t < b.texCount && t < a.texCount; ++t)
      std::memcpy(d + b.texCoord[t], s + a.texCoord[t], std::size_t(std::min(a.texSize[t], b.texSize[t])) * 4);
  }
  if (wholeVertices) std::memcpy(m->vb_.data(), vb_.data(), m->vb_.size());
  // Equal widths allow one block copy; otherwise each index is read at the old width and written
  // at the new one.
  if (m->Has32BitIndices() == Has32BitIndices() && ib_.size() >= m->ib_.size()) {
    std::memcpy(m->ib_.data(), ib_.data(), m->ib_.size());
  } else {
    for (std::uint32_t f = 0; f < faces_; ++f)
      for (int k = 0; k < 3; ++k) m->SetIndex(f, k, Index(f, k));
  }
  // The faces keep their order and the vertices their numbers, so attributes and table ranges hold
  // for the copy as they are.
  m->attributes_ = attributes_;
  m->table_ = table_;
  *out = m;
  return D3D_OK;
}

// Fills three entries a face, entry k for the edge from corner k to the next, with the neighbour's
// number or kNoFace. Faces (0,1,2) and (2,1,3) share the edge 1-2, so entry 1 becomes 1 and entry
// 3 becomes 0. The array must hold three times the face count.
HRESULT Mesh::GenerateAdjacency(float epsilon, std::uint32_t* adjacency) const {
  if (!adjacency) return D3DERR_INVALIDCALL;
  // One representative vertex per position: the first one with its key, in
  // an open-addressed table of twice the vertices or more.
  std::vector<std::uint32_t> rep(vertices_);
  // A power of two lets a mask replace the division, and at least half the slots stay empty, so a
  // probe always ends. 100 vertices get 256 slots.
  std::size_t slots = 16;
  while (slots < std::size_t(vertices_) * 2) slots *= 2;
  struct Slot {
    std::uint64_t key;
    std::uint32_t vertex;  // kNoFace: empty
  };
  std::vector<Slot> table(slots, Slot{0, kNoFace});
  const auto firstWithKey = [&](std::uint64_t key, std::uint32_t v) {
    // The mask looks at the low bits alone, so higher bits are folded in first; a taken slot with
    // another key sends the search on to the next, wrapping at the end.
    for (std::size_t i = std::size_t(key ^ key >> 29) & (slots - 1);; i = (i + 1) & (slots - 1)) {
      Slot& s = table[i];
      if (s.vertex == kNoFace) {
        s = {key, v};
        return v;
      }
      if (s.key == key) return s.vertex;
    }
  };
  for (std::uint32_t v = 0; v < vertices_; ++v) {
    const D3DVECTOR p = Position(v);
    std::uint64_t key = 1469598103934665603ull;
    for (float c : {p.x, p.y, p.z}) {
      std::int64_t q;
      if (epsilon > 0) {
        // Snaps the coordinate to the nearest multiple of epsilon, so positions in one cell get
        // one key. With epsilon 0.1, both 0.96 and 1.04 give 10. Doubles keep the quotient
        // precise.
        q = std::int64_t(std::floor(double(c) / double(epsilon) + 0.5));
      } else {
        const float z = c == 0.0f ? 0.0f : c;  // -0 and +0 alike
        std::uint32_t bits;
        std::memcpy(&bits, &z, 4);
        q = bits;
      }
      key = (key ^ std::uint64_t(q)) * 1099511628211ull;
    }
    rep[v] = firstWithKey(key, v);
  }
  // Directed edges grouped by their first vertex: a neighbour is the face of the reversed edge.
  std::vector<std::uint32_t> first(std::size_t(vertices_) + 1, 0);
  for (std::uint32_t f = 0; f < faces_; ++f)
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t a = rep[Index(f, k)], b = rep[Index(f, (k + 1) % 3)];
      // An edge whose ends fall on the same position has no direction to reverse. All three passes
      // skip it by the same test, which keeps the counts and the filled entries in step.
      if (a != b) ++first[a + 1];
    }
  for (std::uint32_t v = 0; v < vertices_; ++v) first[v + 1] += first[v];
  struct Out {
    std::uint32_t to, face;
  };
  std::vector<Out> out(first[vertices_]);
  // A separate write cursor for each vertex, since first itself is still needed for the lookups
  // below.
  std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
  for (std::uint32_t f = 0; f < faces_; ++f)
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t a = rep[Index(f, k)], b = rep[Index(f, (k + 1) % 3)];
      if (a != b) out[fill[a]++] = {b, f};
    }
  for (std::uint32_t f = 0; f < faces_; ++f)
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t a = rep[Index(f, k)], b = rep[Index(f, (k + 1) % 3)];
      std::uint32_t n = kNoFace;
      // Two faces with the same winding run along a shared edge in opposite directions, so the
      // neighbour of a to b is found among the edges leaving b. If more than two faces meet there,
      // the one with the lowest number is taken.
      if (a != b)
        for (std::uint32_t i = first[b]; i < first[b + 1]; ++i)
          if (out[i].to == a && out[i].face != f) {
            n = out[i].face;
            break;
          }
      adjacency[f * 3 + std::uint32_t(k)] = n;
    }
  return D3D_OK;
}

// Reorders faces, then optionally vertices, and rebuilds the attribute table. The face numbers in
// adj stay the old ones throughout and are translated at the end. Both remaps are indexed by the
// new number and hold the old one. faceRemap and adjacencyOut need room for all faces, the latter
// three entries each.
HRESULT Mesh::OptimizeInplace(std::uint32_t flags, const std::uint32_t* adjacencyIn, std::uint32_t* adjacencyOut,
                              std::uint32_t* faceRemap, std::vector<std::uint32_t>* vertexRemap) {
  const std::uint32_t F = faces_;
  std::vector<std::uint32_t> adj(std::size_t(F) * 3, kNoFace);
  if (adjacencyIn) {
    // Values that are no face number become kNoFace, so the walk can use any other entry as an
    // index without a further check.
    for (std::size_t i = 0; i < adj.size(); ++i) adj[i] = adjacencyIn[i] < F ? adjacencyIn[i] : kNoFace;
  } else {
    GenerateAdjacency(0.0f, adj.data());
  }

  // New face order.
  std::vector<std::uint32_t> order(F);
  for (std::uint32_t f = 0; f < F; ++f) order[f] = f;
  if (flags & D3DXMESHOPT_ATTRSORT)
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return attributes_[a] < attributes_[b]; });
  if (flags & (D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER)) {
    // Walks from face to unvisited neighbour of the same subset, so that
    // consecutive faces share vertices.
    std::vector<std::uint8_t> used(F, 0);
    std::vector<std::uint32_t> walked;
    walked.reserve(F);
    // Each round handles one run of equal attributes, from i up to j. If face 0 touches only face
    // 2, the order 0, 1, 2 becomes 0, 2, 1. Where the walk finds no free neighbour, the outer loop
    // restarts at the next unused face, so every face ends up in walked exactly once.
    std::size_t i = 0;
    while (i < F) {
      std::size_t j = i;
      while (j < F && attributes_[order[j]] == attributes_[order[i]]) ++j;
      for (std::size_t k = i; k < j; ++k) {
        std::uint32_t f = order[k];
        while (f != kNoFace && !used[f]) {
          used[f] = 1;
          walked.push_back(f);
          std::uint32_t next = kNoFace;
          for (int e = 0; e < 3 && next == kNoFace; ++e) {
            const std::uint32_t n = adj[std::size_t(f) * 3 + std::size_t(e)];
            if (n != kNoFace && !used[n] && attributes_[n] == attributes_[order[i]]) next = n;
          }
          f = next;
        }
      }
      i = j;
    }
    order.swap(walked);
  }

  // Faces in the new order.
  std::vector<std::uint32_t> newOfFace(F);
  // The inverse of order, needed to express neighbours in new face numbers.
  for (std::uint32_t nf = 0; nf < F; ++nf) newOfFace[order[nf]] = nf;
  // The old indices are copied out because SetIndex later writes into the same storage, and a face
  // moved forward would overwrite one not yet read.
  std::vector<std::uint32_t> oldIndex(std::size_t(F) * 3);
  for (std::uint32_t f = 0; f < F; ++f)
    for (int k = 0; k < 3; ++k) oldIndex[std::size_t(f) * 3 + std::size_t(k)] = Index(f, k);
  std::vector<std::uint32_t> newAttr(F);
  for (std::uint32_t nf = 0; nf < F; ++nf) newAttr[nf] = attributes_[order[nf]];

  // Vertices in order of first use.
  std::vector<std::uint32_t> remap;
  std::vector<std::uint32_t> corner(std::size_t(F) * 3);
  // Attribute sorting alone leaves every vertex where it is. SkinMesh depends on this, since its
  // influences are stored by vertex number.
  const bool moveVertices =
      (flags & (D3DXMESHOPT_COMPACT | D3DXMESHOPT_VERTEXCACHE)) && !(flags & D3DXMESHOPT_IGNOREVERTS);
  if (moveVertices) {
    // The first pass gives a vertex used by several subsets one copy for each, so a subset's
    // vertices lie together. If that needs more than 65536 in a 16-bit mesh, the second pass
    // numbers them without splitting, which cannot exceed the old count and so fits.
    for (int pass = 0; pass < 2; ++pass) {
      const bool split = pass == 0 && (flags & D3DXMESHOPT_ATTRSORT) && !(flags & D3DXMESHOPT_DONOTSPLIT);
      std::vector<std::uint32_t> newOf(vertices_, kNoFace);
      std::vector<std::uint32_t> groupOf(vertices_, kNoFace);
      remap.clear();
      for (std::uint32_t nf = 0; nf < F; ++nf)
        for (int k = 0; k < 3; ++k) {
          const std::uint32_t v = oldIndex[std::size_t(order[nf]) * 3 + std::size_t(k)];
          // Remembering just the latest subset is enough, because splitting happens only with
          // sorted faces, where a subset never comes back once it has ended.
          if (newOf[v] == kNoFace || (split && groupOf[v] != newAttr[nf])) {
            newOf[v] = std::uint32_t(remap.size());
            groupOf[v] = newAttr[nf];
            remap.push_back(v);
          }
          corner[std::size_t(nf) * 3 + std::size_t(k)] = newOf[v];
        }
      // Without compaction, vertices that no face uses are kept behind the used ones.
      if (!(flags & D3DXMESHOPT_COMPACT))
        for (std::uint32_t v = 0; v < vertices_; ++v)
          if (newOf[v] == kNoFace) remap.push_back(v);
      // Splitting must not take a 16-bit mesh past its index range.
      if (Has32BitIndices() || remap.size() <= 65536u) break;
    }
    std::vector<std::uint8_t> vb(remap.size() * parts_.size);
    for (std::size_t v = 0; v < remap.size(); ++v)
      std::memcpy(vb.data() + v * parts_.size, vb_.data() + std::size_t(remap[v]) * parts_.size, parts_.size);
    vb_.swap(vb);
    vertices_ = std::uint32_t(remap.size());
    vbDirty_ = true;
  } else {
    for (std::uint32_t nf = 0; nf < F; ++nf)
      for (int k = 0; k < 3; ++k)
        corner[std::size_t(nf) * 3 + std::size_t(k)] = oldIndex[std::size_t(order[nf]) * 3 + std::size_t(k)];
  }
  for (std::uint32_t nf = 0; nf < F; ++nf)
    for (int k = 0; k < 3; ++k) SetIndex(nf, k, corner[std::size_t(nf) * 3 + std::size_t(k)]);
  // The attributes switch to the new order here, after the last read by old face number; the table
  // below needs them to match the rewritten indices.
  attributes_.swap(newAttr);
  ibDirty_ = true;

  // The old ranges describe the former face order. Without attribute sorting the table stays
  // empty, and DrawSubset looks for runs itself.
  table_.clear();
  if (flags & D3DXMESHOPT_ATTRSORT) {
    std::uint32_t f = 0;
    while (f < F) {
      AttributeRange r;
      r.AttribId = attributes_[f];
      r.FaceStart = f;
      // The vertex range runs from the lowest to the highest index used, gaps included: indices 4
      // to 9 give a start of 4 and a count of 6.
      std::uint32_t lo = 0xFFFFFFFFu, hi = 0;
      while (f < F && attributes_[f] == r.AttribId) {
        for (int k = 0; k < 3; ++k) {
          lo = std::min(lo, Index(f, k));
          hi = std::max(hi, Index(f, k));
        }
        ++f;
      }
      r.FaceCount = f - r.FaceStart;
      r.VertexStart = lo;
      r.VertexCount = hi - lo + 1;
      table_.push_back(r);
    }
  }
  if (adjacencyOut)
    for (std::uint32_t nf = 0; nf < F; ++nf)
      for (int k = 0; k < 3; ++k) {
        const std::uint32_t n = adj[std::size_t(order[nf]) * 3 + std::size_t(k)];
        adjacencyOut[std::size_t(nf) * 3 + std::size_t(k)] = n == kNoFace ? kNoFace : newOfFace[n];
      }
  if (faceRemap) std::copy(order.begin(), order.end(), faceRemap);
  if (vertexRemap) {
    if (moveVertices) {
      *vertexRemap = remap;
    } else {
      vertexRemap->resize(vertices_);
      for (std::uint32_t v = 0; v < vertices_; ++v) (*vertexRemap)[v] = v;
    }
  }
  if (moveVertices && gpuVb_ && gpuVb_ != nullptr) {
    // The vertex count may have changed: the device buffer is made again.
    gpuVb_->Release();
    gpuVb_ = nullptr;
  }
  return D3D_OK;
}

// Brings the device buffers up to date, making them on first use. A new buffer is always marked
// dirty, whatever the flag said before. The flag is cleared only after a copy, so a failed lock
// leaves the upload for the next call. It returns false when there is no device or a buffer cannot
// be made.
bool Mesh::SyncBuffers() {
  if (!device_) return false;
  if (!gpuVb_) {
    if (Failed(
            device_->CreateVertexBuffer(std::uint32_t(vb_.size()), D3DUSAGE_WRITEONLY, fvf_, D3DPOOL_MANAGED, &gpuVb_)))
      return false;
    vbDirty_ = true;
  }
  if (!gpuIb_) {
    if (Failed(device_->CreateIndexBuffer(std::uint32_t(ib_.size()), D3DUSAGE_WRITEONLY,
                                          Has32BitIndices() ? D3DFMT_INDEX32 : D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                          &gpuIb_)))
      return false;
    ibDirty_ = true;
  }
  void* p = nullptr;
  if (vbDirty_ && Succeeded(gpuVb_->Lock(0, 0, &p, 0))) {
    std::memcpy(p, vb_.data(), vb_.size());
    gpuVb_->Unlock();
    vbDirty_ = false;
    ++vbUploads_;
  }
  if (ibDirty_ && Succeeded(gpuIb_->Lock(0, 0, &p, 0))) {
    std::memcpy(p, ib_.data(), ib_.size());
    gpuIb_->Unlock();
    ibDirty_ = false;
  }
  return true;
}

// Uploads pending changes first, then adds a reference that the caller has to release.
HRESULT Mesh::GetVertexBuffer(VertexBuffer** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (!SyncBuffers()) return D3DERR_INVALIDCALL;
  gpuVb_->AddRef();
  *out = gpuVb_;
  return D3D_OK;
}

HRESULT Mesh::GetIndexBuffer(IndexBuffer** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (!SyncBuffers()) return D3DERR_INVALIDCALL;
  gpuIb_->AddRef();
  *out = gpuIb_;
  return D3D_OK;
}

// Draws from the table when there is one, which lets each call name the narrow vertex range of its
// subset. An id that no face has draws nothing and still succeeds.
HRESULT Mesh::DrawSubset(std::uint32_t attribId) {
  if (!SyncBuffers()) return D3DERR_INVALIDCALL;
  device_->SetStreamSource(0, gpuVb_, parts_.size);
  device_->SetIndices(gpuIb_, 0);
  device_->SetVertexShader(fvf_);
  if (!table_.empty()) {
    for (const AttributeRange& r : table_)
      if (r.AttribId == attribId && r.FaceCount > 0)
        device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, r.VertexStart, r.VertexCount, r.FaceStart * 3, r.FaceCount);
    return D3D_OK;
  }
  // Without a table: every run of faces of that id.
  std::uint32_t f = 0;
  while (f < faces_) {
    if (attributes_[f] != attribId) {
      ++f;
      continue;
    }
    const std::uint32_t start = f;
    while (f < faces_ && attributes_[f] == attribId) ++f;
    // Index positions count single indices, hence the start times three. No vertex range is known
    // for such a run, so the whole mesh is named.
    device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, vertices_, start * 3, f - start);
  }
  return D3D_OK;
}

// ---- queries ----

HRESULT Intersect(const Mesh* mesh, const D3DVECTOR& pos, const D3DVECTOR& dir, bool* hit, std::uint32_t* face,
                  float* u, float* v, float* distance) {
  if (!mesh) return D3DERR_INVALIDCALL;
  bool any = false;
  float bestT = 0, bestU = 0, bestV = 0;
  std::uint32_t bestF = 0;
  for (std::uint32_t f = 0; f < mesh->GetNumFaces(); ++f) {
    const D3DVECTOR p0 = mesh->Position(mesh->Index(f, 0));
    const D3DVECTOR p1 = mesh->Position(mesh->Index(f, 1));
    const D3DVECTOR p2 = mesh->Position(mesh->Index(f, 2));
    const float e1[3] = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    const float e2[3] = {p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
    const float pv[3] = {dir.y * e2[2] - dir.z * e2[1], dir.z * e2[0] - dir.x * e2[2], dir.x * e2[1] - dir.y * e2[0]};
    // The determinant is near 0 when the ray runs parallel to the face or the face has no area.
    // Its sign tells the side, and as only its size is tested, faces are hit from both sides.
    const float det = e1[0] * pv[0] + e1[1] * pv[1] + e1[2] * pv[2];
    if (std::fabs(det) < 1e-12f) continue;
    const float inv = 1.0f / det;
    const float tv[3] = {pos.x - p0.x, pos.y - p0.y, pos.z - p0.z};
    // The hit point is p0 + u * e1 + v * e2, inside when u and v are at least 0 and their sum at
    // most 1. For corners (0,0,0), (1,0,0), (0,1,0), a ray from (0.25,0.25,-1) along (0,0,1) has
    // det -1 and gives u 0.25, v 0.25, t 1.
    const float uu = (tv[0] * pv[0] + tv[1] * pv[1] + tv[2] * pv[2]) * inv;
    if (uu < 0 || uu > 1) continue;
    const float qv[3] = {tv[1] * e1[2] - tv[2] * e1[1], tv[2] * e1[0] - tv[0] * e1[2], tv[0] * e1[1] - tv[1] * e1[0]};
    const float vv = (dir.x * qv[0] + dir.y * qv[1] + dir.z * qv[2]) * inv;
    if (vv < 0 || uu + vv > 1) continue;
    const float t = (e2[0] * qv[0] + e2[1] * qv[1] + e2[2] * qv[2]) * inv;
    if (t < 0) continue;
    if (!any || t < bestT) {
      any = true;
      bestT = t;
      bestU = uu;
      bestV = vv;
      bestF = f;
    }
  }
  if (hit) *hit = any;
  if (face) *face = any ? bestF : 0;
  if (u) *u = bestU;
  if (v) *v = bestV;
  if (distance) *distance = bestT;
  return D3D_OK;
}

HRESULT ComputeBoundingBox(const void* firstPosition, std::uint32_t count, std::uint32_t stride, D3DVECTOR* min,
                           D3DVECTOR* max) {
  if (!firstPosition || !min || !max || count == 0) return D3DERR_INVALIDCALL;
  const auto* p = static_cast<const std::uint8_t*>(firstPosition);
  // The box starts from the first point, not from zero, which would wrongly pull the origin into
  // it. That is why a count of 0 is refused.
  D3DVECTOR lo{GetF(p), GetF(p + 4), GetF(p + 8)}, hi = lo;
  for (std::uint32_t i = 1; i < count; ++i) {
    const std::uint8_t* q = p + std::size_t(i) * stride;
    const float x = GetF(q), y = GetF(q + 4), z = GetF(q + 8);
    lo = {std::min(lo.x, x), std::min(lo.y, y), std::min(lo.z, z)};
    hi = {std::max(hi.x, x), std::max(hi.y, y), std::max(hi.z, z)};
  }
  *min = lo;
  *max = hi;
  return D3D_OK;
}

// Sums the face normals at each vertex and scales the sums to length 1. Vertices are matched by
// index alone, so two at the same place with different indices get separate normals, and a hard
// edge between them stays hard.
HRESULT ComputeNormals(Mesh* mesh) {
  if (!mesh || mesh->Parts().normal < 0) return D3DERR_INVALIDCALL;
  const VertexParts& parts = mesh->Parts();
  std::vector<float> n(std::size_t(mesh->GetNumVertices()) * 3, 0.0f);
  for (std::uint32_t f = 0; f < mesh->GetNumFaces(); ++f) {
    const std::uint32_t i0 = mesh->Index(f, 0), i1 = mesh->Index(f, 1), i2 = mesh->Index(f, 2);
    const D3DVECTOR a = mesh->Position(i0), b = mesh->Position(i1), c = mesh->Position(i2);
    const float e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
    // Clockwise front faces: the normal is e1 x e2 in a left-handed frame.
    const float fn[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    // The cross product is left unscaled: its length is twice the face's area, so a face of area 2
    // counts twice as much as one of area 1.
    for (std::uint32_t i : {i0, i1, i2})
      for (int k = 0; k < 3; ++k) n[std::size_t(i) * 3 + std::size_t(k)] += fn[k];
  }
  std::uint8_t* vb = mesh->MutableVertexData();
  for (std::uint32_t v = 0; v < mesh->GetNumVertices(); ++v) {
    float* a = &n[std::size_t(v) * 3];
    const float len = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    std::uint8_t* d = vb + std::size_t(v) * parts.size + parts.normal;
    // A vertex that no face uses, or whose face normals cancel out, gets a zero normal instead of
    // a division by 0.
    for (int k = 0; k < 3; ++k) PutF(d + 4 * k, len > 0 ? a[k] / len : 0.0f);
  }
  return D3D_OK;
}

// ---- skinning ----

bool SkinInfo::AddBone(Bone bone) {
  if (bone.vertices.size() != bone.weights.size()) return false;
  for (std::size_t i = 0; i < bone.vertices.size(); ++i)
    if (bone.vertices[i] >= vertexCount_ || !std::isfinite(bone.weights[i])) return false;
  bones_.push_back(std::move(bone));
  map_.push_back(int(bones_.size()) - 1);
  built_ = false;
  return true;
}

// Assigns a matrix to each bone already added. A negative entry, or a bone past the end of the
// list, drops the bone from the blend; surplus entries are ignored.
void SkinInfo::MapBones(const std::vector<int>& matrixOfBone) {
  for (std::size_t i = 0; i < map_.size(); ++i) map_[i] = i < matrixOfBone.size() ? matrixOfBone[i] : -1;
  built_ = false;
}

// Turns the per-bone lists into per-vertex ones: the influences of vertex v lie in matrix_ and
// weight_ from start_[v] up to start_[v + 1]. One pass counts, the next fills. It runs on demand
// from const methods after AddBone or MapBones has cleared built_.
void SkinInfo::BuildTable() const {
  std::vector<std::uint32_t> count(vertexCount_ + 1, 0);
  std::vector<float> total(vertexCount_, 0.0f), kept(vertexCount_, 0.0f);
  for (std::size_t b = 0; b < bones_.size(); ++b)
    for (std::size_t i = 0; i < bones_[b].vertices.size(); ++i) {
      const std::uint32_t v = bones_[b].vertices[i];
      total[v] += bones_[b].weights[i];
      if (map_[b] < 0) continue;
      ++count[v];
      kept[v] += bones_[b].weights[i];
    }
  start_.assign(vertexCount_ + 1, 0);
  for (std::uint32_t v = 0; v < vertexCount_; ++v) start_[v + 1] = start_[v] + count[v];
  matrix_.assign(start_[vertexCount_], 0);
  weight_.assign(start_[vertexCount_], 0.0f);
  std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
  // One past the highest matrix in use, so an update can check the caller's array once instead of
  // at every influence.
  matrixEnd_ = 0;
  for (int m : map_)
    if (m >= 0) matrixEnd_ = std::max(matrixEnd_, std::uint32_t(m) + 1);
  for (std::size_t b = 0; b < bones_.size(); ++b) {
    if (map_[b] < 0) continue;
    for (std::size_t i = 0; i < bones_[b].vertices.size(); ++i) {
      const std::uint32_t v = bones_[b].vertices[i];
      // A vertex that lost a bone keeps its full weight on the ones left.
      const float scale = (kept[v] > 0 && kept[v] != total[v]) ? total[v] / kept[v] : 1.0f;
      matrix_[fill[v]] = std::uint32_t(map_[b]);
      weight_[fill[v]++] = bones_[b].weights[i] * scale;
    }
  }
  BuildSets();
  built_ = true;
}

// Finds vertices with identical influence lists, so that an update blends their matrices once for
// them all, and arranges the vertices for the four-lane code.
void SkinInfo::BuildSets() const {
  setStart_.clear();
  setOf_.clear();
  order_.clear();
  groups_ = 0;
  // A list's key: its (matrix, weight bits) pairs as bytes, so that only
  // lists that blend to the same bits are one.
  std::unordered_map<std::string, std::uint32_t> seen;
  std::vector<std::uint32_t> firstVertex;
  std::vector<std::uint32_t> of(vertexCount_, kNoSet);
  std::string key;
  for (std::uint32_t v = 0; v < vertexCount_; ++v) {
    const std::uint32_t b = start_[v], e = start_[v + 1];
    // Vertices without influences keep kNoSet and are copied, not blended.
    if (b == e) continue;
    key.assign(reinterpret_cast<const char*>(&matrix_[b]), (e - b) * 4);
    key.append(reinterpret_cast<const char*>(&weight_[b]), (e - b) * 4);
    const auto [it, added] = seen.emplace(key, std::uint32_t(firstVertex.size()));
    if (added) firstVertex.push_back(v);
    of[v] = it->second;
  }
  // Worth it only when blends are saved.
  if (firstVertex.size() * 4 > std::size_t(vertexCount_) * 3) return;
  // A set is kept as the influence range of its first vertex.
  setStart_ = std::move(firstVertex);
  setOf_ = std::move(of);
  // Each set's vertices in fours, then the rest (the last few of each set
  // and the vertices without weights), each in the mesh's order.
  std::vector<std::vector<std::uint32_t>> members(setStart_.size());
  std::vector<std::uint32_t> rest;
  for (std::uint32_t v = 0; v < vertexCount_; ++v)
    if (setOf_[v] == kNoSet)
      rest.push_back(v);
    else
      members[setOf_[v]].push_back(v);
  order_.clear();
  for (const std::vector<std::uint32_t>& m : members) {
    // A set of ten vertices puts eight into whole groups and sends two to the rest.
    const std::size_t whole = m.size() / 4 * 4;
    order_.insert(order_.end(), m.begin(), m.begin() + std::ptrdiff_t(whole));
    rest.insert(rest.end(), m.begin() + std::ptrdiff_t(whole), m.end());
  }
  groups_ = std::uint32_t(order_.size() / 4);
  // The leftovers were added set by set, so they are sorted back to mesh order before they follow
  // the groups.
  std::sort(rest.begin(), rest.end());
  order_.insert(order_.end(), rest.begin(), rest.end());
}

// Counts influences after mapping, so dropped bones are not included.
std::uint32_t SkinInfo::MaxVertexInfluences() const {
  if (!built_) BuildTable();
  std::uint32_t most = 0;
  for (std::uint32_t v = 0; v < vertexCount_; ++v) most = std::max(most, start_[v + 1] - start_[v]);
  return most;
}

#if defined(__SSE2__)
namespace {
// Three floats of a vertex part into lanes 0 to 2 (lane 3 zero), and back.
// The parts follow each other at once, so no more is read or written.
__m128 Load3(const std::uint8_t* p) {
  float z;
  std::memcpy(&z, p + 8, 4);
  return _mm_movelh_ps(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p)), _mm_set_ss(z));
}
void Store3(std::uint8_t* p, __m128 v) {
  _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
  const float z = _mm_cvtss_f32(_mm_movehl_ps(v, v));
  std::memcpy(p + 8, &z, 4);
}
template <int Lane>
__m128 Splat(__m128 v) {
  // The factor 0x55 repeats the two-bit lane number in all four selector fields: lane 2 gives
  // 0xAA.
  return _mm_shuffle_ps(v, v, Lane * 0x55);
}
// p.x * r0 + p.y * r1 + p.z * r2, added left to right as the scalar loop does.
__m128 Transform3(__m128 p, __m128 r0, __m128 r1, __m128 r2) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(Splat<0>(p), r0), _mm_mul_ps(Splat<1>(p), r1)), _mm_mul_ps(Splat<2>(p), r2));
}
}  // namespace
#endif

// Writes the position and, if the format has one, the normal of each vertex to dst and leaves its
// other bytes alone. Both buffers hold the skin's vertex count in the layout of parts, and they
// may be the same buffer.
bool SkinInfo::Update(const D3DMATRIX* matrices, std::size_t matrixCount, const std::uint8_t* src, std::uint8_t* dst,
                      const VertexParts& parts) const {
#if defined(__SSE2__)
  if (!built_) BuildTable();
  // Refuses before the first write when the table names a matrix the caller did not pass.
  if (matrixEnd_ > matrixCount || (!matrices && matrixEnd_ > 0)) return false;
  // UpdateScalar's arithmetic four lanes at a time: each matrix row is one
  // register, and every lane sees the same multiplies and adds in the same
  // order (the square roots and divisions of four normals go together), so
  // the results are the same to the bit.
  const std::uint32_t stride = parts.size;
  const int no = parts.normal;
  const std::uint32_t count = vertexCount_;
  const std::uint32_t* start = start_.data();
  const std::uint32_t* index = matrix_.data();
  const float* weight = weight_.data();
  struct Rows {
    __m128 r[4];
  };
  // The weighted sum of the matrices of influences [b, e).
  const auto blend = [&](std::uint32_t b, std::uint32_t e, Rows& out) {
    // The sum starts with the first product, not with zero, as in UpdateScalar; adding -0 to 0
    // would give +0 and change the bits.
    const __m128 w = _mm_set1_ps(weight[b]);
    const float* M = &matrices[index[b]].m[0][0];
    for (int k = 0; k < 4; ++k) out.r[k] = _mm_mul_ps(_mm_loadu_ps(M + 4 * k), w);
    for (std::uint32_t i = b + 1; i < e; ++i) {
      const __m128 wi = _mm_set1_ps(weight[i]);
      const float* Mi = &matrices[index[i]].m[0][0];
      for (int k = 0; k < 4; ++k) out.r[k] = _mm_add_ps(out.r[k], _mm_mul_ps(_mm_loadu_ps(Mi + 4 * k), wi));
    }
  };
  // Each shared list blended once (per thread: skins are shared by models).
  thread_local std::vector<Rows> blended;
  const std::uint32_t* setOf = setOf_.empty() ? nullptr : setOf_.data();
  if (setOf) {
    blended.resize(setStart_.size());
    for (std::size_t k = 0; k < setStart_.size(); ++k) {
      const std::uint32_t v = setStart_[k];
      blend(start[v], start[v + 1], blended[k]);
    }
  }
  // Taken after the resize above, which may have moved the storage.
  const Rows* table = blended.data();
  // A normal right after the position in a vertex of 32 bytes or more (the
  // common layout): four vertices of one list (anywhere in the mesh) go as
  // one block with a lane each, the list's matrix elements spread over the
  // lanes once an update.
  struct Spread {
    __m128 e[4][3];  // row k, column c of the blended matrix in every lane
  };
  thread_local std::vector<Spread> spread;
  // The block code loads bytes 16 to 31 of each vertex, so a shorter stride would make it read
  // past the last one.
  const bool lanes = setOf && no == 12 && stride >= 32;
  if (lanes) {
    spread.resize(setStart_.size());
    for (std::size_t k = 0; k < setStart_.size(); ++k)
      for (int r = 0; r < 4; ++r) {
        const __m128 row = blended[k].r[r];
        spread[k].e[r][0] = Splat<0>(row);
        spread[k].e[r][1] = Splat<1>(row);
        spread[k].e[r][2] = Splat<2>(row);
      }
  }
  // Four vertices of list `set` from `first`: each lane the scalar loop's
  // sums in its order, the positions and normals read before any is written.
  const auto block = [&](const std::uint32_t* four, std::uint32_t set) __attribute__((always_inline)) {
    const Spread& m = spread[set];
    const std::uint8_t* s[4];
    std::uint8_t* d[4];
    for (int k = 0; k < 4; ++k) {
      s[k] = src + std::size_t(four[k]) * stride;
      d[k] = dst + std::size_t(four[k]) * stride;
    }
    const auto at = [&](int k, int offset) { return _mm_loadu_ps(reinterpret_cast<const float*>(s[k] + offset)); };
    // (x, y, z, normal x) and (normal y, normal z, ...) of each vertex.
    __m128 px = at(0, 0), py = at(1, 0), pz = at(2, 0), nx = at(3, 0);
    _MM_TRANSPOSE4_PS(px, py, pz, nx);
    const __m128 a0 = at(0, 16), a1 = at(1, 16), a2 = at(2, 16), a3 = at(3, 16);
    const __m128 lo = _mm_unpacklo_ps(a0, a1), hi = _mm_unpacklo_ps(a2, a3);
    // Here lo is (y0, y1, z0, z1) and hi is (y2, y3, z2, z3), so joining the low halves gives the
    // four y values and the high halves the four z values.
    const __m128 ny = _mm_movelh_ps(lo, hi), nz = _mm_movehl_ps(hi, lo);
    const auto turn = [&](__m128 x, __m128 y, __m128 z, int c) {
      return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, m.e[0][c]), _mm_mul_ps(y, m.e[1][c])), _mm_mul_ps(z, m.e[2][c]));
    };
    __m128 ox = _mm_add_ps(turn(px, py, pz, 0), m.e[3][0]);
    __m128 oy = _mm_add_ps(turn(px, py, pz, 1), m.e[3][1]);
    __m128 oz = _mm_add_ps(turn(px, py, pz, 2), m.e[3][2]);
    __m128 qx = turn(nx, ny, nz, 0), qy = turn(nx, ny, nz, 1), qz = turn(nx, ny, nz, 2);
    const __m128 len2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(qx, qx), _mm_mul_ps(qy, qy)), _mm_mul_ps(qz, qz));
    const __m128 longer = _mm_cmpgt_ps(len2, _mm_setzero_ps());
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 inverse = _mm_div_ps(one, _mm_sqrt_ps(len2));
    // Where the squared length is 0, the inverse is infinite and 0 times it would be NaN. The mask
    // puts 1 in that lane, so a zero normal stays zero.
    const __m128 factor = _mm_or_ps(_mm_and_ps(longer, inverse), _mm_andnot_ps(longer, one));
    qx = _mm_mul_ps(qx, factor);
    qy = _mm_mul_ps(qy, factor);
    qz = _mm_mul_ps(qz, factor);
    // Back to one row a vertex: bytes 0 to 15 whole, then 16 to 23.
    _MM_TRANSPOSE4_PS(ox, oy, oz, qx);
    // After the transposition ox, oy, oz and qx hold the rows of vertices 0, 1, 2 and 3, no longer
    // one component each.
    _mm_storeu_ps(reinterpret_cast<float*>(d[0]), ox);
    _mm_storeu_ps(reinterpret_cast<float*>(d[1]), oy);
    _mm_storeu_ps(reinterpret_cast<float*>(d[2]), oz);
    _mm_storeu_ps(reinterpret_cast<float*>(d[3]), qx);
    const __m128 yz01 = _mm_unpacklo_ps(qy, qz), yz23 = _mm_unpackhi_ps(qy, qz);
    _mm_storel_pi(reinterpret_cast<__m64*>(d[0] + 16), yz01);
    _mm_storeh_pi(reinterpret_cast<__m64*>(d[1] + 16), yz01);
    _mm_storel_pi(reinterpret_cast<__m64*>(d[2] + 16), yz23);
    _mm_storeh_pi(reinterpret_cast<__m64*>(d[3] + 16), yz23);
  };
  // Bytes that may be read past a part within its own vertex: a position
  // or normal then comes in one 16-byte load (the fourth lane is never used).
  const bool widePosition = stride >= 16;
  // A normal at 12 qualifies from a stride of 28. With 24, a 16-byte load would leave the vertex,
  // so Load3 takes exactly twelve bytes.
  const bool wideNormal = no >= 0 && std::uint32_t(no) + 16 <= stride;
  // Vertices go in fours: their positions first, then their normals, whose
  // lengths take one square root and one division for the four (each lane
  // as the scalar loop computes it: (x x + y y) + z z, then 1 / sqrt, then a
  // multiply where the length squared is above 0). A vertex without weights
  // is copied and leaves its lane out.
  const auto run = [&](auto vertexOf, std::uint32_t n) __attribute__((always_inline)) {
    __m128 normal[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    // Bit k is set once lane k holds a normal that still has to be scaled and stored.
    int skinned = 0;
#pragma GCC unroll 4
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint32_t v = vertexOf(k);
      const std::uint8_t* s = src + std::size_t(v) * stride;
      std::uint8_t* d = dst + std::size_t(v) * stride;
      const std::uint32_t b = start[v], e = start[v + 1];
      // This test must come before setOf is used, because a vertex without influences has kNoSet
      // there, which is no index into the table.
      if (b == e) {
        std::memcpy(d, s, 12);
        if (no >= 0) std::memcpy(d + no, s + no, 12);
        continue;
      }
      Rows own;
      const Rows* rows = &own;
      if (setOf)
        rows = &table[setOf[v]];
      else
        blend(b, e, own);
      const __m128 r0 = rows->r[0], r1 = rows->r[1], r2 = rows->r[2];
      const __m128 p = widePosition ? _mm_loadu_ps(reinterpret_cast<const float*>(s)) : Load3(s);
      const __m128 at = _mm_add_ps(Transform3(p, r0, r1, r2), rows->r[3]);
      if (no < 0) {
        Store3(d, at);
        continue;
      }
      // Read before the position is written (the buffers may be one).
      const __m128 q = wideNormal ? _mm_loadu_ps(reinterpret_cast<const float*>(s + no)) : Load3(s + no);
      normal[k] = Transform3(q, r0, r1, r2);
      skinned |= 1 << k;
      // A normal right after the position is written below: the store may
      // run over into it.
      if (no == 12)
        _mm_storeu_ps(reinterpret_cast<float*>(d), at);
      else
        Store3(d, at);
    }
    // Without normals in the format no bit is ever set, so the code below never uses a negative
    // offset.
    if (!skinned) return;
    // The transposition works on copies: lengths need one component per register, while the stores
    // below need each normal whole.
    __m128 x = normal[0], y = normal[1], z = normal[2], w = normal[3];
    _MM_TRANSPOSE4_PS(x, y, z, w);
    const __m128 len2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
    // A normal whose length squared is not above 0 is multiplied by 1,
    // which leaves its bits (sums and products are never signalling NaNs).
    const __m128 longer = _mm_cmpgt_ps(len2, _mm_setzero_ps());
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 inverse = _mm_div_ps(one, _mm_sqrt_ps(len2));
    const __m128 factor = _mm_or_ps(_mm_and_ps(longer, inverse), _mm_andnot_ps(longer, one));
    // The lane arrives as a type because Splat needs its number at compile time.
    const auto put = [&](auto lane) {
      constexpr int k = decltype(lane)::value;
      if (!((skinned >> k) & 1)) return;
      Store3(dst + std::size_t(vertexOf(k)) * stride + no, _mm_mul_ps(normal[k], Splat<k>(factor)));
    };
    put(std::integral_constant<int, 0>{});
    put(std::integral_constant<int, 1>{});
    put(std::integral_constant<int, 2>{});
    put(std::integral_constant<int, 3>{});
  };
  if (lanes) {
    // The groups of four vertices of one list, then the others four by four.
    const std::uint32_t* order = order_.data();
    const std::uint32_t* end = order + order_.size();
    const std::uint32_t* rest = order + std::size_t(groups_) * 4;
    // All four vertices of a group share one set, so the first one's set serves the block.
    // Vertices without influences are never in a group, as BuildSets puts them in the rest.
    for (; order != rest; order += 4) block(order, setOf[order[0]]);
    for (; end - order >= 4; order += 4) run([&](std::uint32_t k) { return order[k]; }, 4);
    if (order != end) run([&](std::uint32_t k) { return order[k]; }, std::uint32_t(end - order));
    return true;
  }
  std::uint32_t v = 0;
  for (; v + 4 <= count; v += 4) run([&](std::uint32_t k) { return v + k; }, 4);
  // The last one to three vertices use the same code with fewer lanes; the unused lanes hold zero
  // normals and are not stored.
  if (v < count) run([&](std::uint32_t k) { return v + k; }, count - v);
  return true;
#else
  return UpdateScalar(matrices, matrixCount, src, dst, parts);
#endif
}

// Does the same work one vertex at a time, and its order of operations is the reference for the
// SSE code. A change to the arithmetic here must be made there too, or the results stop matching
// bit for bit.
bool SkinInfo::UpdateScalar(const D3DMATRIX* matrices, std::size_t matrixCount, const std::uint8_t* src,
                            std::uint8_t* dst, const VertexParts& parts) const {
  if (!built_) BuildTable();
  if (matrixEnd_ > matrixCount || (!matrices && matrixEnd_ > 0)) return false;
  const std::uint32_t stride = parts.size;
  const int no = parts.normal;
  for (std::uint32_t v = 0; v < vertexCount_; ++v) {
    const std::uint8_t* s = src + std::size_t(v) * stride;
    std::uint8_t* d = dst + std::size_t(v) * stride;
    const std::uint32_t b = start_[v], e = start_[v + 1];
    if (b == e) {
      std::memcpy(d, s, 12);
      if (no >= 0) std::memcpy(d + no, s + no, 12);
      continue;
    }
    // The weighted sum of the bone matrices, then one transform.
    float m[16];
    {
      const float w = weight_[b];
      const float* M = &matrices[matrix_[b]].m[0][0];
      for (int k = 0; k < 16; ++k) m[k] = M[k] * w;
    }
    for (std::uint32_t i = b + 1; i < e; ++i) {
      const float w = weight_[i];
      const float* M = &matrices[matrix_[i]].m[0][0];
      for (int k = 0; k < 16; ++k) m[k] += M[k] * w;
    }
    float p[3];
    std::memcpy(p, s, 12);
    float o[4];
    // Positions are row vectors, so the translation sits in elements 12 to 14. The fourth result
    // is computed but not stored.
    for (int c = 0; c < 4; ++c) o[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
    std::memcpy(d, o, 12);
    if (no >= 0) {
      std::memcpy(p, s + no, 12);
      // The translation row is left out because a normal is a direction. Scaling to length 1
      // afterwards removes any uniform scale in the matrices.
      for (int c = 0; c < 4; ++c) o[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c];
      const float len2 = o[0] * o[0] + o[1] * o[1] + o[2] * o[2];
      if (len2 > 0) {
        const float inv = 1.0f / std::sqrt(len2);
        for (float& c : o) c *= inv;
      }
      std::memcpy(d + no, o, 12);
    }
  }
  return true;
}

// Takes its own reference to the bind pose, which the destructor releases. The counts must agree
// because influences are stored by vertex number.
SkinMesh* SkinMesh::Create(Mesh* bindPose, SkinInfo info) {
  if (!bindPose || info.VertexCount() != bindPose->GetNumVertices()) return nullptr;
  auto* s = new SkinMesh();
  s->mesh_ = bindPose;
  bindPose->AddRef();
  s->skin_ = std::move(info);
  return s;
}

SkinMesh::~SkinMesh() {
  if (mesh_) mesh_->Release();
}

// Makes the mesh that later receives the skinned vertices: a clone of the bind pose with its faces
// sorted by attribute. The unnamed float has no effect.
HRESULT SkinMesh::GenerateSkinnedMesh(std::uint32_t options, float, const std::uint32_t* adjacencyIn,
                                      std::uint32_t* adjacencyOut, Device* device, Mesh** out) const {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  Mesh* m = nullptr;
  const HRESULT hr = mesh_->CloneMeshFVF(options, mesh_->GetFVF(), device, &m);
  if (Failed(hr)) return hr;
  // Only the sort flag is passed, so the vertices keep their count and order, as UpdateSkinnedMesh
  // requires of its target.
  m->OptimizeInplace(D3DXMESHOPT_ATTRSORT, adjacencyIn, adjacencyOut, nullptr, nullptr);
  *out = m;
  return D3D_OK;
}

// The format has to match as well as the count, because the bind pose's offsets and stride are
// used for both buffers.
HRESULT SkinMesh::UpdateSkinnedMesh(const D3DMATRIX* matrices, std::size_t matrixCount, Mesh* dst) const {
  if (!dst || dst->GetNumVertices() != mesh_->GetNumVertices() || dst->GetFVF() != mesh_->GetFVF())
    return D3DERR_INVALIDCALL;
  // Every update starts from the untouched bind pose, so errors do not build up from frame to
  // frame. Asking dst for writable data marks it dirty, and its next SyncBuffers uploads the new
  // pose.
  return skin_.Update(matrices, matrixCount, mesh_->VertexData(), dst->MutableVertexData(), mesh_->Parts())
             ? D3D_OK
             : D3DERR_INVALIDCALL;
}

}  // namespace plat::d3d
