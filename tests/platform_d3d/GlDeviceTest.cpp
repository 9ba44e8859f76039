// The OpenGL back end on Mesa's software renderer (SDL_VIDEODRIVER=offscreen):
// exact pixel checks where Direct3D's rules fix the result, and a few small
// golden pictures for lighting, fog, stage combining, render targets and
// point sprites.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/d3d/Device.h"
#include "platform/d3d/Formats.h"
#include "support/GlSupport.h"

using namespace plat::d3d;
using sqtest::RgbImage;

namespace {

// Drives a Direct3D 8 style device that renders through OpenGL, reads the picture back and
// compares it with computed values or golden images. One window and device are opened for the
// whole suite, and the fixture resets the device before each test, so a test sets just the states
// it depends on. The usual path is to create resources, set states, draw between BeginScene and
// EndScene, grab the back buffer, unbind and release, then check pixels. A test must give back its
// default-pool resources, because the next Reset needs them gone. The back buffer is square with
// this side, and expected pixel positions are worked out from it.
constexpr int kSize = 64;

// Builds a left-handed view matrix for row vectors: the camera's axes go into the first three
// columns and the negated eye offsets into row 3. Eye and target must differ and the view must not
// run straight up or down, or a zero length is divided by. With the eye at (0, 0, -5) looking at
// the origin, the axes are the world's own and m[3][2] is 5, so the origin gets depth 5.
D3DMATRIX LookAtLH(float ex, float ey, float ez, float ax, float ay, float az) {
  float z[3] = {ax - ex, ay - ey, az - ez};
  float l = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
  for (float& c : z) c /= l;
  const float up[3] = {0, 1, 0};
  float x[3] = {up[1] * z[2] - up[2] * z[1], up[2] * z[0] - up[0] * z[2], up[0] * z[1] - up[1] * z[0]};
  l = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
  for (float& c : x) c /= l;
  const float y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
  const float e[3] = {ex, ey, ez};
  D3DMATRIX m = IdentityMatrix();
  for (int i = 0; i < 3; ++i) {
    m.m[i][0] = x[i];
    m.m[i][1] = y[i];
    m.m[i][2] = z[i];
  }
  m.m[3][0] = -(x[0] * e[0] + x[1] * e[1] + x[2] * e[2]);
  m.m[3][1] = -(y[0] * e[0] + y[1] * e[1] + y[2] * e[2]);
  m.m[3][2] = -(z[0] * e[0] + z[1] * e[1] + z[2] * e[2]);
  return m;
}

// Maps view depth zn to 0 and zf to 1 once x, y and z are divided by w. The 1 in m[2][3] copies
// the view depth into w, which makes that divide work. The angle is the full vertical one in
// radians, and zn must differ from zf.
D3DMATRIX PerspectiveFovLH(float fovy, float aspect, float zn, float zf) {
  const float ys = 1.0f / std::tan(fovy / 2), xs = ys / aspect;
  D3DMATRIX m{};
  m.m[0][0] = xs;
  m.m[1][1] = ys;
  m.m[2][2] = zf / (zf - zn);
  m.m[2][3] = 1;
  m.m[3][2] = -zn * zf / (zf - zn);
  return m;
}

// With row vectors the product applies a first and b second, so the order of the arguments
// matters. The sums accumulate in r, which therefore has to start at zero.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
  return r;
}

// The fields are handed to the device as raw memory, so their order and types must match kTlFvf:
// four position floats, a packed colour, then one texture coordinate pair, 28 bytes in all.
// Positions are already in pixels and skip the transforms.
struct TlVertex {  // XYZRHW | DIFFUSE | TEX1
  float x, y, z, rhw;
  D3DCOLOR colour;
  float u, v;
};
constexpr std::uint32_t kTlFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Shares one device among the tests through static members; an error text left by the opening
// makes SetUp fail, which keeps the test body from running. The dev pointer is borrowed from gl_,
// so tests do not release it.
class GlDeviceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { failure_ = gl_.Open(kSize, kSize, "device test"); }
  static void TearDownTestSuite() { gl_.Close(); }
  static D3DPRESENT_PARAMETERS Params() { return gl_.Params(); }
  static std::string CompareWithGolden(const std::string& name, const RgbImage& image) {
    return sqtest::CompareWithGolden("tests/platform_d3d/golden", name, image);
  }
  void SetUp() override {
    ASSERT_TRUE(failure_.empty()) << failure_;
    D3DPRESENT_PARAMETERS pp = Params();
    dev = gl_.device;
    ASSERT_EQ(dev->Reset(&pp), D3D_OK);  // every test starts from the device's own states
    dev->ResetStats();
  }
  RgbImage Grab() { return sqtest::GrabBackBuffer(dev, kSize, kSize); }
  // Makes a one-level texture from 32-bit texels, and the caller releases it. Rows are copied one
  // at a time because the pitch may be larger than w * 4. The format must use four bytes per texel
  // and argb must hold w * h values. EXPECT is used since ASSERT cannot return from a function
  // that yields a value.
  Texture* MakeTexture(int w, int h, Format f, const std::vector<std::uint32_t>& argb) {
    Texture* t = nullptr;
    EXPECT_EQ(dev->CreateTexture(w, h, 1, 0, f, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT lr;
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (int y = 0; y < h; ++y) std::memcpy(static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch, &argb[y * w], w * 4);
    t->UnlockRect(0);
    return t;
  }
  // A sprite quad the way the overlay builds it: corners offset by -0.5.
  static void SpriteQuad(TlVertex v[4], float x, float y, float w, float h, D3DCOLOR c, float z = 0) {
    v[0] = {x - 0.5f, y + h - 0.5f, z, 1, c, 0, 1};
    v[1] = {x - 0.5f, y - 0.5f, z, 1, c, 0, 0};
    v[2] = {x + w - 0.5f, y + h - 0.5f, z, 1, c, 1, 1};
    v[3] = {x + w - 0.5f, y - 0.5f, z, 1, c, 1, 0};
  }
  // Selects the pre-transformed vertex format itself and leaves it selected, so a test that goes
  // on with 3D vertices has to set its own format again. Textures, stages and blending are
  // whatever the caller has set.
  void DrawQuad(const TlVertex v[4]) {
    dev->SetVertexShader(kTlFvf);
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TlVertex)), D3D_OK);
  }

  static inline sqtest::GlTestDevice gl_;
  static inline std::string failure_;
  Device* dev = nullptr;
};

// Gives the expected result of source-alpha blending, with 127 added to round to the nearest
// value. For 255 over 0x20 at alpha 128: (32640 + 4064 + 127) / 255 = 144. The products are
// computed as int, so they do not overflow the bytes.
std::uint8_t Blend(std::uint8_t src, std::uint8_t dst, std::uint8_t alpha) {
  return static_cast<std::uint8_t>((src * alpha + dst * (255 - alpha) + 127) / 255);
}

