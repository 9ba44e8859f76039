// The default render states, checked on the recording device.
#include <gtest/gtest.h>

#include "platform/d3d/RecordingDevice.h"
#include "render/RenderStates.h"

namespace d3d = plat::d3d;

namespace {

// Sets the defaults twice on one device, with a reset after each pass, so the second pass shows
// they can be restored over the device's own values. The named checks hold fixed expectations,
// while the loops compare the device with the very tables that are under test. A wrong table entry
// would therefore slip through the loops, and only a named check can catch it.
TEST(RenderStates, DefaultsAfterEveryResetAreTheGamesOwn) {
  d3d::RecordingDevice* dev = d3d::CreateRecordingDevice(64, 64);
  ASSERT_NE(dev, nullptr);
  for (int pass = 0; pass < 2; ++pass) {
    SetDefaultRenderStates(dev);
    const d3d::DeviceState& s = dev->State();
    // Spot checks straight from the list, where the game differs from the device.
    EXPECT_EQ(s.rs[d3d::D3DRS_SRCBLEND], static_cast<std::uint32_t>(d3d::D3DBLEND_SRCALPHA));
    // With SRCALPHA above this is ordinary blending: a source alpha of 0.25 gives a quarter source
    // and three quarters destination.
    EXPECT_EQ(s.rs[d3d::D3DRS_DESTBLEND], static_cast<std::uint32_t>(d3d::D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(s.rs[d3d::D3DRS_ALPHABLENDENABLE], 1u);
    EXPECT_EQ(s.rs[d3d::D3DRS_LIGHTING], 0u);
    EXPECT_EQ(s.rs[d3d::D3DRS_FOGENABLE], 0u);
    EXPECT_EQ(s.rs[d3d::D3DRS_TEXTUREFACTOR], 0u);
    EXPECT_EQ(s.rs[d3d::D3DRS_COLORVERTEX], 0u);
    EXPECT_EQ(s.rs[d3d::D3DRS_AMBIENTMATERIALSOURCE], static_cast<std::uint32_t>(d3d::D3DMCS_COLOR2));
    EXPECT_EQ(s.rs[d3d::D3DRS_PATCHEDGESTYLE], static_cast<std::uint32_t>(d3d::D3DPATCHEDGE_CONTINUOUS));
    // Render states are 32-bit integers, so float states are stored as their bit pattern and
    // turned back before comparing.
    EXPECT_EQ(d3d::BitsFloat(s.rs[d3d::D3DRS_FOGEND]), 0.0f);
    EXPECT_EQ(d3d::BitsFloat(s.rs[d3d::D3DRS_POINTSIZE_MAX]), 0.0f);
    // 15 is 1 + 2 + 4 + 8, the write bits of red, green, blue and alpha.
    EXPECT_EQ(s.rs[d3d::D3DRS_COLORWRITEENABLE], 15u);
    EXPECT_EQ(s.tss[0][d3d::D3DTSS_COLOROP], static_cast<std::uint32_t>(d3d::D3DTOP_MODULATE));
    EXPECT_EQ(s.tss[0][d3d::D3DTSS_COLORARG2], static_cast<std::uint32_t>(d3d::D3DTA_DIFFUSE));
    // Direct3D stops at the first disabled stage, so only stage 0 colours the pixel.
    EXPECT_EQ(s.tss[1][d3d::D3DTSS_COLOROP], static_cast<std::uint32_t>(d3d::D3DTOP_DISABLE));
    EXPECT_EQ(s.tss[2][d3d::D3DTSS_TEXCOORDINDEX], 2u);
    EXPECT_EQ(s.tss[1][d3d::D3DTSS_MINFILTER], static_cast<std::uint32_t>(d3d::D3DTEXF_LINEAR));
    EXPECT_EQ(s.tss[2][d3d::D3DTSS_MIPFILTER], static_cast<std::uint32_t>(d3d::D3DTEXF_LINEAR));
    // And the whole table, state by state.
    int n = 0;
    const DefaultRenderState* rs = DefaultRenderStates(&n);
    EXPECT_EQ(n, static_cast<int>(d3d::D3DRS_COUNT));  // every render state of the device
    for (int i = 0; i < n; ++i) EXPECT_EQ(s.rs[rs[i].state], rs[i].value) << d3d::RenderStateName(rs[i].state);
    const DefaultStageState* ts = DefaultStageStates(&n);
    EXPECT_EQ(n, static_cast<int>(d3d::D3DTSS_COUNT));
    // Each row holds one value for each of stages 0 to 2; later stages are not compared.
    for (int i = 0; i < n; ++i)
      for (int st = 0; st < 3; ++st)
        EXPECT_EQ(s.tss[st][ts[i].state], ts[i].value[st]) << d3d::StageStateName(ts[i].state);

    // A reset brings the device's own values back until the defaults are set again.
    d3d::D3DPRESENT_PARAMETERS pp = dev->PresentParams();
    ASSERT_EQ(dev->Reset(&pp), d3d::D3D_OK);
    // Both values are the opposite of those checked above, so they show that the reset really
    // undid the defaults.
    EXPECT_EQ(dev->State().rs[d3d::D3DRS_LIGHTING], 1u);
    EXPECT_EQ(dev->State().rs[d3d::D3DRS_ALPHABLENDENABLE], 0u);
  }
  dev->Release();
}

}  // namespace
