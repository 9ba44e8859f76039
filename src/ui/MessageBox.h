// The modal message box: a panel in the middle of the screen with a
// scrolling text and up to four answer buttons. Show returns only when the
// player has answered; meanwhile the box runs its own message loop, keeps
// drawing frames (without the game update, which the frame that opened the
// box is still in the middle of) and gives the game lock away while it waits.
#pragma once
#include <memory>

#include "ui/Window.h"

class Scroller;
class TextList;

// Button flags and answers.
enum : int { mbYes = 1, mbNo = 2, mbOk = 4, mbCancel = 8 };

class MessageBoxWindow : public Window {
 public:
  using AfterDraw = void (*)(MessageBoxWindow*, float dt);

  // Asks and waits; the answer is one of the button flags, 0 when the game ends first.
  static int Show(const char* text, int buttons, bool drawBackground = true);
  // A new box, hidden until its loop runs.
  static std::unique_ptr<MessageBoxWindow> Create(int buttons);
  explicit MessageBoxWindow(int buttons);
  ~MessageBoxWindow() override;

  // Runs the box's loop and answers; the box stays the caller's.
  int RunModal();
  // Runs the box and destroys it once answered.
  static int RunModal(std::unique_ptr<MessageBoxWindow> box);
  bool OnKey(InputCode code) override;
  void Draw(float dt) override;
  void OnWheel(float delta) override;

  void CenterText();
  int Result() const { return m_Result; }
  Control* Button(int flag) const;
  TextList* Text() const { return m_Text.get(); }
  Scroller* GetScroller() const { return m_Scroller; }
  Control* Panel() const { return m_Panel; }

  // Answers the innermost running box (a screen switch while a box runs).
  static void AnswerRunning(int result);
  // The innermost running box, or null.
  static MessageBoxWindow* Running();

  static void OnButtonPress(Control* c);
  static void OnButtonRelease(Control* c);
  static void OnPanelPress(Control* c);
  static void OnPanelRelease(Control* c);

  std::uint8_t m_DrawBackground = 1;
  std::uint8_t m_Dragging = 0;
  Control* m_Yes = nullptr;
  Control* m_No = nullptr;
  Control* m_Ok = nullptr;
  Control* m_Cancel = nullptr;
  Control* m_Panel = nullptr;
  // The window's default control (clicks beside the panel).
  std::unique_ptr<Control> m_Backdrop;
  Scroller* m_Scroller = nullptr;
  std::unique_ptr<TextList> m_Text;
  int m_Result = 0;
  Window* m_Background = nullptr;
  float m_MarginX = 0, m_MarginY = 0;
  float m_TextHeight = 0;
  AfterDraw m_AfterDraw = nullptr;

 protected:
  struct NoLayout {};
  explicit MessageBoxWindow(NoLayout);
  // The panel centred on the screen, with the drag callbacks.
  void CreatePanel(const char* picture);
  Control* CreateButton(const char* normal, const char* pressed);
  void Layout(int buttons);

 private:
  MessageBoxWindow* m_Outer = nullptr;  // the box that was running when this one started
};
