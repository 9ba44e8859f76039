/*
 * Shows the key bindings as a scrolling list and edits a copy of them. Build fills the rows from
 * KeyBindings, and AttachScroller then needs those rows to work out the scroll range. A click
 * selects the row under the cursor, and the next key press goes to that row through AssignKey.
 * Nothing reaches KeyBindings until Save writes the rows back, while Defaults replaces the
 * bindings first and rebuilds the rows from them. Draw also moves the scroller when a heading is
 * selected.
 */
#include "ui/KeyBindList.h"

#include <algorithm>
#include <cstring>

#include "core/LocalStrings.h"
#include "ui/ControllerLink.h"
#include "ui/MessageBox.h"
#include "ui/Scroller.h"

namespace {

// The caption is a string number. Its text is both what the row shows and what Save uses to look
// the action up again.
struct RowSpec {
  int kind;
  BoundAction action;
  int caption;
};

// The rows from top to bottom: kind, action, localised caption.
const RowSpec kRows[] = {
    {kbHeading, BoundAction::None, 327},
    {kbAction, BoundAction::SnapSingle, 326},
    {kbAction, BoundAction::SnapBurst, 325},
    {kbAction, BoundAction::SnapLongBurst, 324},
    {kbAction, BoundAction::QuickSingle, 323},
    {kbAction, BoundAction::QuickBurst, 322},
    {kbAction, BoundAction::QuickLongBurst, 321},
    {kbAction, BoundAction::CarefulLongBurst, 318},
    {kbAction, BoundAction::CarefulSingle, 317},
    {kbAction, BoundAction::CarefulBurst, 316},
    {kbAction, BoundAction::PreviousFireMode, 315},
    {kbAction, BoundAction::NextFireMode, 314},
    {kbAction, BoundAction::ForceAttack, 308},
    {kbAction, BoundAction::StopCrawling, 306},
    {kbAction, BoundAction::RaiseWeapons, 305},
    {kbAction, BoundAction::DropItem, 304},
    {kbAction, BoundAction::SpareAction, 978},
    {kbAction, BoundAction::PoseDown, 980},
    {kbAction, BoundAction::PoseUp, 979},
    {kbAction, BoundAction::LieDown, 303},
    {kbAction, BoundAction::Crouch, 302},
    {kbAction, BoundAction::Sneak, 301},
    {kbAction, BoundAction::Walk, 300},
    {kbAction, BoundAction::Run, 299},
    {kbAction, BoundAction::Sprint, 298},
    {kbAction, BoundAction::CancelOrders, 297},
    {kbModifier, BoundAction::WholeSquad, 296},
    {kbHeading, BoundAction::None, 295},
    {kbAction, BoundAction::SelectMember1, 294},
    {kbAction, BoundAction::SelectMember2, 293},
    {kbAction, BoundAction::SelectMember3, 292},
    {kbAction, BoundAction::SelectMember4, 291},
    {kbAction, BoundAction::SelectMember5, 290},
    {kbAction, BoundAction::SelectMember6, 289},
    {kbAction, BoundAction::NextMember, 288},
    {kbHeading, BoundAction::None, 287},
    {kbModifier, BoundAction::Take, 286},
    {kbAction, BoundAction::PutItemAway, 927},
    {kbAction, BoundAction::Inventory, 285},
    {kbAction, BoundAction::GroundItems, 284},
    {kbAction, BoundAction::Map, 283},
    {kbAction, BoundAction::ViewArea, 282},
    {kbAction, BoundAction::AimPoint, 281},
    {kbAction, BoundAction::SelectSquad, 926},
    {kbHeading, BoundAction::None, 280},
    {kbAction, BoundAction::CameraToSavedView, 987},
    {kbAction, BoundAction::LineOfFire, 969},
    {kbAction, BoundAction::CameraDown, 279},
    {kbAction, BoundAction::CameraUp, 278},
    {kbAction, BoundAction::CameraRight, 277},
    {kbAction, BoundAction::CameraLeft, 276},
    {kbAction, BoundAction::CameraBack, 275},
    {kbAction, BoundAction::CameraForward, 274},
    {kbModifier, BoundAction::FastCamera, 273},
    {kbHeading, BoundAction::None, 272},
    {kbAction, BoundAction::QuickSave, 271},
    {kbAction, BoundAction::QuickLoad, 270},
    {kbAction, BoundAction::SaveGame, 269},
    {kbAction, BoundAction::LoadGame, 268},
    {kbAction, BoundAction::Screenshot, 267},
    {kbAction, BoundAction::HardPauseOff, 1007},
    {kbAction, BoundAction::HardPauseOn, 266},
    {kbAction, BoundAction::Pause, 1006},
    {kbAction, BoundAction::Slower, 982},
    {kbAction, BoundAction::Faster, 981},
};

// Null for any other key, which KeyText turns into the "no key" text.
const char* ModifierName(int key) {
  switch (key) {
    case 16:
      return "Shift";
    case 17:
      return "Ctrl";
    case 18:
      return "Alt";
    default:
      return nullptr;
  }
}

}  // namespace

