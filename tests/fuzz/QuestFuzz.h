// The quest fuzz targets' shared part: the demo quest program built by the
// assembler, a host that answers every game function with 0 and every talk
// with its first answer, and the run the game gives a loaded program.
#pragma once
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "quest/QuestAsm.h"
#include "quest/script/Interpreter.h"

namespace questfuzz {

inline const QuestProgramFiles& DemoProgram() {
  static const QuestProgramFiles files = [] {
    std::ifstream in(std::string(SQ_SOURCE_DIR) + "/data/quests/QAll_Demo.qsa", std::ios::binary);
    const std::string source((std::istreambuf_iterator<char>(in)), {});
    questasm::AsmOutput out;
    std::string error;
    if (!questasm::Assemble(source, "QAll_Demo.qsa", out, error)) __builtin_trap();
    return out.files;
  }();
  return files;
}

class QuietHost : public ScriptHost {
 public:
  int UserFunc(int, int, ScriptValue*, ScriptValue*) override { return 0; }
  int Talk(QuestInterpreter& script, bool withAnswers) override {
    return withAnswers && script.AnswerCount() > 0 ? script.AnswerValue(0) : 0;
  }
  void ExportScriptVariables(QuestInterpreter&) override {}
  void ImportScriptVariables(QuestInterpreter&) override {}
};

// Saves, loads and saves again: the interpreter must read back what it
// wrote, and after one load a save and load change nothing more.
inline void SaveLoadSave(QuestInterpreter& q) {
  std::vector<std::uint8_t> first, second, third, fourth;
  q.SaveScriptState(first);
  if (!q.LoadScriptState(first.data(), first.size())) __builtin_trap();
  q.SaveScriptState(second);
  if (!q.LoadScriptState(second.data(), second.size())) __builtin_trap();
  q.SaveScriptState(third);
  if (!q.LoadScriptState(third.data(), third.size())) __builtin_trap();
  q.SaveScriptState(fourth);
  if (fourth != second) __builtin_trap();
}

// What the game does with a loaded program: a rule pass, three events, ten ticks.
inline void Exercise(QuestInterpreter& q) {
  q.RunQuestRules();
  q.FireNamedEvent("Sector loaded");
  q.FireNamedEvent("\"Quest group killed 3\"");
  q.FireNamedEvent(nullptr);
  for (int i = 0; i < 10; ++i) {
    if (i % 3 == 2)
      q.FireQuestEventSlot(i % 4, 1);
    else
      q.FireQuestEvent(1, i % 2);
  }
  q.DisplayQuestRoom("Camp");
  SaveLoadSave(q);
}

// The demo program with one of its files replaced by the input.
inline int FuzzProgramFile(const std::uint8_t* data, std::size_t size,
                           std::vector<std::uint8_t> QuestProgramFiles::*file) {
  QuestProgramFiles files = DemoProgram();
  (files.*file).assign(data, data + size);
  QuietHost host;
  QuestInterpreter q(&host);
  q.SetStepLimit(100000);
  if (!q.LoadQuestProgramFiles(files, true, "fuzz")) return 0;
  Exercise(q);
  return 0;
}

}  // namespace questfuzz
