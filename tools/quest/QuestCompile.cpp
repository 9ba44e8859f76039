// Single forms of the assembler: named forms after the interpreter's
// opcodes, atoms and symbols, and the raw form (op N ...) that writes any
// node encoding.
#include <cstring>

#include "core/Scrambler.h"
#include "quest/QuestAsmInternal.h"
#include "quest/script/Opcodes.h"

namespace questasm {

// Turns parsed S-expressions into RawNode trees, and those trees into the bytes of a code file and
// back. Compiler::Compile is the entry for source: atoms go to Atom, forms go first to Special and
// then, by name, through the Forms table to Shaped, and both call Compile again for their parts.
// EncodeNode and DecodeNode both ask FormOf which layout an opcode has, so the two directions must
// change together. Source errors leave as an AsmError with a position, while decoding errors
// return false with a text. The compiler just reads the symbol tables, so names and ids must be in
// them before a body is compiled.
void Throw(const SExpr& at, const std::string& what) { throw AsmError{at.line, at.column, what}; }

// Takes 64 bits so that the range is tested before anything is cut off. The range is the signed
// one: 40000 is refused although it would fit two unsigned bytes, because Get16 would read it back
// as -25536.
int CheckInt16(const SExpr& at, std::int64_t v) {
  if (v < -32768 || v > 32767) Throw(at, "the value " + std::to_string(v) + " does not fit 16 bits");
  return int(v);
}

int CheckInt32(const SExpr& at, std::int64_t v) {
  if (v < INT_MIN || v > INT_MAX) Throw(at, "the value " + std::to_string(v) + " does not fit 32 bits");
  return int(v);
}

// Gives one answer for every layout: pair and int32 nodes hold the number in a field, general
// nodes in their prefixes, and literals and text references count as 0.
int RawNode::Value() const {
  switch (FormOf(opcode)) {
    case NodeForm::kPair:
    case NodeForm::kInt32:
      return value;
    case NodeForm::kGeneral:
      break;
    default:
      return 0;
  }
  // A later prefix overrides an earlier one, so the values 5 and 7 in that order read as 7. A node
  // without a value prefix reads as 0, which is why GeneralNode can leave a zero out.
  int v = 0;
  for (const RawItem& i : items)
    if (!i.isName) v = i.value;
  return v;
}

// The last name prefix wins, as with values. Null means there is no name prefix, which differs
// from a prefix with an empty name. The pointer leads into items, so it goes stale when that
// vector changes.
const RawItem* RawNode::Name() const {
  const RawItem* n = nullptr;
  for (const RawItem& i : items)
    if (i.isName) n = &i;
  return n;
}

// The opcode alone decides the layout, and an opcode not listed here is general. The encoder, the
// decoder, Raw and Shaped all switch on this answer, so moving an opcode to another form changes
// what each of them accepts or writes.
NodeForm FormOf(int opcode) {
  switch (opcode) {
    case opIntArrayDesc:
    case opStringArrayDesc:
      return NodeForm::kPair;
    case opIntLiteral:
    case opDisableRule:
    case opEnableRule:
      return NodeForm::kInt32;
    case opStringLiteral:
      return NodeForm::kLiteral;
    case opTextRef:
      return NodeForm::kTextRef;
    default:
      return NodeForm::kGeneral;
  }
}

int EventPatternValue(std::string_view text) {
  // The low byte hashes the whole text and the high byte the text without its first and last
  // characters, which for a quoted name is the bare name. With hashes 0x12 and 0xFF the pair is
  // 0xFF12, stored as -238.
  const int lo = QuestInterpreter::EventNameHash(text);
  // The length test comes first because substr(1) on an empty text would throw. A text of exactly
  // two characters hashes an empty middle instead of taking 255.
  const int hi = text.size() < 2 ? 255 : QuestInterpreter::EventNameHash(text.substr(1, text.size() - 2));
  // Stored in 16 bits: the loader takes the two bytes back with masks.
  return int(std::int16_t(std::uint16_t(lo | hi << 8)));
}

// ---- Encoding ------------------------------------------------------------------------

void EncodeNode(const RawNode& n, std::vector<std::uint8_t>& out) {
  // The opcode goes first because the decoder needs it to know how to read what follows.
  Put16(out, n.opcode);
  switch (FormOf(n.opcode)) {
    case NodeForm::kPair:
      Put16(out, n.value);
      Put16(out, n.second);
      return;
    case NodeForm::kInt32:
      Put32(out, n.value);
      return;
    case NodeForm::kLiteral:
      // The stored size is one more than the bytes that follow, and the decoder takes the one off
      // again: "abc" is written as size 4 and three bytes.
      Put16(out, int(n.text.size()) + 1);
      PutScrambled(out, n.text);
      return;
    case NodeForm::kTextRef:
      // No word count is written. A first word of -1 tells the decoder that two more follow, so
      // words must hold either one word other than -1 or three that start with -1.
      for (int w : n.words) Put16(out, w);
      return;
    case NodeForm::kGeneral:
      break;
  }
  // Prefixes are written in their stored order, repeats included, so that a decoded node encodes
  // to the same sequence again.
  for (const RawItem& i : n.items) {
    if (i.isName) {
      Put16(out, -2);
      Put16(out, int(i.name.size()));
      PutScrambled(out, i.name);
    } else {
      Put16(out, -1);
      Put16(out, i.value);
    }
  }
  // The child count also ends the run of prefixes, so it is written even when it is 0. A general
  // node with value 5 and no children is opcode, -1, 5, 0.
  Put16(out, int(n.children.size()));
  for (const RawNode& c : n.children) EncodeNode(c, out);
}

namespace {

// Reads one node and, by recursion, its children, moving pos past each piece once its bytes are
// known to be there. On failure pos and n stay as far as they got, so the caller must not use
// them.
bool DecodeAt(const std::vector<std::uint8_t>& d, std::size_t& pos, RawNode& n, std::string& error, int depth) {
  auto need = [&](std::size_t bytes) {
    // Compares with the bytes left rather than adding to pos, so a large request cannot overflow.
    // The test of pos against the size comes first because the subtraction would otherwise wrap.
    if (pos <= d.size() && d.size() - pos >= bytes) return true;
    error = "the data ends inside a node at offset " + std::to_string(pos);
    return false;
  };
  // Tested before any byte is read, so nested data cannot drive the recursion deeper than the
  // limit.
  if (depth > kMaxQuestTreeDepth) {
    error = "a tree nested too deeply at offset " + std::to_string(pos);
    return false;
  }
  if (!need(2)) return false;
  n.opcode = Get16(d, pos);
  pos += 2;
  switch (FormOf(n.opcode)) {
    case NodeForm::kPair:
      if (!need(4)) return false;
      n.value = Get16(d, pos);
      n.second = Get16(d, pos + 2);
      pos += 4;
      return true;
    case NodeForm::kInt32:
      if (!need(4)) return false;
      // Each byte is widened to unsigned 32 bits before its shift, so the top byte does not run
      // into the sign of an int. Four bytes of 0xFF give -1.
      n.value = int(std::uint32_t(d[pos]) | std::uint32_t(d[pos + 1]) << 8 | std::uint32_t(d[pos + 2]) << 16 |
                    std::uint32_t(d[pos + 3]) << 24);
      pos += 4;
      return true;
    case NodeForm::kLiteral: {
      if (!need(2)) return false;
      const int size = Get16(d, pos);
      pos += 2;
      // A size below 1 has to be refused before the conversion to size_t, where a negative number
      // would become huge. The size message is set just when error is empty, which keeps the one
      // from need; callers therefore pass in an empty error.
      if (size < 1 || !need(std::size_t(size - 1))) {
        if (error.empty()) error = "a string literal of size " + std::to_string(size);
        return false;
      }
      n.text.assign(reinterpret_cast<const char*>(d.data() + pos), std::size_t(size - 1));
      // The same routine that scrambles also restores the text. Each string starts from the same
      // constant state, so it can be decoded without those before it.
      if (!n.text.empty()) ScrambleBytes(n.text.data(), n.text.size(), kQuestStringScrambleState);
      pos += std::size_t(size - 1);
      return true;
    }
    case NodeForm::kTextRef: {
      if (!need(2)) return false;
      n.words.push_back(Get16(d, pos));
      pos += 2;
      // A first word of -1 marks the three-word form; with another first word the node ends here.
      // Reading words[0] relies on n being fresh, as the words are appended.
      if (n.words[0] == -1) {
        if (!need(4)) return false;
        n.words.push_back(Get16(d, pos));
        n.words.push_back(Get16(d, pos + 2));
        pos += 4;
      }
      return true;
    }
    case NodeForm::kGeneral:
      break;
  }
  // Each number read here is either a prefix mark or the child count, and the count ends the node.
  // The numbers -1, 5, 0 give one value prefix and no children. Every round uses up bytes, so the
  // loop ends with the data at the latest.
  for (;;) {
    if (!need(2)) return false;
    const int a = Get16(d, pos);
    pos += 2;
    if (a == -1) {
      if (!need(2)) return false;
      n.items.push_back(RawItem{false, Get16(d, pos), {}});
      pos += 2;
    } else if (a == -2) {
      if (!need(2)) return false;
      const int length = Get16(d, pos);
      pos += 2;
      // The sign is tested before the length becomes a size_t, and the name limit applies even
      // when enough bytes are left.
      if (length < 0 || length > kMaxQuestNameLength || !need(std::size_t(length))) {
        if (error.empty()) error = "a name of length " + std::to_string(length);
        return false;
      }
      RawItem item{true, 0, std::string(reinterpret_cast<const char*>(d.data() + pos), std::size_t(length))};
      if (!item.name.empty()) ScrambleBytes(item.name.data(), item.name.size(), kQuestStringScrambleState);
      n.items.push_back(std::move(item));
      pos += std::size_t(length);
    } else if (a < 0) {
      error = "a negative child count at offset " + std::to_string(pos - 2);
      return false;
    } else {
      // Every child needs at least two bytes for its opcode, so a count above half the remaining
      // bytes cannot be true: 100 children with 150 bytes left are refused. Testing this before
      // the resize keeps a short file from asking for a large allocation.
      if (std::size_t(a) * 2 > d.size() - pos) {
        error = "more children than bytes at offset " + std::to_string(pos - 2);
        return false;
      }
      // The vector gets its full size before the recursion, so the references to the children stay
      // valid while they are filled.
      n.children.resize(std::size_t(a));
      for (RawNode& c : n.children)
        if (!DecodeAt(d, pos, c, error, depth + 1)) return false;
      return true;
    }
  }
}

}  // namespace

bool DecodeNode(const std::vector<std::uint8_t>& data, std::size_t& pos, RawNode& out, std::string& error) {
  // DecodeAt appends to items and words, so leftovers in a reused node would mix with the new
  // content. The top node counts as depth 1.
  out = RawNode();
  return DecodeAt(data, pos, out, error, 1);
}

// ---- Forms ---------------------------------------------------------------------------------

const std::vector<FormDef>& Forms() {
  // Shaped reads each shape from left to right, one token per argument. The tokens e, c, s and r
  // compile a child as expression, condition, statement or reference; v sets the value and t the
  // name; V and R fill a 32-bit value, S the literal text. L makes a container from a
  // parenthesised list, W wraps one expression in a container, A gathers all remaining arguments
  // in one, and T makes a child that carries a name. A leading ? marks an optional argument and *
  // takes the rest. Rows may share an opcode: Loop and For differ in their fixed value, 0 or 1.
  static const std::vector<FormDef> forms = {
      {"Nop", opNop, kAnyValue, ""},
      {"When", opIf, kAnyValue, "c W"},
      {"If", opIf, kAnyValue, "c s ?s"},
      {"Return", opReturn, kAnyValue, ""},
      {"ReturnValue", opReturnValue, kAnyValue, "e"},
      {"Retry", opRetry, kAnyValue, ""},
      {"NoArgument", opNoArgument, kAnyValue, ""},
      {"Say", opSay, kAnyValue, "e"},
      {"Answer", opAnswer, kAnyValue, "e e"},
      {"Ask", opAsk, kAnyValue, ""},
      {"RandomChoice", opRandomChoice, kAnyValue, "v L ?c"},
      {"Assign", opAssign, kAnyValue, "r e"},
      {"Show", opShow, kAnyValue, ""},
      {"Break", opBreak, kAnyValue, ""},
      {"IntLiteral", opIntLiteral, kAnyValue, "V"},
      {"Mul", opMul, kAnyValue, "e e"},
      {"Div", opDiv, kAnyValue, "e e"},
      {"Add", opAdd, kAnyValue, "e e"},
      {"Sub", opSub, kAnyValue, "e e"},
      {"StringLiteral", opStringLiteral, kAnyValue, "S"},
      {"Concat", opConcat, kAnyValue, "e e"},
      {"False", opFalse, kAnyValue, ""},
      {"True", opTrue, kAnyValue, ""},
      {"And", opAnd, kAnyValue, "c c"},
      {"Or", opOr, kAnyValue, "c c"},
      {"Not", opNot, kAnyValue, "c"},
      {"Equal", opEqual, kAnyValue, "e e"},
      {"Greater", opGreater, kAnyValue, "e e"},
      {"Less", opLess, kAnyValue, "e e"},
      {"InSet", opInSet, kAnyValue, "e L"},
      {"Range", opRange, kAnyValue, "e e"},
      {"Block", opBlock, kAnyValue, "*s"},
      {"All", opBlock, kAnyValue, "*c"},
      {"UserFunc", opUserFunc, kAnyValue, "v A"},
      {"Aside", opAside, kAnyValue, "e"},
      {"Loop", opLoop, 0, "c s"},
      {"For", opLoop, 1, "r e c s s"},
      {"Exit", opExit, kAnyValue, ""},
      {"EndPass", opEndPass, kAnyValue, ""},
      {"ShowKeep", opShowKeep, kAnyValue, ""},
      {"AskKeep", opAskKeep, kAnyValue, ""},
      {"ClearAside", opClearAside, kAnyValue, ""},
      {"ClearSpeech", opClearSpeech, kAnyValue, ""},
      {"Object", opObject, kAnyValue, "v"},
      {"DefineAttribute", opDefineAttribute, kAnyValue, "r t v e"},
      {"SetAttribute", opSetAttribute, kAnyValue, "r t e"},
      {"Attribute", opAttribute, kAnyValue, "r t"},
      {"HasAttribute", opHasAttribute, kAnyValue, "r t"},
      {"DeleteAttribute", opDeleteAttribute, kAnyValue, "r t"},
      {"DisableRule", opDisableRule, kAnyValue, "R"},
      {"EnableRule", opEnableRule, kAnyValue, "R"},
      {"RaiseEvent", opRaiseEvent, kAnyValue, "c"},
      {"Task", opCreateTask, kAnyValue, "v c s e ?e"},
      {"List", opList, kAnyValue, "v"},
      {"ListLength", opList, kAnyValue, "v"},
      {"ListReplace", opListReplace, kAnyValue, "v r e e"},
      {"ListRewind", opListRewind, kAnyValue, "r"},
      {"ListSetAt", opListSetAt, kAnyValue, "r e e"},
      {"ListInsert", opListInsert, kAnyValue, "v r e ?e"},
      {"ListRemove", opListRemove, kAnyValue, "v r ?e"},
      {"Reference", opReference, kAnyValue, "r"},
      {"ListAtEnd", opListAtEnd, kAnyValue, "r"},
      {"IsKind", opIsKind, kAnyValue, "v e"},
      {"ListGet", opListGet, kAnyValue, "r e"},
      {"ListSeek", opListGet, kAnyValue, "r e"},
      {"ListFind", opListFind, kAnyValue, "r e"},
      {"ListNext", opListNext, kAnyValue, "r ?e"},
      {"ListPeek", opListPeek, kAnyValue, "r ?e"},
      {"DeleteMethod", opDeleteMethod, kAnyValue, "r t"},
      {"CallMethod", opCallMethod, 0, "t A"},
      {"RestartMethod", opCallMethod, 1, "t A"},
      {"RoomCheck", opRoomCheck, kAnyValue, "t c"},
      {"ListCount", opListCount, kAnyValue, "r"},
      {"ListClear", opListClear, kAnyValue, "r"},
      {"RoomParameter", opRoomParameter, kAnyValue, "t c"},
      {"SetRoomParameter", opSetRoomParameter, kAnyValue, "t c e"},
      {"ParamName", opParamName, kAnyValue, "t"},
      {"RoomName", opRoomName, kAnyValue, "e"},
      {"ObjectRef", opObjectRef, kAnyValue, "v"},
      {"CopyMethod", opCopyMethod, kAnyValue, "r t r T"},
      {"PushThis", opPushThis, kAnyValue, "r"},
      {"PopThis", opPopThis, kAnyValue, ""},
      {"KillTask", opKillTask, kAnyValue, "e"},
      {"IntVar", opIntVar, kAnyValue, "v"},
      {"StringVar", opStringVar, kAnyValue, "v"},
      {"IntOperand", opIntOperand, kAnyValue, ""},
      {"StringOperand", opStringOperand, kAnyValue, ""},
  };
  return forms;
}

RawNode GeneralNode(int opcode, int value, const std::string* name) {
  RawNode n;
  n.opcode = opcode;
  // A zero value gets no prefix, since a missing one reads as 0 anyway. To write an explicit zero
  // prefix the source has to use the raw form, which keeps it.
  if (value != 0) n.items.push_back(RawItem{false, value, {}});
  // The test is on the pointer, so an empty name still gets its prefix.
  if (name) n.items.push_back(RawItem{true, 0, *name});
  return n;
}

// Groups nodes under a Nop without value or name. Argument lists, set members, case labels and the
// cases of a Switch are stored this way, so that each group is one child of its parent.
RawNode Container(std::vector<RawNode> children) {
  RawNode n;
  n.opcode = opNop;
  n.children = std::move(children);
  return n;
}

// ---- The compiler ------------------------------------------------------------------------------

const Symbol* Compiler::Find(const std::string& name) const {
  // Locals hide parameters, and both hide globals of the same name. Without a body the search
  // covers just the globals. The result points into the symbol tables and lives as long as they
  // do.
  if (body_) {
    auto l = body_->locals.find(name);
    if (l != body_->locals.end()) return &l->second;
    auto p = body_->params.find(name);
    if (p != body_->params.end()) return &p->second;
  }
  auto g = syms_.globals.find(name);
  return g != syms_.globals.end() ? &g->second : nullptr;
}

// Here `at` supplies the error position and the name in messages; the node itself comes from the
// symbol alone. Call depends on this, as it passes a parameter's symbol together with the
// argument's place in the source.
RawNode Compiler::VariableNode(const SExpr& at, const Symbol& s) const {
  switch (s.kind) {
    case SymKind::kInt:
      return GeneralNode(opIntVar, CheckInt16(at, s.id));
    case SymKind::kString:
      return GeneralNode(opStringVar, CheckInt16(at, s.id));
    case SymKind::kObject:
      return GeneralNode(opObject, CheckInt16(at, s.id));
    case SymKind::kObjRef:
      return GeneralNode(opObjectRef, CheckInt16(at, s.id));
    case SymKind::kList:
      return GeneralNode(opList, CheckInt16(at, s.id));
    case SymKind::kIntArray:
    case SymKind::kStringArray:
      Throw(at, "the array " + at.text + " is used through (At " + at.text + " index)");
    case SymKind::kProc:
      Throw(at, at.text + " is a procedure: (Call " + at.text + " ...)");
    case SymKind::kRule:
      Throw(at, at.text + " is a rule");
  }
  Throw(at, "unknown symbol");
}

RawNode Compiler::Atom(const SExpr& e, Role role) const {
  // Comes before the role checks, so a placeholder may stand where a statement is expected too.
  if (e.IsSymbol() && !e.text.empty() && e.text[0] == kPlaceholderMark) {
    RawNode marker;
    // This opcode lies outside 16 bits, so it cannot equal one that the decoder or Raw produced.
    marker.opcode = kPlaceholderOpcode;
    // The digits after the mark byte are the index: the mark followed by 12 gives value 12.
    marker.value = std::stoi(e.text.substr(1));
    return marker;
  }
  if (role == Role::kStmt) Throw(e, "a statement is a form: (Name ...)");
  if (role == Role::kExplicit && !e.IsSymbol())
    Throw(e, "raw forms take their children as forms or names, not " + PrintSExpr(e));
  if (e.IsNumber()) {
    RawNode n;
    n.opcode = opIntLiteral;
    n.value = CheckInt32(e, e.number);
    return n;
  }
  if (e.IsString()) {
    // In a condition a string is an event pattern, which carries both the hash value and the text
    // itself as its name. Anywhere else the same string is a plain literal.
    if (role == Role::kCond) {
      RawNode n = GeneralNode(opEventPattern, EventPatternValue(e.text), &e.text);
      return n;
    }
    RawNode n;
    n.opcode = opStringLiteral;
    n.text = e.text;
    return n;
  }
  // Symbols are looked up before the word "this" is considered, so a declared variable with that
  // name takes precedence.
  if (const Symbol* s = Find(e.text)) return VariableNode(e, *s);
  // Object reference 0 stands for "this"; as the value is 0, the node has no value prefix.
  if (e.text == "this") return GeneralNode(opObjectRef, 0);
  Throw(e, "unknown name " + e.text);
}

// A number is taken as the index itself, with a 32-bit range because the rule opcodes use the
// int32 layout. A name goes through the normal search, so a local with the same name as a rule
// hides it and leads to the error.
int Compiler::RuleIndex(const SExpr& e) const {
  if (e.IsNumber()) return CheckInt32(e, e.number);
  if (e.IsSymbol()) {
    const Symbol* s = Find(e.text);
    if (s && s->kind == SymKind::kRule) return s->id;
  }
  Throw(e, "a rule index or rule name, not " + PrintSExpr(e));
}

// Numbers are accepted as well as names, but a number must belong to a procedure recorded in
// procParamCount.
int Compiler::ProcNumber(const SExpr& e) const {
  if (e.IsNumber()) {
    if (!syms_.procParamCount.count(int(e.number))) Throw(e, "no procedure " + std::to_string(e.number));
    return int(e.number);
  }
  if (e.IsSymbol()) {
    const Symbol* s = Find(e.text);
    if (s && s->kind == SymKind::kProc) return s->id;
  }
  Throw(e, "a procedure name, not " + PrintSExpr(e));
}

// Writes a node as the source spells it, keeping zero values, repeated prefixes and their order,
// which GeneralNode does not. The checks follow the layout of the opcode, so that what is accepted
// here can be decoded again.
RawNode Compiler::Raw(const SExpr& e) const {
  if (e.items.size() < 2 || !e.items[1].IsNumber()) Throw(e, "(op OPCODE ...)");
  RawNode n;
  n.opcode = CheckInt16(e.items[1], e.items[1].number);
  std::vector<const SExpr*> rest;
  for (std::size_t i = 2; i < e.items.size(); ++i) rest.push_back(&e.items[i]);
  auto numbers = [&](std::size_t want) {
    if (rest.size() != want)
      Throw(e, "opcode " + std::to_string(n.opcode) + " takes " + std::to_string(want) + " numbers");
    for (const SExpr* r : rest)
      if (!r->IsNumber()) Throw(*r, "a number");
  };
  switch (FormOf(n.opcode)) {
    case NodeForm::kPair:
      numbers(2);
      n.value = CheckInt16(*rest[0], rest[0]->number);
      n.second = CheckInt16(*rest[1], rest[1]->number);
      return n;
    case NodeForm::kInt32:
      numbers(1);
      n.value = CheckInt32(*rest[0], rest[0]->number);
      return n;
    case NodeForm::kLiteral:
      if (rest.size() != 1 || !rest[0]->IsString()) Throw(e, "(op 35 \"text\")");
      // One is added to the size when it is stored, so 32766 bytes become 32767, the largest
      // signed 16-bit number.
      if (rest[0]->text.size() > 32766) Throw(e, "a literal longer than 32766 bytes");
      n.text = rest[0]->text;
      return n;
    case NodeForm::kTextRef:
      if (rest.size() != 1 && rest.size() != 3) Throw(e, "(op 106 WORD) or (op 106 -1 INDEX WORD)");
      numbers(rest.size());
      // The decoder judges by the first word. A single word of -1 would make it take the next four
      // bytes as part of this node, and three words without -1 would leave two behind.
      if ((rest.size() == 1) != (rest[0]->number != -1)) Throw(e, "three words start with -1, one word does not");
      for (const SExpr* r : rest) n.words.push_back(CheckInt16(*r, r->number));
      return n;
    case NodeForm::kGeneral:
      break;
  }
  for (const SExpr* r : rest) {
    if (r->IsNumber()) {
      // In the encoding all prefixes stand before the child count. A value given after a child
      // would be moved in front of it, so the order is refused instead.
      if (!n.children.empty()) Throw(*r, "values and names come before the children");
      n.items.push_back(RawItem{false, CheckInt16(*r, r->number), {}});
    } else if (r->IsString()) {
      if (!n.children.empty()) Throw(*r, "values and names come before the children");
      if (r->text.size() > std::size_t(kMaxQuestNameLength)) Throw(*r, "a name longer than 4095 bytes");
      n.items.push_back(RawItem{true, 0, r->text});
    } else {
      n.children.push_back(Compile(*r, Role::kExplicit));
    }
  }
  // The count is a signed 16-bit number: 32768 would be read back as -32768 and refused as
  // negative.
  if (n.children.size() > 32767) Throw(e, "more than 32767 children");
  return n;
}

namespace {

// Splits at blanks and leaves out empty pieces. Shaped reads tok[0] without a test, so that
// promise matters.
std::vector<std::string> ShapeTokens(const char* shape) {
  std::vector<std::string> out;
  std::string cur;
  for (const char* p = shape; *p; ++p) {
    if (*p == ' ') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += *p;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

Role RoleOf(char c) {
  switch (c) {
    case 'c':
      return Role::kCond;
    case 's':
      return Role::kStmt;
    case 'r':
      return Role::kRef;
    default:
      return Role::kExpr;
  }
}

}  // namespace

// Walks the shape's tokens and the form's arguments side by side. Children collect in n while the
// value and name wait in their own variables, because they become prefixes just for general nodes.
// (IntVar 3) ends as a node with value prefix 3, and (IntLiteral 3) as one with 3 in its value
// field.
RawNode Compiler::Shaped(const SExpr& e, const FormDef& f) const {
  RawNode n;
  n.opcode = f.opcode;
  int value = f.fixedValue == kAnyValue ? 0 : f.fixedValue;
  const std::string* text = nullptr;
  std::string textStore;
  std::size_t arg = 1;
  const std::size_t count = e.items.size();
  // Hands out the next argument. Null is returned just for an optional one that is absent; a
  // required one that is missing throws.
  auto next = [&](bool optional) -> const SExpr* {
    if (arg < count) return &e.items[arg++];
    if (!optional) Throw(e, std::string("(") + f.name + " " + f.shape + "): too few arguments");
    return nullptr;
  };
  for (const std::string& tok : ShapeTokens(f.shape)) {
    const bool optional = tok[0] == '?';
    const bool rest = tok[0] == '*';
    const char kind = (optional || rest) ? tok[1] : tok[0];
    if (rest) {
      while (arg < count) n.children.push_back(Compile(e.items[arg++], RoleOf(kind)));
      continue;
    }
    // The container is added even when no arguments are left, so (CallMethod "X") still has one
    // child, an empty one.
    if (kind == 'A') {
      std::vector<RawNode> args;
      while (arg < count) args.push_back(Compile(e.items[arg++], Role::kExpr));
      n.children.push_back(Container(std::move(args)));
      continue;
    }
    const SExpr* a = next(optional);
    // An absent optional argument leaves no child at all: If has two children without an else
    // statement and three with it.
    if (!a) continue;
    switch (kind) {
      case 'v':
        // The name's node is compiled for its id and then dropped: a list with id 4 gives the
        // value 4, and "this" gives 0. Variables, objects and lists have general nodes with
        // neither name nor children, which is what the check asks for.
        if (a->IsSymbol()) {
          // A name of a variable, object or list stands for its number.
          const RawNode named = Compile(*a, Role::kRef);
          if (FormOf(named.opcode) != NodeForm::kGeneral || named.Name() || !named.children.empty())
            Throw(*a, "a number");
          value = named.Value();
          break;
        }
        if (!a->IsNumber()) Throw(*a, "a number");
        value = CheckInt16(*a, a->number);
        break;
      case 'V':
        if (!a->IsNumber()) Throw(*a, "a number");
        n.value = CheckInt32(*a, a->number);
        break;
      case 'R':
        n.value = RuleIndex(*a);
        break;
      case 'S':
        if (!a->IsString()) Throw(*a, "a string");
        if (a->text.size() > 32766) Throw(*a, "a literal longer than 32766 bytes");
        n.text = a->text;
        break;
      case 't':
        if (!a->IsString()) Throw(*a, "a name in quotes");
        if (a->text.size() > std::size_t(kMaxQuestNameLength)) Throw(*a, "a name longer than 4095 bytes");
        textStore = a->text;
        text = &textStore;
        break;
      // In CopyMethod the node's own name is already taken by the t token, and a second name
      // prefix would hide the first from Name(). The second name therefore travels in a Nop child.
      case 'T': {
        if (!a->IsString()) Throw(*a, "a name in quotes");
        n.children.push_back(GeneralNode(opNop, 0, &a->text));
        break;
      }
      // When and If share an opcode. When stores its second part as a container around an
      // expression, where If stores a statement directly.
      case 'W':
        n.children.push_back(Container({Compile(*a, Role::kExpr)}));
        break;
      case 'L': {
        if (!a->IsList()) Throw(*a, "a list in parentheses");
        std::vector<RawNode> members;
        for (const SExpr& m : a->items) members.push_back(Compile(m, Role::kExpr));
        n.children.push_back(Container(std::move(members)));
        break;
      }
      default:
        n.children.push_back(Compile(*a, RoleOf(kind)));
        break;
    }
  }
  // The position given is that of the first surplus argument, not of the form.
  if (arg < count) Throw(e.items[arg], std::string("(") + f.name + " " + f.shape + "): too many arguments");
  // Value and name become prefixes here, and the children move over unchanged. For the other
  // layouts n already holds everything in its fields.
  if (FormOf(f.opcode) == NodeForm::kGeneral) {
    RawNode g = GeneralNode(f.opcode, value, text);
    g.children = std::move(n.children);
    return g;
  }
  return n;
}

// Compiles the forms that a shape cannot describe, because they depend on symbols, repeat nested
// parts or choose between encodings. Once a head matches, its branch returns a node or throws;
// `handled` turns false just at the end, and the empty node is then to be ignored.
RawNode Compiler::Special(const SExpr& e, bool& handled) const {
  handled = true;
  const std::string_view head = e.Head();
  const auto& it = e.items;
  if (head == "op") return Raw(e);
  if (head == "Call" || head == "Restart") {
    if (it.size() < 2) Throw(e, "(" + std::string(head) + " PROCEDURE args...)");
    const int number = ProcNumber(it[1]);
    if (head == "Restart" && number == 0) Throw(it[1], "procedure 0 cannot be restarted: its number has no sign");
    // A procedure without a recorded scope has no parameters. Any argument is then refused below,
    // so the loop does not run and the end iterator is never followed.
    const auto scope = syms_.procScopes.find(number);
    const std::size_t args = it.size() - 2;
    const std::size_t params = scope == syms_.procScopes.end() ? 0 : scope->second.paramOrder.size();
    // Fewer arguments than parameters are allowed; the parameters left over get no assignment.
    if (args > params)
      Throw(e, "procedure " + PrintSExpr(it[1]) + " takes " + std::to_string(params) + " arguments, not " +
                   std::to_string(args));
    // Arguments are passed by assignment: for parameters x and y, (Call P 5 "a") holds a block
    // that assigns 5 to x and "a" to y.
    RawNode block = GeneralNode(opBlock);
    for (std::size_t i = 0; i < args; ++i) {
      const Symbol& p = scope->second.paramOrder[i].second;
      RawNode assign = GeneralNode(opAssign);
      // The target is the parameter from the called procedure's scope, while the argument on the
      // next line is compiled in the caller's. The same name may therefore mean different
      // variables on the two sides.
      assign.children.push_back(VariableNode(it[i + 2], p));
      assign.children.push_back(Compile(it[i + 2], Role::kExpr));
      block.children.push_back(std::move(assign));
    }
    // The sign tells the two apart: for procedure 7, Call writes 7 and Restart writes -7. Zero has
    // no negative, hence the check above.
    RawNode call = GeneralNode(opCall, head == "Restart" ? -number : CheckInt16(it[1], number));
    call.children.push_back(std::move(block));
    return call;
  }
  if (head == "At") {
    if (it.size() != 3 || !it[1].IsSymbol()) Throw(e, "(At ARRAY index)");
    const Symbol* s = Find(it[1].text);
    if (!s || (s->kind != SymKind::kIntArray && s->kind != SymKind::kStringArray))
      Throw(it[1], it[1].text + " is no array");
    const bool isString = s->kind == SymKind::kStringArray;
    RawNode n = GeneralNode(isString ? opStringArray : opIntArray);
    // The descriptor holds the array's id and lower bound, and the index is compiled as written,
    // with nothing subtracted. For id 6 and lower bound 1, (At a 3) gives the pair 6, 1 and the
    // literal 3.
    RawNode desc;
    desc.opcode = isString ? opStringArrayDesc : opIntArrayDesc;
    desc.value = CheckInt16(it[1], s->id);
    desc.second = CheckInt16(it[1], s->lower);
    n.children.push_back(desc);
    n.children.push_back(Compile(it[2], Role::kExpr));
    return n;
  }
  if (head == "EventPattern" || head == "Event") {
    if (it.size() != 2) Throw(e, "(" + std::string(head) + " \"NAME\")");
    if (it[1].IsString()) {
      // Event adds the quotation marks to the name and EventPattern takes its text as it stands,
      // so (Event "GO") has four characters. The quotes are what EventPatternValue drops for its
      // second hash, which is then that of GO.
      const std::string text = head == "Event" ? "\"" + it[1].text + "\"" : it[1].text;
      if (text.size() > std::size_t(kMaxQuestNameLength)) Throw(it[1], "a name longer than 4095 bytes");
      return GeneralNode(opEventPattern, EventPatternValue(text), &text);
    }
    if (head == "Event") Throw(it[1], "(Event \"NAME\")");
    // A pattern computed at run time has neither value nor name, just the expression as its child.
    RawNode n = GeneralNode(opEventPattern);
    n.children.push_back(Compile(it[1], Role::kExpr));
    return n;
  }
  if (head == "Timer") {
    if (it.size() != 3 || !it[1].IsString()) Throw(e, "(Timer \"T1\" UNITS)");
    // A timer is an addition of an event pattern and a number of units, so it has no opcode of its
    // own.
    RawNode n = GeneralNode(opAdd);
    n.children.push_back(GeneralNode(opEventPattern, EventPatternValue(it[1].text), &it[1].text));
    n.children.push_back(Compile(it[2], Role::kExpr));
    return n;
  }
  if (head == "DefineMethod") {
    if (it.size() < 4 || it.size() > 5 || !it[2].IsString())
      Throw(e, "(DefineMethod OBJECT \"NAME\" PROCEDURE [TYPE])");
    // Type 8 applies when a procedure is given without a type. A bare number is taken as the word
    // itself, without a procedure lookup, and so must come with its type.
    int word = 0, type = 8;
    if (it[3].IsNumber()) {
      word = CheckInt16(it[3], it[3].number);
      if (it.size() != 5) Throw(e, "(DefineMethod OBJECT \"NAME\" WORD TYPE)");
    } else {
      word = CheckInt16(it[3], ProcNumber(it[3]));
    }
    if (it.size() == 5) {
      if (!it[4].IsNumber()) Throw(it[4], "a call type: 7 game function, 8 or 9 procedure");
      type = CheckInt16(it[4], it[4].number);
    }
    RawNode n = GeneralNode(opDefineMethod, word, &it[2].text);
    n.children.push_back(Compile(it[1], Role::kRef));
    // The call type is stored as the opcode of an empty child, not as a value.
    n.children.push_back(GeneralNode(type));
    return n;
  }
  if (head == "DisplayRoom") {
    if (it.size() < 2 || it.size() > 3 || !it[1].IsString()) Throw(e, "(DisplayRoom \"Name\" [LIST])");
    int list = 0;
    if (it.size() == 3) {
      const RawNode l = Compile(it[2], Role::kRef);
      // A number compiles to an integer literal rather than a list node, so it needs its own
      // exception here and its own 16-bit check on the next line.
      if (l.opcode != opList && !it[2].IsNumber()) Throw(it[2], "a list");
      list = it[2].IsNumber() ? CheckInt16(it[2], it[2].number) : l.Value();
    } else {
      // Without a list argument the room must be known by its exact name in roomLists. The name is
      // written to the node in either case.
      auto r = syms_.roomLists.find(it[1].text);
      if (r == syms_.roomLists.end()) Throw(it[1], "no room \"" + it[1].text + "\"");
      list = r->second;
    }
    return GeneralNode(opDisplayRoom, list, &it[1].text);
  }
  if (head == "Switch") {
    if (it.size() < 2) Throw(e, "(Switch VALUE ((LABELS...) STATEMENT)... [DEFAULT])");
    RawNode n = GeneralNode(opSwitch);
    n.children.push_back(Compile(it[1], Role::kExpr));
    // Made even when no case follows, so the default statement, if there is one, is always the
    // third child.
    RawNode cases = Container({});
    std::size_t i = 2;
    // A case starts with a list, its labels, whereas a form starts with a symbol. ((1 2) (Say
    // "x")) is thus a case, and (Say "x") ends the loop and becomes the default.
    for (; i < it.size() && it[i].IsList() && !it[i].items.empty() && it[i].items[0].IsList(); ++i) {
      const SExpr& c = it[i];
      if (c.items.size() != 2) Throw(c, "a case is ((LABELS...) STATEMENT)");
      std::vector<RawNode> labels;
      for (const SExpr& l : c.items[0].items) labels.push_back(Compile(l, Role::kExpr));
      RawNode one = GeneralNode(opCase);
      // Each case has two children, the container of labels and then the statement. Labels are
      // compiled as expressions, so they need not be constants.
      one.children.push_back(Container(std::move(labels)));
      one.children.push_back(Compile(c.items[1], Role::kStmt));
      cases.children.push_back(std::move(one));
    }
    n.children.push_back(std::move(cases));
    if (i < it.size()) n.children.push_back(Compile(it[i++], Role::kStmt));
    if (i < it.size()) Throw(it[i], "the default statement comes last");
    return n;
  }
  if (head == "TextRef") {
    if (it.size() != 2 || !it[1].IsNumber()) Throw(e, "(TextRef INDEX)");
    RawNode n;
    n.opcode = opTextRef;
    // Builds the three-word form, whose leading -1 the decoder needs to see; the last word is 0.
    n.words = {-1, CheckInt16(it[1], it[1].number), 0};
    return n;
  }
  handled = false;
  return RawNode();
}

RawNode CompileStatements(const Compiler& c, const SExpr& form, std::size_t start) {
  // With start 1, a form of two items gives its single statement bare. A form with nothing from
  // start on gives an empty block, so the caller gets a node in every case.
  if (form.items.size() == start + 1) return c.Compile(form.items[start], Role::kStmt);
  RawNode block = GeneralNode(opBlock);
  for (std::size_t i = start; i < form.items.size(); ++i)
    block.children.push_back(c.Compile(form.items[i], Role::kStmt));
  return block;
}

RawNode Compiler::Compile(const SExpr& e, Role role) const {
  // The role matters to atoms alone; a form is compiled the same way wherever it stands.
  if (!e.IsList()) return Atom(e, role);
  if (e.items.empty() || !e.items[0].IsSymbol()) Throw(e, "a form starts with its name");
  bool handled = false;
  // Special goes first, so a table row with one of its names would never be reached.
  RawNode special = Special(e, handled);
  if (handled) return special;
  const std::string_view head = e.Head();
  // The first row with the name is used, so names in the table have to be unique.
  for (const FormDef& f : Forms())
    if (head == f.name) return Shaped(e, f);
  Throw(e.items[0], "unknown form " + std::string(head));
}

}  // namespace questasm
