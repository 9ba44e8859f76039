// The difficulty question before a new campaign: four toggle buttons (easy,
// normal, hard, custom) and OK. Every click applies its level at once.
#pragma once
#include <cstdint>

#include "ui/MessageBox.h"

// Result bits of OpenDifficultyDialog.
enum : int { ddCustomChosen = 1, ddCancelled = 2 };

class DifficultyDialog : public MessageBoxWindow {
 public:
  DifficultyDialog();
  ~DifficultyDialog() override;

  bool OnKey(InputCode code) override;
  void Draw(float dt) override;
  void SelectLevel(int level);
  Control* LevelButton(int level) const { return level >= 0 && level < 4 ? m_Levels[level] : nullptr; }

  Control* m_Levels[4] = {};  // easy, normal, hard, custom
  std::uint8_t m_CustomChosen = 0;
  Texture* m_Head = nullptr;

 private:
  void Layout();
};

// Runs the dialog; bit 0: the custom level was chosen last, bit 1: cancelled.
int OpenDifficultyDialog();
// The dialog while it runs (the level buttons reach it here).
DifficultyDialog* RunningDifficultyDialog();
