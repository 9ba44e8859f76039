// Guards of the interpreter's runs: an entry point (the step budget and the
// freeing of killed tasks belong to the outermost one) and one level of
// statement or expression nesting.
#pragma once
#include "quest/script/Interpreter.h"

class QuestInterpreter::EntryScope {
 public:
  explicit EntryScope(QuestInterpreter& s) : s_(s) {
    if (s_.entries_++ == 0) {
      s_.steps_ = 0;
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

// One level deeper; Entered() is false (after an error) past kMaxNesting.
class QuestInterpreter::NestScope {
 public:
  explicit NestScope(QuestInterpreter& s) : s_(s) {
    if (s_.nesting_ >= kMaxNesting) {
      s_.Error(3, "Script nested deeper than %d levels", kMaxNesting);
      return;
    }
    ++s_.nesting_;
    entered_ = true;
  }
  ~NestScope() {
    if (entered_) --s_.nesting_;
  }
  bool Entered() const { return entered_; }
  NestScope(const NestScope&) = delete;
  NestScope& operator=(const NestScope&) = delete;

 private:
  QuestInterpreter& s_;
  bool entered_ = false;
};
