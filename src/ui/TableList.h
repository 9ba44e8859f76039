// Up to 80 rows in fixed columns of texts or pictures. Rows carry a state
// (normal, disabled, marked) that decides their colour together with the
// selection; the selection moves with the mouse and the Up and Down keys over
// disabled rows, and clicks mark rows. It is no control: its owner creates
// it, draws it and forwards input to it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "ui/InputCode.h"

class Control;
class Texture;
class TextReader;

struct TableColumn {
  std::uint8_t kind = 0;  // 0 text, anything else picture
  float width = 0;
  int align = 0;  // 0 left, 1 centred, 2 right
  int font = 0;
  float offsetY = 0;
  float scaleX = 1.0f, scaleY = 1.0f;
};

// One cell as the owner hands it over: a text or a picture.
struct TableCell {
  TableCell() = default;
  TableCell(const char* t) : text(t ? t : "") {}
  TableCell(const std::string& t) : text(t) {}
  TableCell(Texture* p) : picture(p) {}
  std::string text;
  Texture* picture = nullptr;
};

enum : std::uint32_t {
  tcNormal = 0xffffffffu,
  tcDisabled = 0xff8c8c8cu,
  tcMarked = 0xffae00e0u,
  tcSelected = 0xff00ff00u,
  tcSelectedDisabled = 0xff8c8c8cu,
  tcMarkedSelected = 0xffffff00u,
};

class TableList {
 public:
  static constexpr int kMaxRows = 80;

  TableList(int columnCount, const TableColumn* columns, int width, int height, int x, int y);
  TableList(int columnCount, const TableColumn* columns, const Control* frame, int marginX, int marginY);
  TableList(const TableList&) = delete;
  TableList& operator=(const TableList&) = delete;

  void Init(int columnCount, const TableColumn* columns, int width, int height, int x, int y, int gap);
  void SetRowHeight(float h) { m_RowHeight = h; }

  // Returns the row count; a full table takes no more rows. An id of -1
  // becomes the row's index.
  int AddRow(const TableCell* cells, std::uint32_t state, int id = -1);
  void SetRow(int index, const TableCell* cells);
  void SetCell(int column, int index, const char* text);
  void Clear();
  void Select(int index) { m_Selected = index; }
  void SelectAtCursor();
  int HitRow(int x, int y) const;
  int HitColumn(int x, int y) const;
  void SetCellData(int row, int column, const char* text);
  const char* FindCellData(int row, int column) const;
  // The text cell drawn in its own colour, whatever the row's state.
  void SetCellColour(int row, int column, std::uint32_t colour);
  // The cell data under a screen point (the rectangle's edges count as
  // inside, an edge between two rows or columns as the upper or left one;
  // the empty area below the last row gives that row), null outside the
  // table or where no data was stored.
  const char* EntryAt(int x, int y) const;
  void MarkRow(int index);
  // Up, Down and clicks (key 1); `current` is the owner's current index.
  bool OnKey(InputCode code, int* current);
  void Draw(float dt);

  // A save's description file (folder + file): name, time and money in black,
  // or the file name and "unreadable" in grey. The "Shot" picture name is
  // returned only when it is a plain file name (it is then meant inside the
  // save folder); `saveName` may be null.
  int AddSaveFileRow(const char* fileName, std::string* saveName, std::string* shotName, const char* folder);
  // The same from an open (descrambled) description.
  int AddSaveFileRow(TextReader& reader, const char* fileName, std::string* saveName, std::string* shotName);

  int Count() const { return m_Count; }
  const std::string& CellText(int column, int row) const { return m_Rows[row].cells[column].text; }
  float CellX(int column, int row) const { return m_Rows[row].x[column]; }
  std::uint32_t RowState(int row) const { return m_Rows[row].state; }
  int RowId(int row) const { return m_Rows[row].id; }
  // The colour a row's text cell is drawn in.
  std::uint32_t TextColour(int row, int column) const;

  float m_RowHeight = 0;
  int m_Width = 0, m_Height = 0;
  std::vector<TableColumn> m_Columns;
  float m_ScrollStep = 0;
  int m_TextX = 0, m_TextY = 0;
  float m_Tops[kMaxRows + 2] = {};
  int m_Selected = -1;
  int m_Gap = 0;
  int m_X = 0, m_Y = 0;
  float m_Offset = 0, m_Speed = 0;
  std::uint8_t m_ClickScrolling = 0;
  std::uint8_t m_MultiMark = 1;
  std::uint32_t m_StateNormal = tcNormal, m_StateDisabled = tcDisabled, m_StateMarked = tcMarked,
                m_StateSelected = tcSelected, m_StateSelectedDisabled = tcSelectedDisabled,
                m_StateMarkedSelected = tcMarkedSelected;

 private:
  struct Row {
    std::vector<TableCell> cells;
    std::vector<float> x;
    std::uint32_t state = tcNormal;
    int id = 0;
    std::vector<std::uint32_t> colours;
    std::vector<bool> colourSet;
  };
  struct CellData {
    int row, column;
    std::string text;
  };
  void LayoutRow(Row& row, const TableCell* cells);
  bool IsDisabledState(std::uint32_t s) const { return s == m_StateDisabled || s == m_StateSelectedDisabled; }

  Row m_Rows[kMaxRows];
  int m_Count = 0;
  std::vector<CellData> m_CellData;
};

// A count as the tables of figures show it: "%i" up to 1000, above "%iK"
// of the thousands.
std::string FormatCount(int value);

// The "Shot" name of a save description is usable: a plain file name, no
// folder part, no drive, no parent reference.
bool IsPlainFileName(const std::string& name);