TEST_F(GlDeviceTest, SpritesLandOnExactPixelsAndBlendByAlpha) {
  // 4 x 4 texels: opaque colours in the left half, alpha 128 in the right half.
  std::vector<std::uint32_t> px(16);
  // Red grows with x, green with y, and blue forms a checkerboard, so no two texels are alike and
  // a shifted, mirrored or swapped picture would fail the checks. The largest values, 220 and 240,
  // still fit in a byte.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      px[y * 4 + x] = MakeArgb(x < 2 ? 255 : 128, 40 + 60 * x, 30 + 70 * y, (x + y) % 2 ? 255 : 0);
  Texture* tex = MakeTexture(4, 4, D3DFMT_A8R8G8B8, px);
  const D3DCOLOR bg = 0xFF204060;
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, bg, 1.0f, 0), D3D_OK);
  dev->BeginScene();
  dev->SetRenderState(D3DRS_LIGHTING, 0);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Taking argument 1 alone passes the texture's colour and alpha through unchanged; the white
  // vertex colour plays no part in the sprites.
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  dev->SetTexture(0, tex);
  TlVertex v[4];
  // 1:1 with linear filtering: every pixel is its texel exactly.
  dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  // At 1:1 each sample falls on a texel centre, where linear filtering gives that texel the full
  // weight. A position error of even a fraction of a pixel would mix in neighbours and show.
  dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  SpriteQuad(v, 30, 4, 4, 4, 0xFFFFFFFF);
  DrawQuad(v);
  // Scaled 4 times with point filtering.
  dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  SpriteQuad(v, 4, 4, 16, 16, 0xFFFFFFFF);
  DrawQuad(v);
  // Rotated by 30 degrees about its centre, as the overlay turns sprites.
  const float cx = 44, cy = 44, a = 0.5235988f;
  const float corner[4][2] = {{-8, 8}, {-8, -8}, {8, 8}, {8, -8}};
  // Only x and y are replaced; depth, colour and texture coordinates stay from the SpriteQuad call
  // above, so the corner table has to keep that function's corner order. The half-pixel shift is
  // applied after the turn, otherwise it would be rotated too and move the centre. The golden
  // picture is what checks this quad.
  for (int i = 0; i < 4; ++i) {
    v[i].x = cx + std::cos(a) * corner[i][0] - std::sin(a) * corner[i][1] - 0.5f;
    v[i].y = cy + std::sin(a) * corner[i][0] + std::cos(a) * corner[i][1] - 0.5f;
  }
  DrawQuad(v);
  // An untextured, half-transparent yellow rectangle from the vertex colour.
  dev->SetTexture(0, nullptr);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  // Alpha 0x80 is 128, so over the background red should come to about 144 and blue to about 48.
  // The rectangle covers columns 4 to 23 and rows 44 to 53, which makes column 24 the first one
  // that must stay untouched.
  SpriteQuad(v, 4, 44, 20, 10, 0x80FFFF00);
  DrawQuad(v);
  dev->EndScene();
  const RgbImage img = Grab();
  dev->SetTexture(0, nullptr);
  tex->Release();

  const std::uint8_t bgr = 0x20, bgg = 0x40, bgb = 0x60;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const std::uint32_t t = px[y * 4 + x];
      const std::uint8_t al = t >> 24, r = (t >> 16) & 255, g = (t >> 8) & 255, b = t & 255;
      // The pixel of the 1:1 sprite is first checked against the arithmetic, with a tolerance of
      // one, and then serves as the exact reference for its 4 x 4 block in the enlarged sprite.
      const std::uint8_t* p = img.At(30 + x, 4 + y);
      EXPECT_NEAR(p[0], Blend(r, bgr, al), 1) << x << "," << y;
      EXPECT_NEAR(p[1], Blend(g, bgg, al), 1) << x << "," << y;
      EXPECT_NEAR(p[2], Blend(b, bgb, al), 1) << x << "," << y;
      // Each texel covers exactly a 4 x 4 block of the scaled sprite.
      for (int k = 0; k < 16; ++k) EXPECT_EQ(std::memcmp(img.At(4 + x * 4 + k % 4, 4 + y * 4 + k / 4), p, 3), 0);
    }
  // Nothing outside the sprites' pixels.
  EXPECT_EQ(img.At(34, 4)[0], bgr);
  // The points tested lie just past the edges: the small sprite ends at column 33 and row 7, and
  // the enlarged one covers 4 to 19 both ways. A quad one pixel too large or displaced would touch
  // one of them.
  EXPECT_EQ(img.At(30, 8)[2], bgb);
  EXPECT_EQ(img.At(3, 4)[1], bgg);
  EXPECT_EQ(img.At(20, 20)[1], bgg);
  EXPECT_NEAR(img.At(10, 48)[0], Blend(255, bgr, 128), 1);
  EXPECT_NEAR(img.At(10, 48)[2], Blend(0, bgb, 128), 1);
  EXPECT_EQ(img.At(24, 48)[0], bgr);
  EXPECT_EQ(CompareWithGolden("sprites", img), "");
}

