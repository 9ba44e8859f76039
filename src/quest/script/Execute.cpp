// Statements: control flow, assignments, calls of procedures, methods and
// game functions, and the dialogue buffers.
#include <algorithm>
#include <climits>

#include "quest/script/Interpreter.h"
#include "quest/script/InterpreterScopes.h"
#include "quest/script/Opcodes.h"

namespace {

// |v| without the trap of INT_MIN, which stays INT_MIN.
int AbsWrap(int v) { return v < 0 ? int(0u - std::uint32_t(v)) : v; }

}  // namespace

// Runs one statement, and through its children the whole tree below it. The decrement of nesting_
// at the end pairs with Enter(), so a case has to leave the switch by break; a return from inside
// it would skip the decrement. Control flow travels in returnFlag_, breakFlag_, repeatFlag_ and
// unwindFlag_, not in a return value.
void QuestInterpreter::Execute(const QuestNode* node) {
  if (!node || !Step() || !Enter()) return;
  switch (node->opcode) {
    case opNop:
      break;
    case opBody:
    case opBody + 1:
    case opBody + 2:
    case opBodyLast:
      Execute(node->firstChild);
      // A return ends at the body that holds it, so the flag is cleared here and the caller's
      // block goes on with its next statement. While an unwind is under way the flag stays up,
      // which makes the enclosing blocks stop as well.
      if (!unwindFlag_) returnFlag_ = false;
      break;
    case opIf: {
      // The children are the condition, the statement for true and an optional statement for
      // false.
      const QuestNode* c = node->firstChild;
      if (!c) break;
      if (Evaluate(c))
        Execute(c->next);
      else if (c->next)
        Execute(c->next->next);
      break;
    }
    case opBlock:
      for (const QuestNode* c = node->firstChild; c; c = c->next) {
        Execute(c);
        // Execute does not test these flags on entry, so each sequence of statements has to stop
        // by itself once one is raised.
        if (returnFlag_ || breakFlag_) break;
      }
      break;
    case opAssign:
    case opAssignAlt: {
      const QuestNode* target = node->firstChild;
      const QuestNode* expression = target ? target->next : nullptr;
      if (target && expression && target->opcode == opIntVar) {
        // The value is computed before IntVariable() is asked for its reference, so nothing done
        // during evaluation can come between getting the reference and writing through it.
        const int v = CalculateInt(expression);
        IntVariable(target->value) = v;
      } else {
        Assign(target, expression);
      }
      break;
    }
    case opReturn:
      returnFlag_ = true;
      break;
    case opReturnValue:
      Calculate(node->firstChild);
      // The result is copied out of accumulator_, which the next calculation overwrites. A plain
      // opReturn leaves returnValue_ as it was.
      returnValue_ = accumulator_;
      returnFlag_ = true;
      break;
    case opBreak:
      breakFlag_ = true;
      break;
    case opCall:
      CallProcedure(node);
      break;
    case opUserFunc:
      CallUserFunc(node, AbsWrap(node->value));
      break;
    case opSwitch:
      ExecuteSwitch(node);
      break;
    case opLoop:
      ExecuteLoop(node);
      break;
    default:
      ExecuteOther(node);
      break;
  }
  --nesting_;
}

