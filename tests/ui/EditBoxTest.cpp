#include <string>

#include "ui/BasicController.h"
#include "ui/EditBox.h"
#include "ui/UiTestSupport.h"

namespace {

constexpr int kLeft = 37, kRight = 39, kDelete = 46, kBack = 8, kHome = 36, kEnd = 35, kCtrl = 0x11;

class EditBoxTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    render_.Define("bmp\\hud\\caret.bmp", 2, 12);
    box_ = std::make_unique<EditBox>(10, 20, 4, 2, 80, "edit.bmp", "caret.bmp", 0, 0xffffffffu);
    box_->SetFocus(true);
  }
  // Types a character as the window layer delivers it, then hands the key to the box.
  bool Type(char c) {
    const int vk = c >= 'a' && c <= 'z' ? c - 32 : (unsigned char)c;
    TypeKey(vk, (unsigned char)c);
    return box_->OnChar(vk);
  }
  void TypeText(const std::string& s) {
    for (char c : s) Type(c);
  }
  bool Key(int vk) {
    TypeKey(vk, -1);
    return box_->OnChar(vk);
  }
  std::unique_ptr<EditBox> box_;
};

TEST_F(EditBoxTest, TypingInsertsAtTheCaretUpToTheMaximum) {
  TypeText("helo");
  EXPECT_STREQ(box_->Text(), "helo");
  EXPECT_EQ(box_->m_Cursor, 4);
  Key(kLeft);
  EXPECT_TRUE(Type('l'));
  EXPECT_STREQ(box_->Text(), "hello");
  EXPECT_EQ(box_->m_Cursor, 4);
  // Cyrillic letters of code page 1251 are accepted, control characters not.
  TypeKey('Q', 0xE0);
  EXPECT_TRUE(box_->OnChar('Q'));
  TypeKey('Q', 0x07);
  EXPECT_FALSE(box_->OnChar('Q'));

  box_->m_MaxLength = 6;
  EXPECT_FALSE(Type('x'));  // full: no change, not used
  EXPECT_EQ(box_->Length(), 6);
  EXPECT_TRUE(Key(kBack));  // editing keys still work
  EXPECT_EQ(box_->Length(), 5);

  box_->SetText("a much longer text than six");
  EXPECT_STREQ(box_->Text(), "a much");
  EXPECT_EQ(box_->m_Cursor, 0);
  std::string huge(1000, 'z');
  box_->m_MaxLength = 5000;  // even a careless maximum keeps to the buffer
  box_->SetText(huge.c_str());
  EXPECT_EQ(box_->Length(), EditBox::kBufferSize - 1);
}

TEST_F(EditBoxTest, DigitsOnlyNoFocusAndReadOnly) {
  box_->m_DigitsOnly = 1;
  EXPECT_FALSE(Type('a'));
  EXPECT_TRUE(Type('7'));
  EXPECT_STREQ(box_->Text(), "7");
  box_->m_ReadOnly = 1;
  EXPECT_FALSE(Type('8'));
  EXPECT_FALSE(Key(kBack));
  box_->m_ReadOnly = 0;
  box_->SetFocus(false);
  EXPECT_FALSE(Type('8'));
  EXPECT_STREQ(box_->Text(), "7");
}

TEST_F(EditBoxTest, CaretMovesByCharactersAndWords) {
  box_->SetText("alpha beta");
  box_->m_Cursor = 9;  // the last letter
  HoldKey(kCtrl, true);
  EXPECT_TRUE(Key(kLeft));
  EXPECT_EQ(box_->m_Cursor, 6);  // start of "beta"
  Key(kLeft);
  EXPECT_EQ(box_->m_Cursor, 0);  // start of "alpha"
  Key(kRight);
  EXPECT_EQ(box_->m_Cursor, 6);
  Key(kRight);
  EXPECT_EQ(box_->m_Cursor, 10);  // never past the end
  HoldKey(kCtrl, false);
  Key(kRight);
  EXPECT_EQ(box_->m_Cursor, 10);
  Key(kHome);
  EXPECT_EQ(box_->m_Cursor, 0);
  EXPECT_TRUE(Key(kBack));  // at 0: used, nothing changes
  EXPECT_STREQ(box_->Text(), "alpha beta");
  EXPECT_TRUE(Key(kDelete));
  EXPECT_STREQ(box_->Text(), "lpha beta");
  Key(kEnd);
  EXPECT_EQ(box_->m_Cursor, 9);
  EXPECT_TRUE(Key(kDelete));  // at the end: nothing to delete
  EXPECT_STREQ(box_->Text(), "lpha beta");
  EXPECT_FALSE(Key(0x70));  // F1 is no editing key
}

TEST_F(EditBoxTest, LongTextKeepsTheCaretVisibleAndClipsCharacters) {
  TypeText("abcdefghijklmno");  // 15 characters of 8 pixels in 80 pixels
  EXPECT_EQ(box_->m_Scroll, 40);
  render_.draws.clear();
  box_->Draw(0);
  std::string shown;
  for (const DrawCall& c : render_.Calls("text")) shown += c.what;
  EXPECT_EQ(shown, "fghijklmno");
  EXPECT_EQ(render_.Calls("text").front().x, 10 + 4);
  const auto sprites = render_.Calls("sprite");
  ASSERT_EQ(sprites.size(), 2u);  // background and caret
  EXPECT_FLOAT_EQ(sprites[1].x, 10 + 4 + 120 - 40 - 1);
  // Home scrolls back to the start.
  Key(kHome);
  EXPECT_EQ(box_->m_Scroll, 0);
}

TEST_F(EditBoxTest, PasswordBoxDrawsStarsAndClicksPlaceTheCaret) {
  box_->m_Password = 1;
  TypeText("Wm1");
  render_.draws.clear();
  box_->Draw(0);
  std::string shown;
  for (const DrawCall& c : render_.Calls("text")) shown += c.what;
  EXPECT_EQ(shown, "***");
  box_->m_Password = 0;
  // A click 20 pixels into the text lands after the third character (prefix 24 >= 20).
  box_->SetText("abcdef");
  GetBasicController().SetCursor(10 + 4 + 20, 25);
  EditBox::OnPress(box_.get());
  EXPECT_EQ(box_->m_Cursor, 3);
  GetBasicController().SetCursor(500, 25);
  EditBox::OnPress(box_.get());
  EXPECT_EQ(box_->m_Cursor, 6);
  box_->m_Disabled = 1;
  box_->Draw(0);
  EXPECT_EQ(box_->m_Focus, 0);  // a disabled box loses the focus
}

// The save screen's name box: no \ / : * ? " < > | and no control byte, as typed.
TEST_F(EditBoxTest, AFileNameBoxRefusesWhatAFileNameCannotHold) {
  box_->m_FileNameOnly = 1;
  for (char c : std::string("\\/:*?\"<>|")) EXPECT_FALSE(box_->AcceptsCharacter((unsigned char)c)) << c;
  for (int c : {0, 1, 9, 10, 13, 31, 127}) EXPECT_FALSE(box_->AcceptsCharacter(c)) << c;
  for (int c : {int(' '), int('a'), int('Z'), int('0'), int('_'), int('-'), int('.'), 0xC0, 0xFF})
    EXPECT_TRUE(box_->AcceptsCharacter(c)) << c;
  TypeText("a/b?c");
  EXPECT_STREQ(box_->Text(), "abc");
}

}  // namespace
