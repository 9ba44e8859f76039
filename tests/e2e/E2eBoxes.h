// Message boxes answered as a player would, for the lines that open them.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "app/AppUiHooks.h"
#include "ui/MessageBox.h"
#include "ui/TextList.h"
#include "ui/UiHooks.h"

// While it lives, every message box the game waits on is read and answered
// with `answer`; each box's lines are kept, unwrapped.
class BoxAnswerer : public AppUiHooks {
 public:
  explicit BoxAnswerer(int answer = mbOk) : answer_(answer), before_(&GetUiHooks()) { SetUiHooks(this); }
  ~BoxAnswerer() { Release(); }
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;

  // The game's own answers again, before the object ends.
  void Release() {
    if (before_) SetUiHooks(before_);
    before_ = nullptr;
  }
  // The boxes' text as one string, the box's wrapping undone.
  std::string Text() const {
    std::string all;
    for (const std::string& l : lines) all += l;
    return all;
  }
  void FrameStep() override {
    // A box of its own drawing (the match statistics) has no text list.
    if (MessageBoxWindow* box = MessageBoxWindow::Running()) {
      for (int i = 0; box->Text() && i < box->Text()->Count(); ++i) {
        std::string line = box->Text()->EntryText(i);
        std::replace(line.begin(), line.end(), '\n', ' ');  // wrapped to the box
        lines.push_back(line);
      }
      MessageBoxWindow::AnswerRunning(answer_);
    }
    AppUiHooks::FrameStep();
  }

  std::vector<std::string> lines;

 private:
  int answer_;
  UiHooks* before_;
};
