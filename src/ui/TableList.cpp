/*
 * Lays out and draws a scrolling table of text and picture cells, and handles row choice by cursor
 * and keys. Init fixes the columns and row height; each added row is then cut and placed once by
 * LayoutRow, and its bottom edge is stored in m_Tops. Hit tests, key scrolling and Draw all add
 * m_Offset to these tops, so they agree on where a row is. A row's state is also its text colour.
 * Rows can be filled from a save file's description too.
 */
#include "ui/TableList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "platform/text/Encoding.h"
#include "ui/Control.h"
#include "ui/ControllerLink.h"
#include "ui/UiRender.h"

namespace {
constexpr int kUp = 38, kDown = 40;
constexpr std::size_t kMaxShotName = 79;
constexpr char kShotFolder[] = "Saves\\Shots\\";

// Compares without regard to case or slash direction, so "saves/shots/" matches the folder above.
// The closing separator must be present in both.
bool SameFolder(std::string a, const char* b) {
  std::replace(a.begin(), a.end(), '/', '\\');
  return plat::text::EqualNoCase(a, b);
}
}  // namespace

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and be
  // refused as control characters.
  for (unsigned char c : name)
    if (c < 0x20 || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
        c == '|')
      return false;
  return true;
}

TableList::TableList(int columnCount, const TableColumn* columns, int width, int height, int x, int y) {
  Init(columnCount, columns, width, height, x, y, 0);
}

// The margin is taken off once, so the table reaches the frame's right and bottom edges: a frame
// 300 wide at home x 50 with margin 10 gives x 60 and width 290, ending at 350. Without a frame
// the size is zero.
TableList::TableList(int columnCount, const TableColumn* columns, const Control* frame, int marginX, int marginY) {
  Init(columnCount, columns, frame ? frame->m_Width - marginX : 0, frame ? frame->m_Height - marginY : 0,
       (frame ? frame->m_HomeX : 0) + marginX, (frame ? frame->m_HomeY : 0) + marginY, 0);
}

void TableList::Init(int columnCount, const TableColumn* columns, int width, int height, int x, int y, int gap) {
  m_Columns.assign(columns, columns + std::max(0, columnCount));
  m_Width = width;
  m_Height = height;
  m_X = x;
  m_Y = y;
  m_Gap = gap;
  m_ScrollStep = 30.0f * UiScaleY();
  m_RowHeight = 0;
  UiRenderer& r = UiRender();
  // Only text columns count: font heights of 15 and 20 give rows of 24. A table with pictures
  // alone keeps row height 0 here.
  for (const TableColumn& c : m_Columns)
    if (c.kind == 0) m_RowHeight = std::max(m_RowHeight, 1.2f * float(r.GetTextHeight("l", c.font)));
}

// Reads one cell per column, so the caller's array must be at least that long. The stored text is
// the cut one. Positions are relative to the table's left edge: with widths 100 and 60 and gap 5,
// the second column starts at 105, and a right-aligned text 40 wide in it at 125.
void TableList::LayoutRow(Row& row, const TableCell* cells) {
  UiRenderer& r = UiRender();
  const std::size_t n = m_Columns.size();
  row.cells.assign(cells, cells + n);
  row.x.assign(n, 0.0f);
  float colX = 0;
  for (std::size_t c = 0; c < n; ++c) {
    const TableColumn& col = m_Columns[c];
    TableCell& cell = row.cells[c];
    if (col.kind != 0) {
      row.x[c] = colX;
    } else {
      // Cut until it fits: a right-aligned column keeps the text's end.
      std::string& t = cell.text;
      int w = r.GetTextWidth(t.c_str(), col.font);
      while (!t.empty() && float(w) > col.width) {
        if (col.align == 2)
          t.erase(0, 1);
        else
          t.pop_back();
        w = r.GetTextWidth(t.c_str(), col.font);
      }
      if (col.align == 1)
        row.x[c] = colX + (col.width - float(w)) / 2;
      else if (col.align == 2)
        row.x[c] = colX + col.width - float(w);
      else
        row.x[c] = colX;
    }
    colX += col.width + float(m_Gap);
  }
}

