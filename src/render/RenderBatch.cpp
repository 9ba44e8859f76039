/*
 * Collects 3D geometry in ordinary memory during a frame and later sends it to the device through
 * small vertex buffers. The queue functions copy vertices into batches on three linked lists,
 * while the add methods of WorldQuadQueue append quads to runs that share a texture; both wait in
 * globals of this unit. Drawing leaves the queues as they are, so FreeRenderBatches and
 * WorldQuadQueue::FreeAll have to empty them. CreateBatchStateBlocks and CreateDeviceObjects must
 * have run before anything can be drawn, and both throw away what is queued at that moment.
 */
#include "render/RenderBatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "core/Maths.h"
#include "platform/d3d/Device.h"
#include "render/DeviceUtil.h"
#include "render/Overlay2D.h"
#include "render/RenderContext.h"
#include "render/Texture.h"

namespace d3d = plat::d3d;

namespace {

// The vertex structs must follow the fixed field order of these formats: position, then diffuse
// colour, then texture coordinates.
constexpr std::uint32_t kFvfColoured = d3d::D3DFVF_XYZ | d3d::D3DFVF_DIFFUSE;
constexpr std::uint32_t kFvfTextured = d3d::D3DFVF_XYZ | d3d::D3DFVF_TEX1;
constexpr std::uint32_t kFvfColourTextured = d3d::D3DFVF_XYZ | d3d::D3DFVF_DIFFUSE | d3d::D3DFVF_TEX1;
// XYZRHW marks positions already in screen space. Its four floats and the colour make the 20 bytes
// a vertex by which the line buffer is sized.
constexpr std::uint32_t kFvfScreenLine = d3d::D3DFVF_XYZRHW | d3d::D3DFVF_DIFFUSE;

// bufferBytes / stride limits the pieces RenderBatch::Draw cuts: 480 / 16 = 30, 40000 / 20 = 2000
// and 720 / 24 = 30 vertices.
struct KindInfo {
  int stride;
  int bufferBytes;
  std::uint32_t fvf;
};
KindInfo Info(int kind) {
  switch (kind) {
    case kBatchColoured:
      return {16, 480, kFvfColoured};
    case kBatchTextured:
      return {20, 40000, kFvfTextured};
    default:
      return {24, 720, kFvfColourTextured};
  }
}
// The slot selects both the list and the vertex buffer, and DrawWorldQueues walks the slots in
// order, so coloured batches are drawn first. An unknown kind lands in slot 2, matching the
// default case of Info.
int ListSlot(int kind) { return kind == kBatchColoured ? 0 : kind == kBatchTextured ? 1 : 2; }

struct BatchDevice {
  d3d::VertexBuffer* buffers[3] = {};  // kinds 1, 3, 0
  d3d::VertexBuffer* lines = nullptr;
  d3d::VertexBuffer* quad = nullptr;
  d3d::VertexBuffer* billboard = nullptr;
  std::uint32_t saveBlock = 0, drawBlock = 0, quadSaveBlock = 0;
  std::uint32_t billboardSave = 0, billboardDraw = 0;
};
BatchDevice gDev;
// These lists own their batches: QueueBatch allocates them and FreeList deletes them.
RenderBatch* gLists[3] = {};
// A run keeps a plain Texture pointer without taking a reference, so the texture must stay alive
// until the run is freed.
std::vector<WorldQuadQueue::Run<WorldQuadQueue::FlatQuad>> gFlat;
std::vector<WorldQuadQueue::Run<WorldQuadQueue::SpannedQuad>> gSpanned;

// Texture coordinates of a texture's picture: 0..1, or for a sub-picture its
// rectangle in its master.
void UvRect(Texture* t, float& u0, float& v0, float& u1, float& v1) {
  u0 = v0 = 0;
  u1 = v1 = 1;
  // Without a master of usable size the full 0..1 range stays, which also keeps the divisions from
  // having a zero divisor.
  if (t && t->subPicture && t->master && t->master->displayWidth > 0 && t->master->displayHeight > 0) {
    u0 = t->left / t->master->displayWidth;
    u1 = t->right / t->master->displayWidth;
    v0 = t->top / t->master->displayHeight;
    v1 = t->bottom / t->master->displayHeight;
  }
}

// The caller must supply count vertices in the exact layout of the kind, because count times the
// stride is copied: 10 textured vertices are 200 bytes. Once this returns, the caller's array is
// no longer needed.
void QueueBatch(int kind, const void* vertices, int count, int primType, Texture* texture, int colourOp, int alphaOp,
                bool noZWrite, bool noZTest) {
  if (count <= 0 || !vertices) return;
  if (primType < int(d3d::D3DPT_POINTLIST) || primType > int(d3d::D3DPT_TRIANGLEFAN)) {
    LogMessage(5, "Render batch of unknown primitive type %d refused", primType);
    return;
  }
  const KindInfo info = Info(kind);
  auto* b = new RenderBatch;
  b->kind = kind;
  b->noZWrite = noZWrite;
  b->noZTest = noZTest;
  b->colourOp = colourOp;
  b->alphaOp = alphaOp;
  b->vertexCount = count;
  b->primType = primType;
  const auto* bytes = static_cast<const std::uint8_t*>(vertices);
  b->vertices.assign(bytes, bytes + std::size_t(count) * std::size_t(info.stride));
  if (texture) {
    b->texture = texture->GetDeviceTexture();
    // The batch holds its own reference to the device texture until FreeList releases it, so the
    // texture cannot vanish between queuing and drawing.
    if (b->texture) b->texture->AddRef();
  }
  RenderBatch*& head = gLists[ListSlot(kind)];
  b->next = head;
  head = b;
}

// The head is passed by reference and ends as null, so the list can be filled again at once. Each
// next pointer is read before its batch is deleted.
void FreeList(RenderBatch*& head) {
  while (head) {
    RenderBatch* n = head->next;
    if (head->texture) head->texture->Release();
    delete head;
    head = n;
  }
}

// Only the last run is compared, which keeps the queue order: textures A, A, B, A give three runs
// of 2, 1 and 1 quads. The returned reference is good only until another quad is added, since the
// vectors may then move their contents.
template <class Q>
Q& NewQuad(std::vector<WorldQuadQueue::Run<Q>>& runs, Texture* texture) {
  if (runs.empty() || runs.back().texture != texture) runs.push_back({texture, {}});
  runs.back().quads.emplace_back();
  return runs.back().quads.back();
}

void SetZBias(float bias) { gRender.device->SetRenderState(d3d::D3DRS_ZBIAS, std::uint32_t(std::lround(bias))); }

// Every quad refills the one shared buffer and has its own draw call. The vertices must be in
// strip order; if the buffer cannot be filled, the quad is skipped.
void DrawQuadVertices(const ColourTexVertex3D* v, d3d::Texture* tex, int colourOp, int alphaOp, float zBias,
                      bool noZTest) {
  d3d::Device* dev = gRender.device;
  if (!FillBuffer(gDev.quad, v, sizeof(ColourTexVertex3D) * 4)) return;
  dev->SetVertexShader(kFvfColourTextured);
  dev->SetTexture(0, tex);
  SetZBias(zBias);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, std::uint32_t(colourOp));
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, std::uint32_t(alphaOp));
  if (noZTest) dev->SetRenderState(d3d::D3DRS_ZENABLE, d3d::D3DZB_FALSE);
  dev->SetStreamSource(0, gDev.quad, sizeof(ColourTexVertex3D));
  dev->DrawPrimitive(d3d::D3DPT_TRIANGLESTRIP, 0, 2);
  // Depth testing goes back to on, not to a remembered value, so the next quad is tested again
  // unless it asks otherwise.
  if (noZTest) dev->SetRenderState(d3d::D3DRS_ZENABLE, d3d::D3DZB_TRUE);
}

