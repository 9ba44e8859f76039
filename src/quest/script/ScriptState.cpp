// The saved state of the quest program: variables, objects, lists, context
// ids, choice memos and tasks, in a binary record and in the keyword text
// form. The reader checks every size against the program's limits and the
// bytes left, reads the whole record aside, and only then replaces the
// running state, so a damaged record changes nothing.
#include <algorithm>
#include <climits>
#include <cstdio>

#include "core/ByteCursor.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "platform/fs/FileSystem.h"
#include "quest/script/Interpreter.h"

namespace {

// Upper bounds for counts read from a record, checked before any table is sized by them.
constexpr int kMaxSavedInts = 1'048'576 + 1;
constexpr int kMaxSavedTable = 65'536 + 1;
constexpr int kMaxSavedEntries = 65'536;  // memos, and tasks of each list
constexpr int kTaskMark = 1;

// A task of id 0 or a memo of key -1 would end its list: they are written as
// this, and so is a tree node of opcode -1.
constexpr int kEscaped = INT_MIN;

std::string Cut(std::string_view s, std::size_t n) { return std::string(s.substr(0, n)); }

// ---- Writers ---------------------------------------------------------------------

class StateSink {
 public:
  virtual ~StateSink() = default;
  virtual void Int(int v) = 0;
  virtual void Str(std::string_view s) = 0;
  // The byte 1 of the binary form, a key of its own in the text form.
  virtual void Mark(const char* key) = 0;
};

class BinarySink : public StateSink {
 public:
  explicit BinarySink(std::vector<std::uint8_t>& out) : s_(out) {}
  void Int(int v) override { s_.I32(v); }
  void Str(std::string_view s) override {
    // The size is a signed 16-bit number that includes the closing zero, so at most 32766
    // characters fit. "ab" is written as 3, 'a', 'b', 0.
    s = s.substr(0, std::min<std::size_t>(s.size(), 32766));
    s_.I16(std::int16_t(s.size() + 1));
    for (char c : s) s_.U8(std::uint8_t(c));
    s_.U8(0);
  }
  void Mark(const char*) override { s_.U8(kTaskMark); }

 private:
  ByteSink s_;
};

class TextSink : public StateSink {
 public:
  explicit TextSink(TextWriter& w) : w_(w) {}
  void Int(int v) override { w_.WriteInt(v); }
  // Quoted with backquotes, which TextSource::Str expects as the first character of the token.
  void Str(std::string_view s) override { w_.WriteQuoted(s, '`'); }
  void Mark(const char* key) override { w_.WriteKey(key); }

