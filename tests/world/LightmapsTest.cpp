/*
 * Checks the lightmap page cache by texture identity, by single texels read back from the locked
 * texture, and by how often layers are asked for. The fixture installs a level with 16-texel
 * pages, default light group records, one door and a layer source that stays empty, so the colours
 * come from the ambient and sun terms alone. Clock, screen, texture format and vision hook are
 * globals that the tests set before asking for a page. A rising read count means that a page was
 * composed again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/d3d/Device.h"
#include "render/Texture.h"
#include "world/LightGroups.h"
#include "world/LightmapCompose.h"
#include "world/Lightmaps.h"
#include "world/TwoStateEntry.h"
#include "world/WorldTestSupport.h"

namespace {

class MapLayers : public LayerSource {
 public:
  std::map<std::string, std::vector<std::uint8_t>> members;
  int reads = 0;
  bool ReadLayer(const std::string& name, std::vector<std::uint8_t>& out) override {
    // Counted before the lookup, so requests for layers that do not exist count too. The tests
    // rely on this, since they add no members.
    ++reads;
    auto it = members.find(name);
    if (it == members.end()) return false;
    out = it->second;
    return true;
  }
};

class LightmapsTest : public wtest::WorldTest {
 protected:
  void SetUp() override {
    wtest::WorldTest::SetUp();
    for (auto& r : records) r = LightGroupRecord{};
    level.dim = 16;
    // The level refers to the fixture's own arrays and objects, so it must be uninstalled before
    // the fixture dies.
    level.records = records;
    level.twoStates = &door;
    level.twoStateCount = 1;
    level.layers = &layers;
    SetLevelLighting(&level);
  }
  void TearDown() override {
    // Pages go while the level and the base fixture's set-up still stand; only then is the pointer
    // to the level member cleared.
    ReleaseLightmapPages();
    SetLevelLighting(nullptr);
    wtest::WorldTest::TearDown();
  }
  std::uint32_t Texel(Texture* t, int x, int y) {
    plat::d3d::D3DLOCKED_RECT locked{};
    EXPECT_TRUE(plat::d3d::Succeeded(t->deviceTexture->LockRect(0, &locked, nullptr, plat::d3d::D3DLOCK_READONLY)));
    std::uint32_t v = 0;
    // Rows are reached through Pitch, which may be wider than 16 x 4 bytes. The 4 bytes per texel
    // hold for 32-bit pages only.
    std::memcpy(&v, static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    t->deviceTexture->UnlockRect(0);
    return v;
  }
  LightGroupRecord records[kLightGroupCount];
  TwoStateEntry door;
  MapLayers layers;
  LevelLighting level;
};

TEST_F(LightmapsTest, PagesAreComposedOncePerSlotAndReleasedByTheirChanges) {
  wtest::SetTime(12, 0);
  // Page numbers are bounded on both sides: -1 and 32 give null.
  EXPECT_EQ(GetLightmapTexture(-1), nullptr);
  EXPECT_EQ(GetLightmapTexture(32), nullptr);
  Texture* noon = GetLightmapTexture(2);
  ASSERT_NE(noon, nullptr);
  const int reads = layers.reads;
  EXPECT_EQ(GetLightmapTexture(2), noon);  // kept
  EXPECT_EQ(layers.reads, reads);
  // Without a sun layer every texel takes the ambient red: 0.28 x 255 x 256 + 10 % of the sun.
  const std::uint32_t noonTexel = Texel(noon, 3, 3);
  // Red: 0.28 x 255 = 71.4 and 0.1 x 0.824 x 255 = 21.0, together 92.4, cut to 92.
  EXPECT_EQ(noonTexel >> 16 & 255, std::uint32_t(0.28f * 255 + 0.1f * 0.824f * 255));

  // A new slot composes a new texture; the old one of that set goes.
  wtest::SetTime(23, 0);
  Texture* night = GetLightmapTexture(2);
  EXPECT_NE(night, nullptr);
  // 0.1 x 255 = 25.5 is cut to 25, which is 0x19 in each colour channel; the mask leaves alpha
  // out.
  EXPECT_EQ(Texel(night, 3, 3) & 0x00FFFFFFu, 0x00191919u);  // 0.1 x 255 x 256

  // A lamp group switched releases every page; one already off releases nothing.
  gLightGroupStates[7] = kGroupOff;
  // The state was set to off directly above, so this call changes nothing and the night page must
  // survive it.
  SetLightGroupState(7, false);
  EXPECT_EQ(GetLightmapTexture(2), night);
  SetLightGroupState(7, true);
  // Reads are counted instead of comparing pointers, because a new texture may get the address of
  // the freed one.
  layers.reads = 0;
  GetLightmapTexture(2);
  EXPECT_GT(layers.reads, 0);
  // A door releases only its own pages.
  GetLightmapTexture(5);
  layers.reads = 0;
  ReleaseLightmapPage(2);
  GetLightmapTexture(5);
  EXPECT_EQ(layers.reads, 0);
  GetLightmapTexture(2);
  EXPECT_GT(layers.reads, 0);
}

// The light query reads single texels of the normal page in the page's own
// format: 4-bit channels count 16 each.
TEST_F(LightmapsTest, TexelSumsInBothPageFormats) {
  wtest::SetTime(12, 0);
  for (bool sixteen : {false, true}) {
    SCOPED_TRACE(sixteen ? "16-bit" : "32-bit");
    // A page kept from the 32-bit pass would otherwise be returned again after the format changes.
    ReleaseLightmapPages();
    gConfig.TextureFormat = sixteen ? fmtA4R4G4B4 : fmtA8R8G8B8;
    Texture* page = GetNormalLightmapTexture(3);
    ASSERT_NE(page, nullptr);
    plat::d3d::D3DLOCKED_RECT locked{};
    ASSERT_TRUE(plat::d3d::Succeeded(page->deviceTexture->LockRect(0, &locked, nullptr, plat::d3d::D3DLOCK_READONLY)));
    const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + 5 * locked.Pitch;
    int expected = 0;
    if (sixteen) {
      std::uint16_t v = 0;
      std::memcpy(&v, row + 7 * 2, 2);
      // The top four bits are alpha and stay out of the sum: 0xF123 gives (1 + 2 + 3) x 16 = 96.
      expected = ((v >> 8 & 15) + (v >> 4 & 15) + (v & 15)) * 16;
    } else {
      std::uint32_t v = 0;
      std::memcpy(&v, row + 7 * 4, 4);
      expected = int(v >> 16 & 255) + int(v >> 8 & 255) + int(v & 255);
    }
    page->deviceTexture->UnlockRect(0);
    // A black texel would let a sum of zero pass unnoticed.
    ASSERT_GT(expected, 0);
    int sum = -1;
    EXPECT_TRUE(LightmapTexelSum(3, 7, 5, &sum));
    EXPECT_EQ(sum, expected);
    // Off the page, or no page at all.
    for (auto [p, s, t] : {std::tuple{3, 16, 0}, {3, 0, 16}, {3, -1, 0}, {32, 0, 0}, {-1, 0, 0}})
      EXPECT_FALSE(LightmapTexelSum(p, s, t, &sum)) << p << " " << s << " " << t;
  }
  // The format is global; later tests read their texels as 32-bit.
  gConfig.TextureFormat = fmtA8R8G8B8;
}

TEST_F(LightmapsTest, NightVisionPagesAreGreenOnTheMainScreenOnly) {
  wtest::SetTime(12, 0);
  SetAlternateLighting(true);
  EXPECT_TRUE(NightVisionMode());
  Texture* green = GetLightmapTexture(0);
  ASSERT_NE(green, nullptr);
  const std::uint32_t t = Texel(green, 0, 0);
  EXPECT_EQ(t & 0x00FF00FFu, 0u);
  EXPECT_NE(t & 0x0000FF00u, 0u);
  // Away from the main screen the normal set is used, while the green page stays held beside it.
  wtest::gScreen = ScreenId::PersonalInfo;
  Texture* normal = GetLightmapTexture(0);
  EXPECT_NE(normal, green);
  EXPECT_EQ(GetNormalLightmapTexture(0), normal);
  EXPECT_EQ(GetAlternateLightmapTexture(0), green);
  SetAlternateLighting(false);
}

TEST_F(LightmapsTest, OverlaysFollowTheMainActorsEyes) {
  LoadVisionOverlays();
  EXPECT_EQ(EyeOverlayAlpha(), 255);
  EXPECT_FALSE(NightVisionMode());
  // Static, so that the lambda can read them without a capture while the test changes them between
  // updates.
  static bool lightOn = false;
  static float vision = 0.4f;
  static bool head = false;
  wtest::gTestWorldEnv.vision_ = [](bool* l, float* v, bool* h) {
    *l = lightOn, *v = vision, *h = head;
    return true;
  };
  UpdateAlternateLighting();
  EXPECT_EQ(EyeOverlayAlpha(), 127);
  lightOn = true;
  UpdateAlternateLighting();
  EXPECT_TRUE(NightVisionMode());
  head = true;  // a head wound takes the night vision away
  UpdateAlternateLighting();
  EXPECT_FALSE(NightVisionMode());
  // Other screens leave the mode as it is.
  head = false;
  // With the light on and the head healed, an update on the main screen would bring night vision
  // back, so staying off shows that this screen skips the change.
  wtest::gScreen = ScreenId::Hire;
  UpdateAlternateLighting();
  EXPECT_FALSE(NightVisionMode());
  EXPECT_EQ(SanitizeLightmapDim(512), 512);
  // The fallback is a fixed 256, not the nearest size: 8 and 2048 both end there.
  EXPECT_EQ(SanitizeLightmapDim(300), 256);
  EXPECT_EQ(SanitizeLightmapDim(2048), 256);
  EXPECT_EQ(SanitizeLightmapDim(8), 256);
}

}  // namespace