// A picture whose name is null stays null, and Draw leaves it out. The row picture sets the row
// height, on which scrolling and hit testing depend.
KeyBindList::KeyBindList(float designX, float designY, const char* top, const char* bottom, const char* frame,
                         const char* row, const char* selection, const char* unassignedRow, const char* heading)
    : Control(int(designX * UiScaleX()), int(designY * UiScaleY()), frame, nullptr, nullptr) {
  UiRenderer& r = UiRender();
  auto load = [&](const char* name) { return name ? r.LoadBmpTexture(name, "HUD\\") : nullptr; };
  m_Top = load(top);
  m_Bottom = load(bottom);
  m_RowPic = load(row);
  m_SelectionPic = load(selection);
  m_UnassignedPic = load(unassignedRow);
  m_HeadingPic = load(heading);
  m_RowHeight = PictureHeight(m_RowPic);
}

// The selection is an index into the rows, so it is dropped with them. The scroller is left as it
// was.
void KeyBindList::Build() {
  m_Rows.clear();
  m_Selected = -1;
  int number = 0;
  for (const RowSpec& spec : kRows) {
    KeyBindRow row;
    row.kind = spec.kind;
    row.number = float(number++);
    row.caption = GetLocalString(spec.caption, "");
    row.action = spec.action;
    if (spec.kind != kbHeading) {
      // Two answers mean "no key": kNoBoundKey (-99) when the action has no binding, and
      // kUnassignedKey (255) when it was saved without a key. Both become 255 in the row.
      int key = KeyBindings::KeyForAction(spec.action);
      // An action without a key counts as unassigned.
      if (key < 0 || key == kUnassignedKey) {
        row.key = kUnassignedKey;
        row.unassigned = 1;
      } else {
        row.key = key;
        // Modifier rows keep an empty name, because KeyText names their key from its number.
        if (spec.kind == kbAction) KeyBindings::KeyName(key, row.keyName);
      }
    }
    m_Rows.push_back(row);
  }
}

// Call after Build, since the range comes from the row count: 65 rows of height 20 with 14 visible
// give (65 - 14) * 20 = 1020. The position starts at the maximum, which is the top of the list.
void KeyBindList::AttachScroller(Scroller* s) {
  m_Scroller = s;
  if (!s) return;
  s->m_Min = 0;
  s->m_Max = s->m_Pos = float(int(m_Rows.size()) - kVisibleRows) * m_RowHeight;
  s->UpdateLayout();
}

// How far the list has moved up. The scroller runs the other way round: with a maximum of 1020,
// position 1020 gives 0 and position 0 gives 1020, the end of the list.
float KeyBindList::ScrollAmount() const { return m_Scroller ? m_Scroller->m_Max - m_Scroller->m_Pos : 0.0f; }

