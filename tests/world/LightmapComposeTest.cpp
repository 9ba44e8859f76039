#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "world/LightGroups.h"
#include "world/LightmapCompose.h"
#include "world/TwoStateEntry.h"

namespace {

class Layers : public LayerSource {
 public:
  std::map<std::string, std::vector<std::uint8_t>> members;
  bool ReadLayer(const std::string& name, std::vector<std::uint8_t>& out) override {
    auto it = members.find(name);
    if (it == members.end()) {
      out.clear();
      return false;
    }
    out = it->second;
    return true;
  }
  void LayerDamaged(const std::string& name, const char* instead) override { damaged[name] = instead; }
  std::map<std::string, std::string> damaged;
};

// A byte writer for layer members.
struct Bytes {
  std::vector<std::uint8_t> b;
  Bytes& u8(int v) {
    b.push_back(std::uint8_t(v));
    return *this;
  }
  Bytes& u16(int v) { return u8(v & 255).u8((v >> 8) & 255); }
  Bytes& mark() { return u8(0xFF).u8(0x7C).u8(0xFF).u8(0x7C); }
};

float SunNeutralDraw() { return 0.5f; }  // every random factor of composition becomes 1.0 for the sun

struct Page {
  int dim;
  bool sixteen;
  std::vector<std::uint8_t> texels;
  Page(int d, bool s) : dim(d), sixteen(s), texels(std::size_t(d) * d * (s ? 2 : 4)) {}
  std::uint32_t At(int x, int y) const {
    std::uint32_t v = 0;
    std::memcpy(&v, texels.data() + (std::size_t(y) * dim + x) * (sixteen ? 2 : 4), sixteen ? 2 : 4);
    return v;
  }
};

class ComposeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& r : records) r = LightGroupRecord{};
    for (auto& s : states) s = kGroupOff;
    ambient[0] = ambient[1] = ambient[2] = 0;
  }
  Page Compose(int dim = 2, bool sixteen = false, bool night = false, int page = 0) {
    Page p(dim, sixteen);
    ComposeJob job;
    job.dim = dim;
    job.page = page;
    job.slot = 7;
    job.sixteenBit = sixteen;
    job.nightVision = night;
    job.states = states;
    job.records = records;
    job.ambient = ambient;
    job.twoStates = doors.data();
    job.twoStateCount = int(doors.size());
    job.layers = &layers;
    job.random = &SunNeutralDraw;
    ComposeLightmap(job, p.texels.data(), dim * (sixteen ? 2 : 4));
    return p;
  }
  LightGroupRecord records[kLightGroupCount];
  std::uint8_t states[kLightGroupCount];
  float ambient[3];
  std::vector<TwoStateEntry> doors;
  Layers layers;
};

TEST_F(ComposeTest, SunAndAmbientArithmetic) {
  ambient[0] = 10000, ambient[1] = 20000, ambient[2] = 30000;
  // Without a sun layer every texel takes the ambient red.
  Page bare = Compose();
  EXPECT_EQ(bare.At(0, 0), 0x00272727u);                     // 10000 >> 8 = 39
  EXPECT_EQ(Compose(2, false, true).At(1, 1), 0x0000EA00u);  // night vision: 6 x 10000 in green

  states[0] = kGroupOn;
  records[0].colour[0] = 60000, records[0].colour[1] = 2000, records[0].colour[2] = 0;
  // Texel 0: full intensity, dim byte set; texel 1: half; 2: none; 3: intensity 0 (no count).
  layers.members[SunLayerName(7, 0)] =
      Bytes().mark().u8(1).u8(255).u8(1).u8(0).u8(1).u8(128).u8(0).u8(0).u8(0).u8(1).u8(0).u8(0).b;
  Page p = Compose();
  // 0.75 x ambient under a roof; 60000 + 7500 runs over: its excess 1965 goes into A / 4.
  EXPECT_EQ(p.At(0, 0), (std::uint32_t(1965 / 4 >> 8) << 24) | (255u << 16) |
                            (std::uint32_t((2000 + 15000) >> 8) << 8) | (22500u >> 8));
  const int half = int(60000 * (128 / 255.0f)) + 10000;
  EXPECT_EQ(p.At(1, 0) >> 16 & 255, std::uint32_t(half >> 8));
  EXPECT_EQ(p.At(0, 1), 0x00274E75u);  // ambient only
  EXPECT_EQ(p.At(1, 1), 0x00274E75u);

  // The sun down: entries count nothing, the dim byte still darkens.
  states[0] = kGroupOff;
  EXPECT_EQ(Compose().At(0, 0), std::uint32_t((7500 >> 8) << 16 | (15000 >> 8) << 8 | (22500 >> 8)));
}

