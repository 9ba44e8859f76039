// Conditions written as text.
#include "quest/QuestTestSupport.h"
#include "quest/script/ExpressionParser.h"

namespace {

// Gives the printed tree or, when parsing fails, the error text, so one string comparison covers
// both kinds of case. The tree belongs to the caller of the parser and is freed here.
std::string Tree(const char* text) {
  std::string error;
  QuestNode* tree = ParseQuestExpression(text, &error);
  if (!tree) return error;
  std::string out = PrintQuestTree(tree);
  FreeQuestTree(tree);
  return out;
}

TEST(QuestParser, Trees) {
  // Each printed line is opcode, number and text, indented by depth. && (39) and || (40) have
  // equal rank and group from the left, so the first case has && at its root. <= becomes not (41)
  // over > (43).
  struct Case {
    const char* text;
    const char* tree;
  } cases[] = {
      {"a == 1 || b < 2 && c > 3",
       "39 0 \"\"\n"
       "  40 0 \"\"\n"
       "    42 0 \"\"\n      64 0 \"A\"\n        101 0 \"\"\n      30 1 \"\"\n"
       "    44 0 \"\"\n      64 0 \"B\"\n        101 0 \"\"\n      30 2 \"\"\n"
       "  43 0 \"\"\n    64 0 \"C\"\n      101 0 \"\"\n    30 3 \"\"\n"},
      {"x != \"a b\"", "41 0 \"\"\n  42 0 \"\"\n    64 0 \"X\"\n      101 0 \"\"\n    35 0 \"a b\"\n"},
      {"has key", "65 0 \"KEY\"\n  101 0 \"\"\n"},
      {"1 <= 2", "41 0 \"\"\n  43 0 \"\"\n    30 1 \"\"\n    30 2 \"\"\n"},
      {"1 => 2", "41 0 \"\"\n  44 0 \"\"\n    30 1 \"\"\n    30 2 \"\"\n"},
      {"!(1 == 2)", "41 0 \"\"\n  42 0 \"\"\n    30 1 \"\"\n    30 2 \"\"\n"},
      {"a & b", "Error parsing expression: a & b, pos 2"},
      {"a == \"open", "Error parsing expression: a == \"open, pos 5"},
      {"a == 1)", "Error parsing expression: a == 1), pos 6"},
      {"!a == 1", "Error parsing expression: !a == 1, pos 1"},
      {"", "Error parsing expression: , pos 0"},
      {"a = 1", "Error parsing expression: a = 1, pos 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(Tree(c.text), c.tree) << c.text;
}

TEST(QuestParser, DepthIsBounded) {
  std::string deep(2000, '(');
  deep += "1 == 1" + std::string(2000, ')');
  EXPECT_NE(Tree(deep.c_str()).find("Error parsing"), std::string::npos);
  std::string chain = "1 == 1";
  // Grouping from the left adds a tree level per &&, so a chain without parentheses gets deep too:
  // 1200 links are refused, the 900 below are accepted.
  for (int i = 0; i < 1200; ++i) chain += " && 1 == 1";
  EXPECT_NE(Tree(chain.c_str()).find("Error parsing"), std::string::npos);
  std::string ok = "1 == 1";
  for (int i = 0; i < 900; ++i) ok += " && 1 == 1";
  EXPECT_EQ(Tree(ok.c_str()).rfind("39 0", 0), 0u);
}

}  // namespace