// Direct3D's fixed lighting is computed at the vertices and interpolated across triangles, so the
// flat square is cut into a fine grid; with just four corners the spot's cone would fall between
// vertices and vanish.
TEST_F(GlDeviceTest, LitMeshWithPointAndSpotLight) {
  struct V {
    float x, y, z, nx, ny, nz;
  };
  // A 24 x 24 grid facing the camera, indexed with 32-bit indices.
  const int n = 24;
  std::vector<V> verts;
  std::vector<std::uint32_t> idx;
  // There are 25 x 25 = 625 vertices, 1/6 of a unit apart, with the top row first. The normals
  // point to -z, towards the camera, so lights on that side reach the surface.
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) verts.push_back({-2 + 4.0f * i / n, 2 - 4.0f * j / n, 0, 0, 0, -1});
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // The first cell has corners 0, 1, 25 and 26 and gives the triangles 0, 1, 25 and 1, 26, 25.
      // The winding matters because this test leaves culling at the device's default.
      const std::uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
      idx.insert(idx.end(), {a, b, c, b, d, c});  // clockwise seen from the camera
    }
  VertexBuffer* vb = nullptr;
  IndexBuffer* ib = nullptr;
  ASSERT_EQ(dev->CreateVertexBuffer(static_cast<std::uint32_t>(verts.size() * sizeof(V)), 0, D3DFVF_XYZ | D3DFVF_NORMAL,
                                    D3DPOOL_MANAGED, &vb),
            D3D_OK);
  ASSERT_EQ(dev->CreateIndexBuffer(static_cast<std::uint32_t>(idx.size() * 4), 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &ib),
            D3D_OK);
  void* p;
  vb->Lock(0, 0, &p, 0);
  std::memcpy(p, verts.data(), verts.size() * sizeof(V));
  vb->Unlock();
  ib->Lock(0, 0, &p, 0);
  std::memcpy(p, idx.data(), idx.size() * 4);
  ib->Unlock();

  // From 5 units away a 45 degree view reaches about 2.07 units up and down, so the square of
  // half-width 2 nearly fills the picture and a pixel row or column spans about 0.065 units.
  const D3DMATRIX view = LookAtLH(0, 0, -5, 0, 0, 0), proj = PerspectiveFovLH(0.7853982f, 1, 0.5f, 100);
  dev->SetTransform(D3DTS_VIEW, &view);
  dev->SetTransform(D3DTS_PROJECTION, &proj);
  D3DMATERIAL8 mat{};
  mat.Diffuse = {1, 1, 1, 1};
  mat.Ambient = {1, 1, 1, 1};
  dev->SetMaterial(&mat);
  dev->SetRenderState(D3DRS_LIGHTING, 1);
  dev->SetRenderState(D3DRS_AMBIENT, 0xFF101010);
  D3DLIGHT8 point{};
  point.Type = D3DLIGHT_POINT;
  point.Diffuse = {1.0f, 0.6f, 0.2f, 1};
  point.Position = {-1.0f, 1.0f, -1.0f};
  // The corner pixel (60, 60) shows the grid near (1.8, -1.8), more than 4 units from this light,
  // so the range cuts it off there. That is what lets the test expect nothing but ambient light at
  // that pixel.
  point.Range = 4;
  // The other two attenuation terms are zero, so the strength is 1 / (0.6 d). At the nearest grid
  // point, one unit away, that is about 1.67 and red is clamped to full.
  point.Attenuation1 = 0.6f;
  D3DLIGHT8 spot{};
  spot.Type = D3DLIGHT_SPOT;
  spot.Diffuse = {0.2f, 0.6f, 1.0f, 1};
  spot.Position = {1.0f, -1.0f, -3.0f};
  spot.Direction = {0, 0, 1};
  spot.Range = 10;
  spot.Attenuation0 = 1;
  // The half angles are 0.125 and 0.25, and the light stands 3 units from the grid, so the
  // full-strength circle has a radius of about 0.38 and the outer one about 0.77. The pixel (45,
  // 45) is about 0.2 from the axis, inside the inner circle, while (60, 60) lies beyond the outer
  // one.
  spot.Theta = 0.25f;  // full cone angles
  spot.Phi = 0.5f;
  spot.Falloff = 1;
  dev->SetLight(0, &point);
  dev->SetLight(1, &spot);
  dev->LightEnable(0, true);
  dev->LightEnable(1, true);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  dev->BeginScene();
  dev->SetStreamSource(0, vb, sizeof(V));
  dev->SetIndices(ib, 0);
  dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
  // No texture is used: the stage passes on the diffuse value, which with lighting enabled is the
  // colour computed from the lights and the material.
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<std::uint32_t>(verts.size()), 0,
                                      static_cast<std::uint32_t>(idx.size() / 3)),
            D3D_OK);
  dev->EndScene();
  const RgbImage img = Grab();
  dev->SetStreamSource(0, nullptr, 0);
  dev->SetIndices(nullptr, 0);
  vb->Release();
  ib->Release();

  // Where no light reaches, only the ambient 0x10 shows.
  EXPECT_NEAR(img.At(60, 60)[1], 0x10, 2);
  // The spot's centre at world (1, -1, 0) projects to about (45, 45); its
  // inner cone is full blue-ish light, the point light lights the top left orange.
  EXPECT_GT(img.At(45, 45)[2], 200);
  // This pixel shows a spot near (-0.9, 0.9), almost under the point light and far outside the
  // spot's cone, so the point light's strong red and weak blue decide the colour.
  EXPECT_GT(img.At(18, 18)[0], img.At(18, 18)[2]);
  EXPECT_EQ(CompareWithGolden("lit", img), "");
}

TEST_F(GlDeviceTest, LinearVertexFogWithRange) {
  struct V {
    float x, y, z;
    D3DCOLOR c;
  };
  // A red floor 40 units wide from 0 to 60 units ahead, in 2-unit cells so
  // that the fog, computed per vertex, follows the distance.
  std::vector<V> tri;
  const D3DCOLOR red = 0xFFC01010;
  // Each of the 30 x 20 cells becomes two separate triangles, 3600 vertices in all. Their winding
  // does not need care because culling is switched off below.
  for (int k = 0; k < 30; ++k)
    for (int i = 0; i < 20; ++i) {
      const float z0 = k * 2.0f, z1 = z0 + 2.0f, x0 = -20.0f + i * 2.0f, x1 = x0 + 2.0f;
      const V a{x0, -1, z0, red}, b{x1, -1, z0, red}, c{x0, -1, z1, red}, d{x1, -1, z1, red};
      tri.insert(tri.end(), {c, d, a, d, b, a});
    }
  const D3DMATRIX view = LookAtLH(0, 0.5f, -2, 0, 0.2f, 10), proj = PerspectiveFovLH(1.0f, 1, 0.5f, 200);
  dev->SetTransform(D3DTS_VIEW, &view);
  dev->SetTransform(D3DTS_PROJECTION, &proj);
  dev->SetRenderState(D3DRS_LIGHTING, 0);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetRenderState(D3DRS_FOGENABLE, 1);
  dev->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  // Range fog measures the true distance from the eye instead of the depth along the view, so the
  // floor's far sides get more fog than its middle at the same depth.
  dev->SetRenderState(D3DRS_RANGEFOGENABLE, 1);
  // Render states carry 32-bit integers, so a float is passed as its bit pattern; a plain
  // conversion would hand over a very different number. The visible share of the floor's colour is
  // (40 - d) / 35: all of it up to 5 units, half at 22.5 and none from 40 on.
  dev->SetRenderState(D3DRS_FOGSTART, FloatBits(5.0f));
  dev->SetRenderState(D3DRS_FOGEND, FloatBits(40.0f));
  dev->SetRenderState(D3DRS_FOGCOLOR, 0xFF8090A0);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // Clearing to the fog colour lets the fully fogged end of the floor run into the background
  // without an edge.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF8090A0, 1.0f, 0);
  dev->BeginScene();
  dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<std::uint32_t>(tri.size() / 3), tri.data(), sizeof(V)),
            D3D_OK);
  dev->EndScene();
  // The bottom row looks at floor about 3 units from the eye, nearer than the fog start of 5, so
  // the red must arrive unchanged.
  const RgbImage img = Grab();
  // Nearest floor (bottom row) is unfogged red; near the horizon it is fog.
  EXPECT_NEAR(img.At(32, 63)[0], 0xC0, 3);
  EXPECT_NEAR(img.At(32, 63)[2], 0x10, 3);
  EXPECT_NEAR(img.At(32, 28)[0], 0x80, 8);
  EXPECT_NEAR(img.At(32, 28)[2], 0xA0, 8);
  EXPECT_EQ(CompareWithGolden("fog", img), "");
}