// The corners are fixed at queue time: with a unit axis, a size1 of 8 and a scaleX of 0.5 reach 2
// to either side of the centre. The scale and the texture rectangle come from the sub-picture
// itself, even though its run is filed under the master.
void QueueSpanned(Texture* texture, const Vec3& p, const Vec3& axis1, const Vec3& axis2, float size1, float size2,
                  int colourOp, int alphaOp, std::uint32_t colour, bool noZTest) {
  if (!texture) return;
  const Vec3 h1 = axis1 * (size1 / 2 * texture->scaleX), h2 = axis2 * (size2 / 2 * texture->scaleY);
  float u0, v0, u1, v1;
  UvRect(texture, u0, v0, u1, v1);
  // A sub-picture joins the runs of its master.
  Texture* runTexture = texture->subPicture && texture->master ? texture->master : texture;
  auto& q = NewQuad(gSpanned, runTexture);
  // Zigzag order for a triangle strip: corners 0, 1, 2 form one half and 1, 2, 3 the other.
  const Vec3 c[4] = {p - h1 + h2, p - h1 - h2, p + h1 + h2, p + h1 - h2};
  const float uv[4][2] = {{u0, v0}, {u0, v1}, {u1, v0}, {u1, v1}};
  for (int i = 0; i < 4; ++i) q.vertices[i] = {c[i].x, c[i].y, c[i].z, colour, uv[i][0], uv[i][1]};
  q.noZTest = noZTest;
  q.colourOp = colourOp;
  q.alphaOp = alphaOp;
  q.colour = colour;
}

}  // namespace

