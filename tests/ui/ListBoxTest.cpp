#include "game/GameModes.h"
#include "ui/BasicController.h"
#include "ui/ListBox.h"
#include "ui/ScreenManager.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace {

int g_changes = 0;
void Changed(ListBox*) { ++g_changes; }

class ListBoxTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    const std::string folder = "bmp\\HUD\\Menu\\Multiplayer\\SessionConfiguring\\";
    render_.Define(folder + "ListBox.sqb", 100, 20);
    render_.Define(folder + "ListBoxLineMap.sqb", 100, 20);
    ScreenManager::Open(ScreenId::SkirmishSetup);
    box_ = new ListBox(50, 100);
    AppendControl(ScreenManager::Current()->m_Controls, box_, true);
    box_->m_OnChange = Changed;
    // The counter outlives a fixture, so the count of an earlier test must not leak in.
    g_changes = 0;
    for (const char* name : {"Alpha", "Bravo", "Charlie"}) box_->AddItem(name, 1, 0xffffffffu);
    box_->m_Chosen = 0;
  }
  ListBox* box_ = nullptr;
};

TEST_F(ListBoxTest, PressOnALineChoosesItAndTheFollowingReleaseLeavesItClosed) {
  ClickAt(60, 105);  // press and release on the closed box: it stays open
  EXPECT_EQ(box_->m_Open, 1);
  // The header and three items: 4 lines of 20 make 80 pixels.
  EXPECT_EQ(box_->m_Height, 4 * 20);
  // The third line (y 140..160) is item 1.
  GetBasicController().SetCursor(60, 145);
  ScreenManager::Draw(0);
  EXPECT_EQ(box_->m_Highlighted, 1);
  ClickAt(60, 145);
  EXPECT_EQ(box_->m_Open, 0);
  EXPECT_EQ(box_->m_Chosen, 1);
  EXPECT_EQ(g_changes, 1);
  EXPECT_EQ(box_->m_Height, 20);
}

TEST_F(ListBoxTest, ClosingWithoutHighlightKeepsTheChoice) {
  box_->SetExpanded(true);
  box_->m_Highlighted = -1;
  box_->SetExpanded(false);
  EXPECT_EQ(box_->m_Chosen, 0);
  EXPECT_EQ(g_changes, 0);
}

TEST_F(ListBoxTest, RemovingAndRefusingItems) {
  box_->m_Chosen = 1;
  box_->m_Highlighted = 2;
  box_->RemoveItem(0);  // later indices follow their items
  EXPECT_EQ(box_->m_Count, 2);
  EXPECT_EQ(box_->m_Items[0], "Bravo");
  EXPECT_EQ(box_->m_Chosen, 0);
  EXPECT_EQ(box_->m_Highlighted, 1);
  box_->RemoveItem(0);  // the chosen item: no choice left
  EXPECT_EQ(box_->m_Chosen, -1);
  render_.draws.clear();
  box_->Draw(0);
  EXPECT_TRUE(render_.Texts().empty());
  // One item is left, yet the open box is expected to draw no text either while nothing is chosen.
  box_->SetExpanded(true);
  render_.draws.clear();
  box_->Draw(0);
  EXPECT_TRUE(render_.Texts().empty());

  EXPECT_EQ(box_->FindItem("Charlie"), 0);
  EXPECT_EQ(box_->FindItem("charlie"), -1);
  box_->Clear();
  for (int i = 0; i < ListBox::kMaxItems; ++i) EXPECT_TRUE(box_->AddItem("x", 0, 0));
  EXPECT_FALSE(box_->AddItem("31st", 0, 0));
  EXPECT_EQ(box_->m_Count, ListBox::kMaxItems);
}

TEST_F(ListBoxTest, ItemTextsAreShortenedAndCentred) {
  // These 28 characters of 8 pixels need 224; the 83.6 available hold 10, three of them dots.
  box_->m_Items[0] = "A very long item name indeed";
  render_.draws.clear();
  box_->Draw(0);
  const auto texts = render_.Calls("text");
  ASSERT_EQ(texts.size(), 1u);
  // At most 100 - 16.4 pixels: 7 characters and "..." (80 pixels).
  EXPECT_EQ(texts[0].what, "A very ...");
  EXPECT_EQ(texts[0].x, 50 + (100 - 80) / 2);
  EXPECT_EQ(texts[0].y, 100 + (20 - 10) / 2);
}

}  // namespace