TEST_F(GlDeviceTest, TwoStageLightmapCombine) {
  struct V {  // XYZRHW | TEX2
    float x, y, z, rhw, u0, v0, u1, v1;
  };
  std::vector<std::uint32_t> base(64), lm(16);
  // Row plus column decides the colour, giving a checkerboard of white and blue texels. White
  // shows the lightmap's own colour after a modulate.
  for (int i = 0; i < 64; ++i) base[i] = ((i / 8 + i % 8) % 2) ? 0xFFFFFFFF : 0xFF3050F0;
  // Alpha grows by row from 0 to 60 while the colours vary by column, so the added alpha can be
  // told apart from the multiplied colour.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) lm[y * 4 + x] = MakeArgb(y * 20, 60 + 60 * x, 60 + 60 * x, 255 - 60 * x);
  Texture* tb = MakeTexture(8, 8, D3DFMT_A8R8G8B8, base);
  Texture* tl = MakeTexture(4, 4, D3DFMT_A8R8G8B8, lm);
  dev->SetRenderState(D3DRS_LIGHTING, 0);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  dev->SetTexture(0, tb);
  dev->SetTexture(1, tl);
  // The lightmap block of the mesh drawing.
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  // The result is argument 1's colour times argument 2's colour, plus argument 1's alpha. The
  // lightmap therefore has to be argument 1: with the two swapped, the base texture's opaque alpha
  // would be added and everything would turn white.
  dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATECOLOR_ADDALPHA);
  dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  // A disabled stage ends the chain, so the output of stage 1 is the final colour.
  dev->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
  for (int s = 0; s < 2; ++s) {
    dev->SetTextureStageState(s, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    dev->SetTextureStageState(s, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  }
  // The lightmap is stretched over the quad with linear filtering, and wrapping would blend its
  // opposite edges together along the border. Stage 0 is left to repeat, since its coordinates run
  // from 0 to 2.
  dev->SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  dev->SetTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  dev->BeginScene();
  dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX2);
  // The base coordinates run to 2, so that texture repeats twice each way, while the lightmap's
  // run to 1 and cover the quad once. Corners are in the same strip order and with the same
  // half-pixel shift as SpriteQuad.
  auto quad = [&](float x0, float y0, float x1, float y1) {
    const V v[4] = {{x0 - 0.5f, y1 - 0.5f, 0, 1, 0, 2, 0, 1},
                    {x0 - 0.5f, y0 - 0.5f, 0, 1, 0, 0, 0, 0},
                    {x1 - 0.5f, y1 - 0.5f, 0, 1, 2, 2, 1, 1},
                    {x1 - 0.5f, y0 - 0.5f, 0, 1, 2, 0, 1, 0}};
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V)), D3D_OK);
  };
  quad(4, 4, 60, 30);
  // The same with a plain modulate of the two stages.
  dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  // This quad is the first one moved down by 30 rows, so pixels (32, 28) and (32, 58) combine the
  // same texels and differ just by the operation. Both lie in the lightmap's last row, where the
  // added alpha is 60, which is what makes the first one bluer.
  quad(4, 34, 60, 60);
  dev->EndScene();
  const RgbImage img = Grab();
  dev->SetTexture(0, nullptr);
  dev->SetTexture(1, nullptr);
  tb->Release();
  tl->Release();
  // Modulate never brightens a white texel; the alpha-add form does in its lower rows.
  EXPECT_GT(img.At(32, 28)[2], img.At(32, 58)[2]);
  EXPECT_EQ(CompareWithGolden("lightmap", img), "");
}

// Draws a scene into a colour texture and a depth texture, shows the colour on the left half, then
// draws the floor again on the right half with the depth texture as a shadow map. Both halves have
// the size of the textures, so a point on the right matches the one 32 pixels to its left.
TEST_F(GlDeviceTest, RenderToTextureWithDepthTextureCompare) {
  Texture* rt = nullptr;
  Texture* depth = nullptr;
  ASSERT_EQ(dev->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
  ASSERT_EQ(dev->CreateTexture(32, 32, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24S8, D3DPOOL_DEFAULT, &depth), D3D_OK);
  Surface *rtSurf = nullptr, *depthSurf = nullptr, *oldTarget = nullptr, *oldDepth = nullptr;
  rt->GetSurfaceLevel(0, &rtSurf);
  depth->GetSurfaceLevel(0, &depthSurf);
  // The device's own surfaces are fetched before the targets change, because they are needed to
  // switch back; both references are released at the end.
  dev->GetRenderTarget(&oldTarget);
  dev->GetDepthStencilSurface(&oldDepth);

  struct V {
    float x, y, z;
    D3DCOLOR c;
  };
  // Writes two triangles for an upright rectangle facing along z. With the eye at z = -1, the
  // depth seen by the camera is z + 1, so the squares at 2 and 2.5 and the floor at 4 are 3, 3.5
  // and 5 units away.
  auto quad = [](float x0, float y0, float x1, float y1, float z, D3DCOLOR c, V out[6]) {
    const V a{x0, y1, z, c}, b{x1, y1, z, c}, d{x0, y0, z, c}, e{x1, y0, z, c};
    out[0] = a, out[1] = b, out[2] = d, out[3] = b, out[4] = e, out[5] = d;
  };
  const D3DMATRIX view = LookAtLH(0, 0, -1, 0, 0, 0), proj = PerspectiveFovLH(1.2f, 1, 0.5f, 20);
  dev->SetTransform(D3DTS_VIEW, &view);
  dev->SetTransform(D3DTS_PROJECTION, &proj);
  dev->SetRenderState(D3DRS_LIGHTING, 0);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);

  // Into the texture: a far green floor, then a red square in front drawn
  // first and a blue one behind it that the depth test must hide.
  ASSERT_EQ(dev->SetRenderTarget(rtSurf, depthSurf), D3D_OK);
  D3DVIEWPORT8 vp;
  // Setting a render target is expected to set the viewport to that target's size, and the drawing
  // below relies on it.
  dev->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 32u);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  dev->BeginScene();
  V q[6];
  quad(-0.4f, -0.4f, 0.2f, 0.2f, 2.0f, 0xFFFF2020, q);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, q, sizeof(V));
  quad(-0.2f, -0.2f, 0.6f, 0.6f, 2.5f, 0xFF2020FF, q);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, q, sizeof(V));
  // The floor comes last, so the depth test must keep it off both squares. At 5 units away its
  // half-width of 5 projects to about 1.46, beyond the edge of the view, so it fills the rest of
  // the target.
  quad(-5, -5, 5, 5, 4.0f, 0xFF20C020, q);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, q, sizeof(V));
  dev->EndScene();

  // Back to the back buffer: show the texture on the left half.
  ASSERT_EQ(dev->SetRenderTarget(oldTarget, oldDepth), D3D_OK);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF404040, 1.0f, 0);
  dev->BeginScene();
  dev->SetTexture(0, rt);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  TlVertex t[4];
  SpriteQuad(t, 0, 0, 32, 32, 0xFFFFFFFF);
  DrawQuad(t);
  // Right half: the floor again, lit where its depth is not behind what the
  // depth texture holds (the shadow-map look-up of the sun shadows).
  D3DVIEWPORT8 right{32, 0, 32, 32, 0, 1};
  dev->SetViewport(&right);
  dev->SetTexture(0, depth);
  // The vertices carry no texture coordinates; the position in view space is used instead. This is
  // why the texture matrix below starts with the projection and leaves the view matrix out.
  dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
  // All four coordinates pass through the matrix and are divided by the last one, which here is
  // the view depth. That repeats the perspective divide the depth texture was drawn with.
  dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT4 | D3DTTFF_PROJECTED);
  dev->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  dev->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  // Takes clip space to the depth texture: x and y go from -1..1 to 0..1 with y turned over, and
  // depth is scaled to the 24-bit integer range of D24S8. The -200 brings the floor slightly
  // nearer, by about 0.000012 of the depth range, so that rounding does not make it shadow itself.
  // The squares are far beyond that margin: about 0.85 against the floor's 0.92.
  D3DMATRIX adjust{};
  adjust.m[0][0] = 0.5f;
  adjust.m[1][1] = -0.5f;
  adjust.m[2][2] = 16777215.0f;
  adjust.m[3][0] = 0.5f + 0.5f / 32;  // half a texel, as the sun shadows adjust
  adjust.m[3][1] = 0.5f + 0.5f / 32;
  adjust.m[3][2] = -200.0f;
  adjust.m[3][3] = 1;
  const D3DMATRIX texMat = Multiply(proj, adjust);
  dev->SetTransform(D3DTS_TEXTURE0, &texMat);
  // DrawQuad has left the pre-transformed format selected, so the 3D format must be chosen again
  // before these vertices are drawn.
  dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  quad(-5, -5, 5, 5, 4.0f, 0xFFFFFFFF, q);
  EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, q, sizeof(V)), D3D_OK);
  dev->EndScene();
  const RgbImage img = Grab();
  dev->SetTexture(0, nullptr);
  dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  // The textures are in the default pool, and the last test shows Reset being refused while a
  // default-pool buffer is alive. Skipping a release here could thus make the next test fail in
  // SetUp.
  rtSurf->Release();
  depthSurf->Release();
  oldTarget->Release();
  oldDepth->Release();
  rt->Release();
  depth->Release();

  // Left: red in front of blue, green floor around.
  EXPECT_GT(img.At(14, 18)[0], 200);
  EXPECT_LT(img.At(14, 18)[2], 60);
  EXPECT_GT(img.At(20, 12)[2], 200);
  EXPECT_GT(img.At(2, 2)[1], 150);
  // Right: the floor is lit (white) except where the squares stood in front of it.
  EXPECT_GT(img.At(32 + 2, 2)[0], 200);
  EXPECT_LT(img.At(32 + 14, 18)[0], 50);
  EXPECT_LT(img.At(32 + 20, 12)[0], 50);
  EXPECT_EQ(CompareWithGolden("rendertarget", img), "");
}