// Selects the row under the cursor, or clears the selection when the cursor is outside the strip
// between the top and bottom pictures. Headings can be selected too; Draw answers that by
// scrolling to them.
bool KeyBindList::RowAtCursor() {
  ControllerLink& c = UiController();
  const int cx = c.CursorX(), cy = c.CursorY();
  const float top = float(m_Y) + PictureHeight(m_Top);
  const float bottom = float(m_Y + m_Height) - PictureHeight(m_Bottom);
  if (cx >= m_X && cx < m_X + m_Width && float(cy) >= top && float(cy) < bottom && m_RowHeight > 0) {
    // With rows 20 high, a scroll of 50 and the cursor 15 below the strip's top, 65 / 20 gives row
    // 3.
    const int row = int((float(cy) - top + ScrollAmount()) / m_RowHeight);
    m_Selected = row >= 0 && row < RowCount() ? row : -1;
    return m_Selected >= 0;
  }
  m_Selected = -1;
  return false;
}

// Refuses the mouse buttons (1 to 6), Pause, Escape, Print Screen, the Windows, menu and sleep
// keys, the two lock keys 144 and 145, and the browser and media keys. The upper limit of 254 also
// keeps out kUnassignedKey, which would otherwise look like a row without a key.
bool KeyBindList::IsUnbindable(int key) {
  return (key >= 1 && key <= 6) || key == 19 || key == 27 || key == 44 || (key >= 91 && key <= 95) || key == 144 ||
         key == 145 || (key >= 166 && key <= 183) || key < 0 || key > 254;
}

// True means that a row was selected and the key is dealt with, even if the row did not accept it;
// false means that no row is selected.
bool KeyBindList::AssignKey(int key) {
  if (m_Selected < 0 || m_Selected >= RowCount()) return false;
  KeyBindRow& row = m_Rows[std::size_t(m_Selected)];
  const bool modifierKey = key == 16 || key == 17 || key == 18;
  if (row.kind == kbHeading) return true;
  // The two kinds of row exclude each other's keys: a modifier row takes just Shift, Ctrl or Alt,
  // and an action row takes anything but those.
  if (row.kind == kbModifier) {
    if (!modifierKey) return true;
  } else {
    if (modifierKey) return true;
    KeyBindings::KeyName(key, row.keyName);
  }
  row.unassigned = 0;
  row.key = key;
  // A key serves one row at a time. If M belongs to the map and is now given to the inventory, the
  // map's row loses its key and shows as unassigned.
  for (std::size_t i = 0; i < m_Rows.size(); ++i) {
    KeyBindRow& other = m_Rows[i];
    if (int(i) == m_Selected || other.kind == kbHeading || other.key != key) continue;
    other.unassigned = 1;
    other.key = kUnassignedKey;
    other.keyName[0] = 0;
  }
  return true;
}

bool KeyBindList::OnKey(InputCode code) {
  const int key = VirtualKey(code);
  if (code == InputCode::LeftClick) return RowAtCursor();
  // The mouse test is needed as well, because VirtualKey gives 0 for mouse events and IsUnbindable
  // lets 0 through. A refused key still counts as handled while a row is selected.
  if (IsMouseCode(code) || IsUnbindable(key)) return m_Selected >= 0;
  return AssignKey(key);
}

// The question comes before Clear, so declining leaves the current bindings untouched. After that
// the new ones are in force at once, whatever the file write returns.
bool KeyBindList::Save() {
  const bool gaps = std::any_of(m_Rows.begin(), m_Rows.end(),
                                [](const KeyBindRow& r) { return r.kind != kbHeading && r.unassigned; });
  if (gaps && MessageBoxWindow::Show(GetLocalString(1003, "Some actions have no key. Save anyway?"), mbYes | mbNo,
                                     true) != mbYes)
    return false;
  KeyBindings::Clear();
  for (const KeyBindRow& r : m_Rows) {
    if (r.kind == kbHeading) continue;
    BoundAction action = r.action;
    // The row's own action is the starting value and stays if the caption matches no action name,
    // for example when its text is empty.
    KeyBindings::ActionForCaption(r.caption.c_str(), &action);
    // Unassigned actions are stored too, with key 255, so the file remembers that the player left
    // them without a key.
    KeyBindings::AddBinding(r.unassigned ? kUnassignedKey : r.key, action);
  }
  return KeyBindings::Save();
}

