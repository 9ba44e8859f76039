// Expressions, conditions and the resolution of object and list references.
#include <climits>
#include <cstdint>

#include "core/Random.h"
#include "platform/text/Encoding.h"
#include "quest/script/Interpreter.h"
#include "quest/script/InterpreterScopes.h"
#include "quest/script/Opcodes.h"

namespace {

bool IsArithmetic(int op) { return op == opMul || op == opDiv || op == opAdd || op == opSub; }

}  // namespace

// The result is returned and also left in the accumulator. Each further calculation overwrites the
// accumulator, so callers with two operands keep the first in a local.
int QuestInterpreter::CalculateInt(const QuestNode* node) {
  // Leaves need no level of their own; the accumulator holds their value as always.
  if (node && !exhausted_ && nesting_ < kMaxNesting) {
    if (node->opcode == opIntLiteral) {
      accumulator_.SetInt(node->value);
      return node->value;
    }
    if (node->opcode == opIntVar || node->opcode == opIntVarAlt) {
      const int v = IntVariable(node->value);
      accumulator_.SetInt(v);
      return v;
    }
  }
  Calculate(node);
  return accumulator_.GetInt();
}

std::string QuestInterpreter::CalculateString(const QuestNode* node) {
  Calculate(node);
  return accumulator_.GetString();
}

void QuestInterpreter::Calculate(const QuestNode* node) {
  // Nothing is written here: after a null node or in an exhausted run the accumulator still holds
  // the previous result, and that is what CalculateInt and CalculateString then return.
  if (!node || exhausted_) return;
  if (!Enter()) {
    accumulator_.SetInt(1);
    return;
  }
  switch (node->opcode) {
    case opIntVar:
    case opIntVarAlt:
      accumulator_.SetInt(IntVariable(node->value));
      break;
    case opIntLiteral:
      accumulator_.SetInt(node->value);
      break;
    case opMul:
    case opDiv:
    case opAdd:
    case opSub:
      CalculateArithmetic(node);
      break;
    default:
      CalculateOther(node);
      break;
  }
  // Gives back the level taken by Enter. The refused case above returns without passing here, so a
  // new early return inside the switch would leak a level.
  --nesting_;
}

void QuestInterpreter::CalculateArithmetic(const QuestNode* node) {
  const QuestNode* c1 = node->firstChild;
  // Unsigned operands make overflow wrap, where signed arithmetic would be undefined: 2147483647 +
  // 1 becomes -2147483648. The left operand is worked out first, which matters when an operand
  // talks to the player, draws a random choice or moves a list cursor.
  const std::uint32_t a = std::uint32_t(CalculateInt(c1));
  const std::uint32_t b = std::uint32_t(CalculateInt(c1 ? c1->next : nullptr));
  switch (node->opcode) {
    case opMul:
      accumulator_.SetInt(int(a * b));
      break;
    case opAdd:
      accumulator_.SetInt(int(a + b));
      break;
    case opSub:
      accumulator_.SetInt(int(a - b));
      break;
    default: {
      const int x = int(a), y = int(b);
      if (y == 0) {
        Error(2, "Error in Calculate: Zero Divide, 1 assumed.\n");
        accumulator_.SetInt(1);
      } else if (x == INT_MIN && y == -1) {
        // The true quotient, 2147483648, does not fit an int and the division would be undefined,
        // so the wrapped value is set directly.
        accumulator_.SetInt(INT_MIN);
      } else {
        // Rounds towards zero: -7 / 2 gives -3.
        accumulator_.SetInt(x / y);
      }
      break;
    }
  }
}

