// Conditions written as text ("Level > 3 && has KEY"), turned into condition
// trees on the current object (`this`): names are its attributes (upper-cased), "has"
// tests for one, "==", "!=", "<", ">", "<=", ">=" compare, "&&" and "||" join
// strictly from left to right, "!" negates a parenthesised group.
#pragma once
#include <string>

#include "quest/script/QuestNode.h"

// The tree, or null with "Error parsing expression: TEXT, pos N" in `error`.
// Trees deeper than kMaxQuestTreeDepth are refused the same way.
QuestNode* ParseQuestExpression(const char* text, std::string* error = nullptr);

// One line per node: opcode, value and the text in double quotes, indented by
// `indent` blanks, children by two more; siblings follow at the same indent.
std::string PrintQuestTree(const QuestNode* node, int indent = 0);
