#include "ui/BasicController.h"
#include "ui/Scroller.h"
#include "ui/UiTestSupport.h"

namespace {

class ScrollerTest : public UiTest {
 protected:
  // A horizontal bar: a 110-pixel track at (100, 50), arrows of 5, a 10-pixel thumb: travel 90.
  std::unique_ptr<Scroller> Horizontal() {
    render_.Define("bmp\\HUD\\track.bmp", 110, 10);
    render_.Define("bmp\\HUD\\thumb.bmp", 10, 10);
    auto s = std::make_unique<Scroller>(100, 50, "track.bmp", nullptr);
    s->m_Thumb = FakeRenderer::Tex(render_.Find("bmp\\HUD\\thumb.bmp"));
    s->m_ArrowWidth = 5;
    s->m_Min = 0;
    s->m_Max = 10;
    s->UpdateLayout();
    return s;
  }
};

TEST_F(ScrollerTest, PositionsNearTheEndsSnapAndIntegersRound) {
  auto s = Horizontal();
  ASSERT_EQ(s->m_Travel, 90);
  struct Case {
    float pos;
    bool integer;
    float expected;
  };
  const Case cases[] = {
      {9.95f, false, 10}, {0.05f, false, 0}, {0.2f, false, 0.2f}, {3.4f, true, 3}, {3.6f, true, 4}, {12, false, 10},
  };
  for (const Case& c : cases) {
    s->m_Integer = c.integer;
    s->m_Pos = c.pos;
    s->ClampPosition();
    EXPECT_FLOAT_EQ(s->m_Pos, c.expected) << c.pos;
  }
}

TEST_F(ScrollerTest, DraggingFollowsTheCursorAndKeepsTheGrabOffset) {
  auto s = Horizontal();
  s->m_Integer = 1;
  BasicController& c = GetBasicController();
  // The thumb at position 0 covers x 105..115; grabbing it 3 pixels right of its centre.
  s->m_Pos = 0;
  c.SetCursor(113, 55);
  c.OnLeftButton(true);
  Scroller::Grab(s.get());
  EXPECT_EQ(s->m_GrabOffset, 3);
  // Dragging by 30.6 pixels (34% of the travel) gives 3.4 -> 3.
  c.SetCursor(113 + 31, 55);
  s->Draw(0);
  EXPECT_FLOAT_EQ(s->m_Pos, 3);
  c.SetCursor(113 + 33, 55);
  s->Draw(0);
  EXPECT_FLOAT_EQ(s->m_Pos, 4);  // 36.7% -> 3.67 -> 4

  // Pressing the track away from the thumb centres the thumb under the cursor.
  s->m_Pos = 0;
  s->m_Integer = 0;
  c.SetCursor(150, 55);
  Scroller::Grab(s.get());
  EXPECT_EQ(s->m_GrabOffset, 0);
  s->Draw(0);
  EXPECT_FLOAT_EQ(s->m_Pos, 40.0f / 9.0f);  // thumb centre at 150: (150 - 5 - 5 - 100) / 90 x 10

  // A release elsewhere ends the drag at the next draw.
  c.OnLeftButton(false);
  c.SetCursor(200, 55);
  s->Draw(0);
  EXPECT_EQ(s->m_PressedLook, 0);
  EXPECT_FLOAT_EQ(s->m_Pos, 40.0f / 9.0f);
}

TEST_F(ScrollerTest, VerticalBarGrowsUpward) {
  render_.Define("bmp\\HUD\\vtrack.bmp", 10, 100);
  render_.Define("bmp\\HUD\\vthumb.bmp", 10, 10);
  Scroller s(0, 0, "vtrack.bmp", nullptr);
  s.m_Vertical = 1;
  s.m_Thumb = FakeRenderer::Tex(render_.Find("bmp\\HUD\\vthumb.bmp"));
  s.m_Max = 90;
  s.UpdateLayout();
  ASSERT_EQ(s.m_Travel, 90);
  float x, y;
  s.m_Pos = 90;
  s.ThumbOrigin(&x, &y);
  EXPECT_EQ(y, 0);  // the maximum at the top
  s.m_Pos = 0;
  s.ThumbOrigin(&x, &y);
  EXPECT_EQ(y, 90);
  GetBasicController().SetCursor(5, 30);
  GetBasicController().OnLeftButton(true);
  Scroller::Grab(&s);
  s.UpdateDrag();
  EXPECT_FLOAT_EQ(s.m_Pos, 65);  // thumb top at 25: 90 - 25
}

TEST_F(ScrollerTest, EmptyRangeAndZeroTravelDivideByNothing) {
  render_.Define("bmp\\HUD\\short.bmp", 10, 10);
  render_.Define("bmp\\HUD\\thumb.bmp", 10, 10);
  Scroller s(0, 0, "short.bmp", nullptr);
  s.m_Thumb = FakeRenderer::Tex(render_.Find("bmp\\HUD\\thumb.bmp"));
  s.UpdateLayout();  // minimum equals maximum
  EXPECT_EQ(s.m_Hidden, 1);
  EXPECT_EQ(s.m_Travel, 0);  // track no longer than the thumb
  s.m_Max = 10;
  s.m_Pos = 5;
  s.SetTrackSize(100, 10);  // travel 0: stays hidden
  EXPECT_EQ(s.m_Hidden, 1);
  EXPECT_EQ(s.ThumbOffset(), 0);
  s.m_Hidden = 0;
  s.m_PressedLook = 1;
  GetBasicController().OnLeftButton(true);
  s.Draw(0);  // dragging over no travel changes nothing
  EXPECT_FLOAT_EQ(s.m_Pos, 5);
  s.m_Max = s.m_Min = 3;
  EXPECT_EQ(s.ThumbOffset(), 0);
  s.ClampPosition();
  EXPECT_FLOAT_EQ(s.m_Pos, 3);
}

TEST_F(ScrollerTest, ArrowsStepAndFillModeDrawsUpToTheThumb) {
  auto s = Horizontal();
  s->m_ArrowStep = 2;
  s->CreateArrows("up.bmp", nullptr, "down.bmp", nullptr);
  ASSERT_NE(s->m_FirstArrow, nullptr);
  EXPECT_EQ(s->m_FirstArrow->m_OffsetX, 110);  // the right end
  EXPECT_EQ(s->m_SecondArrow->m_OffsetX, -40);
  s->m_Pos = 4;
  s->m_FirstArrow->m_OnPress(s->m_FirstArrow);
  EXPECT_FLOAT_EQ(s->m_Pos, 6);
  EXPECT_EQ(s->m_ArrowHeld, 1);
  s->m_FirstArrow->m_OnRelease(s->m_FirstArrow);
  EXPECT_EQ(s->m_ArrowHeld, 0);
  s->m_SecondArrow->m_OnPress(s->m_SecondArrow);
  EXPECT_FLOAT_EQ(s->m_Pos, 4);

  s->m_Fill = 1;
  s->m_Pos = 5;  // thumb offset 45
  render_.draws.clear();
  GetBasicController().OnLeftButton(true);
  s->Draw(0);
  const auto rects = render_.Calls("rect");
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_FLOAT_EQ(rects[0].rect.right, 45);
  EXPECT_EQ(render_.Calls("scaled").size(), 1u);  // the thumb, no arrows
  EXPECT_EQ(render_.Calls("sprite").size(), 0u);
}

}  // namespace