 private:
  TextWriter& w_;
};

// Writes each node as opcode, value, text flag, text if there is one, and its children, and ends
// each chain with -1. A single node of opcode 5 and value 7 gives 5, 7, 0, -1, -1: the first -1
// closes its empty child list, the second its own chain. A null tree is just -1.
void WriteTree(StateSink& s, const QuestNode* node) {
  for (; node; node = node->next) {
    s.Int(node->opcode == -1 ? kEscaped : node->opcode);
    s.Int(node->value);
    s.Int(node->hasText ? 1 : 0);
    if (node->hasText) s.Str(Cut(node->text, QuestInterpreter::kTextCapacity));
    WriteTree(s, node->firstChild);
  }
  s.Int(-1);
}

// ---- Readers ---------------------------------------------------------------------

class StateSource {
 public:
  virtual ~StateSource() = default;
  virtual bool Int(int& v) = 0;
  // Reads a string, keeping at most `keep` characters.
  virtual bool Str(std::string& out, std::size_t keep) = 0;
  // The mark after a memo key or task id: 1 new record, 0 older record; -1 damaged.
  virtual int Mark(const char* key) = 0;
  virtual std::size_t Offset() const = 0;
  // Room for n more items of at least `bytes` each.
  virtual bool Room(long n, int bytes) const = 0;
};

class BinarySource : public StateSource {
 public:
  BinarySource(const std::uint8_t* data, std::size_t size) : c_(data, size) {}
  bool Int(int& v) override {
    v = c_.I32();
    return !c_.Failed();
  }
  bool Str(std::string& out, std::size_t keep) override {
    const int size = c_.I16();
    // The size counts the closing zero, so even an empty string has size 1. It must fit the bytes
    // left before the loop starts.
    if (c_.Failed() || size < 1 || !c_.Has(std::size_t(size))) return false;
    out.clear();
    for (int i = 0; i < size; ++i) {
      // All bytes are read even past keep, otherwise the next field would start in the middle of
      // this string.
      const char ch = char(c_.U8());
      if (std::size_t(i) < keep) out += ch;
    }
    // Cuts the text at its first zero, which is normally the terminator.
    const std::size_t end = out.find('\0');
    if (end != std::string::npos) out.resize(end);
    return true;
  }
  int Mark(const char*) override {
    const int b = c_.U8();
    if (c_.Failed()) return -1;
    // Handed on as read: ReadRequirements refuses values other than 0 and 1 for its first mark.
    return b;
  }
  std::size_t Offset() const override { return c_.Pos(); }
  // Dividing the bytes left avoids the overflow that n * bytes could cause. The sign is tested
  // first because the cast would turn a negative n into a huge number.
  bool Room(long n, int bytes) const override { return n >= 0 && std::size_t(n) <= c_.Left() / std::size_t(bytes); }

 private:
  ByteCursor c_;
};

class TextSource : public StateSource {
 public:
  explicit TextSource(TextReader& r) : r_(r) {}
  bool Int(int& v) override {
    // The token is only peeked at and is committed once it proves to be a number in range, so a
    // refused one is not consumed.
    const std::string t = r_.PeekToken();
    if (t.empty()) return false;
    std::size_t i = t[0] == '-' ? 1 : 0;
    if (i == t.size()) return false;
    long long x = 0;
    for (; i < t.size(); ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      x = x * 10 + (t[i] - '0');
      // Stops before x can overflow. 2147483648 is let through here because with a minus sign it
      // is INT_MIN, the value of kEscaped; without one it is refused after the loop.
      if (x > 2147483648LL) return false;
    }
    if (t[0] == '-') x = -x;
    if (x > INT_MAX) return false;
    r_.Commit();
    v = int(x);
    return true;
  }
  bool Str(std::string& out, std::size_t keep) override {
    const std::string t = r_.PeekToken();
    if (t.empty() || t[0] != '`') return false;
    // The peek only shows that a quoted string follows. Reading starts again from the opening
    // quote so that ReadQuoted gets the whole string.
    r_.Rewind();
    out = Cut(r_.ReadQuoted('`'), keep);
    return true;
  }
  // A missing key counts as an older record and nothing is reported as damaged at this point; a
  // wrong token fails at the next value read.
  int Mark(const char* key) override { return r_.IsKeyword(key, true) ? 1 : 0; }
  std::size_t Offset() const override { return std::size_t(r_.Consumed()); }
  // The text form does not know how many items are left, so only the sign is checked and large
  // counts are held by the callers' limits.
  bool Room(long n, int) const override { return n >= 0; }

 private:
  TextReader& r_;
};

}  // namespace

// Reads a whole record aside; Commit hands it to the interpreter.
class StateReader {
 public:
  StateReader(QuestInterpreter& s, StateSource& in) : s_(s), in_(in) {}
  // Until Commit hands them over, the reader owns the memos and tasks. After a failed read they
  // are freed here, including half-read ones.
  ~StateReader() {
    for (ChoiceMemo* m : memos_) delete m;
    for (ScriptTask* t : eventTasks_) delete t;
    for (ScriptTask* t : timedTasks_) delete t;
  }
  bool Read();
  void Commit();
  const std::string& Error() const { return error_; }