void QuestInterpreter::CalculateOther(const QuestNode* node) {
  const QuestNode* c1 = node->firstChild;
  switch (node->opcode) {
    case opStringVar: {
      const std::string& s = StringVariable(node->value);
      accumulator_.SetString(s);
      break;
    }
    case opStringLiteral:
      accumulator_.SetString(node->text);
      break;
    case opConcat: {
      // Copied out before the right side is worked out, since that overwrites the accumulator.
      std::string a = CalculateString(c1);
      const std::string b = CalculateString(c1 ? c1->next : nullptr);
      a += b;
      accumulator_.SetString(a);
      break;
    }
    case opAsk:
      ExecuteTalk(true, true);
      break;
    case opAskKeep:
      ExecuteTalk(true, false);
      break;
    case opRandomChoice:
      accumulator_.SetInt(ChooseWeighted(node));
      break;
    case opCall:
      CallProcedure(node);
      // A procedure hands its result over in returnValue_; it is copied so that the call can stand
      // inside an expression like any other value.
      accumulator_ = returnValue_;
      break;
    case opBlock:
    case opCallMethod:
      Execute(node);
      accumulator_ = returnValue_;
      break;
    case opIntArray:
    case opStringArray: {
      bool ok = false;
      const bool isString = node->opcode == opStringArray;
      const int id = ArrayElementId(node, isString, ok);
      // Without a valid element the id must not be used as an index, so the accumulator is not set
      // here.
      if (!ok) break;
      if (isString)
        accumulator_.SetString(stringVars_[std::size_t(id)]);
      else
        accumulator_.SetInt(intVars_[std::size_t(id)]);
      break;
    }
    case opUserFunc: {
      const int v = node->value;
      // The call takes the number without its sign, so -5 calls 5. Negating through unsigned keeps
      // INT_MIN defined; it stays INT_MIN.
      CallUserFunc(node, v < 0 ? int(0u - std::uint32_t(v)) : v);
      accumulator_ = userFuncResult_;
      break;
    }
    case opAttribute:
      AttributeValue(node);
      break;
    case opCreateTask:
      CreateTask(node);
      break;
    case opList: {
      const ScriptList* list = ListOrNull(node->value);
      accumulator_.SetInt(list ? int(list->elements.size()) : 0);
      break;
    }
    case opListGet: {
      const int number = ResolveReference(opList, c1);
      ScriptList* list = ListOrNull(number);
      // The position is worked out even when the list is missing, so whatever that expression does
      // still happens.
      const int n = CalculateInt(c1 ? c1->next : nullptr);
      if (!list) {
        accumulator_.SetInt(1);
        break;
      }
      // Script positions run from 1 to the size, while the list's cursor counts from 0 and is
      // negative when it stands on no element.
      if (n < 1 || std::size_t(n) > list->elements.size())
        FormatScriptError(2, "Error in ListGet: Cannot get element N%i from list N%i\n", n, number);
      list->Seek(n);
      ElementValue(list->cursor >= 0 ? &list->elements[std::size_t(list->cursor)] : nullptr, node->opcode);
      break;
    }
    case opListFind: {
      ScriptList* list = ListOrNull(ResolveReference(opList, c1));
      const ListElement e = ElementFrom(c1 ? c1->next : nullptr, false);
      accumulator_.SetInt(list ? list->Find(e) : 0);
      break;
    }
    case opListNext:
    case opListPeek: {
      // Worked out only for its effects, since ElementValue sets the accumulator again in every
      // case.
      Calculate(c1 ? c1->next : nullptr);
      const ListElement* e = ReachedElement(node, true);
      ElementValue(e, node->opcode);
      break;
    }
    case opListCount: {
      const ScriptList* list = ListOrNull(ResolveReference(opList, c1));
      accumulator_.SetInt(list ? int(list->elements.size()) : 0);
      break;
    }
    case opRoomParameter:
      RoomParameterValue(node);
      break;
    default:
      Error(3, "Error in Calculate: %i found, 1 assumed.\n", node->opcode);
      accumulator_.SetInt(1);
      break;
  }
}

// Puts an element's value in the accumulator. A reference to a variable is read now, so the script
// sees the variable's present value and not the one it had when the element was stored. No
// element, or a reference to an object or a list, is reported and counts as 1.
void QuestInterpreter::ElementValue(const ListElement* e, int opcode) {
  if (e && !e->isReference) {
    if (e->isString)
      accumulator_.SetString(e->text);
    else
      accumulator_.SetInt(e->value);
    return;
  }
  if (e && e->referenceKind == kRefIntVar) {
    const int v = IntVariable(e->referenceIndex);
    accumulator_.SetInt(v);
    return;
  }
  if (e && e->referenceKind == kRefStringVar) {
    const std::string s = StringVariable(e->referenceIndex);
    accumulator_.SetString(s);
    return;
  }
  Error(3, "Error in Calculate: %i found, 1 assumed.\n", opcode);
  accumulator_.SetInt(1);
}

