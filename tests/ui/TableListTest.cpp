#include <string>

#include "core/LocalStrings.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "ui/BasicController.h"
#include "ui/TableList.h"
#include "ui/UiTestSupport.h"

namespace {

class TableListTest : public UiTest {
 protected:
  // Two text columns of 80 pixels (10 characters): left-aligned and right-aligned.
  std::unique_ptr<TableList> Table() {
    static const TableColumn columns[3] = {
        {0, 80, 0, 0, 0, 1, 1},
        {0, 80, 2, 0, 0, 1, 1},
        {0, 40, 1, 0, 0, 1, 1},
    };
    return std::make_unique<TableList>(3, columns, 200, 60, 10, 20);
  }
  int AddRow(TableList& t, const char* a, std::uint32_t state = tcNormal) {
    TableCell cells[3] = {TableCell(a), TableCell(a), TableCell("c")};
    return t.AddRow(cells, state);
  }
  // A scrambled description file as the save code writes it.
  void WriteDescription(const char* name, const std::string& body) {
    std::filesystem::create_directories(dir_ / "Saves");
    TextWriter w(std::string("Saves\\") + name, true);
    w.WriteKey(body.c_str(), false);
    ASSERT_TRUE(w.Close());
  }
};

TEST_F(TableListTest, RowsAreLaidOutCutAndBounded) {
  auto t = Table();
  EXPECT_FLOAT_EQ(t->m_RowHeight, 12);  // 1.2 x the height of "l"
  AddRow(*t, "a rather long name");
  EXPECT_EQ(t->CellText(0, 0), "a rather l");  // left-aligned keeps its start
  EXPECT_EQ(t->CellText(1, 0), " long name");  // right-aligned keeps its end
  EXPECT_FLOAT_EQ(t->CellX(1, 0), 80);
  EXPECT_FLOAT_EQ(t->CellX(2, 0), 160 + (40 - 8) / 2.0f);  // centred
  EXPECT_EQ(t->RowId(0), 0);
  for (int i = 1; i < TableList::kMaxRows; ++i) AddRow(*t, "x");
  EXPECT_EQ(AddRow(*t, "81st"), TableList::kMaxRows);
  EXPECT_EQ(t->Count(), TableList::kMaxRows);
}

TEST_F(TableListTest, KeysSkipDisabledRowsAndClicksMark) {
  auto t = Table();
  AddRow(*t, "zero", tcDisabled);
  AddRow(*t, "one");
  AddRow(*t, "two", tcDisabled);
  AddRow(*t, "three");
  int current = 3;
  t->Select(3);
  t->OnKey(KeyCode(38), &current);  // over the disabled row
  EXPECT_EQ(current, 1);
  t->OnKey(KeyCode(38), &current);  // only disabled rows above: stays
  EXPECT_EQ(current, 1);
  t->OnKey(KeyCode(40), &current);
  EXPECT_EQ(current, 3);
  t->OnKey(KeyCode(40), &current);
  EXPECT_EQ(current, 3);

  // Multi-mark: clicks toggle the mark of the selected row.
  t->OnKey(InputCode::LeftClick, &current);
  EXPECT_EQ(t->RowState(3), tcMarked);
  EXPECT_EQ(t->TextColour(3, 0), tcMarkedSelected);
  t->OnKey(InputCode::LeftClick, &current);
  EXPECT_EQ(t->RowState(3), tcNormal);
  EXPECT_EQ(t->TextColour(3, 0), tcSelected);
  // A selected disabled row does not change.
  t->Select(2);
  t->OnKey(InputCode::LeftClick, &current);
  EXPECT_EQ(t->RowState(2), tcDisabled);
  EXPECT_EQ(t->TextColour(2, 0), tcSelectedDisabled);
  // Single mark: the click marks one row and makes it current.
  t->m_MultiMark = 0;
  t->Select(1);
  t->OnKey(InputCode::LeftClick, &current);
  EXPECT_EQ(current, 1);
  EXPECT_EQ(t->RowState(1), tcMarked);
  t->Select(3);
  t->OnKey(InputCode::LeftClick, &current);
  EXPECT_EQ(t->RowState(1), tcNormal);
  EXPECT_EQ(t->RowState(3), tcMarked);
  EXPECT_EQ(t->RowState(0), tcDisabled);
  EXPECT_EQ(t->TextColour(0, 0), tcDisabled);
}

TEST_F(TableListTest, RowsUnderPointsAndScroll) {
  auto t = Table();
  for (int i = 0; i < 8; ++i) AddRow(*t, std::to_string(i).c_str());
  EXPECT_EQ(t->HitRow(15, 21), 0);
  EXPECT_EQ(t->HitRow(15, 20 + 12 * 2 + 5), 2);
  EXPECT_EQ(t->HitRow(15, 79), 4);
  EXPECT_EQ(t->HitRow(5, 30), -1);
  EXPECT_EQ(t->HitColumn(50, 30), 0);
  EXPECT_EQ(t->HitColumn(165, 30), 1);  // past the first row's right-aligned text
  GetBasicController().SetCursor(15, 20 + 12 + 1);
  t->SelectAtCursor();
  EXPECT_EQ(t->m_Selected, 1);

  // Down past the visible rows scrolls by one row.
  int current = 4;
  t->Select(4);
  t->OnKey(KeyCode(40), &current);
  EXPECT_FLOAT_EQ(t->m_Offset, -12);
  render_.draws.clear();
  t->Draw(0);
  EXPECT_EQ(render_.Texts().front(), "1");  // row 0 is above the table now
}

TEST_F(TableListTest, SaveDescriptionRowsAndTheirPictureNames) {
  LoadLocalStringsFrom("none");  // local text 404 falls back
  auto t = Table();
  WriteDescription("good.dsc", "Save \"Morning\" Time \"17.05.2005 14:25\" Money 1200 Shot \"Saves\\Shots\\good.jpg\"");
  WriteDescription("poor.dsc", "Save \"Broke\" Time \"Noon\"");
  WriteDescription("evil.dsc", "Save \"x\" Time \"y\" Money 1 Shot \"..\\..\\etc\\passwd\"");
  WriteDescription("plain.dsc", "Save \"x\" Time \"y\" Money 1 Shot \"thumb.jpg\"");
  std::string name, shot;
  t->AddSaveFileRow("good.dsc", &name, &shot, "Saves\\");
  EXPECT_EQ(name, "Morning");
  EXPECT_EQ(shot, "Saves\\Shots\\good.jpg");
  EXPECT_EQ(t->CellText(0, 0), "Morning");
  EXPECT_EQ(t->RowState(0), 0xff000000u);

  t->AddSaveFileRow("poor.dsc", &name, &shot, "Saves\\");  // no Money: grey with the file name
  EXPECT_EQ(t->CellText(0, 1), "poor.dsc");
  EXPECT_EQ(t->RowState(1), tcDisabled);
  EXPECT_TRUE(shot.empty());

  t->AddSaveFileRow("evil.dsc", nullptr, &shot, "Saves\\");
  EXPECT_TRUE(shot.empty());  // a path out of the save folder is refused
  t->AddSaveFileRow("plain.dsc", nullptr, &shot, "Saves\\");
  EXPECT_EQ(shot, "Saves\\Shots\\thumb.jpg");
  t->AddSaveFileRow("missing.dsc", nullptr, &shot, "Saves\\");
  EXPECT_EQ(t->RowState(4), tcDisabled);

  for (const char* bad : {"", ".", "..", "a:b", "c\\d", "e/f", "g\x01"}) EXPECT_FALSE(IsPlainFileName(bad)) << bad;
  EXPECT_TRUE(IsPlainFileName("Shot 1.jpg"));
}

}  // namespace
