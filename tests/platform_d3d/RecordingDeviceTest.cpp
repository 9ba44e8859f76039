// State semantics of the device, on the recording back end: state blocks,
// locks and dirty uploads, draw checks, device loss and reset.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/d3d/Formats.h"
#include "platform/d3d/RecordingDevice.h"

using namespace plat::d3d;

namespace {

// Ownership rule for the tests: the device is reference counted, so the smart pointer gives up its
// one reference through Release instead of calling delete.
struct DeviceDeleter {
  void operator()(RecordingDevice* d) const {
    if (d) d->Release();
  }
};
using DevicePtr = std::unique_ptr<RecordingDevice, DeviceDeleter>;

// Six packed floats, 24 bytes. The field order has to match kSpriteFvf: position with rhw first,
// then one pair of texture coordinates. The size also serves as the stream stride, so a new field
// needs a matching format bit.
struct SpriteVertex {
  float x, y, z, rhw, u, v;
};
constexpr std::uint32_t kSpriteFvf = D3DFVF_XYZRHW | D3DFVF_TEX1;

// Each test gets its own 64x64 device, so states start at their defaults and the recorded lists
// start empty. The getters turn out-parameters into values that fit in an EXPECT. Textures come
// back as raw references that the test itself must release.
class RecordingDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { dev.reset(CreateRecordingDevice(64, 64)); }
  std::uint32_t Rs(RenderState s) {
    // Set before the query so that the comparison has a defined value even if the getter writes
    // nothing.
    std::uint32_t v = 0;
    dev->GetRenderState(s, &v);
    return v;
  }
  std::uint32_t Tss(std::uint32_t stage, TextureStageState s) {
    std::uint32_t v = 0;
    dev->GetTextureStageState(stage, s, &v);
    return v;
  }
  // Uses EXPECT, since ASSERT cannot be used in a function that returns a value; after a failure
  // the test goes on with whatever the call left in t, null at first. Passing 0 for levels asks
  // for the full mip chain. The caller owns the returned reference.
  Texture* MakeTexture(std::uint32_t w, std::uint32_t h, Format f, Pool pool = D3DPOOL_MANAGED,
                       std::uint32_t levels = 1) {
    Texture* t = nullptr;
    EXPECT_EQ(dev->CreateTexture(w, h, levels, 0, f, pool, &t), D3D_OK);
    return t;
  }
  // Draws a 10x10 square in screen space as a strip: bottom left, top left, bottom right, top
  // right. Two strip triangles need 2 + 2 = 4 vertices. The vertex format is set here on every
  // call, but the scene is not opened, so callers do that first. The result is returned so that a
  // test can check for refusal or success.
  HRESULT DrawQuad() {
    const SpriteVertex v[4] = {{0, 10, 0, 1, 0, 1}, {0, 0, 0, 1, 0, 0}, {10, 10, 0, 1, 1, 1}, {10, 0, 0, 1, 1, 0}};
    dev->SetVertexShader(kSpriteFvf);
    return dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(SpriteVertex));
  }
  DevicePtr dev;
};

TEST_F(RecordingDeviceTest, RecordedBlockLeavesDeviceAloneAndAppliesOnlyWhatItHolds) {
  Texture* tex = MakeTexture(4, 4, D3DFMT_A8R8G8B8);
  ASSERT_EQ(dev->BeginStateBlock(), D3D_OK);
  dev->SetRenderState(D3DRS_ZENABLE, 0);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTexture(0, tex);
  std::uint32_t block = 0;
  ASSERT_EQ(dev->EndStateBlock(&block), D3D_OK);
  // One render state, one stage state and one texture binding were set between Begin and End,
  // hence three entries.
  EXPECT_EQ(dev->FindStateBlock(block)->Count(), 3u);

  // Recording changed nothing on the device.
  EXPECT_EQ(Rs(D3DRS_ZENABLE), 1u);
  EXPECT_EQ(Tss(0, D3DTSS_COLOROP), static_cast<std::uint32_t>(D3DTOP_MODULATE));
  // A non-null marker that is never dereferenced. Reading null afterwards proves that GetTexture
  // wrote the empty binding rather than leaving the variable alone.
  Texture* bound = reinterpret_cast<Texture*>(1);
  dev->GetTexture(0, &bound);
  EXPECT_EQ(bound, nullptr);

  // Set after recording ended, so it goes to the device and not into the block; applying the block
  // must leave it at 1.
  dev->SetRenderState(D3DRS_FOGENABLE, 1);
  ASSERT_EQ(dev->ApplyStateBlock(block), D3D_OK);
  EXPECT_EQ(Rs(D3DRS_ZENABLE), 0u);
  EXPECT_EQ(Tss(0, D3DTSS_COLOROP), static_cast<std::uint32_t>(D3DTOP_SELECTARG1));
  EXPECT_EQ(Rs(D3DRS_FOGENABLE), 1u);  // not in the block
  dev->GetTexture(0, &bound);
  EXPECT_EQ(bound, tex);
  // GetTexture hands out a counted reference. Without this release the count checked below would
  // be one too high.
  bound->Release();

  // The block keeps its texture alive after the game lets go of it.
  dev->SetTexture(0, nullptr);
  // Release returns the references that remain. The stage was unbound just before and the test
  // gives up its own, so the 1 left over is the block's. From here on tex lives only as long as
  // the block and must not be used after the block is deleted.
  EXPECT_EQ(tex->Release(), 1u);
  ASSERT_EQ(dev->DeleteStateBlock(block), D3D_OK);
  EXPECT_EQ(dev->ApplyStateBlock(block), D3DERR_INVALIDCALL);
}