// Returns the row count, not the index: the new row is at the result minus one. A full table logs
// and returns the unchanged count. An id of -1 stands for the row's own index.
int TableList::AddRow(const TableCell* cells, std::uint32_t state, int id) {
  if (m_Count >= kMaxRows) {
    LogMessage(4, "Table full: row not added");
    return m_Count;
  }
  Row& row = m_Rows[m_Count];
  row = Row{};
  LayoutRow(row, cells);
  row.state = state;
  row.id = id == -1 ? m_Count : id;
  // m_Tops holds one entry more than there are rows; the last is the bottom of the content. With
  // row height 24, two rows give 0, 24, 48.
  m_Tops[m_Count + 1] = m_Tops[m_Count] + m_RowHeight;
  return ++m_Count;
}

// Replaces the contents only; the row's state, id and cell colours stay.
void TableList::SetRow(int index, const TableCell* cells) {
  if (index < 0 || index >= m_Count) return;
  LayoutRow(m_Rows[index], cells);
}

void TableList::SetCell(int column, int index, const char* text) {
  if (index < 0 || index >= m_Count || column < 0 || column >= int(m_Columns.size())) return;
  // A copy is needed because LayoutRow assigns into the row's own cells; handing it that same
  // storage would make the vector assign from itself.
  std::vector<TableCell> cells = m_Rows[index].cells;
  cells[std::size_t(column)] = TableCell(text);
  LayoutRow(m_Rows[index], cells.data());
}

void TableList::Clear() {
  for (int i = 0; i < m_Count; ++i) m_Rows[i] = Row{};
  std::fill(std::begin(m_Tops), std::end(m_Tops), 0.0f);
  m_Count = 0;
  m_Selected = -1;
  m_CellData.clear();
  m_Offset = m_Speed = 0;
}

// Inside the table's rectangle some row is always meant: space below a short list gives the last
// row. With m_Y 100, row height 24 and offset -24, y 110 lies between tops 100 and 124 and gives
// row 1.
int TableList::HitRow(int x, int y) const {
  if (m_Count == 0 || x < m_X || x >= m_X + m_Width || y < m_Y || y >= m_Y + m_Height) return -1;
  auto top = [&](int i) { return float(m_Y) + m_Tops[i] + m_Offset; };
  const float fy = float(y);
  if (fy <= top(0)) return 0;
  if (fy >= top(m_Count - 1)) return m_Count - 1;
  for (int i = 0; i < m_Count; ++i)
    if (top(i) <= fy && fy < top(i + 1)) return i;
  return -1;
}

// Searches from the right for the first start at or left of the point. The starts are those of row
// 0's contents, which for centred and right-aligned text depend on that row's text.
int TableList::HitColumn(int x, int y) const {
  if (m_Count == 0 || x < m_X || x >= m_X + m_Width || y < m_Y || y >= m_Y + m_Height) return -1;
  const std::vector<float>& xs = m_Rows[0].x;
  const float fx = float(x - m_X);
  for (std::size_t c = xs.size(); c-- > 0;)
    if (fx >= xs[c]) return int(c);
  return -1;
}

// A cursor outside the table sets -1 and so drops the selection. OnKey's click handling works on
// this value, so it has to be current before a click is passed on.
void TableList::SelectAtCursor() {
  ControllerLink& c = UiController();
  m_Selected = HitRow(c.CursorX(), c.CursorY());
}

// One entry per row and column: a second call replaces the text, and null is stored as empty. The
// indices aren't checked against the table, so data may be set before its row exists.
void TableList::SetCellData(int row, int column, const char* text) {
  for (CellData& d : m_CellData)
    if (d.row == row && d.column == column) {
      d.text = text ? text : "";
      return;
    }
  m_CellData.push_back(CellData{row, column, text ? text : ""});
}

// The pointer belongs to the stored entry; don't keep it past the next SetCellData or Clear.
const char* TableList::FindCellData(int row, int column) const {
  for (const CellData& d : m_CellData)
    if (d.row == row && d.column == column) return d.text.c_str();
  return nullptr;
}

// Thousands are cut, not rounded: 1000 stays "1000", 1001 and 1999 both give "1K".
std::string FormatCount(int value) {
  char text[24];
  if (value <= 1000)
    std::snprintf(text, sizeof text, "%i", value);
  else
    std::snprintf(text, sizeof text, "%iK", value / 1000);
  return text;
}