// ---------------------------------------------------------------------------
// Batches

int BatchBufferVertices(int kind) {
  const KindInfo i = Info(kind);
  return i.bufferBytes / i.stride;
}

// Integer division drops leftover vertices of a list: 7 vertices give 3 lines or 2 triangles,
// against 5 triangles as a strip or fan. Strips and fans that are too short give zero or a
// negative number, so callers have to test for <= 0.
int PrimitiveCount(int primType, int n) {
  switch (primType) {
    case d3d::D3DPT_POINTLIST:
      return n;
    case d3d::D3DPT_LINELIST:
      return n / 2;
    case d3d::D3DPT_LINESTRIP:
      return n - 1;
    case d3d::D3DPT_TRIANGLELIST:
      return n / 3;
    case d3d::D3DPT_TRIANGLESTRIP:
    case d3d::D3DPT_TRIANGLEFAN:
      return n - 2;
    default:
      return 0;
  }
}

void RenderBatch::Draw() {
  d3d::Device* dev = gRender.device;
  const KindInfo info = Info(kind);
  d3d::VertexBuffer* vb = gDev.buffers[ListSlot(kind)];
  if (!dev || !vb || PrimitiveCount(primType, vertexCount) <= 0) return;
  if (kind == kBatchColoured) {
    dev->SetVertexShader(info.fvf);
    // SELECTARG2 takes the vertex colour and ignores the texture, so whatever is still bound to
    // stage 0 does not matter here.
    dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_SELECTARG2);
  } else if (kind == kBatchTextured) {
    dev->SetVertexShader(info.fvf);
    dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_SELECTARG1);
    dev->SetTexture(0, texture);
  } else {
    dev->SetVertexShader(info.fvf);
    dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_MODULATE);
    dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_SELECTARG1);
    dev->SetTexture(0, texture);
    if (colourOp != int(d3d::D3DTOP_MODULATE))
      dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, std::uint32_t(colourOp));
    if (alphaOp != int(d3d::D3DTOP_SELECTARG1))
      dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, std::uint32_t(alphaOp));
  }
  dev->SetStreamSource(0, vb, std::uint32_t(info.stride));
  if (noZWrite) dev->SetRenderState(d3d::D3DRS_ZWRITEENABLE, 0);
  if (noZTest) dev->SetRenderState(d3d::D3DRS_ZENABLE, d3d::D3DZB_FALSE);

  // Pieces that fit the buffer; strips and fans repeat the vertices that join them.
  const int cap = BatchBufferVertices(kind);
  const std::size_t stride = std::size_t(info.stride);
  const std::uint8_t* v = vertices.data();
  // n counts the fan centre too, so a fan piece copies the centre and then n - 1 vertices from
  // first. A failed lock loses this piece only; the others are still drawn.
  auto drawPiece = [&](const std::uint8_t* first, int n, const std::uint8_t* fanCentre) {
    void* p = nullptr;
    // DISCARD asks for fresh buffer memory, so the next piece can be written while the device may
    // still be reading the previous one.
    if (d3d::Failed(vb->Lock(0, std::uint32_t(std::size_t(n) * stride), &p, d3d::D3DLOCK_DISCARD)) || !p) return;
    auto* out = static_cast<std::uint8_t*>(p);
    if (fanCentre) {
      std::memcpy(out, fanCentre, stride);
      std::memcpy(out + stride, first, std::size_t(n - 1) * stride);
    } else {
      std::memcpy(out, first, std::size_t(n) * stride);
    }
    vb->Unlock();
    dev->DrawPrimitive(static_cast<d3d::PrimitiveType>(primType), 0, std::uint32_t(PrimitiveCount(primType, n)));
  };
  const int n = vertexCount;
  switch (primType) {
    case d3d::D3DPT_POINTLIST:
    case d3d::D3DPT_LINELIST:
    case d3d::D3DPT_TRIANGLELIST: {
      const int unit = primType == d3d::D3DPT_POINTLIST ? 1 : primType == d3d::D3DPT_LINELIST ? 2 : 3;
      // Rounded down so that no primitive is split: textured triangles use 1998 of the 2000
      // vertices. With room for 30, a triangle list of 40 vertices is drawn as 30 and 9, and the
      // odd last vertex is left out.
      const int chunk = cap - cap % unit;
      for (int s = 0; s + unit <= n; s += chunk)
        drawPiece(v + std::size_t(s) * stride, std::min(chunk, n - s) / unit * unit, nullptr);
      break;
    }
    case d3d::D3DPT_LINESTRIP:
      // Each piece starts on the last vertex of the one before, or the line between them would be
      // missing. With room for 30, 40 vertices give pieces 0..29 and 29..39: 29 + 10 = 39 lines.
      for (int s = 0; s < n - 1; s += cap - 1) drawPiece(v + std::size_t(s) * stride, std::min(cap, n - s), nullptr);
      break;
    case d3d::D3DPT_TRIANGLESTRIP: {
      // An even step keeps the winding of every triangle.
      const int chunk = cap - cap % 2;
      // Two vertices are repeated because each triangle needs the two before it. With room for 30,
      // 40 vertices give pieces 0..29 and 28..39: 28 + 10 = 38 triangles.
      for (int s = 0; s < n - 2; s += chunk - 2)
        drawPiece(v + std::size_t(s) * stride, std::min(chunk, n - s), nullptr);
      break;
    }
    case d3d::D3DPT_TRIANGLEFAN:
      // The centre takes one place in every piece and the last rim vertex is repeated, hence cap -
      // 2. With room for 30, 40 vertices give the centre with 1..29, then the centre with 29..39:
      // 28 + 10 = 38 triangles.
      for (int s = 1; s < n - 1; s += cap - 2) drawPiece(v + std::size_t(s) * stride, std::min(cap, n - s + 1), v);
      break;
    default:
      break;
  }
  if (noZWrite) dev->SetRenderState(d3d::D3DRS_ZWRITEENABLE, 1);
  if (noZTest) dev->SetRenderState(d3d::D3DRS_ZENABLE, d3d::D3DZB_TRUE);
}