// Recording only chooses which states the block holds; CaptureStateBlock then overwrites the
// recorded values with the device's current ones, and ApplyStateBlock writes those back. The order
// is record, capture, draw, apply.
TEST_F(RecordingDeviceTest, CapturedSaveBlockRestoresExactlyTheStatesItTouched) {
  // The save/restore pattern of the overlay and batch code.
  dev->BeginStateBlock();
  // The recorded values differ on purpose from those set before the capture. If the capture did
  // nothing, the apply would bring back D3DCULL_NONE instead of D3DCULL_CW and the checks would
  // fail.
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetRenderState(D3DRS_ZWRITEENABLE, 1);
  dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  D3DMATRIX world = IdentityMatrix();
  world.m[3][0] = 7;
  dev->SetTransform(D3DTS_WORLD, &world);
  std::uint32_t save = 0;
  dev->EndStateBlock(&save);

  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  dev->SetRenderState(D3DRS_ZWRITEENABLE, 0);
  dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
  // The two matrices differ in which translation element is set: before has 3 in m[3][1], world
  // has 7 in m[3][0]. The test can therefore tell the captured matrix from the recorded one, which
  // the drawing code sets again.
  D3DMATRIX before = IdentityMatrix();
  before.m[3][1] = 3;
  dev->SetTransform(D3DTS_WORLD, &before);
  ASSERT_EQ(dev->CaptureStateBlock(save), D3D_OK);

  // Drawing code changes the held states and others.
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetRenderState(D3DRS_ZWRITEENABLE, 1);
  dev->SetRenderState(D3DRS_ALPHAREF, 99);
  dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  dev->SetTransform(D3DTS_WORLD, &world);
  dev->SetTransform(D3DTS_VIEW, &world);

  dev->ApplyStateBlock(save);
  EXPECT_EQ(Rs(D3DRS_CULLMODE), static_cast<std::uint32_t>(D3DCULL_CW));
  EXPECT_EQ(Rs(D3DRS_ZWRITEENABLE), 0u);
  EXPECT_EQ(Tss(1, D3DTSS_COLOROP), static_cast<std::uint32_t>(D3DTOP_ADD));
  D3DMATRIX m;
  dev->GetTransform(D3DTS_WORLD, &m);
  // A byte comparison is enough here, because the matrix is sixteen floats without padding and the
  // restored one should be an exact copy.
  EXPECT_EQ(std::memcmp(&m, &before, sizeof m), 0);
  // What the block does not hold stays as the drawing code left it.
  EXPECT_EQ(Rs(D3DRS_ALPHAREF), 99u);
  EXPECT_EQ(Tss(1, D3DTSS_ALPHAOP), static_cast<std::uint32_t>(D3DTOP_MODULATE));
  dev->GetTransform(D3DTS_VIEW, &m);
  EXPECT_EQ(m.m[3][0], 7.0f);
}

// The two partial blocks are checked for what they hold, the full block for what it restores.
// Render states, the light's data and its enable flag are all moved away from their snapshot
// values before the apply, so each check needs a real restore.
TEST_F(RecordingDeviceTest, AllStateBlockSnapshotsEverythingAndPixelVertexBlocksSplit) {
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_POINT;
  light.Range = 5;
  dev->SetLight(2, &light);
  dev->LightEnable(2, true);
  std::uint32_t all = 0, pixel = 0, vertex = 0;
  ASSERT_EQ(dev->CreateStateBlock(D3DSBT_ALL, &all), D3D_OK);
  ASSERT_EQ(dev->CreateStateBlock(D3DSBT_PIXELSTATE, &pixel), D3D_OK);
  ASSERT_EQ(dev->CreateStateBlock(D3DSBT_VERTEXSTATE, &vertex), D3D_OK);
  const StateBlock* p = dev->FindStateBlock(pixel);
  const StateBlock* v = dev->FindStateBlock(vertex);
  // The arrays on a block tell whether a state is held, not what its value is: alpha blending is
  // off at this point, yet its entry in the pixel block is true.
  EXPECT_TRUE(p->rs[D3DRS_ALPHABLENDENABLE]);
  EXPECT_FALSE(p->rs[D3DRS_LIGHTING]);
  EXPECT_TRUE(v->rs[D3DRS_LIGHTING]);
  EXPECT_FALSE(v->rs[D3DRS_ALPHABLENDENABLE]);
  EXPECT_TRUE(v->tss[0][D3DTSS_TEXCOORDINDEX]);
  EXPECT_FALSE(p->tss[0][D3DTSS_TEXCOORDINDEX]);

  dev->SetRenderState(D3DRS_LIGHTING, 0);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  dev->LightEnable(2, false);
  // The same variable is reused for the changed light and later as the output of GetLight. Reading
  // 5 at the end therefore shows that the snapshot replaced the 9 on the device.
  light.Range = 9;
  dev->SetLight(2, &light);
  dev->ApplyStateBlock(all);
  EXPECT_EQ(Rs(D3DRS_LIGHTING), 1u);
  EXPECT_EQ(Rs(D3DRS_ALPHABLENDENABLE), 0u);
  bool on = false;
  dev->GetLightEnable(2, &on);
  EXPECT_TRUE(on);
  dev->GetLight(2, &light);
  EXPECT_EQ(light.Range, 5.0f);
}

