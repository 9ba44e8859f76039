// Script objects (attributes and methods), script lists with their one
// iteration each, and rooms: the places whose objects display themselves in
// a conversation.
#include <algorithm>

#include "platform/text/Encoding.h"
#include "quest/script/Interpreter.h"
#include "quest/script/InterpreterScopes.h"
#include "quest/script/Opcodes.h"

namespace {

// Attribute strings and list texts pass through this cut before they are stored, so none of them
// exceeds kTextCapacity bytes.
std::string CutToTextCapacity(std::string s) {
  if (s.size() > std::size_t(QuestInterpreter::kTextCapacity)) s.resize(std::size_t(QuestInterpreter::kTextCapacity));
  return s;
}

}  // namespace

// ---- Objects ------------------------------------------------------------------------

int ScriptObject::Bucket(std::string_view name) {
  // The first character seeds the sum and is then added again by the loop. For "AB" the seed is
  // 65, 'A' gives (195 + 65) & 255 = 4, 'B' gives 12 + 66 = 78, and 78 % 32 picks bucket 14. The
  // unsigned casts keep bytes above 127 from going negative.
  unsigned h = name.empty() ? 0 : static_cast<unsigned char>(name[0]);
  for (char c : name) h = (3 * h + static_cast<unsigned char>(c)) & 255;
  return int(h % 32);
}

namespace {

// Attributes and methods live alike in chains picked by the name's bucket.
template <class Chains>
typename Chains::value_type::value_type* FindNamed(Chains& chains, int bucket, std::string_view name) {
  // Names compare byte for byte, so case matters. The pointer returned points into the chain and
  // must not be used after the chain changes.
  for (auto& entry : chains[std::size_t(bucket)])
    if (entry.name == name) return &entry;
  return nullptr;
}

// Erases just the first entry of that name. This is enough because the define paths below keep a
// name at most once in its chain.
template <class Chains>
bool RemoveNamed(Chains& chains, int bucket, std::string_view name) {
  auto& chain = chains[std::size_t(bucket)];
  for (auto it = chain.begin(); it != chain.end(); ++it)
    if (it->name == name) {
      chain.erase(it);
      return true;
    }
  return false;
}

}  // namespace

ObjectAttribute* ScriptObject::FindAttribute(std::string_view name) {
  return FindNamed(attributes, Bucket(name), name);
}

ObjectMethod* ScriptObject::FindMethod(std::string_view name) { return FindNamed(methods, Bucket(name), name); }

bool ScriptObject::RemoveAttribute(std::string_view name) { return RemoveNamed(attributes, Bucket(name), name); }

bool ScriptObject::RemoveMethod(std::string_view name) { return RemoveNamed(methods, Bucket(name), name); }

ScriptObject* QuestInterpreter::Object(int index) const {
  return index >= 0 && index < ObjectCount() ? objects_[std::size_t(index)].get() : nullptr;
}

// Index -1 stands for "no object" and yields null without a message; other invalid indexes are
// reported. A valid index can still yield null, because its slot stays empty until ObjectCreate
// fills it.
ScriptObject* QuestInterpreter::ObjectOrNull(int index) const {
  if (index == -1) return nullptr;
  if (!ValidObject(index)) {
    // The lookup is const for its callers, but reporting an error changes the interpreter, hence
    // the cast.
    const_cast<QuestInterpreter*>(this)->Error(2, "Object %d is out of range.", index);
    return nullptr;
  }
  return objects_[std::size_t(index)].get();
}

// Fills an empty slot on first use and returns the existing object otherwise, so a null result
// means the index was invalid.
ScriptObject* QuestInterpreter::ObjectCreate(int index) {
  if (!ValidObject(index)) {
    Error(2, "Object %d is out of range.", index);
    return nullptr;
  }
  auto& slot = objects_[std::size_t(index)];
  if (!slot) slot = std::make_unique<ScriptObject>();
  return slot.get();
}

void QuestInterpreter::CopyObject(int target, int source) {
  if (target == source) return;
  if (!ValidObject(target) || !ValidObject(source)) {
    Error(2, "Object %d is out of range.", ValidObject(target) ? source : target);
    return;
  }
  const ScriptObject* from = objects_[std::size_t(source)].get();
  // The target gets its own copy of the attributes and methods, and an empty source slot empties
  // the target. The target's former object is destroyed here, so pointers to it or into its chains
  // die.
  objects_[std::size_t(target)] = from ? std::make_unique<ScriptObject>(*from) : nullptr;
}

