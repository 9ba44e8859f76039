/*
 * Turns a condition written as text, such as `SIZE > 3 && has KEY`, into a tree of QuestNode, and
 * prints such trees as indented text. Parser works by recursive descent with one token of
 * lookahead: Next() reads into tok_, and Expression, Term and Operand decide by its kind and move
 * on. When one of these steps fails it frees the nodes it holds and returns null, while failAt_
 * keeps the place of the first failure. Next() has to run once before the first Expression, which
 * Parse sees to.
 */
#include "quest/script/ExpressionParser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/text/Encoding.h"
#include "quest/script/Interpreter.h"
#include "quest/script/InterpreterScopes.h"
#include "quest/script/Opcodes.h"

namespace {

enum class Tok { kEnd, kNumber, kName, kHas, kString, kCompare, kAnd, kOr, kNot, kOpen, kClose, kBad };

struct Token {
  Tok kind = Tok::kEnd;
  // Offset of the token's first character in the text, used for the error message.
  int position = 0;
  std::string text;
  int opcode = 0;        // comparison: the positive opcode
  bool negated = false;  // "!=", "<=", ">="
  int value = 0;
};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Serves for one parse. It keeps only a pointer to the text, which must outlive it.
class Parser {
 public:
  explicit Parser(const char* text) : s_(text ? text : "") {}

  QuestNode* Parse(std::string* error) {
    Next();
    QuestNode* tree = Expression(1);
    if (tree && tok_.kind != Tok::kEnd) {
      FreeQuestTree(tree);
      Fail();
    }
    if (!tree && error) {
      char line[64];
      std::snprintf(line, sizeof line, ", pos %i", failAt_);
      *error = "Error parsing expression: " + std::string(s_) + line;
    }
    return tree;
  }

