// The drop-down choice: a closed box shows the chosen item; a press opens a
// column of item lines below it; closing the list over a highlighted line
// makes it the choice and calls the owner's change callback.
#pragma once
#include <cstdint>
#include <string>

#include "ui/Control.h"

class ListBox : public Control {
 public:
  static constexpr int kMaxItems = 30;
  using ChangeCallback = void (*)(ListBox*);

  ListBox(int x, int y);

  void Draw(float dt) override;

  // False (and logged) when the list is full.
  bool AddItem(const char* text, int font, std::uint32_t colour);
  void Clear();
  void RemoveItem(int index);
  int FindItem(const char* text) const;
  void SetExpanded(bool open);
  float LineHeight() const;
  void DrawItemText(int item, int line);

  static void OnPress(Control* c);
  static void OnRelease(Control* c);

  std::uint8_t m_Open = 0;
  std::string m_Items[kMaxItems];
  int m_Fonts[kMaxItems] = {};
  std::uint32_t m_Colours[kMaxItems] = {};
  Texture* m_Line = nullptr;
  Texture* m_SelectedLine = nullptr;
  int m_Chosen = -1;
  int m_Highlighted = -1;
  ChangeCallback m_OnChange = nullptr;
  int m_Count = 0;
};