void QuestInterpreter::ExecuteOther(const QuestNode* node) {
  const QuestNode* c1 = node->firstChild;
  switch (node->opcode) {
    case opRetry:
      // breakFlag_ stops the enclosing blocks and loops, and repeatFlag_ then makes
      // RunBodyWithRestarts run the body once more. With breakFlag_ alone the body simply ends.
      breakFlag_ = true;
      repeatFlag_ = true;
      break;
    case opSay:
      AppendText(speech_, CalculateString(c1));
      break;
    case opAside:
      AppendText(aside_, CalculateString(c1));
      break;
    case opAnswer: {
      std::string text = CalculateString(c1);
      const int value = CalculateInt(c1 ? c1->next : nullptr);
      // The slot is chosen after both expressions have been evaluated. When the table is full the
      // last slot is reused: with answerCount_ equal to kMaxAnswers the index is kMaxAnswers - 1,
      // and the count stays at kMaxAnswers.
      const int index = std::min(answerCount_, kMaxAnswers - 1);
      if (text.size() > std::size_t(kTextCapacity)) text.resize(std::size_t(kTextCapacity));
      answerText_[std::size_t(index)] = std::move(text);
      answerValue_[std::size_t(index)] = value;
      answerCount_ = index + 1;
      break;
    }
    case opAsk:
      // The four talk statements differ in two switches: whether answers are offered and a choice
      // comes back, and whether the speech and aside buffers are emptied afterwards.
      ExecuteTalk(true, true);
      break;
    case opShow:
      ExecuteTalk(false, true);
      break;
    case opShowKeep:
      ExecuteTalk(false, false);
      break;
    case opAskKeep:
      ExecuteTalk(true, false);
      break;
    case opExit:
      // With unwindFlag_ set, opBody does not clear returnFlag_, so the stop passes through the
      // enclosing bodies and not just the current one. A pending break is dropped in favour of it.
      breakFlag_ = false;
      returnFlag_ = true;
      unwindFlag_ = true;
      break;
    case opEndPass:
      // returnFlag_ is not raised, so the current block runs on. The effect comes later: a body
      // that ends no longer clears returnFlag_, and CallMethod does not start a new body.
      unwindFlag_ = true;
      break;
    case opClearAside:
      aside_.clear();
      break;
    case opClearSpeech:
      speech_.clear();
      break;
    case opDisableRule:
    case opEnableRule:
      if (node->value < 0 || node->value >= RuleCount()) {
        Error(2, "Rule index %d is out of range.", node->value);
        break;
      }
      rules_[std::size_t(node->value)].enabled = node->opcode == opEnableRule;
      break;
    case opRaiseEvent:
      RaiseEvent(c1);
      break;
    case opCreateTask:
      CreateTask(node);
      break;
    case opKillTask:
      KillTask(CalculateInt(c1));
      break;
    case opDefineAttribute:
    case opSetAttribute:
    case opDeleteAttribute:
    case opDefineMethod:
    case opDeleteMethod:
    case opCopyMethod:
      ExecuteObjectStatement(node);
      break;
    case opListReplace:
    case opListRewind:
    case opListSetAt:
    case opListInsert:
    case opListRemove:
    case opListGet:
    case opListFind:
    case opListNext:
    case opListPeek:
    case opListCount:
    case opListClear:
      ExecuteListStatement(node);
      break;
    case opCallMethod:
      CallMethod(node);
      break;
    case opDisplayRoom:
      DisplayRoom(node->text, node->value);
      break;
    case opRoomCheck:
      RoomCheck(node);
      break;
    case opSetRoomParameter:
      SetRoomParameter(node);
      break;
    case opPushThis: {
      const int object = ResolveReferenceOrNone(opObject, c1);
      // When the operand names no object, the current `this` is pushed again. The push takes place
      // either way, so a later opPopThis still has an entry of its own to remove.
      PushThis(object >= 0 ? object : objectRefs_[0]);
      break;
    }
    case opPopThis:
      PopThis();
      break;
    default:
      Error(3, "Error in Execute: %i found.\n", node->opcode);
      break;
  }
}

// Appends as much as fits and drops the rest without an error. If the capacity were 10 and the
// buffer held 8 characters, a text of 5 would add its first 2. The std::min keeps the unsigned
// subtraction from wrapping when the buffer is already longer than the capacity.
void QuestInterpreter::AppendText(std::string& buffer, std::string_view text) {
  const std::size_t room = std::size_t(kTextCapacity) - std::min(buffer.size(), std::size_t(kTextCapacity));
  buffer.append(text.substr(0, room));
}

// The children are the expression, the list of cases and an optional default statement. Each case
// holds a list of labels followed by its statement. The expression is evaluated once, while labels
// are evaluated in order until one matches; that case alone runs, with no fall-through to the
// next.
void QuestInterpreter::ExecuteSwitch(const QuestNode* node) {
  const QuestNode* expression = node->firstChild;
  if (!expression) return;
  const int v = CalculateInt(expression);
  const QuestNode* cases = expression->next;
  for (const QuestNode* c = cases ? cases->firstChild : nullptr; c; c = c->next) {
    const QuestNode* labels = c->firstChild;
    for (const QuestNode* l = labels ? labels->firstChild : nullptr; l; l = l->next) {
      bool match;
      if (l->opcode == opRange) {
        const int a = CalculateInt(l->firstChild);
        const int b = CalculateInt(l->firstChild ? l->firstChild->next : nullptr);
        // The ends of a range may come in either order, and both belong to it. For a = 5, b = 3
        // and v = 4 the first half fails and the second, 3 <= 4 && 4 <= 5, matches.
        match = (a <= v && v <= b) || (b <= v && v <= a);
      } else {
        match = CalculateInt(l) == v;
      }
      if (match) {
        Execute(labels->next);
        return;
      }
    }
  }
  if (cases) Execute(cases->next);
}