 private:
  void Next() {
    while (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r' || s_[pos_] == '\n') ++pos_;
    tok_ = Token();
    tok_.position = int(pos_);
    const char c = s_[pos_];
    auto two = [&](const char* t) { return std::strncmp(s_ + pos_, t, 2) == 0; };
    if (c == '\0') {
      tok_.kind = Tok::kEnd;
    } else if (IsDigit(c)) {
      // Unsigned arithmetic lets a number that is too long wrap instead of overflowing: 4294967297
      // becomes 1. There is no sign; a '-' outside a string is a bad token.
      std::uint32_t v = 0;
      while (IsDigit(s_[pos_])) v = v * 10u + std::uint32_t(s_[pos_++] - '0');
      tok_.kind = Tok::kNumber;
      tok_.value = int(v);
    } else if (IsLetter(c)) {
      const std::size_t start = pos_;
      while (IsLetter(s_[pos_]) || IsDigit(s_[pos_])) ++pos_;
      tok_.text.assign(s_ + start, pos_ - start);
      // The keyword is matched in lower case only, so `HAS` is an ordinary name.
      tok_.kind = tok_.text == "has" ? Tok::kHas : Tok::kName;
    } else if (c == '"') {
      // A string runs to the next quote, with no escapes, so it cannot contain a quote itself.
      const char* close = std::strchr(s_ + pos_ + 1, '"');
      if (!close) {
        tok_.kind = Tok::kBad;
        return;
      }
      tok_.kind = Tok::kString;
      tok_.text.assign(s_ + pos_ + 1, std::size_t(close - (s_ + pos_ + 1)));
      pos_ = std::size_t(close - s_) + 1;
    } else if (two("==")) {
      Compare(opEqual, false, 2);
    } else if (two("!=")) {
      Compare(opEqual, true, 2);
    } else if (two("<=") || two("=<")) {
      // "Less or equal" is stored as "not greater", so three comparison opcodes are enough for all
      // operators. The two-character forms must be tested before '<' and '>', or the '=' would be
      // left behind as a bad token.
      Compare(opGreater, true, 2);
    } else if (two(">=") || two("=>")) {
      Compare(opLess, true, 2);
    } else if (c == '<') {
      Compare(opLess, false, 1);
    } else if (c == '>') {
      Compare(opGreater, false, 1);
    } else if (two("&&")) {
      tok_.kind = Tok::kAnd;
      pos_ += 2;
    } else if (two("||")) {
      tok_.kind = Tok::kOr;
      pos_ += 2;
    } else if (c == '!') {
      tok_.kind = Tok::kNot;
      ++pos_;
    } else if (c == '(') {
      tok_.kind = Tok::kOpen;
      ++pos_;
    } else if (c == ')') {
      tok_.kind = Tok::kClose;
      ++pos_;
    } else {
      tok_.kind = Tok::kBad;
    }
  }
  void Compare(int opcode, bool negated, int length) {
    tok_.kind = Tok::kCompare;
    tok_.opcode = opcode;
    tok_.negated = negated;
    pos_ += std::size_t(length);
  }
  QuestNode* Fail() {
    // Only the first failure counts; callers further out that fail in turn do not move the
    // position.
    if (failAt_ < 0) failAt_ = tok_.position;
    return nullptr;
  }
  // The new node takes over both children. A null b gives a node with one child, as opNot needs.
  static QuestNode* Join(int opcode, QuestNode* a, QuestNode* b) {
    QuestNode* n = NewQuestNode(opcode);
    n->Append(a);
    if (b) n->Append(b);
    return n;
  }
  static QuestNode* AttributeOfThis(const std::string& name) {
    QuestNode* n = NewQuestNode(opAttribute);
    // Names are stored in upper case, so `size` and `Size` give the same node.
    std::string upper = name;
    upper = plat::text::AsciiUpper(upper);
    n->SetText(upper);
    // The object under test: `this`, which the room searches set to each object in turn.
    n->Append(NewQuestNode(opObjectRef, 0));
    return n;
  }

  // Terms joined from left to right; the result sits at `depth` (1: the root).
  QuestNode* Expression(int depth) {
    // && and || have the same rank and group from the left: `A==1 || B==2 && C==3` is read as
    // `(A==1 || B==2) && C==3`.
    QuestNode* left = Term(depth);
    if (!left) return nullptr;
    int height = QuestTreeDepth(left);
    while (tok_.kind == Tok::kAnd || tok_.kind == Tok::kOr) {
      const int opcode = tok_.kind == Tok::kAnd ? opAnd : opOr;
      Next();
      QuestNode* right = Term(depth + 1);
      if (!right) {
        FreeQuestTree(left);
        return nullptr;
      }
      height = 1 + std::max(height, QuestTreeDepth(right));
      left = Join(opcode, left, right);
      // Each join pushes the earlier terms one level down, so the limit is tested again every
      // time. With depth 3 and height 4 the deepest node is on level 3 - 1 + 4 = 6.
      if (depth - 1 + height > kMaxQuestTreeDepth) {
        FreeQuestTree(left);
        return Fail();
      }
    }
    return left;
  }

  QuestNode* Term(int depth) {
    // Parentheses nest the parser without deepening the tree: both are bounded.
    if (depth > kMaxQuestTreeDepth || recursion_ >= kMaxQuestTreeDepth) return Fail();
    ++recursion_;
    QuestNode* n = TermBody(depth);
    --recursion_;
    return n;
  }

  QuestNode* TermBody(int depth) {
    if (tok_.kind == Tok::kNot) {
      Next();
      // '!' is accepted only before a parenthesis: `!(has KEY)` parses, `!has KEY` does not.
      if (tok_.kind != Tok::kOpen) return Fail();
      QuestNode* group = Term(depth + 1);
      return group ? Join(opNot, group, nullptr) : nullptr;
    }
    if (tok_.kind == Tok::kOpen) {
      Next();
      // The depth is passed on unchanged, because parentheses add no node to the tree.
      QuestNode* inner = Expression(depth);
      if (!inner) return nullptr;
      if (tok_.kind != Tok::kClose) {
        FreeQuestTree(inner);
        return Fail();
      }
      Next();
      return inner;
    }
    if (tok_.kind == Tok::kHas) {
      Next();
      if (tok_.kind != Tok::kName) return Fail();
      QuestNode* n = AttributeOfThis(tok_.text);
      // The node has the same shape as an attribute operand, so it is built as one and only its
      // opcode is changed.
      n->opcode = opHasAttribute;
      Next();
      return n;
    }
    QuestNode* a = Operand();
    if (!a) return nullptr;
    // A lone operand is not a condition: `SIZE` without a comparison fails.
    if (tok_.kind != Tok::kCompare) {
      FreeQuestTree(a);
      return Fail();
    }
    const int opcode = tok_.opcode;
    const bool negated = tok_.negated;
    Next();
    QuestNode* b = Operand();
    if (!b) {
      FreeQuestTree(a);
      return nullptr;
    }
    QuestNode* cmp = Join(opcode, a, b);
    // `SIZE <= 3` arrives as opGreater with negated set and becomes opNot above opGreater(SIZE,
    // 3).
    return negated ? Join(opNot, cmp, nullptr) : cmp;
  }

  QuestNode* Operand() {
    QuestNode* n = nullptr;
    switch (tok_.kind) {
      case Tok::kNumber:
        n = NewQuestNode(opIntLiteral, tok_.value);
        break;
      case Tok::kString:
        n = NewQuestNode(opStringLiteral);
        n->SetText(tok_.text);
        break;
      case Tok::kName:
        n = AttributeOfThis(tok_.text);
        break;
      default:
        return Fail();
    }
    Next();
    return n;
  }

  const char* s_;
  std::size_t pos_ = 0;
  Token tok_;
  int failAt_ = -1;
  int recursion_ = 0;
};

void PrintInto(std::string& out, const QuestNode* node, int indent) {
  // Siblings are handled by the loop and only children by recursion, so long lists do not use up
  // the stack.
  for (; node; node = node->next) {
    char line[64];
    std::snprintf(line, sizeof line, "%*s%d %d \"", indent, "", node->opcode, node->value);
    out += line;
    // The text is appended apart from the line, so its length is not bound by the 64 characters of
    // the buffer.
    if (node->hasText) out += node->text;
    out += "\"\n";
    PrintInto(out, node->firstChild, indent + 2);
  }
}

}  // namespace

// The caller owns the returned tree. Null text counts as empty, which is no valid condition and
// fails at position 0; error may be null if the message is not wanted.
QuestNode* ParseQuestExpression(const char* text, std::string* error) {
  Parser p(text);
  return p.Parse(error);
}

// Prints the siblings that follow node as well, not just its own subtree.
std::string PrintQuestTree(const QuestNode* node, int indent) {
  std::string out;
  PrintInto(out, node, indent);
  return out;
}
