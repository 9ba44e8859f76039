// The health bar beside an actor's portrait, drawn on Mesa's software
// renderer: full, bleeding and tired, against a small golden picture. The
// three column pictures are made here in the HUD's colours (red health, dark
// red for what bleeds away, green stamina).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Monster/actors/BodyInfo.h"
#include "core/Options.h"
#include "items/ItemDefs.h"
#include "platform/fs/FileSystem.h"
#include "render/Overlay2D.h"
#include "render/Picture.h"
#include "render/RenderContext.h"
#include "render/RenderStates.h"
#include "render/Texture.h"
#include "support/GlSupport.h"
#include "support/TestSupport.h"

namespace {

namespace d3d = plat::d3d;

constexpr int kBarShotWidth = 96, kBarShotHeight = 72;

// A column picture 4 wide and 32 tall, lighter towards the top.
void WriteColumn(const std::string& path, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  Picture p;
  p.width = 4;
  p.height = 32;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 4; ++x) {
      const std::uint32_t lift = std::uint32_t(32 - y) * 2 + (x == 0 ? 20 : 0);
      auto c = [&](std::uint32_t v) { return std::min<std::uint32_t>(255, v + lift); };
      p.pixels.push_back(0xFF000000u | c(r) << 16 | c(g) << 8 | c(b));
    }
  std::vector<std::uint8_t> bytes;
  WriteBmp(p, bytes, false);
  ASSERT_TRUE(plat::fs::WriteAtomic(path, bytes.data(), bytes.size()));
}

class HealthBarGolden : public sqtest::TempFolderTest {
 protected:
  static void SetUpTestSuite() { failure_ = gl_.Open(kBarShotWidth, kBarShotHeight, "health bar test"); }
  static void TearDownTestSuite() { gl_.Close(); }
  void SetUp() override {
    ASSERT_TRUE(failure_.empty()) << failure_;
    sqtest::TempFolderTest::SetUp();
    gRender = RenderContext{};
    gRender.device = gl_.device;
    gRender.screenWidth = 800;  // the layout's own size: unscaled
    gRender.screenHeight = 600;
    gConfig.SetDefaults();
    gConfig.TextureFormat = fmtA8R8G8B8;
    SetDefaultRenderStates(gl_.device);
    CreateSpriteStateBlock();
    plat::fs::InvalidateCache();
    WriteColumn("health.bmp", 150, 20, 20);
    WriteColumn("wound.bmp", 60, 0, 0);
    WriteColumn("energy.bmp", 30, 120, 40);
    ItemDefs().healthColPicture = LoadTexture("health.bmp");
    ItemDefs().woundColPicture = LoadTexture("wound.bmp");
    ItemDefs().energyColPicture = LoadTexture("energy.bmp");
    gl_.device->BeginScene();
    gl_.device->Clear(0, nullptr, d3d::D3DCLEAR_TARGET | d3d::D3DCLEAR_ZBUFFER, 0xFF202830u, 1.0f, 0);
  }
  void TearDown() override {
    ItemDefs().healthColPicture = ItemDefs().woundColPicture = ItemDefs().energyColPicture = nullptr;
    if (gl_.device) gl_.device->EndScene();
    ReleaseSpriteStateBlock();
    TextureCache::Free();
    gRender = RenderContext{};
    sqtest::TempFolderTest::TearDown();
  }
  static inline std::string failure_;
  static inline sqtest::GlTestDevice gl_;
};

TEST_F(HealthBarGolden, FullBleedingAndTired) {
  for (Texture* t : {ItemDefs().healthColPicture, ItemDefs().woundColPicture, ItemDefs().energyColPicture})
    ASSERT_NE(t, nullptr);
  // Full health and stamina.
  BodyInfo full;
  full.SetHP(100);
  full.SetPHAll(100);
  full.MaxPH = 100;
  // Down to 60 with a wound that takes 5 every tick for the next minute.
  BodyInfo bleeding;
  bleeding.SetHP(100);
  bleeding.SetPHAll(100);
  bleeding.MaxPH = 100;
  bleeding.HP = 60;
  ASSERT_NE(bleeding.AddWound(nullptr, 10, bpBody, 0, 5), nullptr);
  // Rested to 70 of 100 and spent down to 25.
  BodyInfo tired;
  tired.SetHP(100);
  tired.SetPHAll(100);
  tired.MaxPH = 70;
  tired.PH = 25;
  const BodyInfo* bars[] = {&full, &bleeding, &tired};
  for (int i = 0; i < 3; ++i) bars[i]->DrawHealthBar(8 + 30 * i, 4, 1.0f, 2.0f);
  FlushOverlay();
  const sqtest::RgbImage image = sqtest::GrabBackBuffer(gl_.device, kBarShotWidth, kBarShotHeight);
  EXPECT_EQ(sqtest::CompareWithGolden("tests/world/golden", "health_bars", image, 10, 12), "");
}

}  // namespace