// Follows one dirty rectangle through its life: writable locks grow it, a draw with the texture
// bound uploads it, and the upload empties it. The uploads list keeps growing across draws, so the
// test compares its size after each step.
TEST_F(RecordingDeviceTest, LockedRectanglesAreUploadedOnceAtTheNextDraw) {
  Texture* tex = MakeTexture(16, 16, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, 2);
  dev->SetTexture(0, tex);
  dev->BeginScene();
  ASSERT_EQ(DrawQuad(), D3D_OK);  // creation leaves nothing to upload
  EXPECT_TRUE(dev->uploads.empty());

  D3DLOCKED_RECT lr;
  // Right and bottom are exclusive, so this covers columns 2 to 5 and rows 3 to 4.
  RECT r{2, 3, 6, 5};
  ASSERT_EQ(tex->LockRect(0, &lr, &r, 0), D3D_OK);
  // The pitch is that of the whole level, 16 texels of 4 bytes, and not of the locked rectangle.
  // Code that walks the rows of a partial lock has to step by it.
  EXPECT_EQ(lr.Pitch, 64);
  static_cast<std::uint8_t*>(lr.pBits)[0] = 0xAB;
  tex->UnlockRect(0);
  // A second, separate lock before any draw. Joined with (2,3)-(6,5) it gives (0,0)-(6,5), a
  // single upload that also covers texels neither lock touched.
  RECT r2{0, 0, 1, 1};
  ASSERT_EQ(tex->LockRect(0, &lr, &r2, 0), D3D_OK);
  tex->UnlockRect(0);
  ASSERT_EQ(tex->LockRect(1, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);  // reading uploads nothing
  tex->UnlockRect(1);
  ASSERT_EQ(DrawQuad(), D3D_OK);
  ASSERT_EQ(dev->uploads.size(), 1u);
  EXPECT_EQ(dev->uploads[0].level, 0u);
  const RECT u = dev->uploads[0].rect;  // the union of both locks
  EXPECT_EQ(u.left, 0);
  EXPECT_EQ(u.top, 0);
  EXPECT_EQ(u.right, 6);
  EXPECT_EQ(u.bottom, 5);
  // The CPU copy holds what was written, at the rectangle's place.
  auto* core = static_cast<CoreTexture*>(tex);
  // Row 3 of 64 bytes plus column 2 of 4 bytes is offset 200. This shows that pBits pointed at the
  // rectangle's own corner and not at the start of the level.
  EXPECT_EQ(core->levels[0].data[3 * 64 + 2 * 4], 0xAB);
  // Nothing was locked since the last draw, so the list stays at one entry: an upload clears the
  // dirty area.
  ASSERT_EQ(DrawQuad(), D3D_OK);
  EXPECT_EQ(dev->uploads.size(), 1u);
  dev->EndScene();
  dev->SetTexture(0, nullptr);
  tex->Release();
}

TEST_F(RecordingDeviceTest, LockRulesPerTextureKind) {
  Texture* dxt = MakeTexture(16, 16, D3DFMT_DXT1);
  D3DLOCKED_RECT lr;
  RECT odd{1, 0, 4, 4};
  EXPECT_EQ(dxt->LockRect(0, &lr, &odd, 0), D3DERR_INVALIDCALL);  // not on a block corner
  // The start is on a 4x4 block corner, but the end is not and is still accepted. The dirty area
  // then grows from (6,7) to (8,8), because a compressed block can only be uploaded whole.
  RECT blocks{4, 4, 6, 7};
  ASSERT_EQ(dxt->LockRect(0, &lr, &blocks, 0), D3D_OK);
  EXPECT_EQ(lr.Pitch, 32);                                           // four 8-byte blocks a row
  EXPECT_EQ(dxt->LockRect(0, &lr, &blocks, 0), D3DERR_INVALIDCALL);  // locked twice
  dxt->UnlockRect(0);
  const RECT d = static_cast<CoreTexture*>(dxt)->levels[0].dirty;
  EXPECT_EQ(d.right, 8);  // rounded out to whole blocks
  EXPECT_EQ(d.bottom, 8);
  // One texel past the 16 wide level. Rectangles that leave the level are refused rather than
  // clipped.
  RECT outside{0, 0, 17, 4};
  EXPECT_EQ(dxt->LockRect(0, &lr, &outside, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(dxt->LockRect(1, &lr, nullptr, 0), D3DERR_INVALIDCALL);  // one level only
  dxt->Release();

  Texture* rt = nullptr;
  // The render target is valid in the default pool but cannot be locked. The next creation shows
  // the other half of the rule: the same target in the managed pool is refused.
  ASSERT_EQ(dev->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
  EXPECT_EQ(rt->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);
  rt->Release();
  Texture* bad = nullptr;
  EXPECT_EQ(dev->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &bad),
            D3DERR_INVALIDCALL);
  // An 8x8 texture has at most four levels, 8, 4, 2 and 1, so a request for five fails.
  EXPECT_EQ(dev->CreateTexture(8, 8, 5, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &bad), D3DERR_INVALIDCALL);
  Texture* chain = MakeTexture(8, 2, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, 0);
  EXPECT_EQ(chain->GetLevelCount(), 4u);  // 8x2, 4x1, 2x1, 1x1
  D3DSURFACE_DESC desc;
  // Level 2 of an 8x2 texture: the width is 8 / 4 = 2, while the height would shift down to 0 and
  // is held at 1.
  chain->GetLevelDesc(2, &desc);
  EXPECT_EQ(desc.Width, 2u);
  EXPECT_EQ(desc.Height, 1u);
  EXPECT_EQ(desc.Format, D3DFMT_A4R4G4B4);
  Surface* level = nullptr;
  chain->GetSurfaceLevel(1, &level);
  // The texture pointer gives up the test's reference, yet the object lives on through the level
  // surface. Releasing that surface returns 0 and ends both, so neither pointer may be used
  // afterwards.
  EXPECT_EQ(chain->Release(), 1u);  // the surface holds the texture
  EXPECT_EQ(level->Release(), 0u);
}

TEST_F(RecordingDeviceTest, PlanarPicturesAreEvenSingleLevelTexturesWithTheirChromaRowsBelow) {
  // The lock hands out luma rows followed by half as many chroma rows of
  // the same pitch; every other shape of the format is refused.
  Texture* t = MakeTexture(6, 4, D3DFMT_PLANAR420);
  ASSERT_NE(t, nullptr);
  D3DSURFACE_DESC desc;
  t->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 6u);
  EXPECT_EQ(desc.Height, 4u);
  // Four luma rows and two chroma rows of 6 bytes make 36 bytes. The described height stays 4, so
  // Width times Height is less than the memory behind the lock.
  EXPECT_EQ(desc.Size, 6u * 6u);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
  EXPECT_EQ(lr.Pitch, 6);
  EXPECT_EQ(static_cast<CoreTexture*>(t)->levels[0].data.size(), 36u);
  std::memset(lr.pBits, 0x80, 36);  // every byte the lock offers is the texture's
  t->UnlockRect(0);
  Texture* bad = nullptr;
  // Each row breaks one condition: odd width, odd height, more than one level, use as a render
  // target. The last is in the default pool, where colour targets are allowed, so the format is
  // what gets it refused.
  const struct {
    std::uint32_t w, h, levels, usage;
    Pool pool;
  } refused[] = {
      {5, 4, 1, 0, D3DPOOL_MANAGED},
      {6, 3, 1, 0, D3DPOOL_MANAGED},
      {8, 8, 2, 0, D3DPOOL_MANAGED},
      {8, 8, 1, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT},
  };
  for (const auto& c : refused)
    EXPECT_EQ(dev->CreateTexture(c.w, c.h, c.levels, c.usage, D3DFMT_PLANAR420, c.pool, &bad), D3DERR_INVALIDCALL)
        << c.w << "x" << c.h << " levels " << c.levels;
  // Asking for the full chain gives one level for this format, where an 8x8 colour texture would
  // get four.
  Texture* full = MakeTexture(8, 8, D3DFMT_PLANAR420, D3DPOOL_MANAGED, 0);
  EXPECT_EQ(full->GetLevelCount(), 1u);
  Surface* image = nullptr;
  EXPECT_EQ(dev->CreateImageSurface(8, 8, D3DFMT_PLANAR420, &image), D3DERR_INVALIDCALL);
  // Copies between planar and colour surfaces are not offered.
  Texture* colour = MakeTexture(8, 8, D3DFMT_A8R8G8B8);
  Surface *from = nullptr, *to = nullptr;
  full->GetSurfaceLevel(0, &from);
  colour->GetSurfaceLevel(0, &to);
  // Both surfaces are 8x8, so a size mismatch cannot explain the refusal. The copy is tried in
  // both directions because source and destination formats both count.
  EXPECT_EQ(dev->CopyRects(from, nullptr, 0, to, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->CopyRects(to, nullptr, 0, from, nullptr), D3DERR_INVALIDCALL);
  from->Release();
  to->Release();
  colour->Release();
  full->Release();
  t->Release();
}

// Buffers of exactly four vertices and six indices let each draw go just past one limit. Accepted
// and refused draws are counted by the device and compared at the end, so adding a draw to this
// test means changing those totals.
TEST_F(RecordingDeviceTest, DrawsThatWouldReadOutsideTheirBuffersAreRefused) {
  VertexBuffer* vb = nullptr;
  ASSERT_EQ(dev->CreateVertexBuffer(4 * sizeof(SpriteVertex), 0, kSpriteFvf, D3DPOOL_MANAGED, &vb), D3D_OK);
  IndexBuffer* ib = nullptr;
  ASSERT_EQ(dev->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  void* p = nullptr;
  // The buffer holds 4 * 24 = 96 bytes, so a lock of 200 bytes is refused.
  EXPECT_EQ(vb->Lock(0, 200, &p, 0), D3DERR_INVALIDCALL);
  // Offset 0 and size 0 ask for the whole buffer, which the copy of 12 bytes below relies on.
  ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
  // The first triangle uses only vertices 0 to 2. The second ends in 9, which lies outside the
  // buffer, so the same data serves for a good and a bad draw.
  const std::uint16_t idx[6] = {0, 1, 2, 2, 1, 9};
  std::memcpy(p, idx, sizeof idx);
  ib->Unlock();
  dev->SetStreamSource(0, vb, sizeof(SpriteVertex));
  dev->SetIndices(ib, 0);
  dev->SetVertexShader(kSpriteFvf);

  EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);  // outside a scene
  dev->BeginScene();
  EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  // Two strip triangles starting at vertex 1 read vertices 1 to 4, and the last one in the buffer
  // is 3.
  EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2), D3DERR_INVALIDCALL);  // vertex 4 of 4
  EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3D_OK);
  EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3DERR_INVALIDCALL);  // index 9
  // Starting at index 3, two triangles need indices 3 to 8, but the buffer has only six. This
  // fails on the index range, before the vertex range matters.
  EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 3, 2), D3DERR_INVALIDCALL);  // past the end
  // The second argument is a base added to every index. Indices 0, 1 and 2 drew well with base 0;
  // with base 2 they reach vertex 4.
  dev->SetIndices(ib, 2);
  EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3DERR_INVALIDCALL);  // 2 + 2 = 4
  const SpriteVertex v[3] = {};
  // Three vertices are passed, so index 3 is one too far. Draws from user memory are checked like
  // those from buffers.
  const std::uint16_t up[3] = {0, 1, 3};
  EXPECT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, up, D3DFMT_INDEX16, v, sizeof(SpriteVertex)),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, 8), D3DERR_INVALIDCALL);  // stride below the vertex
  dev->SetVertexShader(0x00E);                                                       // blend weights: not drawn
  EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(SpriteVertex)), D3DERR_INVALIDCALL);
  dev->EndScene();
  EXPECT_EQ(dev->GetStats().draws, 2u);
  // The draw outside the scene counts too: one there, two for vertex and index values, one for the
  // index range, one for the base, and three from user memory make eight.
  EXPECT_EQ(dev->GetStats().refusedDraws, 8u);
  ASSERT_EQ(dev->draws.size(), 2u);
  // The recorded indices are 32 bits wide although the buffer held 16-bit ones, so a test can
  // compare them without knowing the source format.
  EXPECT_EQ(dev->draws[1].indices, (std::vector<std::uint32_t>{0, 1, 2}));
  // Unbinds both buffers before the test releases its references, so the device no longer has them
  // bound.
  dev->SetStreamSource(0, nullptr, 0);
  dev->SetIndices(nullptr, 0);
  vb->Release();
  ib->Release();
}