// Finds the element a list expression stands for. With `move`, ListGet and ListNext shift the
// list's cursor, so working out the same ListNext node twice gives two successive elements. The
// result points into the list itself and has to be used before the list changes.
const ListElement* QuestInterpreter::ReachedElement(const QuestNode* node, bool move) {
  const QuestNode* c1 = node->firstChild;
  ScriptList* list = ListOrNull(ResolveReference(opList, c1));
  if (!list) return nullptr;
  switch (node->opcode) {
    case opListGet: {
      const int n = CalculateInt(c1 ? c1->next : nullptr);
      if (move) list->Seek(n);
      break;
    }
    case opListNext:
      if (move) list->Next();
      break;
    case opListPeek: {
      // Looks one past the cursor without moving it: cursor 1 of four elements gives index 2, a
      // cursor on no element gives the first, and one on the last gives null.
      const std::size_t at = list->cursor < 0 ? 0 : std::size_t(list->cursor) + 1;
      return at < list->elements.size() ? &list->elements[at] : nullptr;
    }
    default:
      return nullptr;
  }
  return list->cursor >= 0 ? &list->elements[std::size_t(list->cursor)] : nullptr;
}

// Lets IsStringKinded and IsOfKind ask about an attribute: if the object lacks it, the answer is
// null without a message, where AttributeValue would report an error.
ObjectAttribute* QuestInterpreter::AttributeOf(const QuestNode* node) {
  const int index = ResolveReferenceOrNone(opObject, node->firstChild);
  ScriptObject* object = ObjectOrNull(index);
  return object ? object->FindAttribute(node->text) : nullptr;
}

void QuestInterpreter::AttributeValue(const QuestNode* node) {
  ScriptObject* object = ObjectOrNull(ResolveReference(opObject, node->firstChild));
  if (!object) return;
  const ObjectAttribute* a = object->FindAttribute(node->text);
  if (!a) {
    Error(0, "Attribute not found: %s.", node->text.c_str());
    // A missing attribute reads as -20000, not as the 1 assumed for other failures.
    accumulator_.SetInt(-20000);
    return;
  }
  if (!a->isReference) {
    if (a->isString)
      accumulator_.SetString(a->stringValue);
    else
      accumulator_.SetInt(a->intValue);
    return;
  }
  // In a reference, intValue is the number of the variable, object or list referred to and not a
  // value of its own.
  const int kind = a->referenceKind, index = a->intValue;
  if (kind == kRefIntVar) {
    const int v = IntVariable(index);
    accumulator_.SetInt(v);
  } else if (kind == kRefStringVar) {
    const std::string s = StringVariable(index);
    accumulator_.SetString(s);
  } else {
    Error(3, "Error in Calculate: %i found, 1 assumed.\n", node->opcode);
    accumulator_.SetInt(1);
  }
}

// ---- References -------------------------------------------------------------------

int QuestInterpreter::ResolveReference(int kind, const QuestNode* node) {
  // Gives the number of the object or list a node names. Failures are reported and answered with
  // 0, whereas ResolveReferenceOrNone answers -1, which cannot be mistaken for number 0. List
  // elements are followed only by that other method.
  if (!node) {
    Error(2, "Object not found.");
    return 0;
  }
  if (node->opcode == kind) return node->value;
  if (kind == opObject && node->opcode == opObjectRef) {
    if (node->value < 0 || node->value >= ObjectRefCount()) {
      Error(2, "Object reference %d is out of range.", node->value);
      return 0;
    }
    // The node's value is a slot here, and the slot holds the object's number: with 7 in slot 2, a
    // node of value 2 resolves to 7.
    return objectRefs_[std::size_t(node->value)];
  }
  if (node->opcode == opAttribute) {
    // An attribute may hang on another attribute, so the owner is resolved first by the same
    // method, from the innermost object outwards.
    ScriptObject* object = ObjectOrNull(ResolveReference(opObject, node->firstChild));
    if (!object) {
      Error(2, "Object not found.");
      return 0;
    }
    const ObjectAttribute* a = object->FindAttribute(node->text);
    if (!a) {
      Error(0, "Attribute not found: %s.", node->text.c_str());
      return 0;
    }
    // The stored reference kind is compared with the same number as the node's opcode above, so
    // for objects and lists the two numberings have to agree.
    if (a->isReference && a->referenceKind == kind) return a->intValue;
    Error(1, "Trying to access non-object attribute: %s.", node->text.c_str());
    return 0;
  }
  Error(2, "Object not found");
  return 0;
}

