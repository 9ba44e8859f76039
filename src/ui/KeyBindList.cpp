#include "ui/KeyBindList.h"

#include <algorithm>
#include <cstring>

#include "core/LocalStrings.h"
#include "ui/ControllerLink.h"
#include "ui/MessageBox.h"
#include "ui/Scroller.h"

namespace {

struct RowSpec {
  int kind;
  int action;
  int caption;
};

// The rows from top to bottom: kind, action, localised caption.
const RowSpec kRows[] = {
    {kbHeading, 0, 327},     {kbAction, -151, 326},   {kbAction, -152, 325},   {kbAction, -153, 324},
    {kbAction, -154, 323},   {kbAction, -155, 322},   {kbAction, -156, 321},   {kbAction, -159, 318},
    {kbAction, -157, 317},   {kbAction, -158, 316},   {kbAction, -163, 315},   {kbAction, -162, 314},
    {kbAction, -146, 308},   {kbAction, -150, 306},   {kbAction, -111, 305},   {kbAction, -164, 304},
    {kbAction, -168, 978},   {kbAction, -170, 980},   {kbAction, -169, 979},   {kbAction, -110, 303},
    {kbAction, -108, 302},   {kbAction, -140, 301},   {kbAction, -107, 300},   {kbAction, -109, 299},
    {kbAction, -139, 298},   {kbAction, -113, 297},   {kbModifier, -129, 296}, {kbHeading, 0, 295},
    {kbAction, -130, 294},   {kbAction, -131, 293},   {kbAction, -132, 292},   {kbAction, -133, 291},
    {kbAction, -134, 290},   {kbAction, -135, 289},   {kbAction, -114, 288},   {kbHeading, 0, 287},
    {kbModifier, -148, 286}, {kbAction, -166, 927},   {kbAction, -117, 285},   {kbAction, -149, 284},
    {kbAction, -116, 283},   {kbAction, -106, 282},   {kbAction, -147, 281},   {kbAction, -165, 926},
    {kbHeading, 0, 280},     {kbAction, -173, 987},   {kbAction, -167, 969},   {kbAction, -105, 279},
    {kbAction, -104, 278},   {kbAction, -103, 277},   {kbAction, -102, 276},   {kbAction, -101, 275},
    {kbAction, -100, 274},   {kbModifier, -128, 273}, {kbHeading, 0, 272},     {kbAction, -122, 271},
    {kbAction, -124, 270},   {kbAction, -126, 269},   {kbAction, -127, 268},   {kbAction, -125, 267},
    {kbAction, -175, 1007},  {kbAction, -174, 266},   {kbAction, -112, 1006},  {kbAction, -172, 982},
    {kbAction, -171, 981},
};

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
      int key = KeyBindings::KeyForAction(spec.action);
      // An action without a key counts as unassigned.
      if (key < 0 || key == kUnassignedKey) {
        row.key = kUnassignedKey;
        row.unassigned = 1;
      } else {
        row.key = key;
        if (spec.kind == kbAction) KeyBindings::KeyName(key, row.keyName);
      }
    }
    m_Rows.push_back(row);
  }
}

void KeyBindList::AttachScroller(Scroller* s) {
  m_Scroller = s;
  if (!s) return;
  s->m_Min = 0;
  s->m_Max = s->m_Pos = float(int(m_Rows.size()) - kVisibleRows) * m_RowHeight;
  s->UpdateLayout();
}

float KeyBindList::ScrollAmount() const { return m_Scroller ? m_Scroller->m_Max - m_Scroller->m_Pos : 0.0f; }

bool KeyBindList::RowAtCursor() {
  ControllerLink& c = UiController();
  const int cx = c.CursorX(), cy = c.CursorY();
  const float top = float(m_Y) + PictureHeight(m_Top);
  const float bottom = float(m_Y + m_Height) - PictureHeight(m_Bottom);
  if (cx >= m_X && cx < m_X + m_Width && float(cy) >= top && float(cy) < bottom && m_RowHeight > 0) {
    const int row = int((float(cy) - top + ScrollAmount()) / m_RowHeight);
    m_Selected = row >= 0 && row < RowCount() ? row : -1;
    return m_Selected >= 0;
  }
  m_Selected = -1;
  return false;
}

bool KeyBindList::IsUnbindable(int key) {
  return (key >= 1 && key <= 6) || key == 19 || key == 27 || key == 44 || (key >= 91 && key <= 95) || key == 144 ||
         key == 145 || (key >= 166 && key <= 183) || key < 0 || key > 254;
}

bool KeyBindList::AssignKey(int key) {
  if (m_Selected < 0 || m_Selected >= RowCount()) return false;
  KeyBindRow& row = m_Rows[std::size_t(m_Selected)];
  const bool modifierKey = key == 16 || key == 17 || key == 18;
  if (row.kind == kbHeading) return true;
  if (row.kind == kbModifier) {
    if (!modifierKey) return true;
  } else {
    if (modifierKey) return true;
    KeyBindings::KeyName(key, row.keyName);
  }
  row.unassigned = 0;
  row.key = key;
  for (std::size_t i = 0; i < m_Rows.size(); ++i) {
    KeyBindRow& other = m_Rows[i];
    if (int(i) == m_Selected || other.kind == kbHeading || other.key != key) continue;
    other.unassigned = 1;
    other.key = kUnassignedKey;
    other.keyName[0] = 0;
  }
  return true;
}

bool KeyBindList::OnKey(int key) {
  if (key == 1) return RowAtCursor();
  if (IsUnbindable(key)) return m_Selected >= 0;
  return AssignKey(key);
}

bool KeyBindList::Save() {
  const bool gaps = std::any_of(m_Rows.begin(), m_Rows.end(),
                                [](const KeyBindRow& r) { return r.kind != kbHeading && r.unassigned; });
  if (gaps && MessageBoxWindow::Show(GetLocalString(1003, "Some actions have no key. Save anyway?"), mbYes | mbNo,
                                     true) != mbYes)
    return false;
  KeyBindings::Clear();
  for (const KeyBindRow& r : m_Rows) {
    if (r.kind == kbHeading) continue;
    int action = r.action;
    KeyBindings::ActionForCaption(r.caption.c_str(), &action);
    KeyBindings::AddBinding(r.unassigned ? kUnassignedKey : r.key, action);
  }
  return KeyBindings::Save();
}

void KeyBindList::Defaults() {
  KeyBindings::LoadDefaults();
  Build();
}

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
  if (m_Bottom) r.DrawSprite(m_Bottom, float(m_X), bottomTop);
  if (m_Top) r.DrawSprite(m_Top, float(m_X), float(m_Y));
}
