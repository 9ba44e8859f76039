#include <cstdint>
#include <string>

#include "core/Random.h"
#include "game/GameModes.h"
#include "ui/BasicController.h"
#include "ui/HintPopup.h"
#include "ui/KeyBindings.h"
#include "ui/ScreenManager.h"
#include "ui/TextList.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace {

class HintPopupTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    render_.Define("bmp\\HUD\\Hint\\Top.tga", 200, 6);
    render_.Define("bmp\\HUD\\Hint\\Middle.tga", 200, 10);
    render_.Define("bmp\\HUD\\Hint\\Bottom.tga", 200, 6);
    render_.Define("bmp\\HUD\\btn.bmp", 100, 40);
    ScreenManager::Open(ScreenId::OptionsGame);
    screen_ = ScreenManager::Current();
    screen_->m_Cursor = FakeRenderer::Tex(render_.Define("cursor", 16, 16));
    button_ = new Control(300, 300, "btn.bmp", nullptr, nullptr);
    AppendControl(screen_->m_Controls, button_, true);
    screen_->SetControlHint(button_, "Thirty characters of hint text");  // 30 characters
    popup_ = screen_->m_HintPopup.get();
  }
  void Rest(int x, int y, float dt = 0.05f) {
    GetBasicController().SetCursor(x, y);
    popup_->Update(dt);
  }
  Window* screen_ = nullptr;
  Control* button_ = nullptr;
  HintPopup* popup_ = nullptr;
};

TEST_F(HintPopupTest, ShowsAfterRestingAndMovingRestarts) {
  ASSERT_NE(popup_, nullptr);
  Rest(320, 310);  // the cursor arrived
  Rest(320, 310);
  EXPECT_EQ(popup_->State(), 0);
  Rest(321, 310);  // one pixel: the wait starts over
  Rest(321, 310);
  EXPECT_EQ(popup_->State(), 0);
  Rest(321, 310);  // rested 0.1 s
  EXPECT_EQ(popup_->State(), 1);
  EXPECT_EQ(popup_->CurrentHint(), button_->m_Hint.get());
  // Over nothing: no hint ever shows.
  popup_->Reset();
  for (int i = 0; i < 10; ++i) Rest(10, 10);
  EXPECT_EQ(popup_->State(), 0);
}

TEST_F(HintPopupTest, SlidesOutStaysATenthOfASecondPerCharacterAndSlidesBack) {
  const float dt = 0.0625f;
  for (int i = 0; i < 3; ++i) Rest(320, 310, dt);
  ASSERT_EQ(popup_->State(), 1);
  int appearing = 0, shown = 0;
  while (popup_->State() == 1 && appearing < 100) {
    Rest(320, 310, dt);
    ++appearing;
  }
  EXPECT_LE(appearing, 5);  // a 0.2 s slide
  while (popup_->State() == 2 && shown < 1000) {
    Rest(320, 310, dt);
    ++shown;
  }
  EXPECT_EQ(shown, 48);  // 3 s
  EXPECT_EQ(popup_->State(), 3);
  int hiding = 0;
  while (popup_->State() == 3 && hiding < 100) {
    Rest(320, 310, dt);
    ++hiding;
  }
  EXPECT_EQ(popup_->State(), 4);
  EXPECT_LE(hiding, 6);
  // Resting on the same hint does not show it again.
  for (int i = 0; i < 10; ++i) Rest(320, 310, dt);
  EXPECT_EQ(popup_->State(), 4);
}

// Which side a hint slides from is looks only: showing hints leaves the game's
// generator where peers and recordings expect it.
TEST_F(HintPopupTest, ShowingAHintLeavesTheGameGeneratorAlone) {
  SeedRandom(1234);
  const std::uint32_t before = RandomState();
  for (int i = 0; i < 3; ++i) Rest(320, 310);
  ASSERT_EQ(popup_->State(), 1);
  popup_->Reset();
  for (int i = 0; i < 3; ++i) Rest(322, 312);
  EXPECT_EQ(RandomState(), before);
}

TEST_F(HintPopupTest, NearTheBottomLeftCornerItComesOutAboveAndRight) {
  button_->m_X = 0;
  button_->m_Y = 560;
  for (int i = 0; i < 3; ++i) Rest(5, 590);
  ASSERT_EQ(popup_->State(), 1);
  EXPECT_EQ(popup_->m_PopupX, 5 + 16);
  EXPECT_EQ(popup_->m_PopupY, 590 - popup_->m_PopupHeight);
  EXPECT_TRUE(popup_->m_Kind == smUp || popup_->m_Kind == smRight) << popup_->m_Kind;
  // 240 pixels of text, between the middle picture's width less 20 and twice that: 0.6 of it.
  EXPECT_EQ(popup_->m_PopupWidth, 144);
  // The first frame shows nothing of it yet: it starts behind its edge.
  render_.draws.clear();
  popup_->Update(0);
  const auto rects = render_.Calls("rect");
  for (const DrawCall& c : rects) EXPECT_TRUE(c.rect.right <= c.rect.left || c.rect.bottom <= c.rect.top);
}

TEST_F(HintPopupTest, ActionHintsShowTheBoundKeyAndChangesReset) {
  KeyBindings::Add(105, BoundAction::SnapLongBurst);  // Num 9
  screen_->SetControlHintAction(button_, "Snap shot", BoundAction::SnapLongBurst);
  for (int i = 0; i < 3; ++i) Rest(320, 310);
  ASSERT_EQ(popup_->State(), 1);
  EXPECT_EQ(popup_->m_Text->EntryText(0), "Snap shot (Num 9)");
  EXPECT_FLOAT_EQ(popup_->m_Duration, 0.9f);  // the hint text's own characters
  button_->SetHint("Another text");
  EXPECT_EQ(popup_->State(), 0);
  EXPECT_EQ(popup_->CurrentHint(), nullptr);
  button_->SetHint("Another text");  // the same text: nothing happens
  EXPECT_NE(button_->m_Hint, nullptr);
}

// A lazy hint made from a source that counts its changes: the text is made
// again once the count moved, and a hint on screen whose text changed starts
// the popup over.
TEST_F(HintPopupTest, ALazyHintFollowsItsSourcesChangeCount) {
  static std::string text;
  std::uint32_t version = 0;
  auto make = [](const void* source) { return *static_cast<const std::string*>(source); };
  text = "First";
  button_->SetLazyHint(make, &text, &version);
  for (int i = 0; i < 3; ++i) Rest(320, 310);
  ASSERT_EQ(popup_->State(), 1);
  EXPECT_EQ(popup_->m_Text->EntryText(0), "First");
  text = "Second";  // not counted: the made text stays
  ASSERT_TRUE(button_->m_Hint->Resolve());
  EXPECT_EQ(button_->m_Hint->m_Text, "First");
  ++version;
  button_->SetLazyHint(make, &text, &version);
  EXPECT_EQ(button_->m_Hint->m_Text, "Second");
  EXPECT_EQ(popup_->State(), 0);
  text = "Third";
  ++version;
  ASSERT_TRUE(button_->m_Hint->Resolve());
  EXPECT_EQ(button_->m_Hint->m_Text, "Third");
}

}  // namespace