void QueueLineBatch3D(const void* vertices, int count, int primType, bool noZWrite, bool noZTest) {
  QueueBatch(kBatchColoured, vertices, count, primType, nullptr, d3d::D3DTOP_SELECTARG2, d3d::D3DTOP_SELECTARG2,
             noZWrite, noZTest);
}

void QueuePlainTexturedBatch3D(const void* vertices, int count, int primType, Texture* texture, bool noZWrite,
                               bool noZTest) {
  QueueBatch(kBatchTextured, vertices, count, primType, texture, d3d::D3DTOP_SELECTARG1, d3d::D3DTOP_SELECTARG1,
             noZWrite, noZTest);
}

void QueueModulatedBatch3D(const void* vertices, int count, int primType, Texture* texture, bool noZWrite,
                           bool noZTest) {
  QueueBatch(kBatchColourTextured, vertices, count, primType, texture, d3d::D3DTOP_MODULATE, d3d::D3DTOP_MODULATE,
             noZWrite, noZTest);
}

void QueueTexturedBatch3D(const void* vertices, int count, int primType, Texture* texture, int colourOp, int alphaOp,
                          bool noZWrite, bool noZTest) {
  QueueBatch(kBatchColourTextured, vertices, count, primType, texture, colourOp, alphaOp, noZWrite, noZTest);
}