TEST_F(GlDeviceTest, PointSpritesFollowTheSizeFormula) {
  // 2 x 2 texels: red, green / blue, white; the sprite's top left is texel (0, 0).
  Texture* tex = MakeTexture(2, 2, D3DFMT_A8R8G8B8, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
  const D3DMATRIX ident = IdentityMatrix(), proj = PerspectiveFovLH(1.5707964f, 1, 1, 100);
  dev->SetTransform(D3DTS_VIEW, &ident);
  dev->SetTransform(D3DTS_PROJECTION, &proj);
  dev->SetRenderState(D3DRS_LIGHTING, 0);
  dev->SetRenderState(D3DRS_POINTSPRITEENABLE, 1);
  dev->SetRenderState(D3DRS_POINTSCALEENABLE, 1);
  dev->SetRenderState(D3DRS_POINTSIZE, FloatBits(1.0f));
  dev->SetRenderState(D3DRS_POINTSIZE_MIN, FloatBits(1.0f));
  dev->SetRenderState(D3DRS_POINTSIZE_MAX, FloatBits(64.0f));
  // With A and B at 0 and C at 1 the size depends on the distance alone. The limits of 1 and 64
  // are wide enough not to clamp any of the three points.
  dev->SetRenderState(D3DRS_POINTSCALE_A, FloatBits(0.0f));
  dev->SetRenderState(D3DRS_POINTSCALE_B, FloatBits(0.0f));
  dev->SetRenderState(D3DRS_POINTSCALE_C, FloatBits(1.0f));
  dev->SetTexture(0, tex);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  struct V {
    float x, y, z;
  };
  // size = viewport height x 1 x sqrt(1 / d^2) = 64 / d pixels, d the
  // distance from the eye: 16 pixels at 4 units, 8 at 8, about 11 at 5.83.
  const V pts[3] = {{-2.4f, 0.0f, 3.2f}, {4.8f, 0.0f, 6.4f}, {0.0f, -3.0f, 5.0f}};
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  dev->BeginScene();
  dev->SetVertexShader(D3DFVF_XYZ);
  EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_POINTLIST, 3, pts, sizeof(V)), D3D_OK);
  dev->EndScene();
  const RgbImage img = Grab();
  dev->SetTexture(0, nullptr);
  tex->Release();
  // Counts the pixels of a row that are not black. No texel is black, so this is the total width
  // of the sprites crossing that row. Rows 29 and 34 cross both upper sprites, row 25 just the
  // larger one.
  auto litRun = [&](int y) {
    int n = 0;
    for (int x = 0; x < kSize; ++x) n += (img.At(x, y)[0] | img.At(x, y)[1] | img.At(x, y)[2]) ? 1 : 0;
    return n;
  };
  // The first point: centre (8, 32), 16 pixels wide; the second (56, 32), 8 wide.
  EXPECT_NEAR(litRun(29), 16 + 8, 1);
  EXPECT_NEAR(litRun(34), 16 + 8, 1);
  EXPECT_NEAR(litRun(25), 16, 1);
  // The first sprite covers about columns 0 to 15 and rows 24 to 39, with its texels meeting at
  // (8, 32). The points sampled lie well inside their quarters, so a one-pixel shift does not
  // matter but a flipped sprite does.
  const std::uint8_t* tl = img.At(3, 27);
  EXPECT_EQ(tl[0], 255);  // red top left
  EXPECT_EQ(tl[1], 0);
  const std::uint8_t* br = img.At(12, 37);
  EXPECT_EQ(br[0] & br[1] & br[2], 255);  // white bottom right
  EXPECT_EQ(img.At(3, 37)[2], 255);       // blue bottom left
  EXPECT_EQ(img.At(3, 37)[0], 0);
  EXPECT_EQ(CompareWithGolden("pointsprites", img), "");
}