// Walks the full recovery path: lost, ready for reset, refused resets, then a good one. The order
// of calls matters, since the device's answer changes as the sequence runs; inserting a call in
// the lost phase may move the point where it changes.
TEST_F(RecordingDeviceTest, LostDeviceAndFailedResetFollowTheFaultSwitch) {
  VertexBuffer* dynamic = nullptr;
  ASSERT_EQ(dev->CreateVertexBuffer(96, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &dynamic), D3D_OK);
  Texture* managed = MakeTexture(4, 4, D3DFMT_A8R8G8B8);
  // Moved off its default of 1 so that the check after the reset can see the defaults come back.
  dev->SetRenderState(D3DRS_LIGHTING, 0);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);

  dev->SimulateDeviceLoss(2);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
  D3DPRESENT_PARAMETERS pp = dev->PresentParams();
  EXPECT_EQ(dev->Reset(&pp), D3DERR_DEVICELOST);  // still lost
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // Drawing while lost is accepted and dropped.
  dev->BeginScene();
  // The caller gets D3D_OK, so a success code does not prove that anything was recorded; the empty
  // draws list does.
  EXPECT_EQ(DrawQuad(), D3D_OK);
  dev->EndScene();
  EXPECT_TRUE(dev->draws.empty());

  EXPECT_EQ(dev->Reset(&pp), D3DERR_INVALIDCALL);  // the default-pool buffer still lives
  // Default-pool resources must be released before a reset can succeed. With this one gone, the
  // next failure can only come from the injected fault.
  dynamic->Release();
  dev->SimulateResetFailures(1);
  EXPECT_EQ(dev->Reset(&pp), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // A new width makes the later viewport check meaningful: 32 can only come from the reset, as the
  // device began at 64.
  pp.BackBufferWidth = 32;
  ASSERT_EQ(dev->Reset(&pp), D3D_OK);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(Rs(D3DRS_LIGHTING), 1u);  // states are the device's own again
  D3DVIEWPORT8 vp;
  dev->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 32u);
  // Managed resources survive the reset.
  D3DLOCKED_RECT lr;
  EXPECT_EQ(managed->LockRect(0, &lr, nullptr, 0), D3D_OK);
  managed->UnlockRect(0);
  managed->Release();
}