 private:
  bool Fail(const char* what) { return FailAt(what, in_.Offset()); }
  // The offset where the faulty value starts, not where reading it ended.
  bool FailAt(const char* what, std::size_t at) {
    // Only the first error is kept. Callers up the chain often call Fail again with a vaguer text,
    // and the innermost message is the one that names the fault.
    if (error_.empty()) {
      char text[160];
      std::snprintf(text, sizeof text, "%s at offset %zu", what, at);
      error_ = text;
    }
    return false;
  }
  // Reads a count and accepts it only from 0 to limit and only if that many items of the given
  // least size can still follow. The offset is taken before the read so that the message points at
  // the count itself.
  bool Count(int& n, int limit, int bytes, const char* what) {
    const std::size_t at = in_.Offset();
    if (!in_.Int(n) || n < 0 || n > limit || !in_.Room(n, bytes)) return FailAt(what, at);
    return true;
  }
  bool ReadTree(QuestNode*& out, int depth);
  bool ReadObject(std::unique_ptr<ScriptObject>& out);
  bool ReadList(ScriptList& out);
  bool ReadRequirements(std::array<int, kTimerCounters>& req, const char* what);
  bool ReadMemos();
  bool ReadTasks(std::vector<ScriptTask*>& list, bool& timedFollow, bool timed);

  QuestInterpreter& s_;
  StateSource& in_;
  std::string error_;
  // In the order in which they are saved: integers, strings, objects, object references, lists.
  std::array<int, 5> counts_{};
  int room_ = -1, procedure_ = -1, rule_ = -1;
  std::vector<int> ints_;
  std::vector<std::string> strings_;
  // A null entry stands for an object slot that was saved as -1.
  std::vector<std::unique_ptr<ScriptObject>> objects_;
  std::vector<int> refs_;
  std::vector<ScriptList> lists_;
  std::vector<ChoiceMemo*> memos_;
  std::vector<ScriptTask*> eventTasks_, timedTasks_;
};

// Reads one chain of siblings and, by recursion, their children. Each node is linked into out as
// soon as it exists, so on failure the caller still owns everything read so far.
bool StateReader::ReadTree(QuestNode*& out, int depth) {
  out = nullptr;
  QuestNode* tail = nullptr;
  for (;;) {
    int op = 0;
    const std::size_t at = in_.Offset();
    if (!in_.Int(op)) return Fail("a tree ends early");
    // Tested before the escape is undone; the other way round, a saved node of opcode -1 would end
    // the chain.
    if (op == -1) return true;
    // Checked only once a real node is there, so the empty child list of a node at the deepest
    // allowed level still passes.
    if (depth > kMaxQuestTreeDepth) return FailAt("a tree nested too deeply", at);
    if (op == kEscaped) op = -1;
    if (op < -32768 || op > 32767) return FailAt("a tree node of a bad opcode", at);
    QuestNode* n = NewQuestNode(op);
    if (tail)
      tail->next = n;
    else
      out = n;
    tail = n;
    int hasText = 0;
    if (!in_.Int(n->value) || !in_.Int(hasText) || hasText < 0 || hasText > 1) return Fail("a tree node");
    if (hasText) {
      std::string text;
      if (!in_.Str(text, QuestInterpreter::kTextCapacity)) return Fail("a tree node's text");
      n->SetText(text);
    }
    QuestNode* children = nullptr;
    const bool ok = ReadTree(children, depth + 1);
    // Attached even if reading them failed, so that they are freed along with their parent.
    if (children) n->Append(children);
    if (!ok) return false;
  }
}