void QuestInterpreter::ExecuteLoop(const QuestNode* node) {
  const QuestNode* c1 = node->firstChild;
  // Value 0 marks a loop with only a condition and a body. Any other value marks a counting loop,
  // whose children are the variable, its start value, the condition, the step and the body.
  if (node->value == 0) {
    const QuestNode* body = c1 ? c1->next : nullptr;
    while (Evaluate(c1)) {
      Execute(body);
      if (returnFlag_ || breakFlag_) break;
    }
    return;
  }
  const QuestNode* start = c1 ? c1->next : nullptr;
  const QuestNode* condition = start ? start->next : nullptr;
  const QuestNode* step = condition ? condition->next : nullptr;
  const QuestNode* body = step ? step->next : nullptr;
  Assign(c1, start);
  while (Evaluate(condition)) {
    Execute(body);
    // The step is a statement of its own and is skipped when the body ended by return or break, so
    // the loop variable keeps the value it had in that pass.
    if (returnFlag_ || breakFlag_) break;
    Execute(step);
  }
}

int QuestInterpreter::Talk(bool withAnswers) {
  int v = host_ ? host_->Talk(*this, withAnswers) : 0;
  // Answers are good for one talk only: the list is emptied even when none were offered, so the
  // next opAnswer begins at slot 0 again.
  answerCount_ = 0;
  return withAnswers ? v : 0;
}

void QuestInterpreter::ExecuteTalk(bool withAnswers, bool clear) {
  // The host runs outside the script context, which is entered again before the interpreter's
  // state is touched. The buffers are cleared only after the talk, since the host has to find the
  // text in them.
  LeaveScriptContext();
  const int v = Talk(withAnswers);
  EnterScriptContext(true);
  if (clear) {
    speech_.clear();
    aside_.clear();
  }
  // Stored last, in the place where Calculate leaves its results too, so an expression can use the
  // choice as its value. It is 0 for a talk without answers.
  accumulator_.SetInt(v);
}

// ---- Assignment ------------------------------------------------------------------

void QuestInterpreter::Assign(const QuestNode* target, const QuestNode* expression) {
  if (!target || !expression) return;
  // The opcode of the target decides how the expression is read. In the cases written out here the
  // right side is resolved before the target is changed, so a value of the wrong kind leaves the
  // target as it was.
  switch (target->opcode) {
    case opIntVar: {
      const int v = CalculateInt(expression);
      IntVariable(target->value) = v;
      break;
    }
    case opStringVar: {
      const std::string s = CalculateString(expression);
      SetStringVariable(target->value, s);
      break;
    }
    case opIntArray:
      AssignArray(target, expression, false);
      break;
    case opStringArray:
      AssignArray(target, expression, true);
      break;
    case opObject: {
      // Reference 0 is `this`. On the right side of an object assignment it takes the pop path,
      // and no object is copied.
      if (expression->opcode == opObjectRef && expression->value == 0) {
        PopThis();
        break;
      }
      const int source = ResolveReferenceOrNone(opObject, expression);
      if (source < 0) {
        Error(2, "Error in Assign: Cannot assign non-object value to an object.\n");
        break;
      }
      CopyObject(target->value, source);
      break;
    }
    case opList: {
      // A list is tried first. An object is accepted as second choice and goes through
      // ListFromObject; the error is raised only when the expression is neither.
      const int list = ResolveReferenceOrNone(opList, expression);
      if (list >= 0) {
        CopyList(target->value, list);
        break;
      }
      const int object = ResolveReferenceOrNone(opObject, expression);
      if (object >= 0) {
        ListFromObject(target->value, object);
        break;
      }
      Error(2, "Error in Assign: Cannot assign non-list value to a list.\n");
      break;
    }
    case opObjectRef: {
      const int object = ResolveReferenceOrNone(opObject, expression);
      if (object < 0) {
        Error(2, "Error in Assign: Cannot assign non-object value to an object.\n");
        break;
      }
      // Assigning a reference to itself has to do nothing. Without this test, assigning `this` to
      // `this` would push a further entry.
      if (expression->opcode == opObjectRef && expression->value == target->value) break;
      if (target->value < 0 || target->value >= ObjectRefCount()) {
        Error(2, "Object reference %d is out of range.", target->value);
        break;
      }
      // `this` is kept as a stack, so assigning to reference 0 pushes instead of overwriting.
      // Assigning `this` to another reference pops: for reference 3 the pop branch runs and
      // objectRefs_[3] is not written here. Only a pair without reference 0 is a plain store.
      if (target->value == 0)
        PushThis(object);
      else if (expression->opcode == opObjectRef && expression->value == 0)
        PopThis();
      else
        objectRefs_[std::size_t(target->value)] = object;
      break;
    }
    default:
      Error(3, "Error in Assign: %i found.\n", target->opcode);
      break;
  }
}