// Runs one statement on the object named by the first child; the second child usually carries the
// value. Calculating a value can run scripts that replace or change objects, so object and
// attribute pointers are looked up again afterwards. Since ObjectCreate comes first, even a delete
// statement fills an empty slot.
void QuestInterpreter::ExecuteObjectStatement(const QuestNode* node) {
  const QuestNode* c1 = node->firstChild;
  const QuestNode* c2 = c1 ? c1->next : nullptr;
  const int index = ResolveReference(opObject, c1);
  ScriptObject* object = ObjectCreate(index);
  if (!object) return;
  const std::string& name = node->text;
  switch (node->opcode) {
    case opDefineAttribute: {
      // The old attribute goes before the value is calculated, so it is also gone when the value
      // turns out to be no usable reference and the case ends early.
      object->RemoveAttribute(name);
      ObjectAttribute a;
      a.name = name;
      // The node's value selects the type: 0 is an integer, 1 a string, and others a reference,
      // which stores the opcode and value of the referenced node and calculates nothing.
      if (node->value == 0) {
        a.intValue = CalculateInt(c2);
      } else if (node->value == 1) {
        a.isString = true;
        a.stringValue = CutToTextCapacity(CalculateString(c2));
      } else if (c2 && c2->opcode == opReference && c2->firstChild) {
        a.isReference = true;
        a.referenceKind = c2->firstChild->opcode;
        a.intValue = c2->firstChild->value;
      } else {
        break;
      }
      // The value may have run scripts that replaced the object.
      if ((object = ObjectCreate(index))) {
        // Removed a second time because scripts run by the value may have defined the same name
        // meanwhile, and a chain must not hold it twice.
        object->RemoveAttribute(name);
        auto& chain = object->attributes[std::size_t(ScriptObject::Bucket(name))];
        chain.insert(chain.begin(), std::move(a));
      }
      break;
    }
    case opSetAttribute: {
      const ObjectAttribute* a = object->FindAttribute(name);
      if (!a) {
        Error(1, "Object Attribute used in assignment not found %s", name.c_str());
        break;
      }
      // Assigning to a reference attribute writes through to what it refers to; the attribute
      // itself stays as it is. The kind and index are copied into a temporary node, so Assign does
      // not depend on the attribute pointer.
      if (a->isReference) {
        QuestNode target;
        target.opcode = std::int16_t(a->referenceKind);
        target.value = a->intValue;
        Assign(&target, c2);
        break;
      }
      // The type is noted before the value is calculated, because the calculation may invalidate
      // the attribute pointer.
      const bool isString = a->isString;
      std::string s;
      int v = 0;
      if (isString)
        s = CutToTextCapacity(CalculateString(c2));
      else
        v = CalculateInt(c2);
      // The attribute is found afresh. If the object or attribute has vanished, or has become a
      // reference, the value is dropped without a message.
      ScriptObject* o = ObjectOrNull(index);
      ObjectAttribute* now = o ? o->FindAttribute(name) : nullptr;
      if (!now || now->isReference) break;
      if (isString)
        now->stringValue = std::move(s);
      else
        now->intValue = v;
      break;
    }
    case opDeleteAttribute:
      object->RemoveAttribute(name);
      break;
    case opDefineMethod: {
      // The call type is the opcode of the second child, or 0 without one. An existing method is
      // updated in place, so its name stays unique in the chain.
      const int callType = c2 ? c2->opcode : 0;
      if (ObjectMethod* m = object->FindMethod(name)) {
        m->procedureWord = node->value;
        m->callType = callType;
      } else {
        auto& chain = object->methods[std::size_t(ScriptObject::Bucket(name))];
        chain.insert(chain.begin(), ObjectMethod{name, node->value, callType});
      }
      break;
    }
    case opDeleteMethod:
      object->RemoveMethod(name);
      break;
    case opCopyMethod: {
      ScriptObject* from = ObjectOrNull(ResolveReference(opObject, c2));
      const QuestNode* c3 = c2 ? c2->next : nullptr;
      const std::string sourceName = c3 ? c3->text : std::string();
      if (!from) {
        FormatScriptError(1, "Object not found while copying its method %s", sourceName.c_str());
        break;
      }
      const ObjectMethod* m = from->FindMethod(sourceName);
      if (!m) {
        FormatScriptError(1, "Method not found while copying it: %s", sourceName.c_str());
        break;
      }
      // The method is copied by value because source and target may be the same object. Inserting
      // into or updating its chain could then change what m points at.
      const ObjectMethod copy{name, m->procedureWord, m->callType};
      ScriptObject* to = ObjectCreate(index);
      if (!to) break;
      if (ObjectMethod* existing = to->FindMethod(name)) {
        existing->procedureWord = copy.procedureWord;
        existing->callType = copy.callType;
      } else {
        auto& chain = to->methods[std::size_t(ScriptObject::Bucket(name))];
        chain.insert(chain.begin(), copy);
      }
      break;
    }
    default:
      break;
  }
}