void TableList::SetCellColour(int row, int column, std::uint32_t colour) {
  if (row < 0 || row >= m_Count || column < 0 || std::size_t(column) >= m_Columns.size()) return;
  Row& r = m_Rows[row];
  r.colours.resize(m_Columns.size(), 0);
  // A separate flag marks a set colour, so that any value, 0 included, can be used as one.
  // TextColour puts it before selection, marks and disabled state.
  r.colourSet.resize(m_Columns.size(), false);
  r.colours[std::size_t(column)] = colour;
  r.colourSet[std::size_t(column)] = true;
}

// Unlike HitRow and HitColumn it counts the right and bottom borders as inside, and a point before
// the first start falls to row or column 0. Null also when the cell found has no data.
const char* TableList::EntryAt(int x, int y) const {
  if (m_Count == 0 || x < m_X || x > m_X + m_Width || y < m_Y || y > m_Y + m_Height) return nullptr;
  const float fy = float(y);
  int row = 0;
  for (int i = 1; i < m_Count; ++i)
    if (float(m_Y) + m_Tops[i] + m_Offset < fy) row = i;
  const std::vector<float>& xs = m_Rows[0].x;
  const float fx = float(x - m_X);
  int column = 0;
  for (std::size_t c = 1; c < xs.size(); ++c)
    if (xs[c] < fx) column = int(c);
  return FindCellData(row, column);
}

// An index outside the rows, such as -1, unmarks everything. Every other enabled row goes to
// m_StateNormal, so a colour given as its state in AddRow is lost; disabled rows keep theirs.
void TableList::MarkRow(int index) {
  for (int i = 0; i < m_Count; ++i) {
    Row& r = m_Rows[i];
    if (IsDisabledState(r.state)) continue;
    r.state = i == index ? m_StateMarked : m_StateNormal;
  }
}

std::uint32_t TableList::TextColour(int row, int column) const {
  const Row& r = m_Rows[row];
  if (std::size_t(column) < r.colourSet.size() && r.colourSet[std::size_t(column)])
    return r.colours[std::size_t(column)];
  const bool selected = row == m_Selected;
  const std::uint32_t s = r.state;
  if (s == m_StateDisabled || (s == m_StateSelectedDisabled && selected))
    return selected ? m_StateSelectedDisabled : m_StateDisabled;
  if (s == m_StateMarked || (s == m_StateMarkedSelected && selected))
    return selected ? m_StateMarkedSelected : m_StateMarked;
  if (selected) return m_StateSelected;
  // A state that matches none of the special values is itself the colour to draw with.
  return s;
}

bool TableList::OnKey(InputCode code, int* current) {
  const int key = VirtualKey(code);
  int dummy = m_Selected;
  // The caller's index, when given, is the starting point and is updated with the move; otherwise
  // a local copy of the selection serves and only m_Selected changes.
  int& cur = current ? *current : dummy;
  if (key == kUp || key == kDown) {
    if (m_Count == 0) return true;
    const int step = key == kUp ? -1 : 1;
    int i = cur + step;
    while (i >= 0 && i < m_Count && IsDisabledState(m_Rows[i].state)) i += step;
    // Reaching the end over disabled rows changes nothing, but the key still counts as handled.
    if (i < 0 || i >= m_Count) return true;  // stays where it was
    cur = i;
    m_Selected = i;
    if (!m_MultiMark) MarkRow(i);
    const float top = m_Tops[i] + m_Offset;
    if (key == kUp && top < 0) m_Offset = std::min(0.0f, m_Offset + m_RowHeight);
    // With height 100 and rows of 24, moving to row 4 gives a bottom of 120, so the offset drops
    // by 24 and the row ends at 96.
    if (key == kDown && m_Tops[i + 1] + m_Offset > float(m_Height)) m_Offset -= m_RowHeight;
    return true;
  }
  if (code == InputCode::LeftClick) {
    if (m_Selected < 0 || m_Selected >= m_Count) return false;
    Row& r = m_Rows[m_Selected];
    if (IsDisabledState(r.state)) return true;
    // With multiple marks a click toggles just this row and leaves the caller's index alone;
    // otherwise it moves the single mark. A click on a disabled row is swallowed.
    if (m_MultiMark) {
      r.state = r.state == m_StateMarked || r.state == m_StateMarkedSelected ? m_StateNormal : m_StateMarked;
    } else {
      MarkRow(m_Selected);
      cur = m_Selected;
    }
    return true;
  }
  return false;
}