// A full card: the asked number of targets is refused, whichever way a
// target is made; plain pictures still come, and 0 ends the injection.
TEST_F(RecordingDeviceTest, TargetFailuresRefuseOnlyTargetsAndOnlyAsManyAsAsked) {
  // Uses the default pool, which targets need, and releases a created texture at once, so every
  // call stands on its own and only the result code is left to compare.
  auto texture = [&](std::uint32_t usage, Format format) {
    Texture* t = nullptr;
    const HRESULT hr = dev->CreateTexture(16, 16, 1, usage, format, D3DPOOL_DEFAULT, &t);
    if (t) t->Release();
    return hr;
  };
  auto surface = [&](bool depth) {
    Surface* s = nullptr;
    const HRESULT hr = depth ? dev->CreateDepthStencilSurface(16, 16, D3DFMT_D24S8, 0, &s)
                             : dev->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, 0, false, &s);
    if (s) s->Release();
    return hr;
  };
  // The four refusals are used up by a colour texture, a depth texture, a depth surface and a
  // colour surface. The plain texture in front takes none of them, and the fifth target succeeds.
  dev->SimulateTargetFailures(4);
  EXPECT_EQ(texture(0, D3DFMT_A8R8G8B8), D3D_OK);  // not a target: not counted
  EXPECT_EQ(texture(D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(texture(D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24S8), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(surface(true), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(surface(false), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(surface(false), D3D_OK);
  dev->SimulateTargetFailures(2);
  // Replaces the pending count of 2 instead of adding to it, so the next target is created.
  dev->SimulateTargetFailures(0);
  EXPECT_EQ(texture(D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8), D3D_OK);
}

TEST_F(RecordingDeviceTest, ClearFillsTheViewportOfTheTargetAndReadsBackAsRows) {
  // The viewport starts at (4,2) and is 8 by 6, so it covers x 4 to 11 and y 2 to 7. The checks
  // take the first and last pixel inside and the nearest ones outside.
  D3DVIEWPORT8 vp{4, 2, 8, 6, 0, 1};
  dev->SetViewport(&vp);
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0), D3D_OK);
  std::vector<std::uint8_t> rgb(64 * 64 * 3);
  ASSERT_EQ(dev->ReadBackBuffer24(0, 0, 64, 64, true, rgb.data()), D3D_OK);
  // Address of one pixel in the tightly packed 64-wide image. It only fits after a full-size read;
  // the small 2x2 read below lays its rows out differently.
  auto at = [&](int x, int y) { return rgb.data() + (y * 64 + x) * 3; };
  EXPECT_EQ(at(4, 2)[0], 0x10);
  EXPECT_EQ(at(4, 2)[2], 0x30);
  EXPECT_EQ(at(11, 7)[1], 0x20);
  EXPECT_EQ(at(12, 7)[1], 0x00);
  EXPECT_EQ(at(3, 2)[0], 0x00);
  // Bottom-up B, G, R rows for BMP files.
  ASSERT_EQ(dev->ReadBackBuffer24(4, 2, 2, 2, false, rgb.data()), D3D_OK);
  EXPECT_EQ(rgb[0], 0x30);
  // The back buffer also locks, in its own format.
  Surface* bb = nullptr;
  dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(bb->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  const auto* row = static_cast<const std::uint8_t*>(lr.pBits) + 2 * lr.Pitch;
  // Row 2, column 4 of 4-byte texels, plus 2 for red, since the bytes lie in memory as blue,
  // green, red.
  EXPECT_EQ(row[4 * 4 + 2], 0x10);
  bb->UnlockRect();
  bb->Release();
  EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  // The whole target, then a rectangle of it: both show, the later on top.
  D3DVIEWPORT8 all{0, 0, 64, 64, 0, 1};
  dev->SetViewport(&all);
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF405060u, 1.0f, 0), D3D_OK);
  // Corners with exclusive ends: x 60 to 63 and y 62 to 63. Pixel (59,63) is just outside and must
  // keep the colour of the earlier clear.
  const D3DRECT corner{60, 62, 64, 64};
  ASSERT_EQ(dev->Clear(1, &corner, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), D3D_OK);
  ASSERT_EQ(dev->ReadBackBuffer24(0, 0, 64, 64, true, rgb.data()), D3D_OK);
  EXPECT_EQ(at(0, 0)[0], 0x40);
  EXPECT_EQ(at(11, 7)[1], 0x50) << "the earlier clear shows through";
  EXPECT_EQ(at(59, 63)[2], 0x60);
  EXPECT_EQ(at(60, 62)[2], 0xFF);
  EXPECT_EQ(at(63, 63)[0], 0x00);
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF010203u, 1.0f, 0), D3D_OK);
  ASSERT_EQ(dev->ReadBackBuffer24(0, 0, 64, 64, true, rgb.data()), D3D_OK);
  EXPECT_EQ(at(63, 63)[2], 0x03) << "a whole clear covers the rectangle";
  EXPECT_EQ(at(0, 0)[0], 0x01);
}