TEST_F(GlDeviceTest, GameProgramsWithDeclarationsAndConstants) {
  // Two streams blended by a constant, as the muzzle flash does; a pixel
  // program scaling stage 0 by a constant.
  const std::uint32_t decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(7, D3DVSDT_FLOAT2),
                                D3DVSD_STREAM(1), D3DVSD_REG(3, D3DVSDT_FLOAT3), D3DVSD_END()};
  const char* vs =
      "void VertexMain() {\n"
      "  vec4 p = vec4(mix(v0.xyz, v3.xyz, c[5].x), 1.0);\n"
      "  oPos = vec4(dot(p, c[0]), dot(p, c[1]), dot(p, c[2]), dot(p, c[3]));\n"
      "  oD0 = c[4];\n"
      "  oT0 = v7;\n"
      "}\n";
  // Here v0 is the interpolated colour from the vertex program, not the vertex input of the same
  // name, and c holds the pixel constants, which are set apart from the vertex ones.
  const char* ps = "vec4 PixelMain() { return Tex0() * c[0] + v0 * c[1]; }\n";
  std::uint32_t hv = 0, hp = 0;
  ASSERT_EQ(dev->CreateVertexShader(decl, vs, &hv, 0), D3D_OK);
  ASSERT_EQ(dev->CreatePixelShader(ps, &hp), D3D_OK);
  // SetVertexShader accepts both format codes and program handles. The lowest bit marks a handle,
  // and the format codes used in these tests leave it clear.
  EXPECT_EQ(hv & 1, 1u);
  // Source that does not compile must come back as an error code, and the valid program created
  // right after it shows that creation still works and gives hp a usable handle.
  EXPECT_EQ(dev->CreatePixelShader("this is not GLSL", &hp), D3DERR_INVALIDCALL);
  ASSERT_EQ(dev->CreatePixelShader(ps, &hp), D3D_OK);
  Texture* tex = MakeTexture(1, 1, D3DFMT_A8R8G8B8, {0xFF808080});
  struct P0 {
    float x, y, z, u, v;
  };
  struct P1 {
    float x, y, z;
  };
  // Small quad in stream 0, a bigger one in stream 1; halfway between them covers -0.5..0.5.
  const P0 s0[4] = {{-0.25f, -0.25f, 0.5f, 0, 1},
                    {-0.25f, 0.25f, 0.5f, 0, 0},
                    {0.25f, -0.25f, 0.5f, 1, 1},
                    {0.25f, 0.25f, 0.5f, 1, 0}};
  const P1 s1[4] = {{-0.75f, -0.75f, 0.5f}, {-0.75f, 0.75f, 0.5f}, {0.75f, -0.75f, 0.5f}, {0.75f, 0.75f, 0.5f}};
  VertexBuffer *b0 = nullptr, *b1 = nullptr;
  void* p;
  // The format code is 0 because the declaration passed to CreateVertexShader describes the layout
  // of both buffers.
  dev->CreateVertexBuffer(sizeof s0, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &b0);
  dev->CreateVertexBuffer(sizeof s1, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &b1);
  b0->Lock(0, 0, &p, 0);
  std::memcpy(p, s0, sizeof s0);
  b0->Unlock();
  b1->Lock(0, 0, &p, 0);
  std::memcpy(p, s1, sizeof s1);
  b1->Unlock();
  // Constants 0 to 3 are the rows of an identity matrix, so positions go straight to clip space.
  // Constant 4 is the blue vertex colour, and the 0.5 in constant 5 puts each corner halfway:
  // -0.25 and -0.75 give -0.5.
  const float c[6][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, 1, 1}, {0.5f, 0, 0, 0}};
  dev->SetVertexShaderConstant(0, c, 6);
  // The first constant keeps just the texture's red and alpha, the second adds half of the vertex
  // colour's blue. Grey 0x80 and full blue therefore give about (0x80, 0, 0x80).
  const float pc[2][4] = {{1, 0, 0, 1}, {0, 0, 0.5f, 0}};
  dev->SetPixelShaderConstant(0, pc, 2);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // The clear below leaves the depth buffer alone, so the depth test is turned off and old depths
  // cannot hide the quad.
  dev->SetRenderState(D3DRS_ZENABLE, 0);
  dev->SetTexture(0, tex);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  dev->BeginScene();
  dev->SetVertexShader(hv);
  dev->SetPixelShader(hp);
  dev->SetStreamSource(0, b0, sizeof(P0));
  dev->SetStreamSource(1, b1, sizeof(P1));
  EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  dev->EndScene();
  const RgbImage img = Grab();
  // Fixed-function drawing is selected again and the streams are emptied before the programs and
  // buffers are deleted, so nothing still in use is destroyed.
  dev->SetVertexShader(D3DFVF_XYZ);
  dev->SetPixelShader(0);
  dev->SetStreamSource(0, nullptr, 0);
  dev->SetStreamSource(1, nullptr, 0);
  dev->SetTexture(0, nullptr);
  b0->Release();
  b1->Release();
  tex->Release();
  dev->DeleteVertexShader(hv);
  dev->DeletePixelShader(hp);
  // The quad covers -0.5..0.5 of clip space: pixels 16..47.
  const std::uint8_t* in = img.At(32, 32);
  EXPECT_NEAR(in[0], 0x80, 1);  // texture red times c0
  EXPECT_EQ(in[1], 0);
  EXPECT_NEAR(in[2], 0x80, 1);  // the vertex colour's blue times c1
  EXPECT_EQ(img.At(17, 17)[0], in[0]);
  EXPECT_EQ(img.At(46, 46)[0], in[0]);
  // Columns 14 and 49 are outside the quad, with a pixel to spare at the edges; together with (17,
  // 17) and (46, 46) they fix its size to within about a pixel.
  EXPECT_EQ(img.At(14, 32)[0], 0);
  EXPECT_EQ(img.At(49, 32)[0], 0);
}

TEST_F(GlDeviceTest, EveryTextureFormatDrawsItsTexels) {
  // A 4 x 4 picture of varied colours and alphas, stored in each format the
  // game uses; drawn 1:1, each pixel must show the texel as the format
  // defines it (colour, then alpha replicated into colour).
  std::uint8_t bgra[4 * 4 * 4];
  for (int i = 0; i < 16; ++i) {
    bgra[i * 4 + 0] = static_cast<std::uint8_t>(i * 17);
    bgra[i * 4 + 1] = static_cast<std::uint8_t>(255 - i * 13);
    bgra[i * 4 + 2] = static_cast<std::uint8_t>((i * 71) & 255);
    bgra[i * 4 + 3] = static_cast<std::uint8_t>(i * 16 + 8);
  }
  // One DXT block each: red/blue end points (DXT1 four-colour), and explicit alphas.
  const std::uint8_t dxt1[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0x1B, 0x1B};
  const std::uint8_t dxt2[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                                 0xE0, 0x07, 0x1F, 0x00, 0x00, 0x55, 0xAA, 0xFF};
  const Format formats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
                            D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A8,     D3DFMT_A8R3G3B2,
                            D3DFMT_X4R4G4B4, D3DFMT_DXT1,     D3DFMT_DXT2};
  dev->SetRenderState(D3DRS_LIGHTING, 0);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  dev->SetRenderState(D3DRS_ZENABLE, 0);
  for (Format f : formats) {
    // Adds the format's name to any failure message inside the loop, as the pixel positions alone
    // would not tell which format failed.
    SCOPED_TRACE(FormatName(f));
    Texture* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, f, D3DPOOL_MANAGED, &tex), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
    auto* bits = static_cast<std::uint8_t*>(lr.pBits);
    if (f == D3DFMT_DXT1)
      std::memcpy(bits, dxt1, 8);
    else if (f == D3DFMT_DXT2)
      std::memcpy(bits, dxt2, 16);
    else
      ASSERT_TRUE(ConvertFromBgra8(f, bgra, 16, 4, 4, bits, static_cast<std::uint32_t>(lr.Pitch)));
    std::uint8_t want[4 * 4 * 4];
    // The expected texels are decoded from the stored bits, not taken from bgra, since most of
    // these formats cannot hold the full values. This has to happen before the unlock, while the
    // bits pointer is valid.
    ConvertToBgra8(f, bits, static_cast<std::uint32_t>(lr.Pitch), 4, 4, want, 16);
    tex->UnlockRect(0);
    dev->SetTexture(0, tex);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev->BeginScene();
    TlVertex v[4];
    // Has to be set again for each format, because the second quad of the previous round left
    // alpha replication in this argument.
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    SpriteQuad(v, 0, 0, 4, 4, 0xFFFFFFFF);
    DrawQuad(v);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE);
    SpriteQuad(v, 8, 0, 4, 4, 0xFFFFFFFF);
    DrawQuad(v);
    dev->EndScene();
    const RgbImage img = Grab();
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        // The expected bytes are in blue, green, red, alpha order and the picture is in red,
        // green, blue, hence the crossed indices. The second quad, 8 pixels to the right, shows
        // alpha as grey, so its red channel is enough.
        const std::uint8_t* w = want + (y * 4 + x) * 4;
        const std::uint8_t* c = img.At(x, y);
        EXPECT_NEAR(c[0], w[2], 1) << x << "," << y;
        EXPECT_NEAR(c[1], w[1], 1) << x << "," << y;
        EXPECT_NEAR(c[2], w[0], 1) << x << "," << y;
        EXPECT_NEAR(img.At(8 + x, y)[0], w[3], 1) << x << "," << y;
      }
    dev->SetTexture(0, nullptr);
    tex->Release();
  }
}