// ---- Lists ----------------------------------------------------------------------------

bool ListElement::operator==(const ListElement& o) const {
  // References are equal when kind and index agree; the values behind them are not read. A
  // reference never equals a plain value, and the text "5" never equals the number 5.
  if (isReference || o.isReference)
    return isReference && o.isReference && referenceKind == o.referenceKind && referenceIndex == o.referenceIndex;
  if (isString != o.isString) return false;
  return isString ? text == o.text : value == o.value;
}

// Moves the iteration to element n, counted from 1, where index is that count and cursor the
// 0-based place. Going forward continues from the current element, going back starts over from the
// first. With 5 elements, index 2 and cursor 1, Seek(4) gives target 1 + 2 = 3, so cursor 3 and
// index 4.
void ScriptList::Seek(int n) {
  const int size = int(elements.size());
  int at, i;
  // The current place is usable only while the iteration stands on an element; a cursor below 0
  // means it does not.
  if (index != 0 && n >= index && cursor >= 0) {
    at = cursor;
    i = index;
  } else {
    if (size == 0) {
      Reset();
      return;
    }
    at = 0;
    i = 1;
  }
  // n - i steps from the element at i; passing the end resets the iteration.
  const long target = long(at) + (long(n) - long(i) > 0 ? long(n) - long(i) : 0);
  if (target >= size) {
    Reset();
    return;
  }
  cursor = int(target);
  index = i + int(target - at);
}

// Gives the 1-based position of the first equal element, which leaves 0 free to mean "not found".
int ScriptList::Find(const ListElement& e) const {
  const auto it = std::find(elements.begin(), elements.end(), e);
  return it == elements.end() ? 0 : int(it - elements.begin()) + 1;
}

// Steps on by one, and starts at the first element when the iteration stands on none. With 3
// elements a new iteration moves the cursor through 0, 1, 2 and then -1; the call after that
// begins again at 0.
void ScriptList::Next() {
  if (cursor < 0) {
    cursor = elements.empty() ? -1 : 0;
    index = 1;
    return;
  }
  ++index;
  cursor = std::size_t(cursor) + 1 < elements.size() ? cursor + 1 : -1;
}

ScriptList* QuestInterpreter::List(int index) {
  return index >= 0 && index < ListCount() ? &lists_[std::size_t(index)] : nullptr;
}

ScriptList* QuestInterpreter::ListOrNull(int index) {
  if (index >= 0 && index < ListCount()) return &lists_[std::size_t(index)];
  Error(2, "List %d is out of range.", index);
  return nullptr;
}

void QuestInterpreter::CopyList(int target, int source) {
  if (target == source) return;
  // Both lists are looked up before either is tested, so two bad indexes give two messages. The
  // target starts with a fresh iteration and does not take over the source's position.
  ScriptList* to = ListOrNull(target);
  ScriptList* from = ListOrNull(source);
  if (!to || !from) return;
  to->elements = from->elements;
  to->Reset();
}