TEST_F(RecordingDeviceTest, DrawsCarryTheirStateAndVertices) {
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  dev->BeginScene();
  ASSERT_EQ(DrawQuad(), D3D_OK);
  dev->EndScene();
  ASSERT_EQ(dev->draws.size(), 1u);
  const RecordedDraw& d = dev->draws[0];
  EXPECT_EQ(d.call.type, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(d.call.elementCount, 4u);
  EXPECT_EQ(d.state.vertexShader, kSpriteFvf);
  EXPECT_EQ(d.state.rs[D3DRS_ALPHABLENDENABLE], 1u);
  // The vertices are copied into the record, all 96 bytes. They have to be, because DrawQuad keeps
  // its array on the stack and it is gone by the time the test looks.
  EXPECT_EQ(d.vertices.size(), 4 * sizeof(SpriteVertex));
  EXPECT_EQ(d.target, dev->BackBufferSurface());
  // Calls are also logged as text with the state's name and value, and this counts the entries
  // that match.
  EXPECT_EQ(dev->CountCalls("SetRenderState ALPHABLENDENABLE 1"), 1u);
}

TEST(RecordingDirect3D, EnumeratesAFixedModeListAndCreatesDevices) {
  Direct3D* d3d = CreateRecordingDirect3D();
  ASSERT_NE(d3d, nullptr);
  EXPECT_EQ(d3d->GetAdapterCount(), 1u);
  ASSERT_GT(d3d->GetAdapterModeCount(0), 0u);
  D3DDISPLAYMODE m;
  ASSERT_EQ(d3d->EnumAdapterModes(0, 0, &m), D3D_OK);
  EXPECT_EQ(m.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT1), D3D_OK);
  EXPECT_EQ(
      d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D24S8),
      D3D_OK);
  EXPECT_EQ(
      d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D15S1),
      D3DERR_NOTAVAILABLE);
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = 1024;
  pp.BackBufferHeight = 768;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  // Full screen, so the refresh rate takes part in the choice of mode. Only the rate changes
  // between the refused 120 and the accepted 60.
  pp.Windowed = false;
  pp.FullScreen_RefreshRateInHz = 120;  // not listed: refused, as the retry chain expects
  pp.EnableAutoDepthStencil = true;
  pp.AutoDepthStencilFormat = D3DFMT_D16;
  Device* dev = nullptr;
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev),
            D3DERR_INVALIDCALL);
  pp.FullScreen_RefreshRateInHz = 60;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
  std::uint32_t z = 0;
  dev->GetRenderState(D3DRS_ZENABLE, &z);
  // The variable began at 0, so the 1 comes from the device: depth testing starts enabled when an
  // automatic depth buffer was requested.
  EXPECT_EQ(z, 1u);
  dev->Release();
  d3d->Release();
}

}  // namespace

