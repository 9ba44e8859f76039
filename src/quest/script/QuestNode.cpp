/*
 * Builds, copies and frees quest trees, keeps the indexed text table, and decodes nodes from
 * little-endian bytes. Read and Skim both run ReadNode, which checks bounds before it takes bytes
 * and creates nodes only when asked to build. On damage the ok flag turns false and each level
 * returns at once with the part built so far; Read then frees that part from the root. Fail keeps
 * the first error, so the caller's error object should arrive empty.
 */
#include "quest/script/QuestNode.h"

#include "core/Scrambler.h"
#include "platform/text/Encoding.h"
#include "quest/script/Opcodes.h"

QuestNode* NewQuestNode(int opcode, int value) {
  QuestNode* n = new QuestNode;
  n->opcode = std::int16_t(opcode);
  n->value = value;
  return n;
}

QuestNode* CopyQuestNode(const QuestNode* node) {
  if (!node) return nullptr;
  QuestNode* n = new QuestNode;
  n->opcode = node->opcode;
  n->value = node->value;
  n->hasText = node->hasText;
  n->text = node->text;
  // Each copy has no sibling yet, so Append links it at the end and the children keep their order.
  for (const QuestNode* c = node->firstChild; c; c = c->next) n->Append(CopyQuestNode(c));
  return n;
}

void FreeQuestNode(QuestNode* node) {
  if (!node) return;
  QuestNode* c = node->firstChild;
  while (c) {
    // The sibling link is read before the child is freed, as it lies inside that child.
    QuestNode* next = c->next;
    FreeQuestNode(c);
    c = next;
  }
  delete node;
}

void FreeQuestTree(QuestNode*& node) {
  // The caller's pointer is cleared first; it may be a field such as a node's firstChild.
  QuestNode* n = node;
  node = nullptr;
  while (n) {
    QuestNode* next = n->next;
    FreeQuestNode(n);
    n = next;
  }
}

int QuestTreeDepth(const QuestNode* node) {
  if (!node) return 0;
  int deepest = 0;
  for (const QuestNode* c = node->firstChild; c; c = c->next) {
    const int d = QuestTreeDepth(c);
    if (d > deepest) deepest = d;
  }
  return deepest + 1;
}

bool QuestTexts::Add(int index, std::string_view text) {
  // A text already present is refused with false, the same as an index outside the table.
  if (index < 0 || index >= kCount || Has(index)) return false;
  if (std::size_t(index) >= texts_.size()) {
    // Adding index 10 to an empty table makes 11 entries; 0 to 9 stay marked missing, so Get
    // returns "ERROR" for them.
    texts_.resize(std::size_t(index) + 1);
    has_.resize(std::size_t(index) + 1, false);
  }
  texts_[std::size_t(index)].assign(text.substr(0, std::size_t(kMaxQuestNameLength)));
  has_[std::size_t(index)] = true;
  return true;
}

void QuestTexts::Clear() {
  // Swapping with an empty vector gives the memory back, whereas clear() would keep the capacity.
  std::vector<std::string>().swap(texts_);
  std::vector<bool>().swap(has_);
}

bool QuestCodeReader::Fail(std::size_t at, const char* what) {
  if (error_ && error_->what.empty()) {
    error_->offset = at;
    error_->what = what;
  }
  return false;
}

bool QuestCodeReader::I16(std::size_t& pos, int& out) {
  // The first test guards the subtraction, which would wrap to a huge unsigned number if pos lay
  // past the end.
  if (pos > size_ || size_ - pos < 2) return Fail(pos, "the data ends inside a node");
  // The sign matters to the prefixes: bytes FE FF give 0xFFFE, which becomes -2.
  out = std::int16_t(std::uint16_t(data_[pos] | data_[pos + 1] << 8));
  pos += 2;
  return true;
}

bool QuestCodeReader::I32(std::size_t& pos, int& out) {
  if (pos > size_ || size_ - pos < 4) return Fail(pos, "the data ends inside a node");
  out = int(std::uint32_t(data_[pos]) | std::uint32_t(data_[pos + 1]) << 8 | std::uint32_t(data_[pos + 2]) << 16 |
            std::uint32_t(data_[pos + 3]) << 24);
  pos += 4;
  return true;
}

QuestNode* QuestCodeReader::Read(std::size_t& pos, QuestReadError* error) {
  error_ = error;
  bool ok = true;
  QuestNode* n = ReadNode(pos, 1, true, ok);
  if (!ok) FreeQuestTree(n);
  return n;
}

bool QuestCodeReader::Skim(std::size_t& pos, QuestReadError* error) {
  error_ = error;
  bool ok = true;
  ReadNode(pos, 1, false, ok);
  return ok;
}