RenderBatch* BatchList(int kind) { return gLists[ListSlot(kind)]; }

// The first vertex stands for the whole batch; its position is the first 12 bytes in all three
// layouts. maxDistance is only ever raised, so the caller sets its starting value and can pass the
// same variable to WorldQuadQueue::UpdateDistances.
void UpdateBatchDistances(float* maxDistance) {
  for (RenderBatch* head : gLists)
    for (RenderBatch* b = head; b; b = b->next) {
      if (b->vertices.size() < 12) continue;
      Vec3 p;
      std::memcpy(&p.x, b->vertices.data(), 12);
      b->distance = Vec3Distance(p, gRender.cameraPosition);
      if (maxDistance && b->distance > *maxDistance) *maxDistance = b->distance;
    }
}

// The 2D overlay's screen lines are not the batches': the world scene frees
// its batches after the screens queued their lines and before the overlay
// draws them, so they go only when the overlay is flushed.
void FreeRenderBatches() {
  for (RenderBatch*& head : gLists) FreeList(head);
}

void CreateBatchStateBlocks() {
  ReleaseBatchStateBlocks();
  d3d::Device* dev = gRender.device;
  if (!dev) return;
  // Between BeginStateBlock and EndStateBlock the calls are recorded, not carried out. For the
  // save block only the choice of states matters, because CaptureStateBlock replaces the values
  // before they are applied again.
  dev->BeginStateBlock();
  dev->SetRenderState(d3d::D3DRS_CULLMODE, d3d::D3DCULL_NONE);
  dev->SetRenderState(d3d::D3DRS_ZWRITEENABLE, 1);
  dev->SetRenderState(d3d::D3DRS_ZBIAS, 0);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_SELECTARG2);
  dev->EndStateBlock(&gDev.saveBlock);
  dev->BeginStateBlock();
  dev->SetRenderState(d3d::D3DRS_CULLMODE, d3d::D3DCULL_NONE);
  dev->SetRenderState(d3d::D3DRS_ZWRITEENABLE, 0);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_SELECTARG2);
  dev->EndStateBlock(&gDev.drawBlock);
  // The billboard pair: the same states, one block to save and one to draw.
  for (std::uint32_t* token : {&gDev.billboardSave, &gDev.billboardDraw}) {
    dev->BeginStateBlock();
    dev->SetRenderState(d3d::D3DRS_ZWRITEENABLE, 0);
    dev->SetRenderState(d3d::D3DRS_ZENABLE, d3d::D3DZB_TRUE);
    dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_SELECTARG2);
    dev->EndStateBlock(token);
  }
  // The sizes and the slot order must agree with Info and ListSlot: Draw cuts its pieces by Info's
  // figures, and a smaller buffer could not hold them.
  gDev.buffers[0] = MakeBuffer(480, kFvfColoured);
  gDev.buffers[1] = MakeBuffer(40000, kFvfTextured);
  gDev.buffers[2] = MakeBuffer(720, kFvfColourTextured);
  gDev.lines = MakeBuffer(kScreenLineBufferVertices * 20, kFvfScreenLine);
  gDev.billboard = MakeBuffer(6 * sizeof(ColourTexVertex3D), kFvfColourTextured);
  FreeRenderBatches();
}

// Queued batches go too, as they hold references to device textures. The quad buffer and its save
// block are left to WorldQuadQueue::ReleaseDeviceObjects.
void ReleaseBatchStateBlocks() {
  DeleteBlock(gDev.saveBlock);
  DeleteBlock(gDev.drawBlock);
  DeleteBlock(gDev.billboardSave);
  DeleteBlock(gDev.billboardDraw);
  FreeRenderBatches();
  for (auto*& vb : gDev.buffers) ReleaseBuffer(vb);
  ReleaseBuffer(gDev.lines);
  ReleaseBuffer(gDev.billboard);
}