TEST_F(ComposeTest, SixteenBitTexelsKeepTheTopBits) {
  ambient[0] = 40000, ambient[1] = 40000, ambient[2] = 40000;
  states[0] = kGroupOn;
  records[0].colour[0] = records[0].colour[1] = records[0].colour[2] = 65535;
  layers.members[SunLayerName(7, 0)] = Bytes().u8(1).u8(255).u8(0).u8(0).u8(0).u8(0).b;
  Page p = Compose(2, true);
  // Every channel full; excess 40000 each: A = 30000 -> 7.
  EXPECT_EQ(p.At(0, 0), 0x7FFFu);
  EXPECT_EQ(p.At(1, 0), 0x0999u);  // 40000 >> 12 = 9
}

TEST_F(ComposeTest, ConditionsFollowDoorsAndMarkTheirPages) {
  doors.resize(3);
  states[0] = kGroupOn;
  records[0].colour[0] = records[0].colour[1] = records[0].colour[2] = 25600;
  // One entry lit only while door 2 (condition -3) is shut; conditions 0 and 9 name no door.
  const auto layer = Bytes().u8(1).u8(255).u8(3).u16(-3 & 0xFFFF).u16(0).u16(9).u8(0).u8(0).u8(0).b;
  layers.members[SunLayerName(7, 3)] = layer;
  layers.members[SunLayerName(7, 35)] = layer;
  EXPECT_EQ(Compose(2, false, false, 3).At(0, 0), 0x00646464u);
  EXPECT_EQ(doors[2].pageMask, 1u << 3);
  EXPECT_EQ(doors[0].pageMask, 0u);
  doors[2].state = 1;
  doors[2].pageMask = 0;
  // Page 35 names bit 3 too; the open door now takes the light away.
  EXPECT_EQ(Compose(2, false, false, 35).At(0, 0), 0u);
  EXPECT_EQ(doors[2].pageMask, 1u << 3);
}

TEST_F(ComposeTest, LampLayersAddTheirGroupsColour) {
  states[2] = kGroupOn;
  records[2].colour[0] = 51200, records[2].colour[1] = 25600, records[2].colour[2] = 0;
  // 16-bit coordinates with Dim 512; records of one texel add up; (600, 0) lies outside.
  layers.members[LampLayerName(2, 0)] =
      Bytes().u16(300).u16(2).u8(255).u8(0).u16(300).u16(2).u8(255).u8(0).u16(600).u16(0).u8(255).u8(0).b;
  layers.members[LampLayerName(3, 0)] = Bytes().u16(300).u16(2).u8(255).u8(0).b;  // group 3 is off
  Page p = Compose(512);
  EXPECT_EQ(p.At(300, 2), (std::uint32_t((102400 - 65535) / 4 >> 8) << 24) | 0x00FFC800u);
  EXPECT_EQ(p.At(301, 2), 0u);

  // The same bytes at Dim 256 read as 8-bit coordinates: (44, 1) at 2/255, then
  // (255, 0) twice at 44/255 and 88/255.
  Page small = Compose(256);
  EXPECT_EQ(small.At(44, 1) >> 16 & 255, std::uint32_t(int(51200 * (2 / 255.0f)) >> 8));
  EXPECT_EQ(small.At(255, 0) >> 16 & 255, 103u);
}

TEST_F(ComposeTest, PortalsTakeTheSkysLight) {
  records[5].portal = 1;
  records[5].direction = {0, 0, 1};
  layers.members[LampLayerName(5, 0)] = Bytes().u8(1).u8(0).u8(255).u8(0).b;
  // Sun down: the moon's colour.
  states[0] = kGroupOff;
  records[1].colour[0] = 7680, records[1].colour[1] = 10240, records[1].colour[2] = 15360;
  EXPECT_EQ(Compose().At(1, 0), 0x001E283Cu);
  EXPECT_FLOAT_EQ(records[5].colour[2], 15360.0f);
  // Sun up and shining straight along the portal: 10 per cent.
  states[0] = kGroupOn;
  records[0].direction = {0, 0, 1};
  records[0].colour[0] = records[0].colour[1] = records[0].colour[2] = 51200;
  Compose();
  EXPECT_FLOAT_EQ(records[5].colour[0], 5120.0f);
}