int QuestInterpreter::ResolveReferenceOrNone(int kind, const QuestNode* node) {
  if (!node) return -1;
  if (node->opcode == kind) return node->value;
  if (kind == opObject && node->opcode == opObjectRef)
    return node->value >= 0 && node->value < ObjectRefCount() ? objectRefs_[std::size_t(node->value)] : -1;
  if (node->opcode == opAttribute) {
    ScriptObject* object = ObjectOrNull(ResolveReferenceOrNone(opObject, node->firstChild));
    if (!object) return -1;
    const ObjectAttribute* a = object->FindAttribute(node->text);
    if (!a) {
      Error(0, "Attribute not found: %s.", node->text.c_str());
      return -1;
    }
    return a->isReference && a->referenceKind == kind ? a->intValue : -1;
  }
  if (node->opcode == opListGet || node->opcode == opListNext || node->opcode == opListPeek) {
    // Resolving moves the cursor for ListGet and ListNext, even if the element turns out to be of
    // another kind and the answer is -1.
    const ListElement* e = ReachedElement(node, true);
    return e && e->isReference && e->referenceKind == kind ? e->referenceIndex : -1;
  }
  return -1;
}

// ---- Conditions -----------------------------------------------------------------

bool QuestInterpreter::Evaluate(const QuestNode* node, const char* eventName) {
  // Enter is tested last, because this return skips the decrement at the end and must not leave a
  // level taken. A missing operand or a refused step counts as false, so a Not around it holds.
  if (!node || !Step() || !Enter()) return false;
  const QuestNode* c1 = node->firstChild;
  bool holds;
  switch (node->opcode) {
    case opFalse:
      holds = false;
      break;
    case opTrue:
      holds = true;
      break;
    case opAnd:
      // The right side is skipped once the left is false, and in the Or below once the left is
      // true; any effect the right side has then does not happen.
      holds = Evaluate(c1, eventName) && Evaluate(c1 ? c1->next : nullptr, eventName);
      break;
    case opOr:
      holds = Evaluate(c1, eventName) || Evaluate(c1 ? c1->next : nullptr, eventName);
      break;
    case opNot:
      holds = !Evaluate(c1, eventName);
      break;
    case opEqual:
      holds = Equal(c1, c1 ? c1->next : nullptr);
      break;
    case opGreater:
    case opLess: {
      const int a = CalculateInt(c1);
      const int b = CalculateInt(c1 ? c1->next : nullptr);
      holds = node->opcode == opGreater ? a > b : a < b;
      break;
    }
    case opBlock:
      // A block is the And of all its children, stops at the first that fails, and holds when
      // empty.
      holds = true;
      for (const QuestNode* c = c1; c && holds; c = c->next) holds = Evaluate(c, eventName);
      break;
    default:
      holds = EvaluateOther(node, eventName);
      break;
  }
  --nesting_;
  return holds;
}

