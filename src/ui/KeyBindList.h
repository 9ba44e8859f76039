// The list of the Controls options page: one row per bindable action with the
// name of its key, grouped under headings, and three rows that choose a
// modifier key. The player clicks a row and presses a key to bind it; a key
// taken from another action leaves that action unassigned.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/Control.h"
#include "ui/InputCode.h"
#include "ui/KeyBindings.h"

class Scroller;

enum : int { kbAction = 0, kbHeading = 1, kbModifier = 2 };

struct KeyBindRow {
  int kind = kbAction;
  float number = 0;  // its index at creation
  std::string caption;
  char keyName[kKeyNameSize] = {};
  int key = kUnassignedKey;
  BoundAction action = BoundAction::None;
  std::uint8_t unassigned = 0;
};

class KeyBindList : public Control {
 public:
  static constexpr int kVisibleRows = 14;

  // Design-space position; pictures from "bmp\HUD\".
  KeyBindList(float designX, float designY, const char* top, const char* bottom, const char* frame, const char* row,
              const char* selection, const char* unassignedRow, const char* heading);

  void Draw(float dt) override;

  void Build();
  void AttachScroller(Scroller* s);
  bool OnKey(InputCode code);
  // Asks first when a row is unassigned; false when the player declines or the file cannot be written.
  bool Save();
  void Defaults();
  bool RowAtCursor();
  static bool IsUnbindable(int key);
  bool AssignKey(int key);

  int RowCount() const { return int(m_Rows.size()); }
  const KeyBindRow& Row(int i) const { return m_Rows[std::size_t(i)]; }
  // The text shown in a row's key column.
  std::string KeyText(int i) const;

  Texture* m_Top = nullptr;
  Texture* m_Bottom = nullptr;
  Texture* m_RowPic = nullptr;
  Texture* m_SelectionPic = nullptr;
  Texture* m_UnassignedPic = nullptr;
  Texture* m_HeadingPic = nullptr;
  Scroller* m_Scroller = nullptr;
  std::vector<KeyBindRow> m_Rows;  // top row first
  float m_RowHeight = 0;
  int m_Selected = -1;
  std::uint8_t m_AutoScroll = 0;
  float m_AutoScrollSpeed = 0;

 private:
  float ScrollAmount() const;
};
