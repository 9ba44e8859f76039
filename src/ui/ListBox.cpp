/*
 * Keeps up to kMaxItems texts in parallel arrays with their fonts and colours, and draws them as a
 * column under the box. Draw turns the cursor position into m_Highlighted while the list is open,
 * and SetExpanded turns that highlight into m_Chosen on closing. Both are indices into the arrays,
 * with -1 for none, so removing items has to adjust them.
 */
#include "ui/ListBox.h"

#include "core/Log.h"
#include "ui/ControllerLink.h"

namespace {
const char kFolder[] = "Menu\\Multiplayer\\SessionConfiguring\\";
}  // namespace

ListBox::ListBox(int x, int y)
    : Control(x, y, "Menu\\Multiplayer\\SessionConfiguring\\ListBox.sqb",
              "Menu\\Multiplayer\\SessionConfiguring\\ListBox_Pressed.sqb", nullptr) {
  m_Toggle = 1;
  UiRenderer& r = UiRender();
  m_Line = r.LoadBmpTexture((std::string(kFolder) + "ListBoxLineMap.sqb").c_str(), "HUD\\");
  m_SelectedLine = r.LoadBmpTexture((std::string(kFolder) + "ListBoxSelectedLineMap.sqb").c_str(), "HUD\\");
  m_OnPress = OnPress;
  m_OnRelease = OnRelease;
}

// Both the layout and the cursor test use the height of the line picture as their unit.
float ListBox::LineHeight() const { return PictureHeight(m_Line); }

bool ListBox::AddItem(const char* text, int font, std::uint32_t colour) {
  if (m_Count >= kMaxItems) {
    LogMessage(5, "List box full: item \"%s\" not added", text ? text : "");
    return false;
  }
  // A null text is stored as an empty item, and m_Chosen is left alone, so a newly filled list has
  // no choice until one is set.
  m_Items[m_Count] = text ? text : "";
  m_Fonts[m_Count] = font;
  m_Colours[m_Count] = colour;
  ++m_Count;
  return true;
}

void ListBox::Clear() {
  for (int i = 0; i < m_Count; ++i) m_Items[i].clear();
  m_Count = 0;
  // Resets the choice without calling m_OnChange.
  m_Chosen = m_Highlighted = -1;
}

void ListBox::RemoveItem(int index) {
  if (index < 0 || index >= m_Count) return;
  // Indices above the removed item follow their items.
  auto follow = [index](int& i) {
    if (i == index)
      i = -1;
    else if (i > index)
      --i;
  };
  // Removing index 2 turns 3 into 2 and 2 into -1, while 1 and -1 stay as they are.
  follow(m_Chosen);
  follow(m_Highlighted);
  for (int i = index; i + 1 < m_Count; ++i) {
    m_Items[i] = std::move(m_Items[i + 1]);
    m_Fonts[i] = m_Fonts[i + 1];
    m_Colours[i] = m_Colours[i + 1];
  }
  --m_Count;
  // The last slot is either the removed item or a moved-from string, so it is emptied explicitly.
  m_Items[m_Count].clear();
}

int ListBox::FindItem(const char* text) const {
  if (!text) return -1;
  // The comparison is exact and case-sensitive; among duplicates the lowest index wins.
  for (int i = 0; i < m_Count; ++i)
    if (m_Items[i] == text) return i;
  return -1;
}

void ListBox::SetExpanded(bool open) {
  // Only the change from open to closed commits a choice. The callback runs even if the same item
  // is picked again, and it runs before m_Open and m_Height change.
  if (m_Open && !open && m_Highlighted >= 0 && m_Highlighted < m_Count) {
    m_Chosen = m_Highlighted;
    if (m_OnChange) m_OnChange(this);
  }
  m_Open = m_PressedLook = open ? 1 : 0;
  const float line = LineHeight();
  m_Height = int(open ? float(m_Count + 1) * line : line);
}

void ListBox::OnPress(Control* c) {
  auto* box = static_cast<ListBox*>(c);
  box->SetExpanded(!box->m_PressedLook);
}

void ListBox::OnRelease(Control* c) {
  auto* box = static_cast<ListBox*>(c);
  box->SetExpanded(box->m_Hover != 0);
}

void ListBox::DrawItemText(int item, int line) {
  UiRenderer& r = UiRender();
  const int font = m_Fonts[item];
  const std::string text = r.EllipsizeText(m_Items[item].c_str(), font, int(float(m_Width) - 16.4f * UiScaleX()));
  const float lineHeight = LineHeight();
  const int w = r.GetTextWidth(text.c_str(), font);
  const int h = r.GetTextHeight(text.c_str(), font);
  const int x = m_X + int((PictureWidth(m_Line) - float(w)) / 2);
  const int y = m_Y + int(float(line) * lineHeight + (lineHeight - float(h)) / 2);
  r.DrawText2D(x, y, text.c_str(), m_Colours[item], font);
}

void ListBox::Draw(float dt) {
  if (m_Hidden) return;
  m_PressedLook = m_Open;
  Control::Draw(dt);
  // Without a valid choice the open column is not drawn and the highlight is not updated either.
  if (m_Chosen < 0 || m_Chosen >= m_Count) return;
  const float line = LineHeight();
  if (m_Open && line > 0) {
    ControllerLink& controller = UiController();
    const int cx = controller.CursorX(), cy = controller.CursorY();
    if (cx >= m_X && cx < m_X + m_Width && cy >= m_Y && cy < m_Y + m_Height) {
      int h = int(float(cy - m_Y) / line) - 1;
      m_Highlighted = h >= 0 && h < m_Count ? h : -1;
    }
    UiRenderer& r = UiRender();
    float top = float(m_Y);
    for (int i = 0; i < m_Count; ++i) {
      top = float(int(top + line));
      Texture* pic = i == m_Highlighted ? m_SelectedLine : m_Line;
      if (pic) r.DrawSprite(pic, float(m_X), top);
      DrawItemText(i, i + 1);
    }
  }
  DrawItemText(m_Chosen, 0);
}