bool StateReader::ReadObject(std::unique_ptr<ScriptObject>& out) {
  int attributes = 0;
  if (!in_.Int(attributes)) return Fail("an object ends early");
  // No object in this slot: out stays null and that counts as success.
  if (attributes == -1) return true;
  // 15 is a lower bound for an attribute in the binary form: 3 bytes for an empty name and three
  // integers of 4. It ties the count to the bytes left before the loop runs.
  if (attributes < 0 || !in_.Room(attributes, 15)) return Fail("an object's attribute count");
  out = std::make_unique<ScriptObject>();
  for (int i = 0; i < attributes; ++i) {
    ObjectAttribute a;
    int isString = 0, isReference = 0;
    if (!in_.Str(a.name, QuestInterpreter::kTextCapacity) || !in_.Int(isString) || !in_.Int(isReference) ||
        !in_.Int(a.referenceKind))
      return Fail("an attribute");
    a.isString = isString != 0;
    a.isReference = isReference != 0;
    if (a.isString ? !in_.Str(a.stringValue, QuestInterpreter::kTextCapacity) : !in_.Int(a.intValue))
      return Fail("an attribute's value");
    auto& chain = out->attributes[std::size_t(ScriptObject::Bucket(a.name))];
    chain.insert(chain.begin(), std::move(a));
  }
  int methods = 0;
  // At least 3 bytes for the name and 8 for the two integers.
  if (!in_.Int(methods) || methods < 0 || !in_.Room(methods, 11)) return Fail("an object's method count");
  for (int i = 0; i < methods; ++i) {
    ObjectMethod m;
    if (!in_.Str(m.name, QuestInterpreter::kTextCapacity) || !in_.Int(m.procedureWord) || !in_.Int(m.callType))
      return Fail("a method");
    auto& chain = out->methods[std::size_t(ScriptObject::Bucket(m.name))];
    chain.insert(chain.begin(), std::move(m));
  }
  return true;
}

bool StateReader::ReadList(ScriptList& out) {
  int index = 0, count = 0;
  // The index is read only to get past it; Commit takes over nothing but the elements.
  if (!in_.Int(index)) return Fail("a list ends early");
  // No fixed limit applies here. Each element needs at least four integers, 16 bytes, and in the
  // binary form that bounds the count.
  if (!Count(count, INT_MAX, 16, "a list's element count")) return false;
  for (int i = 0; i < count; ++i) {
    ListElement e;
    int isReference = 0, isString = 0;
    if (!in_.Int(isReference) || !in_.Int(isString) || !in_.Int(e.referenceKind) || !in_.Int(e.referenceIndex))
      return Fail("a list element");
    e.isReference = isReference != 0;
    e.isString = isString != 0;
    // A reference is complete with its kind and index. Neither a text nor a value follows it, just
    // as WriteState leaves them out.
    if (!e.isReference && (e.isString ? !in_.Str(e.text, QuestInterpreter::kTextCapacity) : !in_.Int(e.value)))
      return Fail("a list element's value");
    out.elements.push_back(std::move(e));
  }
  return true;
}

// Accepts both record layouts. With the mark, every counter follows; without it come the first
// counter, a second mark and perhaps the second counter, and the others stay 0, which means they
// do not wait.
bool StateReader::ReadRequirements(std::array<int, kTimerCounters>& req, const char* what) {
  const int mark = in_.Mark("Ticks");
  if (mark == 1) {
    for (int& r : req)
      if (!in_.Int(r)) return Fail(what);
    return true;
  }
  if (mark != 0) return Fail(what);
  // An older record: the first counter, and the second when its mark says so.
  req.fill(0);
  if (!in_.Int(req[0])) return Fail(what);
  const int second = in_.Mark("TickLeft1");
  if (second < 0) return Fail(what);
  if (second != 0 && !in_.Int(req[1])) return Fail(what);
  return true;
}

bool StateReader::ReadMemos() {
  for (;;) {
    int key = 0;
    if (!in_.Int(key)) return Fail("the memos end early");
    if (key == -1) return true;
    if (int(memos_.size()) >= kMaxSavedEntries) return Fail("more than 65536 memos");
    ChoiceMemo* m = new ChoiceMemo;
    // Linked before its fields are read, so the destructor frees it if one of them fails. Since
    // each memo goes to the head, the list comes back in the reverse of the written order.
    memos_.insert(memos_.begin(), m);
    m->key = key == kEscaped ? -1 : key;
    if (!ReadRequirements(m->requirement, "a memo") || !in_.Int(m->chosen)) return Fail("a memo");
    if (!ReadTree(m->forget, 1)) return false;
  }
}

