/*
 * Checks TextList from the outside: how it breaks text into lines, makes room for inline pictures,
 * drops old entries, saves and loads, and turns points and scroll positions into entries. The
 * expected numbers rest on the fake renderer's fixed font, 8 pixels for a character and 10 for a
 * line. Positions follow from the list's corner at 20, 40, and drawing is checked through the
 * calls the fake renderer recorded.
 */
#include <string>

#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "ui/BasicController.h"
#include "ui/Scroller.h"
#include "ui/TextList.h"
#include "ui/UiTestSupport.h"

namespace {

class TextListTest : public UiTest {
 protected:
  // 100 pixels wide (12 characters), 30 high (3 lines of 10).
  std::unique_ptr<TextList> List(int width = 100, int height = 30) {
    return std::make_unique<TextList>(width, height, 20, 40, 0);
  }
  void MakePicture(const std::string& path, int w, int h) {
    // The fake renderer makes up a 40 x 20 picture for a path it does not know, so it cannot play
    // a missing picture. The file written here is what tells star.bmp from none.bmp.
    sqtest::WriteFile(dir_ / "icons" / path, "picture");
    render_.Define("icons\\" + path, w, h);
  }
};

TEST_F(TextListTest, WrapsWordsCaretsAndIndents) {
  auto list = List();
  int lines = 0;
  // "the quick" is 9 characters or 72 pixels; with " brown" it would be 15 characters or 120
  // pixels, over the width of 100.
  EXPECT_EQ(list->Wrap("the quick brown fox jumps", 0, true, &lines, nullptr), "the quick\nbrown fox\njumps");
  EXPECT_EQ(lines, 3);
  EXPECT_EQ(list->Wrap("one^^two", 0, true, &lines, nullptr), "one\n\ntwo");
  EXPECT_EQ(lines, 3);
  // A caret at the end opens an empty last line, which counts.
  EXPECT_EQ(list->Wrap("a^", 0, true, &lines, nullptr), "a\n");
  EXPECT_EQ(lines, 2);
  list->m_Indent = 2;
  // The indent goes before the continuation lines only, and "  brown fox" still fits with 11
  // characters or 88 pixels.
  EXPECT_EQ(list->Wrap("the quick brown fox jumps", 0, true, &lines, nullptr), "the quick\n  brown fox\n  jumps");
  // A word wider than the list stands alone on its line.
  list->m_Indent = 0;
  EXPECT_EQ(list->Wrap("x abcdefghijklmnop y", 0, true, &lines, nullptr), "x\nabcdefghijklmnop\ny");
}

TEST_F(TextListTest, InlinePicturesOnlyInOwnTextsAndAtMostEleven) {
  MakePicture("star.bmp", 20, 25);  // 3 placeholders of 8 pixels, 3 lines of 10
  auto list = List(400, 100);
  list->AddLine("go <icons\\star.bmp> now <icons\\none.bmp>", 0xffffffffu, 0, 0);
  // Three placeholders cover 24 pixels for a picture 20 wide. The tag without a file stays as
  // text.
  EXPECT_EQ(list->EntryText(0), "go ``` now <icons\\none.bmp>");
  EXPECT_EQ(list->ContentHeight(), 30);  // the picture's height is reserved
  EXPECT_EQ(list->m_PictureCount, 1);

  render_.draws.clear();
  list->Draw(0);
  const auto texts = render_.Calls("text");
  // The placeholders are not drawn: the text is cut around them into two calls, with the picture
  // in the gap.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].what, "go ");
  EXPECT_EQ(texts[0].y, 40 + 10);  // text centred on the picture's lines
  EXPECT_EQ(texts[1].what, " now <icons\\none.bmp>");
  // The list's left edge, then "go " with 3 characters, then 3 placeholders.
  EXPECT_EQ(texts[1].x, 20 + 24 + 24);
  const auto pics = render_.Calls("rect");
  ASSERT_EQ(pics.size(), 1u);
  EXPECT_EQ(pics[0].what, "icons\\star.bmp");
  EXPECT_EQ(pics[0].x, 20 + 24);

  // Text that came from another player never loads pictures.
  list->AddLine("look <icons\\star.bmp>", 0xffffffffu, 0, 1, false);
  EXPECT_EQ(list->EntryText(1), "look <icons\\star.bmp>");
  EXPECT_EQ(list->m_PictureCount, 1);

  std::string many;
  // The first entry already holds a picture and the limit counts for the whole list, so it is
  // reached before all twelve tags are replaced.
  for (int i = 0; i < 12; ++i) many += "<icons\\star.bmp>";
  list->AddLine(many.c_str(), 0xffffffffu, 0, 2);
  EXPECT_EQ(list->m_PictureCount, TextList::kMaxPictures);
  EXPECT_NE(list->EntryText(2).find("<icons\\star.bmp>"), std::string::npos);
  list->Clear();
  EXPECT_EQ(list->m_PictureCount, 0);
}

TEST_F(TextListTest, EntriesSplitAtLineFeedsAndTheOldestGo) {
  auto list = List(100, 1000);
  EXPECT_EQ(list->AddLine("a\nb\nc", 0xff0000ffu, 0, 7), 3);
  EXPECT_EQ(list->EntryText(2), "c");
  EXPECT_EQ(list->EntryLink(2), 7);
  list->Clear();
  for (int i = 0; i < 81; ++i)
    list->AddLine(("line " + std::to_string(i)).c_str(), 0xff000000u + std::uint32_t(i), 0, TextList::kSameAsIndex);
  EXPECT_EQ(list->Count(), 80);
  EXPECT_EQ(list->EntryText(0), "line 1");
  EXPECT_EQ(list->EntryColour(0), 0xff000001u);
  EXPECT_EQ(list->EntryLink(0), 1);
  EXPECT_EQ(list->EntryTop(0), 0);
  EXPECT_EQ(list->EntryLink(79), 79);  // the index it was added at
  EXPECT_EQ(list->ContentHeight(), 800);

  // A list without width takes no text and reports no new entries.
  auto none = List(0, 30);
  EXPECT_EQ(none->AddLine("ignored", 0, 0, 0), 0);
  EXPECT_EQ(none->Count(), 0);
}

TEST_F(TextListTest, SaveAndLoadRewrapWithIndexLinks) {
  auto list = List();
  list->AddLine("the quick brown fox jumps", 0xff00ff00u, 0, 42);
  list->AddLine("second", 0xff00ff00u, 0, 43);
  {
    TextWriter w("phrases.txt", false);
    list->Save(w);
    ASSERT_TRUE(w.Close());
  }
  auto loaded = List();
  TextReader r("phrases.txt", false);
  loaded->Load(r);
  ASSERT_EQ(loaded->Count(), 2);
  EXPECT_EQ(loaded->EntryText(0), "the quick\nbrown fox\njumps");
  // Links 42 and 43 and the green colour do not come back: a loaded entry gets its index as link,
  // and the first one is white.
  EXPECT_EQ(loaded->EntryLink(0), 0);
  EXPECT_EQ(loaded->EntryLink(1), 1);
  EXPECT_EQ(loaded->EntryColour(0), 0xffffffffu);

  // A count beyond the data stops with the data.
  static const char kShort[] = "PhraseNum 1000000 \"only\"";
  TextReader m(kShort, sizeof(kShort) - 1, false);
  loaded->Load(m);
  // Loading replaces the two entries from before instead of adding to them.
  EXPECT_EQ(loaded->Count(), 1);
}

TEST_F(TextListTest, LinesUnderPointsSelectionAndScrolling) {
  auto list = List(100, 30);
  for (const char* t : {"first", "second", "third", "fourth"}) list->AddLine(t, 0xffffffffu, 0, 0);
  EXPECT_EQ(list->m_Speed, -list->m_Rate);  // the fourth entry reached the bottom
  EXPECT_EQ(list->LineAt(25, 45), 0);
  EXPECT_EQ(list->LineAt(25, 55), 1);
  // Row 69 is the last one inside: 69 - 40 = 29, which is still in the third line.
  EXPECT_EQ(list->LineAt(25, 69), 2);
  EXPECT_EQ(list->LineAt(19, 45), -1);  // left of the list
  // The value is the last index that cannot be selected: with 0, entry 1 is the first to answer.
  list->m_FirstSelectable = 0;
  EXPECT_EQ(list->LineAt(25, 45), -1);

  GetBasicController().SetCursor(25, 55);
  list->HoverAtCursor();
  EXPECT_EQ(list->m_Selected, 1);
  list->SelectNext();
  list->SelectNext();
  list->SelectNext();
  EXPECT_EQ(list->m_Selected, 3);
  list->SelectPrevious();
  list->SelectPrevious();
  list->SelectPrevious();
  EXPECT_EQ(list->m_Selected, 1);  // the first entry is a heading here

  // A scroll bar shows the newest entries; moving it moves the text.
  render_.Define("bmp\\HUD\\bar.bmp", 8, 30);
  Scroller bar(0, 0, "bar.bmp", nullptr);
  list->AttachScroller(&bar);
  EXPECT_EQ(bar.m_Hidden, 0);
  // The range is what does not fit, 40 pixels of content less 30 of list. The bar runs against the
  // offset: position 0 is offset -10 with the newest entries, position 10 is offset 0 with the
  // oldest.
  EXPECT_FLOAT_EQ(bar.m_Max, 10);
  EXPECT_FLOAT_EQ(bar.m_Pos, 0);
  list->ScrollFromScroller(&bar);
  EXPECT_FLOAT_EQ(list->m_Offset, -10);
  list->m_Offset = -50;
  // An offset beyond the end is pulled back to -10 before the bar takes it over.
  list->ScrollToScroller(&bar);
  EXPECT_FLOAT_EQ(bar.m_Pos, 0);
  EXPECT_FLOAT_EQ(list->m_Offset, -10);

  // The wheel moves the text within its ends and the bar follows.
  EXPECT_TRUE(list->ScrollByWheel(1, &bar));
  // A wheel amount of 1 is worth 30 pixels, so -10 + 30 stops at 0. Below, -0.1 gives -3, and -5
  // stops at -10.
  EXPECT_FLOAT_EQ(list->m_Offset, 0);
  EXPECT_FLOAT_EQ(bar.m_Pos, bar.m_Max);
  EXPECT_TRUE(list->ScrollByWheel(-0.1f, &bar));
  EXPECT_FLOAT_EQ(list->m_Offset, -3);
  EXPECT_TRUE(list->ScrollByWheel(-5));
  EXPECT_FLOAT_EQ(list->m_Offset, -10);
  auto shortList = List(100, 30);
  shortList->AddLine("fits", 0xffffffffu, 0, 0);
  EXPECT_FALSE(shortList->ScrollByWheel(1));

  // Following new entries: the content moves up until the last entry's bottom
  // meets the list's bottom.
  auto log = List(100, 30);
  log->m_FollowNew = 1;
  for (const char* t : {"1", "2", "3", "4"}) log->AddLine(t, 0xffffffffu, 0, 0);
  // One second in steps of 0.05, enough for the 10 pixels to go; the speed must then be 0 or the
  // text would run on.
  for (int i = 0; i < 20; ++i) log->Draw(0.05f);
  EXPECT_FLOAT_EQ(log->m_Offset, -10);
  EXPECT_EQ(log->m_Speed, 0);
  render_.draws.clear();
  log->Draw(0.05f);
  EXPECT_EQ(render_.Texts(), (std::vector<std::string>{"2", "3", "4"}));
}

}  // namespace
