/*
 * Checks what the material code draws for glass and for lightning by handing a fake mesh to
 * MaterialRenderCallback. The mesh answers the questions about fade, normals and subsets from
 * plain fields and notes which subsets were drawn and by which path, while the recording device
 * keeps the states in force at each draw. The lightning flash, the configuration and the list of
 * message boxes are global, so the fixture sets the flash and the list back for every test. A true
 * result from the callback goes with lightning drawn in place of the mesh's normal drawing; the
 * highlight pass returns false.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "RenderFixture.h"
#include "render/MaterialShaders.h"

namespace {

using namespace rtest;
namespace d3d = plat::d3d;

// A mesh that records what the materials asked of it.
class FakeMesh : public MaterialMesh {
 public:
  bool fade = true, removed = false, normals = false;
  // One word per subset, so the mesh starts with three. The highlight test expects subsets 0 and 2
  // to be drawn and subset 1, whose word is 0, to be skipped.
  std::vector<std::uint32_t> words{0x10000000u, 0, 0x80000000u};
  int broken = -1;
  // One point on the x axis, one on the y axis and one exactly at CentrePoint, where a direction
  // from the centre has no length.
  std::vector<Vec3> positions{{1, 0, 0}, {0, 3, 0}, {0, 0, 0}};
  std::vector<Vec3> normalsSet;
  std::vector<int> drawnPlain, drawnShader;
  int fadeComputed = 0, clones = 0, computed = 0;

  bool HasFadeDescriptors() const override { return fade; }
  bool HasRemovedTriangles() const override { return removed; }
  bool HasNormals() const override { return normals; }
  void StripNormals() override { normals = false; }
  void ComputeFade() override { ++fadeComputed; }
  int SubsetCount() const override { return int(words.size()); }
  std::uint32_t SubsetWord(int s) const override { return words[std::size_t(s)]; }
  int BrokenSubset() const override { return broken; }
  Vec3 CentrePoint() const override { return {0, 0, 0}; }
  // Sizes normalsSet to the vertices, which SetVertexNormal needs: it indexes the vector directly,
  // and the vector is empty before a clone.
  bool CloneWithNormals(bool) override {
    ++clones;
    normals = true;
    normalsSet.assign(positions.size(), Vec3());
    return true;
  }
  void ComputeNormals() override { ++computed; }
  int VertexCount() const override { return int(positions.size()); }
  Vec3 VertexPosition(int v) const override { return positions[std::size_t(v)]; }
  void SetVertexNormal(int v, const Vec3& n) override { normalsSet[std::size_t(v)] = n; }
  void PrepareForDraw() override {}
  // Issues a real draw call so that the device logs the states the material has set. The stride of
  // 12 bytes is three floats.
  void DrawSubset(int s) override {
    drawnPlain.push_back(s);
    gRender.device->SetVertexShader(d3d::D3DFVF_XYZ);
    gRender.device->DrawPrimitiveUP(d3d::D3DPT_TRIANGLELIST, 1, kTri, 12);
  }
  // Notes the subset without drawing, so highlight passes show up in drawnShader and not in the
  // device's log.
  void DrawSubsetWithShader(int s, std::uint32_t shader) override {
    EXPECT_NE(shader, 0u);
    drawnShader.push_back(s);
  }
  static constexpr float kTri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
};

std::vector<std::string> gBoxes;
void Box(const char* text, const char* caption) { gBoxes.push_back(std::string(caption) + ": " + text); }

// The frame counter of the render tests, and the message boxes noted.
struct BoxHooks : TestRenderHooks {
  void ShowMessageBox(const char* text, const char* caption) override { Box(text, caption); }
};

class MaterialTest : public RenderTest {
 protected:
  BoxHooks boxes_;
  void SetUp() override {
    RenderTest::SetUp();
    MaterialShaders::CreateStateBlocks();
    SetRenderHooks(&boxes_);
    // The list outlives a test, so notes from an earlier one have to go before boxes are counted.
    gBoxes.clear();
    WritePicture("bmp\\FX\\sky.tga", Solid(4, 4, 0xFF8080FFu), true);
    WritePicture("bmp\\FX\\Lightning.tga", Solid(4, 4, 0xFFFFFFFFu), true);
    SetLightningFlash(MaterialEffectRecord{});
  }
  void TearDown() override {
    ReleaseGlassShader();
    MaterialShaders::Release();
    // The flash is global too; left active, it would reach the tests that follow.
    SetLightningFlash(MaterialEffectRecord{});
    RenderTest::TearDown();
  }
};

TEST_F(MaterialTest, GlassWithHighlightsOffIsDrawnNormallyWithoutNormals) {
  gConfig.Highlights = 0;
  FakeMesh glass;
  // The mesh starts with normals to show that the callback strips them when no highlight is
  // wanted.
  glass.normals = true;
  EXPECT_FALSE(MaterialRenderCallback(&glass, nullptr, nullptr));
  EXPECT_FALSE(glass.normals);
  EXPECT_EQ(glass.fadeComputed, 1);
  EXPECT_TRUE(glass.drawnShader.empty());
  // Broken glass likewise, with highlights on.
  gConfig.Highlights = 1;
  // Removed triangles alone now keep the glass shader away, since highlights are on again.
  glass.removed = true;
  EXPECT_FALSE(MaterialRenderCallback(&glass, nullptr, nullptr));
  EXPECT_TRUE(glass.drawnShader.empty());
}

TEST_F(MaterialTest, HighlightDrawsOnlyBlendedSubsetsWithTheGlassShader) {
  gConfig.Highlights = 1;
  gRender.cameraPosition = {1, 2, 3};
  FakeMesh glass;
  // A fourth subset with a nonzero word is marked as the broken one, so its absence from the
  // result can only come from BrokenSubset.
  glass.words.push_back(0x20000000u);
  glass.broken = 3;
  EXPECT_FALSE(MaterialRenderCallback(&glass, nullptr, nullptr));
  EXPECT_EQ(glass.drawnShader, (std::vector<int>{0, 2}));
  EXPECT_EQ(HighlightDrawnCount(), 2);
  EXPECT_EQ(HighlightDrawnSubsets(), (std::vector<std::uint8_t>{1, 0, 1, 0}));
  // Radial normals from the centre for a mesh that had none.
  EXPECT_EQ(glass.clones, 1);
  // Vertex 1 lies at (0, 3, 0), so its direction from the centre has length 3 and is scaled to (0,
  // 1, 0).
  EXPECT_FLOAT_EQ(glass.normalsSet[1].y, 1.0f);
  EXPECT_FLOAT_EQ(glass.normalsSet[0].x, 1.0f);
  EXPECT_FLOAT_EQ(glass.normalsSet[2].y, 1.0f);  // at the centre: straight up
  float c[4];
  device_->GetVertexShaderConstant(8, c, 1);
  // Constant 8 carries the camera position; its third component is the z of 3 set above.
  EXPECT_EQ(c[2], 3.0f);
  device_->GetVertexShaderConstant(11, c, 1);
  EXPECT_FLOAT_EQ(c[3], 0.001f);
  EXPECT_TRUE(gBoxes.empty());
  // The glass blocks were put back: stage 1 is as before the highlight.
  std::uint32_t op = 0;
  device_->GetTextureStageState(1, d3d::D3DTSS_COLOROP, &op);
  EXPECT_EQ(op, d3d::D3DTOP_DISABLE);
}

TEST_F(MaterialTest, LightningOnlyForActiveKindThreeAndWithEachMeshsTextures) {
  FakeMesh solid;
  // Without fade descriptors the mesh is not treated as glass. The three calls that follow fail
  // for an empty record, for another kind, and for the right kind whose last field is 0.
  solid.fade = false;
  EXPECT_FALSE(MaterialRenderCallback(&solid, nullptr, nullptr));
  SetLightningFlash({2, 0, 0, 1});
  EXPECT_FALSE(MaterialRenderCallback(&solid, nullptr, nullptr));
  SetLightningFlash({kLightningEffect, 0, 0, 0});
  EXPECT_FALSE(MaterialRenderCallback(&solid, nullptr, nullptr));
  EXPECT_TRUE(solid.drawnPlain.empty());

  WritePicture("bmp\\wall.bmp", Solid(2, 2, 0xFF404040u));
  WritePicture("bmp\\door.bmp", Solid(2, 2, 0xFF808080u));
  Texture* wall = LoadTexture("bmp\\wall.bmp");
  Texture* door = LoadTexture("bmp\\door.bmp");
  // One texture per subset, since each fake mesh has three.
  Texture* first[3] = {wall, wall, wall};
  Texture* second[3] = {door, door, door};
  SetLightningFlash({kLightningEffect, 0, 0, 1});
  gRender.realTimeStep = 0;
  FakeMesh a, b;
  a.fade = b.fade = false;
  device_->ClearLog();
  EXPECT_TRUE(MaterialRenderCallback(&a, nullptr, first));
  EXPECT_TRUE(MaterialRenderCallback(&b, nullptr, second));
  // Two meshes of three subsets each: draws 0 to 2 belong to a and 3 to 5 to b, so comparing draws
  // 0 and 3 shows whether the second mesh got its own textures.
  ASSERT_EQ(device_->draws.size(), 6u);
  EXPECT_EQ(a.computed, 1);  // normals made for the camera-space projection
  EXPECT_NE(device_->draws[0].state.textures[0], device_->draws[3].state.textures[0]);
  EXPECT_EQ(device_->draws[0].state.tss[1][d3d::D3DTSS_COLOROP], d3d::D3DTOP_ADD);
  EXPECT_EQ(device_->draws[0].state.tss[1][d3d::D3DTSS_TEXCOORDINDEX], d3d::D3DTSS_TCI_CAMERASPACEPOSITION);
  EXPECT_EQ(device_->draws[0].state.tss[1][d3d::D3DTSS_TEXTURETRANSFORMFLAGS], d3d::D3DTTFF_COUNT2);
  // The logged states are those at the draw; this reads the device afterwards and expects stage 1
  // to use its own coordinate set again.
  std::uint32_t index = 0;
  device_->GetTextureStageState(1, d3d::D3DTSS_TEXCOORDINDEX, &index);
  EXPECT_EQ(index, 1u);
  ClearLightningFlash();
  EXPECT_FALSE(MaterialRenderCallback(&a, nullptr, first));
}

TEST_F(MaterialTest, LightningProjectionTurnsOnceIn4PiSecondsOfSteps) {
  SetLightningFlash({kLightningEffect, 0, 0, 1});
  FakeMesh m;
  m.fade = false;
  // The step is not zero, so the second draw would show it if drawing itself moved the angle. Only
  // StepLightning does.
  gRender.realTimeStep = 0.5f;
  MaterialRenderCallback(&m, nullptr, nullptr);
  const float start = MaterialShaders::LightningAngle();
  d3d::D3DMATRIX first = device_->draws.back().state.transforms[d3d::D3DTS_TEXTURE1];
  // Drawing again without a step shows the same projection.
  MaterialRenderCallback(&m, nullptr, nullptr);
  EXPECT_EQ(MaterialShaders::LightningAngle(), start);
  EXPECT_EQ(device_->draws.back().state.transforms[d3d::D3DTS_TEXTURE1].m[3][0], first.m[3][0]);
  // Four steps of pi seconds make 4 pi, one whole turn at half a radian per second, so the matrix
  // returns to where it was.
  for (int i = 0; i < 4; ++i) MaterialShaders::StepLightning(float(M_PI));
  MaterialRenderCallback(&m, nullptr, nullptr);
  const d3d::D3DMATRIX back = device_->draws.back().state.transforms[d3d::D3DTS_TEXTURE1];
  EXPECT_NEAR(back.m[3][0], first.m[3][0], 1e-4);
  EXPECT_NEAR(back.m[3][1], first.m[3][1], 1e-4);
  // The remainder ignores whole turns, so the check holds whether or not the angle was wrapped on
  // the way.
  EXPECT_NEAR(std::remainder(MaterialShaders::LightningAngle() - start, 2 * M_PI), 0.0, 1e-4);
  MaterialShaders::StepLightning(float(M_PI / 2));  // a quarter turn of the projection
  MaterialRenderCallback(&m, nullptr, nullptr);
  // At that rate pi / 2 seconds add pi / 4 to the angle, and the x offset of the matrix is its
  // sine.
  EXPECT_NEAR(device_->draws.back().state.transforms[d3d::D3DTS_TEXTURE1].m[3][0], std::sin(start + M_PI / 4), 1e-4);
  // Hours later the angle has not grown without bound; a broken step moves nothing.
  MaterialShaders::StepLightning(36000);
  EXPECT_LT(std::fabs(MaterialShaders::LightningAngle()), 2 * M_PI);
  const float held = MaterialShaders::LightningAngle();
  MaterialShaders::StepLightning(std::nanf(""));
  MaterialShaders::StepLightning(-1);
  EXPECT_EQ(MaterialShaders::LightningAngle(), held);
}

TEST_F(MaterialTest, ShaderWarningIsBounded) {
  VertexShaderHolder bad;
  // The declaration names a register without a stream token before it, and CompileShaderOrWarn is
  // expected to give up on it.
  const std::uint32_t badDeclaration[] = {d3d::D3DVSD_REG(0, d3d::D3DVSDT_FLOAT3), d3d::D3DVSD_END()};
  bad.SetSource(GlassShaderSource(), badDeclaration);
  EXPECT_FALSE(CompileShaderOrWarn(bad));
  // Each failed try shows one box, so the count proves that the retries end.
  EXPECT_EQ(int(gBoxes.size()), kShaderCompileTries);
  EXPECT_EQ(gBoxes[0], "Error: Shader Compilation Error:");
}

}  // namespace
