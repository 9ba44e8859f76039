// The pointer and key routing of the user-interface mode: the part of the
// tactical controller that screens and modal boxes need, so that they work
// before (and without) the tactical game. Presses go to the control under
// the cursor, releases to the control that was pressed, keys to the current
// window's key handler.
#pragma once
#include <cstdint>
#include <vector>

#include "ui/ControllerLink.h"
#include "ui/InputCode.h"

class BasicController : public ControllerLink {
 public:
  int CursorX() override { return m_CursorX; }
  int CursorY() override { return m_CursorY; }
  bool LeftButtonDown() override { return m_LeftHeld; }
  bool IsCursorCaptured() override { return false; }
  int Mode() override { return m_Mode; }
  void SetMode(int mode, void* payload, bool fromStack) override;
  void PushMode() override;
  bool PopMode() override;
  bool HasSavedModes() override { return !m_Stack.empty(); }
  Control* PayloadControl() override { return m_Payload; }
  void ClearPayloadControl() override { m_Payload = nullptr; }
  void ClickWidget(Control* c) override;
  Texture* CursorPicture(int* hotX, int* hotY) override;
  HeldItem* CursorItem() override { return m_Mode == cmItemOnCursor ? &m_Held : nullptr; }
  bool HoldsItem(const Item* item) override;
  void ForgetItem(const Item* item) override;
  void TakeItem(Item* item, Control* source) override;
  bool DropDraggedItem(Control* target) override;
  void StartPanelDrag(std::vector<Control*> panels) override;

  // From the window procedure.
  void SetCursor(int x, int y);
  void OnLeftButton(bool down);
  void OnRightButton(bool down);
  // An input event as the window procedure sends it; true when the current
  // screen took it.
  bool HandleInput(InputCode code);
  // Once per frame: follows the system cursor.
  void HandleMouse();
  // The routing of one window message (mouse, keys, wheel) for a window
  // procedure that has no controller of its own.
  void OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);

 private:
  struct SavedMode {
    int mode;
    Control* payload;
    HeldItem held;
    std::vector<Control*> panels;
  };
  int m_CursorX = 0, m_CursorY = 0;
  bool m_LeftHeld = false;
  int m_Mode = cmUserInterface;
  Control* m_Payload = nullptr;
  HeldItem m_Held;
  // Mode 11: the carried panels, the first one's offset from the cursor.
  std::vector<Control*> m_Panels;
  int m_PanelOffsetX = 0, m_PanelOffsetY = 0;
  std::vector<SavedMode> m_Stack;
};

// The stand-in used while no controller is installed.
BasicController& GetBasicController();