bool StateReader::ReadTasks(std::vector<ScriptTask*>& list, bool& timedFollow, bool timed) {
  for (;;) {
    int id = 0;
    if (!in_.Int(id)) return Fail("the tasks end early");
    if (id == 0) break;
    if (int(list.size()) >= kMaxSavedEntries) return Fail("more than 65536 tasks");
    ScriptTask* t = new ScriptTask;
    list.insert(list.begin(), t);
    // The end marker 0 has already been ruled out, so the escaped form can safely turn back into
    // id 0.
    t->id = id == kEscaped ? 0 : id;
    if (!ReadRequirements(t->requirement, "a task") || !in_.Int(t->repeating)) return Fail("a task");
    if (!ReadTree(t->condition, 1) || !ReadTree(t->body, 1)) return false;
    if (!in_.Int(t->count)) return Fail("a task's count");
  }
  // Only the event tasks are followed by this mark. When it is 0 or absent, the record has no
  // timed list and Read stops there.
  if (!timed) {
    const int mark = in_.Mark("TickTasks");
    if (mark < 0) return Fail("the mark after the event tasks");
    timedFollow = mark != 0;
  }
  return true;
}

// The order of the sections must match WriteState exactly, since the binary form does not name its
// fields.
bool StateReader::Read() {
  static const char* kNames[5] = {"the integer count", "the string count", "the object count",
                                  "the object reference count", "the list count"};
  for (int i = 0; i < 5; ++i)
    if (!Count(counts_[std::size_t(i)], i == 0 ? kMaxSavedInts : kMaxSavedTable, 1, kNames[i])) return false;
  if (!in_.Int(room_) || !in_.Int(procedure_) || !in_.Int(rule_)) return Fail("the context ids");
  // The number of bytes left is checked before each table is sized, so a short record with a big
  // count fails before memory is taken. The least sizes are 4 for an integer, 3 for an empty
  // string, 4 for an empty object slot and 8 for an empty list.
  if (!in_.Room(counts_[0], 4)) return Fail("the integers");
  ints_.resize(std::size_t(counts_[0]));
  for (int& v : ints_)
    if (!in_.Int(v)) return Fail("the integers");
  if (!in_.Room(counts_[1], 3)) return Fail("the strings");
  strings_.resize(std::size_t(counts_[1]));
  for (std::string& v : strings_)
    if (!in_.Str(v, QuestInterpreter::kStringCapacity)) return Fail("a string variable");
  if (!in_.Room(counts_[2], 4)) return Fail("the objects");
  objects_.resize(std::size_t(counts_[2]));
  for (auto& o : objects_)
    if (!ReadObject(o)) return false;
  if (!in_.Room(counts_[3], 4)) return Fail("the object references");
  refs_.resize(std::size_t(counts_[3]));
  for (int& v : refs_)
    if (!in_.Int(v)) return Fail("the object references");
  if (!in_.Room(counts_[4], 8)) return Fail("the lists");
  lists_.resize(std::size_t(counts_[4]));
  for (ScriptList& l : lists_)
    if (!ReadList(l)) return false;
  if (!ReadMemos()) return false;
  bool timedFollow = false;
  if (!ReadTasks(eventTasks_, timedFollow, false)) return false;
  if (timedFollow && !ReadTasks(timedTasks_, timedFollow, true)) return false;
  return true;
}