// Ask for these handles at each use instead of keeping them, since CreateBatchStateBlocks records
// new blocks every time it runs.
std::uint32_t BatchSaveBlock() { return gDev.saveBlock; }
std::uint32_t BatchDrawBlock() { return gDev.drawBlock; }
d3d::VertexBuffer* ScreenLineBuffer() { return gDev.lines; }

// ---------------------------------------------------------------------------
// World quads

void WorldQuadQueue::AddFlat(Texture* texture, const Vec3& position, float width, float height, bool noZTest) {
  AddFlatEx(texture, position, width, height, d3d::D3DTOP_SELECTARG1, d3d::D3DTOP_SELECTARG1, 0xFFFFFFFFu, noZTest);
}

// Only the centre and half sizes are stored. The corners are built in DrawFlatRun from the view
// matrix of that moment, so the quad faces the camera it is drawn with.
void WorldQuadQueue::AddFlatEx(Texture* texture, const Vec3& position, float width, float height, int colourOp,
                               int alphaOp, std::uint32_t colour, bool noZTest) {
  if (!texture) return;
  FlatQuad& q = NewQuad(gFlat, texture);
  q.position = position;
  // A width of 10 is stored as -5 and DrawFlatRun negates it again; the two signs have to change
  // together.
  q.halfWidth = -width / 2;
  q.halfHeight = height / 2;
  q.noZTest = noZTest;
  q.colour = colour;
  q.colourOp = colourOp;
  q.alphaOp = alphaOp;
}

// The texture's own scaleX and scaleY are applied on top of this scale when the run is drawn.
void WorldQuadQueue::AddScaled(Texture* texture, const Vec3& position, float scale, bool noZTest) {
  if (!texture) return;
  AddFlat(texture, position, texture->displayWidth * scale, texture->displayHeight * scale, noZTest);
}

void WorldQuadQueue::AddSpanned(Texture* texture, const Vec3& position, const Vec3& axis1, const Vec3& axis2,
                                float size1, float size2, bool noZTest) {
  QueueSpanned(texture, position, axis1, axis2, size1, size2, d3d::D3DTOP_SELECTARG1, d3d::D3DTOP_SELECTARG1,
               0xFFFFFFFFu, noZTest);
}

void WorldQuadQueue::AddSpannedEx(Texture* texture, const Vec3& position, const Vec3& axis1, const Vec3& axis2,
                                  float size1, float size2, int colourOp, int alphaOp, std::uint32_t colour,
                                  bool noZTest) {
  QueueSpanned(texture, position, axis1, axis2, size1, size2, colourOp, alphaOp, colour, noZTest);
}

void WorldQuadQueue::AddSpannedScaled(Texture* texture, const Vec3& position, const Vec3& axis1, const Vec3& axis2,
                                      float scale, bool noZTest) {
  if (!texture) return;
  AddSpanned(texture, position, axis1, axis2, texture->displayWidth * scale, texture->displayHeight * scale, noZTest);
}

// The first two columns of the combined rotation become the quad's axes. The order of the product
// is part of what the angles mean: with more than one of them non-zero, another order turns the
// quad differently.
void WorldQuadQueue::AddOriented(Texture* texture, const Vec3& position, const Vec3& angles, float width, float height,
                                 bool noZTest) {
  Matrix4 ry, rz, rx, m;
  MatrixRotationY(ry, angles.y);
  MatrixRotationZ(rz, angles.z);
  MatrixRotationX(rx, angles.x);
  m = ry * rz * rx;
  AddSpanned(texture, position, Column(m, 0), Column(m, 1), width, height, noZTest);
}

// Only the first quad of a run gets a distance, and it stands for the whole run. NewQuad adds a
// quad to each run it opens, so front() has something to return. A spanned quad is measured from
// the average of its four corners.
void WorldQuadQueue::UpdateDistances(float* maxDistance) {
  for (auto& run : gFlat) {
    FlatQuad& q = run.quads.front();
    q.distance = Vec3Distance(q.position, gRender.cameraPosition);
    if (maxDistance && q.distance > *maxDistance) *maxDistance = q.distance;
  }
  for (auto& run : gSpanned) {
    SpannedQuad& q = run.quads.front();
    Vec3 c;
    for (const auto& v : q.vertices) c += Vec3(v.x, v.y, v.z) * 0.25f;
    q.distance = Vec3Distance(c, gRender.cameraPosition);
    if (maxDistance && q.distance > *maxDistance) *maxDistance = q.distance;
  }
}

