// Saved quest states on any bytes, as binary records and as keyword text, read
// into the demo program and run on.
#include "QuestFuzz.h"
#include "core/TextReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  questfuzz::QuietHost host;
  for (bool text : {false, true}) {
    QuestInterpreter q(&host);
    q.SetStepLimit(100000);
    if (!q.LoadQuestProgramFiles(questfuzz::DemoProgram(), true, "fuzz")) __builtin_trap();
    bool loaded;
    if (text) {
      TextReader r(data, size, false);
      loaded = q.LoadScriptStateText(r);
    } else {
      loaded = q.LoadScriptState(data, size);
    }
    if (loaded) questfuzz::Exercise(q);
  }
  return 0;
}