bool QuestInterpreter::EvaluateOther(const QuestNode* node, const char* eventName) {
  const QuestNode* c1 = node->firstChild;
  switch (node->opcode) {
    case opInSet:
      return InSet(c1, c1 ? c1->next : nullptr);
    case opHasAttribute: {
      ScriptObject* object = ObjectOrNull(ResolveReference(opObject, c1));
      return object && object->FindAttribute(node->text);
    }
    case opEventPattern:
      return MatchEventPattern(node, eventName);
    case opListAtEnd: {
      const ScriptList* list = ListOrNull(ResolveReference(opList, c1));
      if (!list) return false;
      // An empty list is at its end at once, but a missing one is not. Otherwise the cursor must
      // stand on the last element, index 2 of three, with a non-zero index.
      return list->elements.empty() ||
             (list->index != 0 && list->cursor >= 0 && std::size_t(list->cursor) + 1 == list->elements.size());
    }
    case opIsKind:
      return IsOfKind(node->value, c1);
    default:
      Error(3, "Error in Evaluate: %i found, FALSE assumed.\n", node->opcode);
      return false;
  }
}

// Judges by the form of the node, or by what an attribute stores, without working out its value. A
// call is therefore not recognised even if it returns a string, which is why Equal also looks at
// the type of the left result.
bool QuestInterpreter::IsStringKinded(const QuestNode* node) {
  if (!node) return false;
  switch (node->opcode) {
    case opStringLiteral:
    case opStringOperand:
    case opConcat:
    case opStringVar:
    case opStringArray:
      return true;
    case opAttribute: {
      const ObjectAttribute* a = AttributeOf(node);
      return a && (a->isReference ? a->referenceKind == kRefStringVar : a->isString);
    }
    default:
      return false;
  }
}

bool QuestInterpreter::Equal(const QuestNode* a, const QuestNode* b) {
  // One side known to be a string is enough to compare both as text.
  if (IsStringKinded(a) || IsStringKinded(b)) {
    const std::string x = CalculateString(a);
    return x == CalculateString(b);
  }
  Calculate(a);
  if (accumulator_.IsString()) {
    const std::string x = CalculateString(a);
    return x == CalculateString(b);
  }
  const int x = accumulator_.GetInt();
  return x == CalculateInt(b);
}

// The value's type decides how the members are read: as texts, where a range is reported and
// passed over, or as integers. The value is saved first because each member overwrites the
// accumulator.
bool QuestInterpreter::InSet(const QuestNode* value, const QuestNode* set) {
  Calculate(value);
  if (accumulator_.IsString()) {
    const std::string s = accumulator_.GetString();
    for (const QuestNode* m = set ? set->firstChild : nullptr; m; m = m->next) {
      if (m->opcode == opRange) {
        FormatScriptError(3, "Error in set expression: Range found in a string set.\n");
        continue;
      }
      if (CalculateString(m) == s) return true;
    }
    return false;
  }
  const int v = accumulator_.GetInt();
  for (const QuestNode* m = set ? set->firstChild : nullptr; m; m = m->next) {
    if (m->opcode == opRange) {
      const int lo = CalculateInt(m->firstChild);
      const int hi = CalculateInt(m->firstChild ? m->firstChild->next : nullptr);
      // Both bounds belong to the range and may come in either order: 3 to 9 and 9 to 3 both
      // contain 5.
      if ((lo <= v && v <= hi) || (hi <= v && v <= lo)) return true;
    } else if (CalculateInt(m) == v) {
      return true;
    }
  }
  return false;
}