// Turns a subscript into a variable number. For an array that starts at variable 100 with lower
// bound 1, subscript 3 gives 100 + 3 - 1 = 102. The returned number may be used only if ok is
// true.
int QuestInterpreter::ArrayElementId(const QuestNode* target, bool isString, bool& ok) {
  const QuestNode* desc = target->firstChild;
  const long first = desc ? desc->value : 0;
  const long lower = desc && desc->firstChild ? desc->firstChild->value : 0;
  const long index = CalculateInt(desc ? desc->next : nullptr);
  const long id = first + index - lower;
  ok = id >= 0 && id < (isString ? StringCount() : IntCount());
  if (!ok) FormatScriptError(2, "Subscript out of range!");
  return int(id);
}

void QuestInterpreter::AssignArray(const QuestNode* target, const QuestNode* expression, bool isString) {
  bool ok = false;
  // The subscript is evaluated before the right side. If it is out of range, the right side is not
  // evaluated at all, so calls inside it do not happen.
  const int id = ArrayElementId(target, isString, ok);
  if (!ok) return;
  if (isString) {
    const std::string s = CalculateString(expression);
    SetStringVariable(id, s);
  } else {
    const int v = CalculateInt(expression);
    intVars_[std::size_t(id)] = v;
  }
}

// ---- Calls ----------------------------------------------------------------------

void QuestInterpreter::RunBodyWithRestarts(const QuestNode* body, long serial) {
  // Runs the body until a pass ends without a request for another one. The caller pushes the local
  // frame once, before this loop, so a restarted pass works in the same frame.
  for (;;) {
    repeatFlag_ = false;
    breakFlag_ = false;
    Execute(body);
    // Tested before the restart requests, so that an exhausted interpreter does not begin another
    // pass.
    if (exhausted_) return;
    // Only the call whose serial is the target takes the unwind and starts over. If calls 5, 6 and
    // 7 are running and the target is 5, then 7 and 6 return with the flags still up, and 5 clears
    // them and runs its body again.
    if (unwindFlag_ && unwindTarget_ == serial) {
      returnFlag_ = false;
      unwindFlag_ = false;
      unwindTarget_ = 0;
      continue;
    }
    if (repeatFlag_) continue;
    return;
  }
}

void QuestInterpreter::CallProcedure(const QuestNode* call) {
  // Runs before the new local frame is pushed, so local variables named in it are still those of
  // the caller.
  Execute(call->firstChild);
  // A negative number asks to restart a call that is already running. For -7 the stack is searched
  // from the innermost frame for procedure 7; if there is none, the code below makes an ordinary
  // call of 7.
  if (call->value < 0) {
    const int number = AbsWrap(call->value);
    for (auto it = callStack_.rbegin(); it != callStack_.rend(); ++it)
      if (it->kind == opCall && it->id == number && !it->hasName) {
        // The serial, not the number, names the target, because a recursive procedure can be on
        // the stack several times.
        unwindTarget_ = it->serial;
        repeatFlag_ = false;
        returnFlag_ = true;
        unwindFlag_ = true;
        return;
      }
  }
  const int number = AbsWrap(call->value);
  const QuestNode* body = ProcedureBody(number);
  if (!body) {
    Error(2, "Procedure %d does not exist.", number);
    return;
  }
  // calls_ is shared with CallMethod, so procedures and methods that call each other count against
  // the same limit.
  if (calls_ >= kMaxCalls) {
    Error(3, "Calls nested deeper than %d at procedure %d", kMaxCalls, number);
    return;
  }
  ++calls_;
  const long serial = nextSerial_++;
  callStack_.push_back(CallFrame{opCall, number, std::string(), false, serial});
  const int savedRule = currentRule_, savedProcedure = currentProcedure_;
  currentRule_ = -1;
  currentProcedure_ = number;
  // Two sizes are packed into one value, the second in the low eight bits: 770 is 3 * 256 + 2 and
  // gives PushLocalFrame(3, 2).
  PushLocalFrame(body->value >> 8, body->value & 255);
  RunBodyWithRestarts(body, serial);
  // Restarts and unwinds are ordinary returns steered by flags, so this cleanup is reached however
  // the body ended.
  PopLocalFrame();
  if (!callStack_.empty()) callStack_.pop_back();
  currentProcedure_ = savedProcedure;
  currentRule_ = savedRule;
  --calls_;
}