void QuestInterpreter::ListFromObject(int target, int object) {
  ScriptList* to = ListOrNull(target);
  if (!to) return;
  // The list is emptied before the object is looked up, so a missing object leaves an empty list
  // rather than the old contents.
  to->elements.clear();
  to->Reset();
  const ScriptObject* o = ObjectOrNull(object);
  if (!o) return;
  // Elements follow the bucket order of the attribute names, not the order of definition, and the
  // names themselves are not kept.
  for (const auto& chain : o->attributes)
    for (const ObjectAttribute& a : chain) {
      ListElement e;
      if (a.isReference) {
        e.isReference = true;
        e.referenceKind = a.referenceKind;
        e.referenceIndex = a.intValue;
      } else if (a.isString) {
        e.isString = true;
        e.text = a.stringValue;
      } else {
        e.value = a.intValue;
      }
      to->elements.push_back(std::move(e));
    }
}

// Turns an expression into a list element: a reference is stored as kind and index without reading
// its value, and anything else is calculated. A null expression gives a default element.
ListElement QuestInterpreter::ElementFrom(const QuestNode* expression, bool objectRefs) {
  ListElement e;
  if (!expression) return e;
  const QuestNode* ref = expression->opcode == opReference ? expression->firstChild : nullptr;
  // On insertion an object reference variable is resolved at once to the object it holds now, so
  // later changes of the variable do not affect the list. Its own index out of range gives object
  // 0.
  if (objectRefs) {
    const QuestNode* r = ref ? ref : expression;
    if (r->opcode == opObjectRef) {
      e.isReference = true;
      e.referenceKind = kRefObject;
      e.referenceIndex = r->value >= 0 && r->value < ObjectRefCount() ? objectRefs_[std::size_t(r->value)] : 0;
      return e;
    }
  }
  if (expression->opcode == opReference) {
    if (ref) {
      e.isReference = true;
      e.referenceKind = ref->opcode;
      e.referenceIndex = ref->value;
    }
    return e;
  }
  Calculate(expression);
  if (accumulator_.IsString()) {
    e.isString = true;
    e.text = CutToTextCapacity(accumulator_.GetString());
  } else {
    e.value = accumulator_.GetInt();
  }
  return e;
}

void QuestInterpreter::ExecuteListStatement(const QuestNode* node) {
  const QuestNode* c1 = node->firstChild;
  const QuestNode* c2 = c1 ? c1->next : nullptr;
  const QuestNode* c3 = c2 ? c2->next : nullptr;
  ScriptList* list = ListOrNull(ResolveReference(opList, c1));
  if (!list) return;
  auto& v = list->elements;
  switch (node->opcode) {
    case opListReplace: {
      // Both operands are calculated once before the walk, so the comparison and the replacement
      // stay the same for all elements. A node value of 0 stops after the first hit.
      const ListElement from = ElementFrom(c2, false);
      const ListElement to = ElementFrom(c3, false);
      for (ListElement& e : v)
        if (e == from) {
          e = to;
          if (node->value == 0) break;
        }
      list->Reset();
      break;
    }
    case opListRewind:
      list->Reset();
      break;
    case opListSetAt: {
      const ListElement e = ElementFrom(c2, false);
      const int position = CalculateInt(c3);
      // Positions below 2 all mean the first element, and position 3 means offset 2. A position
      // past the end changes no element, but the iteration is still reset.
      const std::size_t at = position < 2 ? 0 : std::size_t(position) - 1;
      if (at < v.size()) v[at] = e;
      list->Reset();
      break;
    }
    case opListInsert: {
      ListElement e = ElementFrom(c2, true);
      if (node->value == 0) {
        v.insert(v.begin(), std::move(e));
        list->Reset();
      } else if (node->value == 1) {
        // Appending moves no existing element, so the iteration keeps its place; the other inserts
        // shift elements and reset it.
        v.push_back(std::move(e));
      } else if (node->value == 2) {
        const int position = CalculateInt(c3);
        // With 3 elements, position 4 inserts exactly at the end and position 9 is appended as
        // well. A position below 1 inserts nothing.
        if (position >= 1) {
          if (std::size_t(position) - 1 <= v.size())
            v.insert(v.begin() + std::ptrdiff_t(position - 1), std::move(e));
          else
            v.push_back(std::move(e));
        }
        list->Reset();
      }
      break;
    }
    case opListRemove: {
      // Values 0 and 1 remove the first and the last element, 2 removes by position, 3 removes all
      // equal elements and 4 only the first equal one.
      switch (node->value) {
        case 0:
          if (!v.empty()) v.erase(v.begin());
          break;
        case 1:
          if (!v.empty()) v.pop_back();
          break;
        case 2: {
          const int position = CalculateInt(c2);
          const std::size_t at = position < 2 ? 0 : std::size_t(position) - 1;
          if (at < v.size()) v.erase(v.begin() + std::ptrdiff_t(at));
          break;
        }
        case 3:
        case 4: {
          const ListElement e = ElementFrom(c2, false);
          for (auto it = v.begin(); it != v.end();)
            if (*it == e) {
              // erase returns the element after the removed one, so the walk goes on from there
              // without an extra step.
              it = v.erase(it);
              if (node->value == 4) break;
            } else {
              ++it;
            }
          break;
        }
        default:
          break;
      }
      list->Reset();
      break;
    }
    case opListGet: {
      const int position = CalculateInt(c2);
      // This only moves the iteration. A position below 1 leaves it where it was, while one past
      // the end resets it through Seek.
      if (position >= 1) list->Seek(position);
      break;
    }
    case opListFind:
      accumulator_.SetInt(list->Find(ElementFrom(c2, false)));
      break;
    case opListNext:
    case opListPeek:
      list->Next();
      break;
    case opListCount:
      accumulator_.SetInt(int(v.size()));
      break;
    case opListClear:
      v.clear();
      list->Reset();
      break;
    default:
      break;
  }
}