bool QuestInterpreter::IsOfKind(int kind, const QuestNode* x) {
  if (!x) return false;
  switch (x->opcode) {
    case opReference:
      return x->firstChild && x->firstChild->opcode == kind;
    case opListGet:
    case opListNext:
    case opListPeek: {
      // Asking for the kind of a ListGet or ListNext moves the cursor just as reading it does.
      const ListElement* e = ReachedElement(x, true);
      if (!e && x->opcode == opListGet) {
        ScriptList* list = ListOrNull(ResolveReferenceOrNone(opList, x->firstChild));
        if (list) {
          list->Next();
          e = list->cursor >= 0 ? &list->elements[std::size_t(list->cursor)] : nullptr;
        }
      }
      // No element counts as an integer, in line with the 1 that ElementValue gives for it.
      if (!e) return kind == kRefIntVar;
      if (e->isReference) return e->referenceKind == kind;
      return kind == (e->isString ? kRefStringVar : kRefIntVar);
    }
    case opListFind:
      return kind == kRefIntVar;
    default:
      break;
  }
  const int op = x->opcode;
  // Looked up once for all the cases below and null for other nodes, so the attribute tests there
  // simply fail.
  const ObjectAttribute* a = op == opAttribute ? AttributeOf(x) : nullptr;
  switch (kind) {
    case kRefIntVar:
      return op == opIntOperand || op == opIntLiteral || op == opIntVar || op == opIntArray || IsArithmetic(op) ||
             (a && (a->isReference ? a->referenceKind == kRefIntVar : !a->isString));
    case kRefStringVar:
      return op == opStringLiteral || op == opStringOperand || op == opStringVar || op == opStringArray ||
             op == opConcat || (a && (a->isReference ? a->referenceKind == kRefStringVar : a->isString));
    case kRefObject:
    case kRefList:
      return op == kind || (a && a->isReference && a->referenceKind == kind);
    default:
      return false;
  }
}

// Picks a branch by weight and returns its position from 1, or 0 when no weight is positive. While
// a memo with the node's key exists its choice is returned again, without a draw and without
// working out the weights; nodes with the same key share that memo.
int QuestInterpreter::ChooseWeighted(const QuestNode* node) {
  for (const ChoiceMemo* m : memos_)
    if (m->key == node->value) return m->chosen;
  const QuestNode* weights = node->firstChild;
  std::vector<long long> w;
  // Wider than int, so adding up large weights does not overflow; the range of the draw is then
  // capped at INT_MAX.
  long long sum = 0;
  for (const QuestNode* c = weights ? weights->firstChild : nullptr; c; c = c->next) {
    long long v;
    if (c->opcode == opIf) {
      const QuestNode* then = c->Child(2);
      // A branch whose condition fails still takes its place with weight 0, otherwise the
      // positions after it would shift.
      v = Evaluate(c->firstChild) ? CalculateInt(then ? then->firstChild : nullptr) : 0;
    } else {
      v = CalculateInt(c);
    }
    if (v < 0) v = 0;
    w.push_back(v);
    sum += v;
  }
  // Nothing to pick from: no draw and nothing remembered.
  if (sum <= 0) return 0;
  const long long r = RandomInt(int(sum > INT_MAX ? INT_MAX : sum));
  int chosen = int(w.size());
  long long running = 0;
  for (std::size_t i = 0; i < w.size(); ++i) {
    // Weights 2, 0 and 3 give running sums 2, 2 and 5: a draw of 1 picks branch 1 and a draw of 3
    // picks branch 3. Branch 2 cannot be picked, as it does not raise the sum.
    running += w[i];
    if (running > r) {
      chosen = int(i) + 1;
      break;
    }
  }
  // Only a choice with a forget part is remembered. The memo gets its own copy of that part, so it
  // does not depend on the node's tree, and goes to the front of the list.
  if (const QuestNode* forget = weights ? weights->next : nullptr) {
    ChoiceMemo* m = new ChoiceMemo;
    m->key = node->value;
    m->chosen = chosen;
    m->forget = CopyQuestNode(forget);
    ComputeRequirements(m->forget, m->requirement);
    memos_.insert(memos_.begin(), m);
  }
  return chosen;
}

bool QuestInterpreter::MatchEventPattern(const QuestNode* node, const char* eventName) {
  std::string text;
  if (node->hasText) {
    // Text stored in the node is compared as it stands; only a computed one is put in upper case,
    // and the event name is not converted here.
    text = node->text;
  } else {
    text = CalculateString(node->firstChild);
    text = plat::text::AsciiUpper(text);
  }
  // Without an event, only a pattern whose text begins with T holds.
  if (!eventName) return !text.empty() && text[0] == 'T';
  const std::string_view name(eventName);
  if (text == name) return true;
  // The pattern also matches with its first and last characters dropped, whatever they are:
  // "*DOOR*" matches DOOR. The length test comes first because size minus 2 would wrap round for a
  // single character.
  return text.size() > 1 && std::string_view(text).substr(1, text.size() - 2) == name;
}
