// Compiled quest trees: the node, its copies, and the reader of the code
// file's node encoding. Siblings are walked in loops and only children
// recurse, so a block of any length never deepens the stack; the readers
// refuse trees deeper than kMaxQuestTreeDepth.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct QuestNode {
  std::int16_t opcode = 0;
  std::int32_t value = 0;
  bool hasText = false;
  std::string text;
  QuestNode* next = nullptr;
  QuestNode* firstChild = nullptr;
  QuestNode* lastChild = nullptr;

  // The n-th child, 1-based; null when there is none.
  QuestNode* Child(int n) const {
    QuestNode* c = firstChild;
    while (c && --n > 0) c = c->next;
    return c;
  }
  void Append(QuestNode* child) {
    if (lastChild)
      lastChild->next = child;
    else
      firstChild = child;
    lastChild = child;
    while (lastChild->next) lastChild = lastChild->next;
  }
  void SetText(std::string_view t) {
    hasText = true;
    text.assign(t.data(), t.size());
  }
};

// Trees from files, saves and the text parser are at most this deep.
inline constexpr int kMaxQuestTreeDepth = 1000;
// Names in the code file, and texts of saved trees, are at most this long.
inline constexpr int kMaxQuestNameLength = 4095;

QuestNode* NewQuestNode(int opcode, int value = 0);
// A copy of the node with its text and children, without its siblings.
QuestNode* CopyQuestNode(const QuestNode* node);
// Frees the node, its children and all its following siblings; sets the pointer to null.
void FreeQuestTree(QuestNode*& node);
// Frees the node and its children, not its siblings (unlink it first).
void FreeQuestNode(QuestNode* node);
// Depth of the node's subtree (a leaf is 1), siblings not counted.
int QuestTreeDepth(const QuestNode* node);

// The quest text table: texts by index 0..8191.
class QuestTexts {
 public:
  static constexpr int kCount = 8192;
  // The text, or "ERROR" for a missing one or an index outside the table.
  const char* Get(int index) const { return Has(index) ? texts_[std::size_t(index)].c_str() : "ERROR"; }
  bool Has(int index) const { return index >= 0 && std::size_t(index) < has_.size() && has_[std::size_t(index)]; }
  // The first text of an index wins; texts outside the table are dropped.
  bool Add(int index, std::string_view text);
  void Clear();

 private:
  // Grown to the highest index added: a program numbers its texts from 0,
  // and every interpreter and loaded program holds a table.
  std::vector<std::string> texts_;
  std::vector<bool> has_;
};

// Where and why a file was refused.
struct QuestReadError {
  std::size_t offset = 0;
  std::string what;
};

// Reads the node encoding of the code and rule table files: an int16 opcode
// and a payload by opcode (pair, int32 literal, scrambled string literal,
// text reference, or the general form with -1 value and -2 name prefixes and
// a child count). Damage (counts below 0, counts past the bytes, names too
// long, literals of size 0, trees too deep) refuses the tree.
class QuestCodeReader {
 public:
  QuestCodeReader(const std::uint8_t* data, std::size_t size, const QuestTexts* texts)
      : data_(data), size_(size), texts_(texts) {}
  // One node with its children at `pos`, which moves past it; null and `error` on damage.
  QuestNode* Read(std::size_t& pos, QuestReadError* error);
  // The same checks without building the tree.
  bool Skim(std::size_t& pos, QuestReadError* error);

 private:
  QuestNode* ReadNode(std::size_t& pos, int depth, bool build, bool& ok);
  bool Fail(std::size_t at, const char* what);
  bool I16(std::size_t& pos, int& out);
  bool I32(std::size_t& pos, int& out);

  const std::uint8_t* data_;
  std::size_t size_;
  const QuestTexts* texts_;
  QuestReadError* error_ = nullptr;
};