// ---- Rooms ------------------------------------------------------------------------------

namespace {

// The objects a room's list holds now: the methods called on them may change the list.
std::vector<int> ObjectsIn(const ScriptList& list) {
  std::vector<int> objects;
  for (const ListElement& e : list.elements)
    if (e.isReference && e.referenceKind == kRefObject) objects.push_back(e.referenceIndex);
  return objects;
}

}  // namespace

// Makes the room current and calls DISPLAY on each object in its list, with that object as "this".
// String variable 0 receives the room's name in upper case.
void QuestInterpreter::DisplayRoom(const std::string& name, int listNumber) {
  std::string upper = name;
  upper = plat::text::AsciiUpper(upper);
  SetStringVariable(0, upper);
  currentRoom_ = listNumber;
  // The caller's script context is swapped for a fresh one, which is still open on return. The
  // caller must therefore have a context open before the call and leave one after it.
  LeaveScriptContext();
  EnterScriptContext(true);
  ScriptList* list = ListOrNull(listNumber);
  if (!list) return;
  const std::vector<int> objects = ObjectsIn(*list);
  QuestNode call;
  call.opcode = opCallMethod;
  call.SetText("DISPLAY");
  for (int object : objects) {
    PushThis(object);
    CallMethod(&call);
    PopThis();
  }
}

// Calls the named method on those objects of the current room for which the condition holds. A
// room must have been displayed first, since -1 in currentRoom_ means there is none.
void QuestInterpreter::RoomCheck(const QuestNode* node) {
  if (currentRoom_ == -1) {
    FormatScriptError(2, "Cannot perform Room Check - not in room");
    return;
  }
  ScriptList* list = ListOrNull(currentRoom_);
  if (!list) return;
  const std::vector<int> objects = ObjectsIn(*list);
  QuestNode call;
  call.opcode = opCallMethod;
  call.SetText(node->text);
  call.text = plat::text::AsciiUpper(call.text);
  for (int object : objects) {
    // The object becomes "this" before the condition is evaluated, so the condition can test the
    // object itself. The pop runs whether or not the method was called.
    PushThis(object);
    if (Evaluate(node->firstChild)) CallMethod(&call);
    PopThis();
  }
}

namespace {

const RoomParameter* FindParameter(const QuestRoom& room, std::string_view name) {
  for (const RoomParameter& p : room.params)
    if (p.name == name) return &p;
  return nullptr;
}

}  // namespace