namespace {

// Known answers of the pixel decoder that both back ends rely on.
// One texel of every uncompressed format: what a colour encodes to, what
// that texel decodes to, and that the row converters agree.
TEST(Formats, TexelsEncodeAndDecodeThroughOneTable) {
  // argb goes in, texel is its encoding, and decoded is what comes back. The last differs from
  // argb where bits are lost or where the format has no alpha.
  struct Case {
    Format format;
    std::uint32_t argb, texel, decoded;
  };
  // Worked for R5G6B5 and FF8040: 255 >> 3 = 31, 128 >> 2 = 32 and 64 >> 3 = 8 pack to FC08.
  // Decoding repeats the top bits below, so 32 becomes 130 (82 hex) and 8 becomes 66 (42 hex).
  // One-bit alpha switches between 7F and 80.
  const Case cases[] = {
      {D3DFMT_A8R8G8B8, 0x80123456, 0x80123456, 0x80123456},
      {D3DFMT_X8R8G8B8, 0x00123456, 0xFF123456, 0xFF123456},  // X byte written set
      {D3DFMT_R5G6B5, 0x00FF8040, 0xFC08, 0xFFFF8242},
      {D3DFMT_X1R5G5B5, 0x00FF0000, 0xFC00, 0xFFFF0000},  // X bit written set
      {D3DFMT_X1R5G5B5, 0xFF0000FF, 0x801F, 0xFF0000FF},
      {D3DFMT_A1R5G5B5, 0x7F00FF00, 0x03E0, 0x0000FF00},
      {D3DFMT_A1R5G5B5, 0x80FF0000, 0xFC00, 0xFFFF0000},
      {D3DFMT_A4R4G4B4, 0x8812FF34, 0x81F3, 0x8811FF33},
      {D3DFMT_X4R4G4B4, 0x0012FF34, 0xF1F3, 0xFF11FF33},  // X nibble written set
      {D3DFMT_A8R3G3B2, 0x80FF00FF, 0x80E3, 0x80FF00FF},
      {D3DFMT_A8, 0x7F123456, 0x7F, 0x7F000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatName(c.format));
    EXPECT_EQ(EncodeTexel(c.format, c.argb), c.texel);
    EXPECT_EQ(DecodeTexel(c.format, c.texel), c.decoded);
    // The row converters take the same path.
    const int bytes = TexelBytes(c.format);
    ASSERT_EQ(static_cast<std::uint32_t>(bytes), GetFormatInfo(c.format).bytes);
    std::uint8_t raw[4] = {}, bgra[4] = {}, back[4] = {};
    StoreTexel(raw, bytes, c.texel);
    ConvertToBgra8(c.format, raw, 4, 1, 1, bgra, 4);
    EXPECT_EQ(LoadTexel(bgra, 4), c.decoded);
    // Puts the original colour back, because the decoded one has already lost bits. The encoder is
    // thus tested on the full input and not on a value that fits the format.
    StoreTexel(bgra, 4, c.argb);
    ASSERT_TRUE(ConvertFromBgra8(c.format, bgra, 4, 1, 1, back, 4));
    EXPECT_EQ(LoadTexel(back, bytes), c.texel);
  }
  EXPECT_EQ(AlphaMaskOf(D3DFMT_A1R5G5B5), 0x8000u);
  EXPECT_EQ(AlphaMaskOf(D3DFMT_A8R3G3B2), 0xFF00u);
  EXPECT_EQ(AlphaMaskOf(D3DFMT_X1R5G5B5), 0u);
  EXPECT_EQ(AlphaMaskOf(D3DFMT_X8R8G8B8), 0u);
  // Compressed formats have no size per texel, so 0 marks them as outside the texel functions.
  EXPECT_EQ(TexelBytes(D3DFMT_DXT1), 0);
}

TEST(Formats, DecodeKnownTexels) {
  struct Case {
    Format format;
    std::uint16_t word;
    std::uint8_t b, g, r, a;
  };
  const Case cases[] = {
      {D3DFMT_R5G6B5, 0xF800, 0, 0, 255, 255},      {D3DFMT_R5G6B5, 0x07E0, 0, 255, 0, 255},
      {D3DFMT_A1R5G5B5, 0x83E0, 0, 255, 0, 255},    {D3DFMT_X1R5G5B5, 0x001F, 255, 0, 0, 255},
      {D3DFMT_A4R4G4B4, 0x8F00, 0, 0, 255, 0x88},   {D3DFMT_X4R4G4B4, 0x00F0, 0, 255, 0, 255},
      {D3DFMT_A8R3G3B2, 0x80E3, 255, 0, 255, 0x80},
  };
  for (const Case& c : cases) {
    const std::uint8_t src[2] = {static_cast<std::uint8_t>(c.word), static_cast<std::uint8_t>(c.word >> 8)};
    std::uint8_t out[4];
    ConvertToBgra8(c.format, src, 2, 1, 1, out, 4);
    EXPECT_EQ(out[0], c.b) << FormatName(c.format);
    EXPECT_EQ(out[1], c.g) << FormatName(c.format);
    EXPECT_EQ(out[2], c.r) << FormatName(c.format);
    EXPECT_EQ(out[3], c.a) << FormatName(c.format);
    std::uint8_t back[2];
    ASSERT_TRUE(ConvertFromBgra8(c.format, out, 4, 1, 1, back, 2));
    // The unused bits are ignored on decoding and set on encoding, so 001F in X1R5G5B5 comes back
    // as 801F. The other formats must return the same word.
    const std::uint32_t unused = c.format == D3DFMT_X1R5G5B5 ? 0x8000 : c.format == D3DFMT_X4R4G4B4 ? 0xF000 : 0;
    EXPECT_EQ(back[0] | (back[1] << 8), c.word | unused) << FormatName(c.format);
  }
  const std::uint8_t a8 = 0x7F;
  std::uint8_t out[4];
  ConvertToBgra8(D3DFMT_A8, &a8, 1, 1, 1, out, 4);
  EXPECT_EQ(out[0] | out[1] | out[2], 0);
  EXPECT_EQ(out[3], 0x7F);

  // DXT1: red and blue end points, four-colour block; rows 0 and 2 use indices 0..3 and 3..0.
  const std::uint8_t dxt1[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0x1B, 0x1B};
  std::uint8_t px[16 * 4];
  ConvertToBgra8(D3DFMT_DXT1, dxt1, 8, 4, 4, px, 16);
  EXPECT_EQ(px[2], 255);      // (0, 0) red
  EXPECT_EQ(px[4 + 0], 255);  // (1, 0) blue
  EXPECT_EQ(px[8 + 2], 170);  // (2, 0) two thirds red
  EXPECT_EQ(px[8 + 0], 85);
  EXPECT_EQ(px[2 * 16 + 0], 170);  // (0, 2) index 3: one third red, two thirds blue
  EXPECT_EQ(px[3], 255);
  // Three-colour block (first end point not above the second): index 3 is transparent black.
  const std::uint8_t dxt1t[8] = {0x1F, 0x00, 0x00, 0xF8, 0xFF, 0, 0, 0};
  ConvertToBgra8(D3DFMT_DXT1, dxt1t, 8, 4, 4, px, 16);
  EXPECT_EQ(px[3], 0);
  EXPECT_EQ(px[0] | px[1] | px[2], 0);
  // DXT2: four bits of alpha a texel before the colour block.
  const std::uint8_t dxt2[16] = {0x10, 0x32, 0, 0, 0, 0, 0, 0xF0, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
  ConvertToBgra8(D3DFMT_DXT2, dxt2, 16, 4, 4, px, 16);
  EXPECT_EQ(px[3], 0);
  EXPECT_EQ(px[4 + 3], 17);
  EXPECT_EQ(px[3 * 16 + 12 + 3], 255);
  EXPECT_EQ(px[2], 255);  // colour index 0: the first end point, red
}

}  // namespace