TEST_F(ComposeTest, DamagedMembersStopAtTheirEnd) {
  states[0] = states[1] = states[2] = kGroupOn;
  ambient[0] = ambient[1] = ambient[2] = 2560;
  records[1].colour[0] = 25600;
  layers.members[SunLayerName(7, 0)] = Bytes().u8(3).u8(255).b;                // ends inside a texel
  layers.members[MoonLayerName(7, 0)] = Bytes().u8(200).b;                     // ends inside a texel
  layers.members[LampLayerName(2, 0)] = Bytes().u8(1).u8(1).u8(255).u8(40).b;  // conditions missing
  Page p = Compose(4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(p.At(x, y), 0x000A0A0Au) << x << "," << y;
  // Each cut member is reported with what the page does without it.
  EXPECT_EQ(layers.damaged, (std::map<std::string, std::string>{
                                {SunLayerName(7, 0), "the rest of the page has no sunlight"},
                                {MoonLayerName(7, 0), "the rest of the page has no moonlight"},
                                {LampLayerName(2, 0), "the rest of the lamp's light on the page is dropped"}}));
  // A sun layer cut to a single byte (a texel without entries) too.
  layers.members.clear();
  layers.damaged.clear();
  layers.members[SunLayerName(7, 0)] = Bytes().u8(0).b;
  Compose(4);
  EXPECT_EQ(layers.damaged.size(), 1u);
  EXPECT_EQ(layers.damaged.count(SunLayerName(7, 0)), 1u);
}

TEST(LayerReaderTest, DenseAndLampReadersReportEntries) {
  const std::vector<std::uint8_t> sun = Bytes().mark().u8(2).u8(10).u8(1).u8(1).u16(4).u8(0).u8(0).u8(0).b;
  int texels = 0, entries = 0;
  EXPECT_TRUE(ForEachDenseTexel(sun.data(), sun.size(), true, 1, [&](int, int, const std::vector<LayerEntry>& e) {
    ++texels;
    entries += int(e.size());
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].dim, 1);
    EXPECT_EQ(e[0].conditions, std::vector<std::int16_t>{4});
    EXPECT_EQ(e[1].intensity, 0);
  }));
  EXPECT_EQ(texels, 1);
  // A moon layer of the same bytes has no version mark: 255 entries, cut short.
  EXPECT_FALSE(ForEachDenseTexel(sun.data(), sun.size(), false, 2, [](int, int, const std::vector<LayerEntry>&) {}));

  const std::vector<std::uint8_t> lamp = Bytes().u8(3).u8(4).u8(0).u8(1).u16(-2 & 0xFFFF).b;
  int records = 0;
  EXPECT_TRUE(ForEachLampRecord(lamp.data(), lamp.size(), 256, [&](int x, int y, const LayerEntry& e) {
    ++records;
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    EXPECT_EQ(e.conditions, std::vector<std::int16_t>{-2});
  }));
  EXPECT_EQ(records, 1);
  EXPECT_EQ(SunLayerName(3, 7), "sun 3- 7.blend");
  EXPECT_EQ(LampLayerName(12, 31), "l 12-31.blend");
  EXPECT_EQ(MoonLayerName(15, 0), "moon15- 0.blend");
}

TEST(SkyGroupsTest, SunAndMoonRecordsFollowTheClock) {
  LightGroupRecord records[2];
  std::uint8_t states[2];
  float ambient[3];
  UpdateSkyLightGroups(23 * 3600, records, states, ambient);
  EXPECT_EQ(states[0], kGroupOff);
  EXPECT_EQ(states[1], kGroupOn);
  EXPECT_FLOAT_EQ(ambient[0], 0.1f * 255 * 256);
  EXPECT_FLOAT_EQ(ambient[1], 7680.0f);
  EXPECT_FLOAT_EQ(ambient[2], 12800.0f);
  EXPECT_FLOAT_EQ(records[1].colour[2], 15360.0f);
  EXPECT_FLOAT_EQ(records[0].scale, 65535.0f);

  UpdateSkyLightGroups(12 * 3600, records, states, ambient);
  EXPECT_EQ(states[0], kGroupOn);
  EXPECT_EQ(states[1], kGroupOff);
  EXPECT_NEAR(ambient[0], 0.28f * 255 * 256 + records[0].colour[0] * 0.1f, 0.5f);
  EXPECT_NEAR(records[0].direction.z, 0.6626f, 1e-3f);  // the sun's height is the lightmap frame's z
}

}  // namespace