// Rewrites a copy of the condition for this room and evaluates it; the original tree must stay
// untouched because the same condition is tried on other rooms. A parameter the room lacks makes
// the match fail outright, wherever in the condition it stands.
bool QuestInterpreter::MatchRoom(const QuestRoom& room, const QuestNode* condition) {
  if (!condition) return false;
  QuestNode* copy = CopyQuestNode(condition);
  // Parameter names become the room's variables, room names true or false.
  bool ok = true;
  std::vector<QuestNode*> work{copy};
  while (!work.empty() && ok) {
    QuestNode* n = work.back();
    work.pop_back();
    if (n->opcode == opParamName) {
      const RoomParameter* p = FindParameter(room, n->text);
      if (!p) {
        ok = false;
        break;
      }
      FreeQuestTree(n->firstChild);
      // FreeQuestTree clears only firstChild. Without this, lastChild would point at freed memory
      // and a later Append would write there.
      n->lastChild = nullptr;
      n->opcode = std::int16_t(p->isString ? opStringVar : opIntVar);
      n->value = p->variable;
      continue;
    }
    if (n->opcode == opRoomName) {
      // The name expression is calculated before its nodes are freed. The comparison is exact,
      // case included.
      const bool same = CalculateString(n->firstChild) == room.name;
      FreeQuestTree(n->firstChild);
      n->lastChild = nullptr;
      n->opcode = std::int16_t(same ? opTrue : opFalse);
      continue;
    }
    // Only nodes left as they were pass on their children; rewritten nodes have become leaves.
    for (QuestNode* c = n->firstChild; c; c = c->next) work.push_back(c);
  }
  const bool match = ok && Evaluate(copy);
  FreeQuestTree(copy);
  return match;
}

// Sets the parameter in every matching room that has it, not just the first. The value is
// calculated anew for each room, and matching happens in the same pass, so an earlier assignment
// can influence later rooms.
void QuestInterpreter::SetRoomParameter(const QuestNode* node) {
  const QuestNode* c1 = node->firstChild;
  const QuestNode* c2 = c1 ? c1->next : nullptr;
  bool any = false;
  // The room list holds the last room of the file first.
  for (auto it = rooms_.rbegin(); it != rooms_.rend(); ++it) {
    if (!MatchRoom(*it, c1)) continue;
    const RoomParameter* p = FindParameter(*it, node->text);
    if (!p) continue;
    if (p->isString) {
      const std::string s = CalculateString(c2);
      SetStringVariable(p->variable, s);
    } else {
      const int v = CalculateInt(c2);
      IntVariable(p->variable) = v;
    }
    any = true;
  }
  if (!any) {
    Error(0, "Room not found by search parameters");
    accumulator_.SetInt(-20000);
  }
}

// Reads the parameter from the first matching room in file order that has it, then stops. If there
// is none, an error is reported and the accumulator holds -20000.
void QuestInterpreter::RoomParameterValue(const QuestNode* node) {
  for (auto it = rooms_.rbegin(); it != rooms_.rend(); ++it) {
    if (!MatchRoom(*it, node->firstChild)) continue;
    const RoomParameter* p = FindParameter(*it, node->text);
    if (!p) continue;
    if (p->isString) {
      const std::string s = StringVariable(p->variable);
      accumulator_.SetString(s);
    } else {
      const int v = IntVariable(p->variable);
      accumulator_.SetInt(v);
    }
    return;
  }
  Error(0, "Room not found by search parameters");
  accumulator_.SetInt(-20000);
}

// A null name leaves the current room: string variable 0 is cleared, and the room, procedure and
// rule become -1, after which RoomCheck reports an error. An unknown name changes nothing.
void QuestInterpreter::DisplayQuestRoom(const char* name) {
  if (!name) {
    if (!stringVars_.empty()) stringVars_[0].clear();
    currentRoom_ = currentProcedure_ = currentRule_ = -1;
    return;
  }
  for (auto it = rooms_.rbegin(); it != rooms_.rend(); ++it)
    if (it->name == name) {
      // The name and list number are copied so that the display does not depend on the room entry
      // while scripts run.
      const std::string roomName = it->name;
      const int listNumber = it->listNumber;
      // Declared before the context is entered, so killed tasks are freed only after the context
      // has been left, and only if this is the outermost entry.
      EntryScope entry(*this);
      EnterScriptContext(true);
      DisplayRoom(roomName, listNumber);
      LeaveScriptContext();
      return;
    }
}