void TableList::Draw(float dt) {
  if (m_ClickScrolling) {
    // Checked before the step: upward movement stops once the content's bottom is inside the
    // table, downward movement once the offset reaches 0.
    if ((m_Speed < 0 && m_Tops[m_Count] + m_Offset <= float(m_Height)) || (m_Speed > 0 && m_Offset >= 0)) {
      m_Speed = 0;
      m_ClickScrolling = 0;
    }
    m_Offset += dt * m_Speed;
  }
  UiRenderer& r = UiRender();
  for (int i = 0; i < m_Count; ++i) {
    const float top = m_Tops[i] + m_Offset;
    if (top >= float(m_Height)) break;
    // A row partly above the table is left out whole, while one that starts inside is drawn even
    // if it runs past the bottom.
    if (top < 0) continue;
    const Row& row = m_Rows[i];
    for (std::size_t c = 0; c < m_Columns.size(); ++c) {
      const TableColumn& col = m_Columns[c];
      const float x = float(m_X) + row.x[c] + float(m_TextX);
      const float y = float(m_TextY) + m_Tops[0] + col.offsetY + float(m_Y) + top;
      const TableCell& cell = row.cells[c];
      if (col.kind != 0) {
        if (cell.picture) r.DrawSpriteScaled(cell.picture, x, y, col.scaleX, col.scaleY);
      } else if (!cell.text.empty()) {
        r.DrawText2D(int(x), int(y), cell.text.c_str(), TextColour(i, int(c)), col.font);
      }
    }
  }
  if (!m_ClickScrolling) m_Offset += dt * m_Speed;
}

// The folder is joined as it stands, so it must end with a separator.
int TableList::AddSaveFileRow(const char* fileName, std::string* saveName, std::string* shotName, const char* folder) {
  std::string path = std::string(folder ? folder : "") + (fileName ? fileName : "");
  TextReader reader;
  reader.Open(path, true);
  return AddSaveFileRow(reader, fileName, saveName, shotName);
}

// The keywords are tried in the order Save, Time, Money, Shot. If any of the first three is
// missing, the row shows the file name and is added as disabled. The result is AddRow's count.
int TableList::AddSaveFileRow(TextReader& reader, const char* fileName, std::string* saveName, std::string* shotName) {
  std::string name, time;
  int money = 0;
  bool hasName = false, hasTime = false, hasMoney = false;
  if (reader.IsKeyword("Save", true)) {
    name = reader.ReadQuoted('"');
    hasName = true;
  }
  if (reader.IsKeyword("Time", true)) {
    time = reader.ReadQuoted('"');
    hasTime = true;
  }
  if (reader.IsKeyword("Money", true)) {
    money = reader.ReadInt();
    hasMoney = true;
  }
  // At least three cells for the values below, and one per column because LayoutRow reads that
  // many.
  std::vector<TableCell> cells(std::max<std::size_t>(3, m_Columns.size()));
  std::uint32_t state;
  if (hasName && hasTime && hasMoney) {
    cells[0] = TableCell(name);
    cells[1] = TableCell(time);
    cells[2] = TableCell(std::to_string(money) + "$");
    state = 0xff000000u;
  } else {
    const char* unreadable = GetLocalString(404, "?");
    cells[0] = TableCell(fileName ? fileName : "");
    cells[1] = TableCell(unreadable);
    cells[2] = TableCell(unreadable);
    state = m_StateDisabled;
  }
  // Without a name the caller's string keeps its old value, whereas the picture name is cleared in
  // every case.
  if (saveName && hasName) *saveName = name;
  if (shotName) shotName->clear();
  if (reader.IsKeyword("Shot", true)) {
    std::string shot = reader.ReadQuoted('"');
    // Only a picture of the saves' own picture folder: "Saves\Shots\" + a plain name.
    std::size_t cut = shot.find_last_of("\\/");
    std::string base = cut == std::string::npos ? shot : shot.substr(cut + 1);
    std::string dir = cut == std::string::npos ? std::string() : shot.substr(0, cut + 1);
    if (shot.size() <= kMaxShotName && IsPlainFileName(base) && (dir.empty() || SameFolder(dir, kShotFolder))) {
      // The path is rebuilt from the constant folder: "a.bmp" and "saves/shots/a.bmp" both give
      // "Saves\Shots\a.bmp". A name from another folder is logged and left empty, and the row is
      // added all the same.
      if (shotName) *shotName = kShotFolder + base;
    } else {
      LogMessage(5, "Save description %s: picture name refused", fileName ? fileName : "");
    }
  }
  return AddRow(cells.data(), state, -1);
}
