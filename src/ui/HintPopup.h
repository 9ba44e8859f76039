// The hover hint of a window: when the cursor rests on a control with a hint,
// a framed popup with the text slides out beside the cursor, stays for a time
// that grows with the text's length, and slides back; moving to another
// control hides it and starts over. The owning screen calls Update once per
// frame from its drawing.
#pragma once
#include <memory>

#include "ui/Control.h"

class TextList;

// Steps the slide of a list of controls by whole pixels at a rate.
struct SlideMotion {
  float rate = 0;  // pixels per second
  float time = 0;
  bool finished = true;
  void Step(ControlLink* list, float dt);
};

class HintPopup {
 public:
  using Lookup = HintText* (*)(int x, int y);

  explicit HintPopup(int font, Lookup lookup = nullptr);
  ~HintPopup();
  HintPopup(const HintPopup&) = delete;
  HintPopup& operator=(const HintPopup&) = delete;

  void Update(float dt);
  void Reset();
  const HintText* CurrentHint() const { return m_Current; }
  int State() const { return m_State; }

  void Build();
  void Compose();
  void Place();
  void StartHide();
  static int PopupWidth(const HintText* hint, int font);

  std::unique_ptr<TextList> m_Text;
  Control* m_Popup = nullptr;  // owned through m_List
  ControlLink* m_List = nullptr;
  Texture* m_Picture = nullptr;  // owned
  SlideMotion m_Motion;
  int m_CursorX = 0, m_CursorY = 0;
  float m_Timer = 0;
  float m_Duration = 0;
  int m_PopupWidth = 0, m_PopupHeight = -1;
  int m_PopupX = 0, m_PopupY = 0;    // fully shown position
  int m_TargetX = 0, m_TargetY = 0;  // the popup's corner at the cursor
  int m_State = 0;                   // 0 waiting, 1 appearing, 2 shown, 3 hiding, 4 hidden
  const HintText* m_Current = nullptr;
  int m_Kind = 1;  // slide mode of the appearing slide
  float m_HoverDelay = 0.1f;
  float m_TimePerChar = 0.1f;
  float m_SlideTime = 0.2f;
  int m_Font = 1;
  Lookup m_Lookup = nullptr;
};