void WorldQuadQueue::DrawFlatRun(const Run<FlatQuad>& run) {
  if (!gRender.device || !gDev.quad || !run.texture) return;
  // The first two columns of the view matrix are the camera's right and up directions in world
  // space.
  const Vec3 right = Column(gRender.view, 0), up = Column(gRender.view, 1);
  d3d::Texture* tex = run.texture->GetDeviceTexture();
  float u0, v0, u1, v1;
  UvRect(run.texture, u0, v0, u1, v1);
  for (const FlatQuad& q : run.quads) {
    const float hx = -q.halfWidth * run.texture->scaleX, hy = q.halfHeight * run.texture->scaleY;
    const Vec3 r = right * hx, u = up * hy, p = q.position;
    const Vec3 c[4] = {p - r + u, p - r - u, p + r + u, p + r - u};
    const float uv[4][2] = {{u0, v0}, {u0, v1}, {u1, v0}, {u1, v1}};
    ColourTexVertex3D v[4];
    for (int i = 0; i < 4; ++i) v[i] = {c[i].x, c[i].y, c[i].z, q.colour, uv[i][0], uv[i][1]};
    DrawQuadVertices(v, tex, q.colourOp, q.alphaOp, q.zBias, q.noZTest);
  }
}

void WorldQuadQueue::DrawSpannedRun(const Run<SpannedQuad>& run) {
  if (!gRender.device || !gDev.quad || !run.texture) return;
  d3d::Texture* tex = run.texture->GetDeviceTexture();
  for (const SpannedQuad& q : run.quads) {
    ColourTexVertex3D v[4];
    for (int i = 0; i < 4; ++i) {
      v[i] = q.vertices[i];
      // The quad's colour overrides the one stored in its vertices, so a change to q.colour after
      // queuing takes effect.
      v[i].colour = q.colour;
    }
    DrawQuadVertices(v, tex, q.colourOp, q.alphaOp, q.zBias, q.noZTest);
  }
}

// These return the live queues, not copies: changes show when the runs are drawn, and adding quads
// or calling FreeAll can invalidate references into them.
std::vector<WorldQuadQueue::Run<WorldQuadQueue::FlatQuad>>& WorldQuadQueue::FlatRuns() { return gFlat; }
std::vector<WorldQuadQueue::Run<WorldQuadQueue::SpannedQuad>>& WorldQuadQueue::SpannedRuns() { return gSpanned; }

void WorldQuadQueue::FreeAll() {
  gFlat.clear();
  gSpanned.clear();
}

void WorldQuadQueue::CreateDeviceObjects() {
  ReleaseDeviceObjects();
  d3d::Device* dev = gRender.device;
  if (!dev) return;
  dev->BeginStateBlock();
  dev->SetRenderState(d3d::D3DRS_ZBIAS, 0);
  dev->SetRenderState(d3d::D3DRS_CULLMODE, d3d::D3DCULL_NONE);
  dev->SetRenderState(d3d::D3DRS_ZWRITEENABLE, 1);
  // Depth testing is listed here, unlike in the batch save block, so that it is captured and put
  // back after the quads.
  dev->SetRenderState(d3d::D3DRS_ZENABLE, d3d::D3DZB_FALSE);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_SELECTARG2);
  dev->EndStateBlock(&gDev.quadSaveBlock);
  // Four vertices of 24 bytes, exactly one quad.
  gDev.quad = MakeBuffer(96, kFvfColourTextured);
  FreeAll();
}

void WorldQuadQueue::ReleaseDeviceObjects() {
  DeleteBlock(gDev.quadSaveBlock);
  ReleaseBuffer(gDev.quad);
  FreeAll();
}

std::uint32_t WorldQuadQueue::SaveBlock() { return gDev.quadSaveBlock; }

// ---------------------------------------------------------------------------