QuestNode* QuestCodeReader::ReadNode(std::size_t& pos, int depth, bool build, bool& ok) {
  const std::size_t at = pos;
  // The root has depth 1, so a node at depth 1000 is accepted and one at 1001 refused.
  if (depth > kMaxQuestTreeDepth) {
    ok = Fail(at, "the tree is nested too deeply");
    return nullptr;
  }
  int opcode = 0;
  if (!I16(pos, opcode)) return ok = false, nullptr;
  QuestNode* n = build ? NewQuestNode(opcode) : nullptr;
  auto fail = [&](std::size_t where, const char* what) -> QuestNode* {
    ok = Fail(where, what);
    return n;  // the caller frees it
  };
  switch (opcode) {
    case opIntArrayDesc:
    case opStringArrayDesc: {
      int v = 0, second = 0;
      if (!I16(pos, v) || !I16(pos, second)) return fail(pos, "the data ends inside a node");
      if (n) {
        n->value = v;
        // A node has one value field, so the second number of the pair travels in an opNop child.
        n->Append(NewQuestNode(opNop, second));
      }
      return n;
    }
    case opIntLiteral:
    case opDisableRule:
    case opEnableRule: {
      int v = 0;
      if (!I32(pos, v)) return fail(pos, "the data ends inside a node");
      if (n) n->value = v;
      return n;
    }
    case opStringLiteral: {
      int size = 0;
      if (!I16(pos, size)) return fail(pos, "the data ends inside a node");
      // The stored size is one more than the bytes that follow: 6 means 5 bytes. Errors point at
      // the size field, two bytes back.
      if (size < 1) return fail(pos - 2, "a string literal of size below 1");
      if (std::size_t(size - 1) > size_ - pos) return fail(pos - 2, "a string literal runs past the end");
      if (n) {
        std::string text(reinterpret_cast<const char*>(data_ + pos), std::size_t(size - 1));
        if (!text.empty()) ScrambleBytes(text.data(), text.size(), kQuestStringScrambleState);
        // The text ends at its first terminator, as the game's strings do.
        const std::size_t end = text.find('\0');
        if (end != std::string::npos) text.resize(end);
        n->SetText(text);
      }
      // Moves by the stored length even when the text was cut at a terminator, or the next node
      // would be read from the wrong place.
      pos += std::size_t(size - 1);
      return n;
    }
    case opTextRef: {
      int first = 0, index = 0, ignored = 0;
      if (!I16(pos, first)) return fail(pos, "the data ends inside a node");
      // The index follows only after -1; otherwise index 0 is used. The text is resolved here, so
      // the built tree holds a plain string literal.
      if (first == -1 && (!I16(pos, index) || !I16(pos, ignored))) return fail(pos, "the data ends inside a node");
      if (n) {
        n->opcode = opStringLiteral;
        n->SetText(texts_ ? texts_->Get(index) : "ERROR");
      }
      return n;
    }
    default:
      break;
  }
  int a = 0;
  if (!I16(pos, a)) return fail(pos, "the data ends inside a node");
  // Prefixes may come in any order, and a repeated one overrides the earlier. The numbers -1, 7, 0
  // give value 7 and no children.
  while (a == -1 || a == -2) {
    if (a == -1) {
      int v = 0;
      if (!I16(pos, v)) return fail(pos, "the data ends inside a node");
      if (n) n->value = v;
    } else {
      int length = 0;
      if (!I16(pos, length)) return fail(pos, "the data ends inside a node");
      if (length < 0 || length > kMaxQuestNameLength) return fail(pos - 2, "a name longer than 4095 bytes");
      if (std::size_t(length) > size_ - pos) return fail(pos - 2, "a name runs past the end");
      if (n) {
        std::string name(reinterpret_cast<const char*>(data_ + pos), std::size_t(length));
        if (!name.empty()) ScrambleBytes(name.data(), name.size(), kQuestStringScrambleState);
        const std::size_t end = name.find('\0');
        if (end != std::string::npos) name.resize(end);
        // These three keep their case because room parameters are matched by exact name; other
        // names become upper case.
        if (opcode != opRoomParameter && opcode != opSetRoomParameter && opcode != opParamName)
          name = plat::text::AsciiUpper(name);
        n->SetText(name);
      }
      pos += std::size_t(length);
    }
    if (!I16(pos, a)) return fail(pos, "the data ends inside a node");
  }
  if (a < 0) return fail(pos - 2, "a negative child count");
  // Every child takes at least its two-byte opcode.
  if (std::size_t(a) * 2 > size_ - pos) return fail(pos - 2, "more children than the bytes left");
  for (int i = 0; i < a; ++i) {
    QuestNode* c = ReadNode(pos, depth + 1, build, ok);
    // A partly built child is attached even after a failure, so that freeing the root in Read
    // reaches it too.
    if (n && c) n->Append(c);
    if (!ok) return n;
  }
  return n;
}
