// Text conditions on any bytes.
#include <string>

#include "quest/script/ExpressionParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The copy supplies the terminating zero that the raw input lacks; a zero byte inside the input
  // ends the expression early.
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  QuestNode* tree = ParseQuestExpression(text.c_str(), &error);
  if (!tree) return 0;
  if (QuestTreeDepth(tree) > kMaxQuestTreeDepth) __builtin_trap();
  PrintQuestTree(tree);
  FreeQuestTree(tree);
  return 0;
}
