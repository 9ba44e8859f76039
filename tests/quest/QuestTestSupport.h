// Small quest programs in the assembler's form, loaded into an interpreter
// with a recording host. Every program a test loads is also dumped and built
// again, which must give the same files.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quest/QuestAsm.h"
#include "quest/RecordingHost.h"
#include "quest/script/Interpreter.h"

namespace questtest {

// Builds a program; fails the test with the assembler's message when it cannot.
questasm::AsmOutput Build(const std::string& source);

// The build -> dump -> build check of one program's files.
void ExpectRebuildsSame(const questasm::AsmOutput& built, const std::string& source);

struct Script {
  questasm::RecordingHost host;
  QuestInterpreter script{&host};
  questasm::AsmOutput program;

  // Builds and loads (running the start-up procedure); false when refused.
  bool Load(const std::string& source, bool startup = true);
  bool LoadFiles(const QuestProgramFiles& files, bool startup = true);
  // The trace since the last call, one line each.
  std::vector<std::string> Take();
  // The global variable of that name in the program's symbols.
  int Int(const std::string& name);
  std::string String(const std::string& name);
};

// The trace of a program's start-up (UserFunc 1 is the usual way to print a value).
std::vector<std::string> StartupTrace(const std::string& source);

// The file of a built program, changed by `edit` (tests of the loader's checks).
std::vector<std::uint8_t>& FileOf(QuestProgramFiles& f, const std::string& ext);

}  // namespace questtest