// Call only after Read has returned true. The tables are moved out of the reader, so it can be
// committed once.
void StateReader::Commit() {
  QuestInterpreter& s = s_;
  s.FreeTasksAndMemos();
  // A table keeps the larger of its saved size and the program's, so that a
  // newer program's variables keep their start-up values.
  auto grow = [](auto& table, std::size_t saved) {
    // Never shrinks. With 120 variables in the program and 100 saved, the first 100 are
    // overwritten and the last 20 keep their values.
    if (table.size() < saved) table.resize(saved);
  };
  grow(s.intVars_, ints_.size());
  std::copy(ints_.begin(), ints_.end(), s.intVars_.begin());
  grow(s.stringVars_, strings_.size());
  for (std::size_t i = 0; i < strings_.size(); ++i) s.stringVars_[i] = std::move(strings_[i]);
  // Unlike the variables, objects beyond the saved ones do not survive: every slot is emptied
  // first. The lists below are treated the same way.
  for (auto& o : s.objects_) o.reset();
  grow(s.objects_, objects_.size());
  for (std::size_t i = 0; i < objects_.size(); ++i) s.objects_[i] = std::move(objects_[i]);
  grow(s.objectRefs_, refs_.size());
  std::copy(refs_.begin(), refs_.end(), s.objectRefs_.begin());
  for (auto& l : s.lists_) l = ScriptList();
  grow(s.lists_, lists_.size());
  for (std::size_t i = 0; i < lists_.size(); ++i) s.lists_[i].elements = std::move(lists_[i].elements);
  s.currentRoom_ = room_;
  s.currentProcedure_ = procedure_;
  s.currentRule_ = rule_;
  s.memos_ = std::move(memos_);
  s.eventTasks_ = std::move(eventTasks_);
  s.timedTasks_ = std::move(timedTasks_);
  // The interpreter owns these pointers now. The lists must be empty here, or the reader's
  // destructor would delete them a second time.
  memos_.clear();
  eventTasks_.clear();
  timedTasks_.clear();
  ++s.taskGeneration_;
}

namespace {

void WriteState(StateSink& s, const QuestInterpreter& q) {
  // The accessors for variables and lists are called on a non-const interpreter; nothing is
  // changed through m.
  QuestInterpreter& m = const_cast<QuestInterpreter&>(q);
  // All five counts come first because the reader checks them before it reads any table.
  s.Int(q.IntCount());
  s.Int(q.StringCount());
  s.Int(q.ObjectCount());
  s.Int(q.ObjectRefCount());
  s.Int(q.ListCount());
  s.Int(q.CurrentRoom());
  s.Int(q.CurrentProcedure());
  s.Int(q.CurrentRule());
  for (int i = 0; i < q.IntCount(); ++i) s.Int(m.IntVariable(i));
  for (int i = 0; i < q.StringCount(); ++i) s.Str(Cut(m.StringVariable(i), QuestInterpreter::kStringCapacity));
  for (int i = 0; i < q.ObjectCount(); ++i) {
    const ScriptObject* o = q.Object(i);
    if (!o) {
      s.Int(-1);
      continue;
    }
    // The attributes and methods are spread over buckets, so they are summed before writing; the
    // reader needs each total ahead of its entries. The buckets are not saved and are worked out
    // again from the names.
    int attributes = 0, methods = 0;
    for (const auto& chain : o->attributes) attributes += int(chain.size());
    for (const auto& chain : o->methods) methods += int(chain.size());
    s.Int(attributes);
    for (const auto& chain : o->attributes)
      for (const ObjectAttribute& a : chain) {
        s.Str(Cut(a.name, QuestInterpreter::kTextCapacity));
        s.Int(a.isString ? 1 : 0);
        s.Int(a.isReference ? 1 : 0);
        s.Int(a.referenceKind);
        if (a.isString)
          s.Str(Cut(a.stringValue, QuestInterpreter::kTextCapacity));
        else
          s.Int(a.intValue);
      }
    s.Int(methods);
    for (const auto& chain : o->methods)
      for (const ObjectMethod& mt : chain) {
        s.Str(Cut(mt.name, QuestInterpreter::kTextCapacity));
        s.Int(mt.procedureWord);
        s.Int(mt.callType);
      }
  }
  for (int i = 0; i < q.ObjectRefCount(); ++i) s.Int(q.ObjectRef(i));
  for (int i = 0; i < q.ListCount(); ++i) {
    const ScriptList* l = m.List(i);
    s.Int(l->index);
    s.Int(int(l->elements.size()));
    for (const ListElement& e : l->elements) {
      s.Int(e.isReference ? 1 : 0);
      s.Int(e.isString ? 1 : 0);
      s.Int(e.referenceKind);
      s.Int(e.referenceIndex);
      if (!e.isReference) {
        if (e.isString)
          s.Str(Cut(e.text, QuestInterpreter::kTextCapacity));
        else
          s.Int(e.value);
      }
    }
  }
  for (const ChoiceMemo* mm : q.Memos()) {
    s.Int(mm->key == -1 ? kEscaped : mm->key);
    // Tells the reader that all counters follow and not the older short form.
    s.Mark("Ticks");
    for (int r : mm->requirement) s.Int(r);
    s.Int(mm->chosen);
    WriteTree(s, mm->forget);
  }
  s.Int(-1);
  // Shared by both lists, each of which ends with a 0. The running flag and the pass marks are
  // left out, as they mean nothing outside a dispatch.
  auto tasks = [&](const std::vector<ScriptTask*>& list) {
    for (const ScriptTask* t : list) {
      s.Int(t->id == 0 ? kEscaped : t->id);
      s.Mark("Ticks");
      for (int r : t->requirement) s.Int(r);
      s.Int(t->repeating);
      WriteTree(s, t->condition);
      WriteTree(s, t->body);
      s.Int(t->count);
    }
    s.Int(0);
  };
  tasks(q.EventTasks());
  // Always written, even when no timed task follows, in which case the second list is just its
  // closing 0.
  s.Mark("TickTasks");
  tasks(q.TimedTasks());
}

}  // namespace