TEST_F(GlDeviceTest, PlanarPicturesDrawAsLimitedRangeColour) {
  // 16 x 8 luma of varied levels; the left half's chroma differs from the
  // right half's (U and V far apart, so that swapped planes show). Drawn
  // 1:1, every pixel away from the halves' seam is its luma and its half's
  // chroma through the limited-range BT.601 equations.
  constexpr int kW = 16, kH = 8;
  const std::uint8_t chroma[2][2] = {{90, 200}, {180, 60}};  // (U, V) left, right
  // The buffer holds 128 bytes of luma followed by 4 rows of 16 bytes of chroma, 192 in all. Each
  // chroma row has 8 bytes of U and then 8 bytes of V, so both planes sit side by side at half
  // size.
  std::vector<std::uint8_t> planes(kW * kH + kW * (kH / 2));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) planes[y * kW + x] = static_cast<std::uint8_t>(16 + (x * 13 + y * 29) % 220);
  for (int y = 0; y < kH / 2; ++y)
    for (int x = 0; x < kW / 2; ++x) {
      planes[kW * kH + y * kW + x] = chroma[x >= kW / 4][0];
      planes[kW * kH + y * kW + kW / 2 + x] = chroma[x >= kW / 4][1];
    }
  Texture* tex = nullptr;
  ASSERT_EQ(dev->CreateTexture(kW, kH, 1, 0, D3DFMT_PLANAR420, D3DPOOL_MANAGED, &tex), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
  // The whole picture is written with a single copy, which is right only if the rows are exactly
  // kW bytes apart.
  ASSERT_EQ(lr.Pitch, kW);
  std::memcpy(lr.pBits, planes.data(), planes.size());
  tex->UnlockRect(0);
  dev->SetRenderState(D3DRS_LIGHTING, 0);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  dev->SetRenderState(D3DRS_ZENABLE, 0);
  dev->SetTexture(0, tex);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  dev->BeginScene();
  TlVertex v[4];
  SpriteQuad(v, 0, 0, kW, kH, 0xFFFFFFFF);
  DrawQuad(v);
  dev->EndScene();
  const RgbImage img = Grab();
  auto level = [](double c) { return std::clamp(c, 0.0, 255.0); };
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // Chroma is half as wide and filtered linearly. Pixel 7 falls between chroma samples 3 and
      // 4, one from each half, while pixel 6 lies between 2 and 3, which are equal.
      if (x == kW / 2 - 1 || x == kW / 2) continue;  // the seam blends the halves' chroma
      // The factor is 255 / 219 and stretches luma 16..235 to 0..255. At pixel (0, 0) luma is 16
      // and V is 200, so red is 1.596027 * 72, about 115, while green and blue come out negative
      // and are clamped to 0.
      const double luma = 1.164383 * (planes[y * kW + x] - 16);
      const double u = chroma[x >= kW / 2][0] - 128.0, vv = chroma[x >= kW / 2][1] - 128.0;
      const std::uint8_t* c = img.At(x, y);
      EXPECT_NEAR(c[0], level(luma + 1.596027 * vv), 2) << x << "," << y;
      EXPECT_NEAR(c[1], level(luma - 0.391762 * u - 0.812968 * vv), 2) << x << "," << y;
      EXPECT_NEAR(c[2], level(luma + 2.017232 * u), 2) << x << "," << y;
    }
  dev->SetTexture(0, nullptr);
  tex->Release();
}

// Runs four independent checks in one scene, each in its own area of the picture, and switches
// each feature off before the next so that they do not affect one another.
TEST_F(GlDeviceTest, AlphaTestStencilClipPlaneAndDepthBias) {
  dev->SetRenderState(D3DRS_LIGHTING, 0);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
  dev->BeginScene();
  TlVertex v[4];
  // Alpha test: reference 128, greater or equal; alphas 127 and 128.
  dev->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
  dev->SetRenderState(D3DRS_ALPHAREF, 128);
  dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  // Alpha 0x7F is 127, just below the reference, and 0x80 is 128, equal to it. The pair pins down
  // both the comparison and the scale of the reference value.
  SpriteQuad(v, 0, 0, 4, 4, 0x7FFFFFFF);
  DrawQuad(v);
  SpriteQuad(v, 4, 0, 4, 4, 0x80FFFFFF);
  DrawQuad(v);
  dev->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
  // Stencil: mark a rectangle without writing colour, then fill only there.
  dev->SetRenderState(D3DRS_STENCILENABLE, 1);
  dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
  dev->SetRenderState(D3DRS_STENCILREF, 3);
  // With colour writes off the rectangle leaves no visible trace, just the value 3 in the stencil
  // buffer for pixels 10 to 15 both ways.
  dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  SpriteQuad(v, 10, 10, 6, 6, 0xFFFFFFFF);
  DrawQuad(v);
  dev->SetRenderState(D3DRS_COLORWRITEENABLE, 15);
  // The reference is still 3, so the larger red quad passes only on the marked pixels. Columns 9
  // and 16 in row 12 are the first ones outside and must stay black.
  dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  SpriteQuad(v, 8, 8, 20, 20, 0xFFFF0000);
  DrawQuad(v);
  dev->SetRenderState(D3DRS_STENCILENABLE, 0);
  // Depth bias: a coplanar second quad wins only with a bias.
  dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  SpriteQuad(v, 32, 0, 16, 8, 0xFF00FF00, 0.5f);
  DrawQuad(v);
  SpriteQuad(v, 32, 0, 8, 8, 0xFF0000FF, 0.5f);
  DrawQuad(v);  // equal depth: hidden
  dev->SetRenderState(D3DRS_ZBIAS, 8);
  SpriteQuad(v, 40, 0, 8, 8, 0xFF0000FF, 0.5f);
  DrawQuad(v);  // biased towards the eye: shown
  dev->SetRenderState(D3DRS_ZBIAS, 0);
  // Clip plane 0 in world space keeps x >= 0 of a quad spanning -1..1.
  struct V {
    float x, y, z;
    D3DCOLOR c;
  };
  const D3DMATRIX ident = IdentityMatrix();
  dev->SetTransform(D3DTS_VIEW, &ident);
  dev->SetTransform(D3DTS_PROJECTION, &ident);
  dev->SetRenderState(D3DRS_ZENABLE, 0);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // A point is kept when 1 * x + 0 >= 0, so the right half of the quad remains. With identity
  // transforms the quad fills rows 48 to 63, and the checks at (40, 60) and (20, 60) fall on
  // either side of the plane.
  const float plane[4] = {1, 0, 0, 0};
  dev->SetClipPlane(0, plane);
  dev->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
  const V q[4] = {{-1, -1, 0.5f, 0xFFFFFF00},
                  {-1, -0.5f, 0.5f, 0xFFFFFF00},
                  {1, -1, 0.5f, 0xFFFFFF00},
                  {1, -0.5f, 0.5f, 0xFFFFFF00}};
  dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V)), D3D_OK);
  dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
  dev->EndScene();
  const RgbImage img = Grab();
  EXPECT_EQ(img.At(1, 1)[0], 0);    // alpha 127 refused
  EXPECT_EQ(img.At(5, 1)[0], 255);  // alpha 128 drawn
  EXPECT_EQ(img.At(10, 10)[0], 255);
  EXPECT_EQ(img.At(15, 15)[0], 255);
  EXPECT_EQ(img.At(9, 12)[0], 0);
  EXPECT_EQ(img.At(16, 12)[0], 0);
  EXPECT_EQ(img.At(35, 4)[1], 255);  // green kept
  EXPECT_EQ(img.At(44, 4)[2], 255);  // biased blue drawn
  EXPECT_EQ(img.At(44, 4)[1], 0);
  EXPECT_EQ(img.At(40, 60)[0], 255);  // right half of the clipped quad
  EXPECT_EQ(img.At(20, 60)[0], 0);
}

