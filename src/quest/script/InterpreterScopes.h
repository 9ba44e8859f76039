// The guard of an entry point: the step budget and the freeing of killed
// tasks belong to the outermost one.
#pragma once
#include "quest/script/Interpreter.h"

class QuestInterpreter::EntryScope {
 public:
  explicit EntryScope(QuestInterpreter& s) : s_(s) {
    if (s_.entries_++ == 0) {
      s_.stepsLeft_ = s_.stepLimit_;
      s_.exhausted_ = false;
    }
  }
  ~EntryScope() {
    if (--s_.entries_ == 0) s_.FreeKilledTasks();
  }
  EntryScope(const EntryScope&) = delete;
  EntryScope& operator=(const EntryScope&) = delete;

 private:
  QuestInterpreter& s_;
};
