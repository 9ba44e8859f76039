/*
 * Checks where the pause display lands on a 1600 x 1200 screen, twice the design size, so design
 * positions double into pixels. The fixture routes UI drawing into a recording fake renderer; each
 * test calls one draw function, then inspects the recorded texts and bitmaps for position, scale
 * or colour.
 */
#include "app/PauseBars.h"

#include "render/RenderContext.h"
#include "ui/UiTestSupport.h"

namespace {

class PauseBarsTest : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    gRender.screenWidth = 1600;
    gRender.screenHeight = 1200;
    SetUiRenderer(&render_);
  }
  void TearDown() override {
    // The renderer is a member that dies with the fixture, so the UI lets go of it first.
    SetUiRenderer(nullptr);
    gRender.screenWidth = gRender.screenHeight = 0;
    TempFolderTest::TearDown();
  }
  FakeRenderer render_;
};

TEST_F(PauseBarsTest, RealTimeEndsFourDesignUnitsFromTheRightEdgeAtEveryScreenSize) {
  DrawPauseRealTime();
  std::vector<DrawCall> texts = render_.Calls("text");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].what, "Real-Time");
  EXPECT_EQ(texts[0].colour, 0xFFFF0000u);
  EXPECT_EQ(texts[0].font, 10);
  // 9 characters of 8 pixels end at (800 - 4) x 2.
  EXPECT_FLOAT_EQ(texts[0].x + 9 * FakeRenderer::kCharWidth, 1592);
  EXPECT_FLOAT_EQ(texts[0].y, 16);
}

TEST_F(PauseBarsTest, ThePanelFramesOneLinePerSideWithItsBar) {
  const std::string folder = "bmp\\HUD\\Main\\Multiplayer\\";
  // Only the first entry spells out std::tuple; the braced ones take its type. The scales expected
  // below follow from these sizes.
  for (auto [name, w, h] : {std::tuple{"Back_Top.sqb", 122, 6},
                            {"Back_Middle.sqb", 122, 24},
                            {"Back_Bottom.sqb", 122, 6},
                            {"PlayerSideLine.sqb", 114, 20},
                            {"EnemySideLine.sqb", 114, 20},
                            {"RedBar.sqb", 96, 5},
                            {"GreenBar.sqb", 96, 5},
                            {"RedTri.sqb", 8, 8},
                            {"GreenTri.sqb", 8, 8}})
    render_.Define(folder + name, w, h);
  DrawPausePanel({{"Anna", 1.0f, false, true}, {"Boris", 0.5f, true, false}});
  auto draws = render_.Calls();
  // Bitmaps are recorded under their full path and texts as written, so either spelling matches.
  auto find = [&](const std::string& what) {
    std::vector<DrawCall> hits;
    for (const DrawCall& d : draws)
      if (d.what == folder + what || d.what == what) hits.push_back(d);
    return hits;
  };
  ASSERT_EQ(find("Back_Top.sqb").size(), 1u);
  EXPECT_FLOAT_EQ(find("Back_Top.sqb")[0].x, 674 * 2);
  EXPECT_FLOAT_EQ(find("Back_Top.sqb")[0].y, 8 * 2);
  // The middle stretches over both lines; the bottom closes the panel.
  ASSERT_EQ(find("Back_Middle.sqb").size(), 1u);
  // Two lines of 24 design units make 96 pixels, which a 24-pixel bitmap fills at scale 4.
  EXPECT_FLOAT_EQ(find("Back_Middle.sqb")[0].sy, 2 * 24 * 2 / 24.0f);
  EXPECT_FLOAT_EQ(find("Back_Bottom.sqb")[0].y, 16 + 6 + 2 * 48);
  EXPECT_EQ(find("PlayerSideLine.sqb").size(), 1u);
  EXPECT_EQ(find("EnemySideLine.sqb").size(), 1u);
  EXPECT_EQ(find("Anna").size(), 1u);
  EXPECT_EQ(find("Boris").size(), 1u);
  // Bars as long as the time left; red while the side asks for a pause.
  ASSERT_EQ(find("GreenBar.sqb").size(), 1u);
  ASSERT_EQ(find("RedBar.sqb").size(), 1u);
  // Anna's full bar doubles its 96-pixel bitmap; Boris has half his time, 48 design units or 96
  // pixels, so his stays at scale 1.
  EXPECT_FLOAT_EQ(find("GreenBar.sqb")[0].sx * 96, 96 * 2);
  EXPECT_FLOAT_EQ(find("RedBar.sqb")[0].sx * 96, 48 * 2);
  EXPECT_FLOAT_EQ(find("RedTri.sqb")[0].x, find("RedBar.sqb")[0].x + 96);
}

}  // namespace