TEST_F(GlDeviceTest, RenderTargetSurfaceWithItsOwnDepthCopiesToAnImage) {
  Surface *rt = nullptr, *ds = nullptr, *image = nullptr, *oldTarget = nullptr, *oldDepth = nullptr;
  ASSERT_EQ(dev->CreateRenderTarget(16, 8, D3DFMT_A8R8G8B8, 0, false, &rt), D3D_OK);
  ASSERT_EQ(dev->CreateDepthStencilSurface(16, 8, D3DFMT_D24S8, 0, &ds), D3D_OK);
  ASSERT_EQ(dev->CreateImageSurface(16, 8, D3DFMT_A8R8G8B8, &image), D3D_OK);
  dev->GetRenderTarget(&oldTarget);
  dev->GetDepthStencilSurface(&oldDepth);
  ASSERT_EQ(dev->SetRenderTarget(rt, ds), D3D_OK);
  // The clear colour has an alpha other than 255, and so has the first sprite, so the copied image
  // also shows whether alpha survives clearing, drawing and copying.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x9B9B9B9B, 1.0f, 0);
  dev->SetRenderState(D3DRS_LIGHTING, 0);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  dev->BeginScene();
  TlVertex v[4];
  // The sprites cover columns 4 to 7 and 6 to 9. Pixel (7, 5) is in the overlap and must keep the
  // first, nearer one, even though the white one is drawn later; (9, 5) belongs to the second
  // alone.
  SpriteQuad(v, 4, 2, 4, 4, 0x40302010, 0.3f);
  DrawQuad(v);
  SpriteQuad(v, 6, 2, 4, 4, 0xFFFFFFFF, 0.6f);  // behind: hidden where they overlap
  DrawQuad(v);
  dev->EndScene();
  ASSERT_EQ(dev->CopyRects(rt, nullptr, 0, image, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(image->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Reads one packed pixel through the locked pitch, so it may be called only between LockRect and
  // UnlockRect.
  auto px = [&](int x, int y) {
    std::uint32_t c;
    std::memcpy(&c, static_cast<const std::uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, 4);
    return c;
  };
  EXPECT_EQ(px(0, 0), 0x9B9B9B9Bu);
  EXPECT_EQ(px(4, 2), 0x40302010u);
  EXPECT_EQ(px(7, 5), 0x40302010u);
  EXPECT_EQ(px(9, 5), 0xFFFFFFFFu);
  image->UnlockRect();
  // The device's own surfaces go back in place before the references are dropped, so the test's
  // surfaces are no longer the current target when they are released.
  dev->SetRenderTarget(oldTarget, oldDepth);
  for (Surface* s : {rt, ds, image, oldTarget, oldDepth}) s->Release();
}

TEST_F(GlDeviceTest, PresentShowsTheBackBufferUprightThroughTheGammaRamp) {
  // The window's own framebuffer (an off-screen surface here) keeps what
  // Present put there, so it can be read back with OpenGL.
  auto windowPixel = [](int x, int yFromTop) {
    std::uint8_t rgba[4] = {};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadPixels(x, kSize - 1 - yFromTop, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return std::vector<int>{rgba[0], rgba[1], rgba[2]};
  };
  D3DRECT top{0, 0, kSize, 4};
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1.0f, 0);
  // A red strip across the top four rows makes the picture asymmetric, so an upside-down Present
  // would put grey at row 1.
  dev->Clear(1, &top, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
  ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(windowPixel(5, 1), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(windowPixel(5, 40), (std::vector<int>{128, 128, 128}));

  D3DGAMMARAMP ramp;
  // This ramp inverts the picture. Multiplying by 257 spreads 0..255 over the full 16 bits, as 255
  // * 257 = 65535. Red (255, 0, 0) becomes (0, 255, 255), and grey 128 becomes 127.
  for (int i = 0; i < 256; ++i)
    ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<std::uint16_t>((255 - i) * 257);
  dev->SetGammaRamp(D3DSGR_NO_CALIBRATION, &ramp);
  ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  const char* driver = SDL_GetCurrentVideoDriver();
  // With another video driver the display itself may apply the ramp, and the window's pixels would
  // then not show it, so the inverted colours are checked for the off-screen driver alone.
  if (driver && std::strcmp(driver, "offscreen") == 0) {
    // No display takes the ramp: the final pass applies it.
    EXPECT_EQ(windowPixel(5, 1), (std::vector<int>{0, 255, 255}));
    EXPECT_NEAR(windowPixel(5, 40)[1], 127, 1);
  }
  // The straight ramp goes back in, as the device is shared and later presents should not come out
  // inverted.
  for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<std::uint16_t>(i * 257);
  dev->SetGammaRamp(D3DSGR_NO_CALIBRATION, &ramp);
  // The back buffer itself never changes.
  EXPECT_EQ(Grab().At(5, 1)[0], 255);
}

TEST_F(GlDeviceTest, LostDeviceAndFailedResetOverOpenGL) {
  VertexBuffer* vb = nullptr;
  // A default-pool buffer is created on purpose: it has to be released before the device can be
  // reset, and the test checks that Reset insists on it.
  ASSERT_EQ(dev->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &vb), D3D_OK);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
  dev->SimulateDeviceLoss(1);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  // After the failed Present the status changes from lost to not reset, which tells the program
  // that it may now try Reset.
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  D3DPRESENT_PARAMETERS pp = Params();
  EXPECT_EQ(dev->Reset(&pp), D3DERR_INVALIDCALL);
  vb->Release();
  // One simulated failure makes the next Reset report that the device is not available, and the
  // same call repeated must then succeed. A program has to be able to retry with unchanged
  // parameters.
  dev->SimulateResetFailures(1);
  EXPECT_EQ(dev->Reset(&pp), D3DERR_NOTAVAILABLE);
  ASSERT_EQ(dev->Reset(&pp), D3D_OK);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
  // Clearing, reading back and presenting show that the device really draws again after the
  // recovery, beyond what its status code says.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
  EXPECT_EQ(Grab().At(5, 5)[1], 255);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

}  // namespace