// Calls a method of the current `this`, found by name. The method may lead to a game function or
// to a procedure body; for a body, the arguments are first assigned to its parameters.
void QuestInterpreter::CallMethod(const QuestNode* call) {
  const int self = objectRefs_[0];
  ScriptObject* object = ObjectCreate(self);
  if (!object) return;
  const std::string& name = call->text;
  const ObjectMethod* found = object->FindMethod(name);
  if (!found) {
    LeaveScriptContext();
    if (name == "DISPLAY") {
      object->FindAttribute("DISPLAYNAME");
    } else {
      Report(0, false, ("Method not found " + name).c_str());
    }
    EnterScriptContext(true);
    return;
  }
  const ObjectMethod method = *found;
  if (method.callType == opUserFuncAlt) {
    CallUserFunc(call, AbsWrap(method.procedureWord));
    return;
  }
  if (method.callType != 8 && method.callType != 9) {
    Error(3, "Invalid Call Type %i", method.callType);
    return;
  }
  // The two top bits are not part of the number: 0x40000007 gives procedure 7.
  const int number = method.procedureWord & 0x3FFFFFFF;
  const QuestNode* body = ProcedureBody(number);
  if (!body) {
    Error(2, "Procedure %d of method %s does not exist.", number, name.c_str());
    return;
  }
  // Arguments go to the parameters as far as both lists last; each target
  // is a copy of the parameter without its siblings.
  const QuestNode* args = call->firstChild;
  const QuestNode* params = body->Child(2);
  const QuestNode* a = args ? args->firstChild : nullptr;
  const QuestNode* p = params ? params->firstChild : nullptr;
  for (; a && p; a = a->next, p = p->next) {
    // A left-out argument still uses up its position, and the parameter keeps the value it has.
    if (a->opcode == opNoArgument) continue;
    QuestNode target;
    target.opcode = p->opcode;
    target.value = p->value;
    if (p->firstChild) target.Append(CopyQuestNode(p->firstChild));
    Assign(&target, a);
    // Only the copied children are on the heap; target itself is a local and must not be freed.
    FreeQuestTree(target.firstChild);
    if (returnFlag_ || breakFlag_) break;
  }
  // A restart request as in CallProcedure, but the running call must match in both object and
  // name. The arguments have already been assigned, so the restarted body sees the new values.
  if (call->value != 0) {
    for (auto it = callStack_.rbegin(); it != callStack_.rend(); ++it)
      if (it->kind == opCallMethod && it->id == self && it->hasName && it->name == name) {
        repeatFlag_ = false;
        returnFlag_ = true;
        unwindFlag_ = true;
        unwindTarget_ = it->serial;
        return;
      }
  }
  // Evaluating an argument can itself start an unwind, and then the body must not run on top of
  // it.
  if (unwindFlag_) return;
  if (calls_ >= kMaxCalls) {
    Error(3, "Calls nested deeper than %d at method %s", kMaxCalls, name.c_str());
    return;
  }
  ++calls_;
  const long serial = nextSerial_++;
  // The frame stores the object as its id and the method by name; hasName sets it apart from the
  // frames of procedures.
  callStack_.push_back(CallFrame{opCallMethod, self, name, true, serial});
  const int size = AbsWrap(body->value);
  PushLocalFrame(size >> 8, size & 255);
  RunBodyWithRestarts(body, serial);
  PopLocalFrame();
  if (!callStack_.empty()) callStack_.pop_back();
  --calls_;
}

void QuestInterpreter::CallUserFunc(const QuestNode* call, int idCode) {
  const QuestNode* args = call->firstChild;
  std::vector<ScriptValue> values;
  int count = 0;
  for (const QuestNode* a = args ? args->firstChild : nullptr; a; a = a->next, ++count) {
    Calculate(a);
    // Each value is copied at once, because the next Calculate overwrites accumulator_.
    values.push_back(accumulator_);
  }
  // Game functions read A1..A11 whatever the count, and one spare after the last.
  values.resize(std::size_t(std::max(count, kUserFuncArgs)) + 1);
  LeaveScriptContext();
  ScriptValue result;
  // The host gets the true number of arguments beside the padded array. Without a host the result
  // stays a default ScriptValue.
  if (host_) host_->UserFunc(idCode, count, values.data(), &result);
  EnterScriptContext(true);
  userFuncResult_ = result;
  // This is also where opReturnValue puts its value, so the caller finds the result of a game
  // function and of a procedure in the same place.
  returnValue_ = result;
}