void QuestInterpreter::SaveScriptState(std::vector<std::uint8_t>& out) const {
  BinarySink s(out);
  WriteState(s, *this);
}

void QuestInterpreter::SaveScriptStateText(TextWriter& w) const {
  TextSink s(w);
  WriteState(s, *this);
}

namespace {

// The state is read whole before any of it replaces the interpreter's.
bool LoadStateFrom(QuestInterpreter& q, StateSource& in, std::string* error) {
  // Commit frees all tasks and memos, which would pull the tree from under a script that is still
  // executing.
  if (q.Running()) {
    LogMessage(5, "A quest state cannot be loaded while a script runs");
    if (error) *error = "a script is running";
    return false;
  }
  StateReader r(q, in);
  if (!r.Read()) {
    LogMessage(5, "Quest state refused: %s; the quest state stays as the program started", r.Error().c_str());
    if (error) *error = r.Error();
    return false;
  }
  // Reached only with a fully read record. On the refusal above, the reader's destructor drops
  // what was read and the interpreter has not been touched.
  r.Commit();
  return true;
}

}  // namespace

bool QuestInterpreter::LoadScriptState(const std::uint8_t* data, std::size_t size, std::string* error) {
  BinarySource in(data, size);
  return LoadStateFrom(*this, in, error);
}

bool QuestInterpreter::LoadScriptStateText(TextReader& reader, std::string* error) {
  TextSource in(reader);
  return LoadStateFrom(*this, in, error);
}

bool QuestInterpreter::SaveScriptStateFile(std::string_view path) const {
  std::vector<std::uint8_t> bytes;
  SaveScriptState(bytes);
  return plat::fs::WriteAtomic(path, bytes.data(), bytes.size());
}

bool QuestInterpreter::LoadScriptStateFile(std::string_view path) {
  std::vector<std::uint8_t> bytes;
  if (!plat::fs::ReadWhole(path, bytes)) {
    // The length is passed along because a string_view need not end in a zero.
    LogMessage(5, "Quest state %.*s cannot be read", int(path.size()), path.data());
    return false;
  }
  // No error string is passed, so the reason for a refusal reaches only the log.
  return LoadScriptState(bytes.data(), bytes.size());
}