void DrawWorldQueues() {
  d3d::Device* dev = gRender.device;
  if (!dev) return;
  // Queued vertices are already in world space, hence the identity world matrix.
  dev->SetTransform(d3d::D3DTS_WORLD, &gRender.identity);
  dev->SetTransform(d3d::D3DTS_VIEW, &gRender.view);
  dev->SetTransform(d3d::D3DTS_PROJECTION, &gRender.projection);
  if (gLists[0] || gLists[1] || gLists[2]) {
    dev->CaptureStateBlock(gDev.saveBlock);
    dev->ApplyStateBlock(gDev.drawBlock);
    for (RenderBatch* head : gLists) {
      // Oldest first, as they were queued.
      std::vector<RenderBatch*> order;
      for (RenderBatch* b = head; b; b = b->next) order.push_back(b);
      for (auto it = order.rbegin(); it != order.rend(); ++it) (*it)->Draw();
    }
    dev->ApplyStateBlock(gDev.saveBlock);
  }
  if (!gFlat.empty() || !gSpanned.empty()) {
    dev->CaptureStateBlock(gDev.quadSaveBlock);
    // The quads borrow the batches' draw block, so CreateBatchStateBlocks must have run as well as
    // CreateDeviceObjects.
    dev->ApplyStateBlock(gDev.drawBlock);
    for (const auto& run : gFlat) WorldQuadQueue::DrawFlatRun(run);
    for (const auto& run : gSpanned) WorldQuadQueue::DrawSpannedRun(run);
    dev->ApplyStateBlock(gDev.quadSaveBlock);
  }
}

void DrawBillboard(Texture* texture, const Vec3* position, std::uint32_t colour, float halfSize, float angle,
                   int colourOp, int alphaOp, bool noDepthTest, bool immediate) {
  if (!position) return;
  Vec3 right = Column(gRender.view, 0), up = Column(gRender.view, 1);
  if (angle != 0) {
    const float c = std::cos(angle), s = std::sin(angle);
    // Turns both axes within the view plane: at a quarter turn right becomes the old up, and up
    // becomes the old right negated.
    const Vec3 r = right * c + up * s, u = up * c - right * s;
    right = r;
    up = u;
  }
  const Vec3 R = right * halfSize, U = up * halfSize, P = *position;
  // Two separate triangles, so that the same six vertices suit both the queued triangle list and
  // the direct draw.
  const Vec3 pos[6] = {P - R - U, P - R + U, P + R + U, P - R - U, P + R + U, P + R - U};
  // The whole 0..1 range is used and v grows upwards: (0, 0) lies at the lower left corner, while
  // the world quads put v0 on the upper edge.
  const float uv[6][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}};
  ColourTexVertex3D v[6];
  for (int i = 0; i < 6; ++i) v[i] = {pos[i].x, pos[i].y, pos[i].z, colour, uv[i][0], uv[i][1]};
  // The queued path ignores colourOp and alphaOp and does not need the billboard buffer or a
  // device at this point.
  if (!immediate) {
    QueueTexturedBatch3D(v, 6, d3d::D3DPT_TRIANGLELIST, texture, d3d::D3DTOP_SELECTARG1, d3d::D3DTOP_MODULATE, true,
                         noDepthTest);
    return;
  }
  d3d::Device* dev = gRender.device;
  if (!dev || !FillBuffer(gDev.billboard, v, sizeof v)) return;
  // The captured block also covers depth testing and both stage operations, so the changes below
  // are undone by the final ApplyStateBlock. The transforms are not set here; the caller's view
  // and projection must already be in place.
  dev->CaptureStateBlock(gDev.billboardSave);
  dev->ApplyStateBlock(gDev.billboardDraw);
  // Without a texture, stage 0 keeps the one already bound.
  if (texture) dev->SetTexture(0, texture->GetDeviceTexture());
  dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, std::uint32_t(colourOp));
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, std::uint32_t(alphaOp));
  dev->SetVertexShader(kFvfColourTextured);
  dev->SetStreamSource(0, gDev.billboard, sizeof(ColourTexVertex3D));
  if (noDepthTest) dev->SetRenderState(d3d::D3DRS_ZENABLE, d3d::D3DZB_FALSE);
  dev->DrawPrimitive(d3d::D3DPT_TRIANGLELIST, 0, 2);
  dev->ApplyStateBlock(gDev.billboardSave);
}