// Changes the bindings in memory; the file keeps its contents until Save.
void KeyBindList::Defaults() {
  KeyBindings::LoadDefaults();
  Build();
}

// The index is not checked, so it must lie between 0 and RowCount() - 1.
std::string KeyBindList::KeyText(int i) const {
  const KeyBindRow& r = m_Rows[std::size_t(i)];
  const char* none = GetLocalString(265, "-");
  if (r.kind == kbModifier) {
    const char* name = r.unassigned ? nullptr : ModifierName(r.key);
    return name ? name : none;
  }
  if (r.unassigned || r.keyName[0] == 0) return none;
  return r.keyName;
}

void KeyBindList::Draw(float dt) {
  if (m_Hidden) return;
  Control::Draw(dt);
  UiRenderer& r = UiRender();
  // Moves by a fixed amount per call, regardless of dt. A heading near the end of the list cannot
  // rise to the first row, so reaching either limit ends the scroll and drops the selection;
  // otherwise the loop below would start it again.
  if (m_AutoScroll && m_Scroller) {
    m_Scroller->m_Pos += m_AutoScrollSpeed;
    if (m_Scroller->m_Pos < m_Scroller->m_Min || m_Scroller->m_Pos > m_Scroller->m_Max) {
      m_Scroller->m_Pos = std::clamp(m_Scroller->m_Pos, m_Scroller->m_Min, m_Scroller->m_Max);
      m_AutoScroll = 0;
      m_Selected = -1;
    }
  }
  const float listTop = float(m_Y) + PictureHeight(m_Top);
  const float bottomTop = float(m_Y + m_Height) - PictureHeight(m_Bottom);
  const int font = UiScreenWidth() > 800 ? 6 : 0;
  const int textH = r.GetTextHeight("I", font);
  const float xs = UiScaleX();
  float top = listTop - ScrollAmount();
  for (int i = 0; i < RowCount(); ++i, top += m_RowHeight) {
    const KeyBindRow& row = m_Rows[std::size_t(i)];
    // The speed set here takes effect on the next call. A heading 100 below the list's top with
    // rows 20 high gets -5: the position falls, the list rises 5 per call, and after 17 calls the
    // heading is 15 below the top and the scroll stops.
    if (i == m_Selected && row.kind == kbHeading && m_Scroller && m_RowHeight > 0) {
      // Scroll until the heading is the first visible row.
      if (top >= listTop && top < listTop + m_RowHeight) {
        m_AutoScroll = 0;
        m_Selected = -1;
      } else {
        m_AutoScroll = 1;
        m_AutoScrollSpeed = top < listTop ? 5.0f : -5.0f;
      }
    }
    // Rows that stick out partly under the top or bottom picture are still drawn.
    if (top < float(m_Y) || top >= bottomTop) continue;
    Texture* back = row.kind == kbHeading               ? m_HeadingPic
                    : (row.unassigned || row.key == -1) ? m_UnassignedPic
                                                        : m_RowPic;
    if (back) r.DrawSprite(back, float(m_X), top);
    if (i == m_Selected && m_SelectionPic) r.DrawSprite(m_SelectionPic, float(m_X), top);
    const int ty = int(top + (m_RowHeight - float(textH)) / 2);
    if (row.kind == kbHeading) {
      r.DrawText2D(m_X + 10, ty, row.caption.c_str(), 0xffffffffu, font);
    } else {
      r.DrawText2D(m_X + int(50 * xs), ty, row.caption.c_str(), 0xff000000u, font);
      r.DrawText2D(m_X + int(330 * xs), ty, KeyText(i).c_str(), 0xff000000u, font);
    }
  }
  // Drawn after the rows so that these pictures cover the parts of rows that reach under them.
  if (m_Bottom) r.DrawSprite(m_Bottom, float(m_X), bottomTop);
  if (m_Top) r.DrawSprite(m_Top, float(m_X), float(m_Y));
}
