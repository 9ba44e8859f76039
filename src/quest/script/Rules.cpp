// The rule pass, named events, timer ticks, tasks and choice memos.
//
// A dispatch raised inside a script (an event or tick statement, or the game
// ticking the clock while a talk waits) keeps the outer run's call stack and
// flags and gives them back when it ends. A task never runs twice at once:
// a nested pass skips a running task, and a task is freed only once it is
// out of every list.
#include <algorithm>
#include <climits>

#include "platform/text/Encoding.h"
#include "quest/script/Interpreter.h"
#include "quest/script/InterpreterScopes.h"
#include "quest/script/Opcodes.h"

namespace {

// Gives 1 to 9 for "T1" to "T9" and 0 for anything else, so "T", "T0" and an empty name all mean
// counter 0. Only the second character is looked at: "T12" gives 1. ComputeRequirements indexes
// its array with the result unchecked, so kTimerCounters has to cover 0 to 9.
int TimerCounterOf(const std::string& name) {
  return name.size() >= 2 && name[0] == 'T' && name[1] >= '1' && name[1] <= '9' ? name[1] - '0' : 0;
}

// Marks are kept as a list because passes nest: an inner pass adds its own number to a task that
// the outer pass may still have to visit.
bool HasMark(const ScriptTask* t, int pass) {
  return std::find(t->passMarks.begin(), t->passMarks.end(), pass) != t->passMarks.end();
}

void Unmark(ScriptTask* t, int pass) {
  auto it = std::find(t->passMarks.begin(), t->passMarks.end(), pass);
  if (it != t->passMarks.end()) t->passMarks.erase(it);
}

bool Linked(const std::vector<ScriptTask*>& list, const ScriptTask* t) {
  return std::find(list.begin(), list.end(), t) != list.end();
}

}  // namespace

// ---- Names ------------------------------------------------------------------------------

std::string QuestInterpreter::QuoteEventName(std::string_view name) {
  if (name.empty() || name[0] != '"') return "\"" + std::string(name) + "\"";
  // Extra leading quotes are dropped and as many characters are cut from the end: ""abc"" has two
  // in front, so one goes from each side and "abc" remains. The min keeps the cut within the text
  // when the name is nothing but quotes.
  std::size_t quotes = 0;
  while (quotes < name.size() && name[quotes] == '"') ++quotes;
  std::string rest(name.substr(quotes));
  rest.resize(rest.size() - std::min(rest.size(), quotes - 1));
  return "\"" + rest;
}

// Returns 0 to 254, which leaves 255 free to mean "no hash". The first character counts twice, as
// the seed and again in the loop: "A" is 65, so h becomes 3 * 65 + 65 = 260 and the result is 5.
// Case matters, so a name and a pattern hash alike only when both are in the same case.
int QuestInterpreter::EventNameHash(std::string_view text) {
  std::uint32_t h = text.empty() ? 0u : std::uint32_t(std::int32_t(static_cast<signed char>(text[0])));
  for (char c : text) h = 3u * h + std::uint32_t(std::int32_t(static_cast<signed char>(c)));
  return int(h % 255u);
}

// ---- Run state around nested dispatches ---------------------------------------------------

QuestInterpreter::SavedRun QuestInterpreter::SaveRun() {
  SavedRun s{std::move(callStack_), returnFlag_, breakFlag_, repeatFlag_, unwindFlag_, unwindTarget_};
  // A moved-from vector has no promised content, so it is emptied explicitly for the inner run.
  callStack_.clear();
  return s;
}

// Moves the stack back out of s, so a saved run can be restored only once.
void QuestInterpreter::RestoreRun(SavedRun& s) {
  callStack_ = std::move(s.calls);
  returnFlag_ = s.ret;
  breakFlag_ = s.brk;
  repeatFlag_ = s.rep;
  unwindFlag_ = s.unw;
  unwindTarget_ = s.target;
}

void QuestInterpreter::ClearCallStack() { callStack_.clear(); }

// A dispatch inside a running script: the outer run is kept aside, and the
// dispatch counts as one call level.
class NestedDispatch {
 public:
  // Only a nested dispatch touches the counter. At the limit no level is taken, and allowed_ keeps
  // the destructor from giving back a level that was never counted.
  NestedDispatch(bool nested, int& calls, int limit) : nested_(nested), calls_(calls) {
    if (!nested_) return;
    allowed_ = calls_ < limit;
    if (allowed_) ++calls_;
  }
  ~NestedDispatch() {
    if (nested_ && allowed_) --calls_;
  }
  bool Allowed() const { return !nested_ || allowed_; }
  bool Nested() const { return nested_; }

 private:
  bool nested_;
  int& calls_;
  bool allowed_ = true;
};

// ---- Rule pass --------------------------------------------------------------------------------

int QuestInterpreter::RunQuestRules() {
  if (!loaded_) return 0;
  EntryScope entry(*this);
  NestedDispatch nested(nesting_ > 0, calls_, kMaxCalls);
  if (!nested.Allowed()) {
    Error(3, "Calls nested deeper than %d at a rule pass", kMaxCalls);
    return 0;
  }
  SavedRun outer;
  // Saved only after the depth check, so the early return above leaves the outer run untouched.
  // From here on the function has a single exit, which restores it.
  if (nested.Nested()) outer = SaveRun();
  unwindFlag_ = false;
  unwindTarget_ = 0;
  ClearCallStack();
  EnterScriptContext(true);
  const int n = RuleCount();
  int result = 0;
  bool ran = true;
  // Each turn scans from rule 0 and stops at the first rule that runs. The loop ends when a whole
  // scan runs nothing, so a rule whose condition stays true runs again until it unwinds or
  // exhausted_ is set.
  while (ran) {
    ran = false;
    breakFlag_ = repeatFlag_ = returnFlag_ = false;
    int i = 0;
    // The last two entries are not scanned: with n = 5 the scan covers 0 to 2, and the body of
    // entry 4 runs once after the loop.
    while (i < n - 2) {
      if (exhausted_) {
        result = 1;
        break;
      }
      const QuestRule& r = rules_[std::size_t(i)];
      scanningRule_ = r.id;
      // The condition of a disabled rule is not evaluated, so its side effects do not happen
      // either.
      const bool holds = r.enabled && Evaluate(r.condition);
      if (holds) {
        // A group that holds has no body to run here; the scan just steps into the entries that
        // follow it.
        if (r.isGroup) {
          ++i;
          continue;
        }
        // A body starts over only when it left with both the break and the repeat flag set. The
        // flags are cleared before each round, otherwise the old pair would repeat it forever.
        do {
          breakFlag_ = repeatFlag_ = returnFlag_ = false;
          EnterScriptContext(true);
          RunRuleBody(i);
          LeaveScriptContext();
        } while (breakFlag_ && repeatFlag_ && !exhausted_);
        scanningRule_ = -1;
        // An unwind without a break ends the whole pass with result 1, which also skips the
        // closing rule below.
        if (!breakFlag_ && unwindFlag_) result = 1;
        ran = result == 0;
        break;
      }
      scanningRule_ = -1;
      // The low 16 bits of a group's word are the index of its last entry: with 7 there, a group
      // that fails sends the scan on to 8. A plain rule moves on by one.
      i = r.isGroup ? (r.word & 0xFFFF) + 1 : i + 1;
    }
    if (result) break;
  }
  if (result == 0) {
    RunRuleBody(n - 1);
    LeaveScriptContext();
  }
  ClearCallStack();
  if (nested.Nested()) RestoreRun(outer);
  return result;
}

// ---- Entry points ----------------------------------------------------------------------------

void QuestInterpreter::FireNamedEvent(const char* name) {
  // A null name is not an event but one unit on counter 0, so only timed tasks see it.
  if (!name) {
    FireQuestEvent(1, 0);
    return;
  }
  if (!loaded_) return;
  const std::string quoted = plat::text::AsciiUpper(QuoteEventName(name));
  EntryScope entry(*this);
  EnterScriptContext(true);
  FireEventByName(quoted.c_str(), 0, 0);
  LeaveScriptContext();
}

// Goes straight to the timed tasks: event tasks and memos do not count these units down.
void QuestInterpreter::FireQuestEvent(int unitsOn0, int unitsOn1) {
  if (!loaded_) return;
  EventBlock b{};
  b[0] = unitsOn0;
  b[1] = unitsOn1;
  EntryScope entry(*this);
  EnterScriptContext(true);
  FireTimedTasks(b);
  LeaveScriptContext();
}

void QuestInterpreter::FireQuestEventSlot(int counter, int units) {
  if (!loaded_ || counter < 0 || counter >= kTimerCounters) return;
  EventBlock b{};
  b[std::size_t(counter)] = units;
  EntryScope entry(*this);
  EnterScriptContext(true);
  FireTimedTasks(b);
  LeaveScriptContext();
}

void QuestInterpreter::AdvanceTimerCounter(int counter, int units) {
  if (counter < 0 || counter >= kTimerCounters) return;
  EventBlock b{};
  b[std::size_t(counter)] = units;
  FireTimedTasks(b);
}

void QuestInterpreter::FireEventByName(const char* name, int value, int extra) {
  EventBlock b{};
  b[0] = value;
  b[1] = extra;
  FireEventTasks(name, b);
}

void QuestInterpreter::RaiseEvent(const QuestNode* event) {
  if (!event) return;
  if (event->hasText) {
    // A literal text starting with T is a tick, not a name: "T3" adds one unit to counter 3. A
    // name computed from a child expression below is not tested for this and is fired as a named
    // event even if it starts with T.
    if (!event->text.empty() && event->text[0] == 'T') {
      AdvanceTimerCounter(TimerCounterOf(event->text), 1);
      return;
    }
    const std::string name = plat::text::AsciiUpper(QuoteEventName(event->text));
    FireEventByName(name.c_str(), 0, 0);
    return;
  }
  if (event->firstChild) {
    const std::string name = plat::text::AsciiUpper(QuoteEventName(CalculateString(event->firstChild)));
    FireEventByName(name.c_str(), 0, 0);
    return;
  }
  // An event statement with neither text nor child is one unit on counter 0.
  FireQuestEventSlot(0, 1);
}

// ---- Dispatch ------------------------------------------------------------------------------------

bool QuestInterpreter::CountDown(std::array<int, kTimerCounters>& requirement, const EventBlock& b) {
  // Subtracts the block from the requirement in place, so it must be called once per task or memo
  // and dispatch. It is due when no counter is left above 0; -1 from ComputeRequirements therefore
  // never holds anything back. The 64-bit difference is clamped so that large units cannot
  // overflow an int.
  bool due = true;
  for (int i = 0; i < kTimerCounters; ++i) {
    const long long r = (long long)requirement[std::size_t(i)] - b[std::size_t(i)];
    requirement[std::size_t(i)] = int(std::clamp<long long>(r, INT_MIN + 1LL, INT_MAX));
    if (requirement[std::size_t(i)] > 0) due = false;
  }
  // While another counter still waits, one that this block brought to exactly 0 goes back to 1, so
  // it needs a further unit later. With {2, 1} and one unit on counter 1, the result is {2, 1}
  // again and not {2, 0}.
  if (!due)
    for (int i = 0; i < kTimerCounters; ++i)
      if (requirement[std::size_t(i)] == 0 && b[std::size_t(i)] > 0) requirement[std::size_t(i)] = 1;
  return due;
}

// A cheap refusal before the full Evaluate; false means only that the condition still has to be
// evaluated. It applies to a bare event pattern with text, whose value carries two hashes from
// PrepareTree. A 255 in the event's hash or in either byte switches the test off.
bool QuestInterpreter::QuickTestRejects(const QuestNode* condition, int hash) {
  if (hash == 255 || !condition || condition->opcode != opEventPattern || !condition->hasText) return false;
  const int lo = condition->value & 255, hi = (condition->value >> 8) & 255;
  return lo != 255 && hi != 255 && hash != lo && hash != hi;
}

void QuestInterpreter::Unlink(std::vector<ScriptTask*>& list, ScriptTask* task) {
  auto it = std::find(list.begin(), list.end(), task);
  if (it != list.end()) list.erase(it);
  // The count rises even if the task was not in the list; a scan that sees a new generation merely
  // starts again from the head.
  ++taskGeneration_;
}

void QuestInterpreter::RunTask(ScriptTask* task, std::vector<ScriptTask*>& list) {
  // A task that will not stay leaves its list before it runs, so that its body
  // can register a task of the same id again.
  const bool leaves = !task->repeating || task->count == 1;
  // Once unlinked, KillTask can no longer find the task, so this function is its only owner and
  // deletes it below.
  if (leaves) Unlink(list, task);
  // The flag does two jobs: nested passes skip the task, and FreeKilledTasks leaves it alone while
  // its body executes.
  task->running = true;
  Execute(task->body);
  task->running = false;
  if (leaves) {
    delete task;
  } else if (Linked(list, task)) {
    // A count of 3 drops to 2 and then 1, and the third run takes the leaving path above. A
    // repeating task with a count of 0 or less is never counted down and stays until it is killed.
    if (task->count > 0) --task->count;
  }
  // Otherwise it was killed while it ran: the killed list frees it.
}

void QuestInterpreter::FireEventTasks(const char* name, const EventBlock& b) {
  NestedDispatch nested(nesting_ > 0, calls_, kMaxCalls);
  if (!nested.Allowed()) {
    Error(3, "Calls nested deeper than %d at event %s", kMaxCalls, name ? name : "");
    return;
  }
  SavedRun outer;
  if (nested.Nested()) outer = SaveRun();
  returnFlag_ = unwindFlag_ = breakFlag_ = false;
  unwindTarget_ = 0;
  ClearCallStack();
  const int h = name ? EventNameHash(name) : 255;

  // Memos whose forget condition holds are forgotten.
  const std::vector<ChoiceMemo*> memos = memos_;
  for (ChoiceMemo* m : memos) {
    // The loop walks a copy because evaluating a condition can change memos_. The pointer is
    // looked up in the live list before it is followed, and busy stops a nested dispatch from
    // evaluating the same memo again.
    if (std::find(memos_.begin(), memos_.end(), m) == memos_.end() || m->busy) continue;
    // CountDown comes first so that the counters move even when the event's name is then rejected.
    if (!CountDown(m->requirement, b) || QuickTestRejects(m->forget, h)) continue;
    m->busy = true;
    const bool forget = Evaluate(m->forget, name);
    m->busy = false;
    auto it = std::find(memos_.begin(), memos_.end(), m);
    if (forget && it != memos_.end()) {
      memos_.erase(it);
      delete m;
    }
  }

  const int pass = ++passCounter_;
  // Only tasks registered before this point are marked, so one that a body adds during the pass
  // waits for the next event. The marks also let the scan go back to the head without visiting a
  // task twice.
  for (ScriptTask* t : eventTasks_) t->passMarks.push_back(pass);
  std::size_t at = 0;
  while (at < eventTasks_.size()) {
    ScriptTask* t = eventTasks_[at];
    if (!HasMark(t, pass)) {
      ++at;
      continue;
    }
    Unmark(t, pass);
    // The order matters: a running task is not counted down at all, while any other is counted
    // down before its name is tested.
    if (t->running || !CountDown(t->requirement, b) || QuickTestRejects(t->condition, h)) {
      ++at;
      continue;
    }
    const long generation = taskGeneration_;
    // Marked as running during its own condition as well, so a nested event neither tests it again
    // nor gets it freed.
    t->running = true;
    const bool holds = Evaluate(t->condition, name);
    t->running = false;
    // The condition may have killed the task, so it must still be linked. RunTask may delete it,
    // so t is not used after the call.
    if (holds && Linked(eventTasks_, t)) {
      RunTask(t, eventTasks_);
      at = 0;  // look again from the head
    } else if (generation != taskGeneration_) {
      at = 0;  // the condition changed the lists
    } else {
      ++at;
    }
  }
  ClearCallStack();
  // The same block then goes to the timed tasks, before the outer run is given back.
  FireTimedTasks(b);
  if (nested.Nested()) RestoreRun(outer);
}

// Works like the event pass, but the counters alone decide: a timed task's condition is not
// evaluated here.
void QuestInterpreter::FireTimedTasks(const EventBlock& b) {
  NestedDispatch nested(nesting_ > 0, calls_, kMaxCalls);
  if (!nested.Allowed()) {
    Error(3, "Calls nested deeper than %d at a timer tick", kMaxCalls);
    return;
  }
  SavedRun outer;
  if (nested.Nested()) outer = SaveRun();
  const int pass = ++passCounter_;
  returnFlag_ = unwindFlag_ = breakFlag_ = false;
  unwindTarget_ = 0;
  ClearCallStack();
  for (ScriptTask* t : timedTasks_) t->passMarks.push_back(pass);
  std::size_t at = 0;
  while (at < timedTasks_.size()) {
    ScriptTask* t = timedTasks_[at];
    if (!HasMark(t, pass)) {
      ++at;
      continue;
    }
    Unmark(t, pass);
    if (t->running || !CountDown(t->requirement, b)) {
      ++at;
      continue;
    }
    RunTask(t, timedTasks_);
    at = 0;
  }
  ClearCallStack();
  if (nested.Nested()) RestoreRun(outer);
}

// ---- Tasks ------------------------------------------------------------------------------------------

void QuestInterpreter::CreateTask(const QuestNode* node) {
  // The children are the condition, the body, the count and an optional id. The size of
  // node->value holds the flags: bit 0 repeats, bit 1 leaves the body unprepared, and the rest
  // divided by 4 is the default id. Its sign allows duplicates: -23 gives w = 23, so id 5,
  // repeating, body unprepared, and added even if id 5 is already listed.
  const QuestNode* c1 = node->firstChild;
  const QuestNode* c2 = c1 ? c1->next : nullptr;
  const QuestNode* c3 = c2 ? c2->next : nullptr;
  const QuestNode* c4 = c3 ? c3->next : nullptr;
  const std::uint32_t w = node->value < 0 ? 0u - std::uint32_t(node->value) : std::uint32_t(node->value);
  ScriptTask* t = new ScriptTask;
  t->id = c4 ? CalculateInt(c4) : int(w / 4);
  t->repeating = int(w & 1);
  t->count = CalculateInt(c3);
  // A copy, because PrepareTree and ComputeRequirements rewrite the tree and the program's own
  // node must stay usable for the next registration.
  t->condition = CopyQuestNode(c1);
  PrepareTree(t->condition);
  // Has to follow PrepareTree, which would otherwise replace the 255 stored for timer terms with
  // name hashes.
  ComputeRequirements(t->condition, t->requirement);
  t->body = CopyQuestNode(c2);
  if (!(w & 2)) PrepareTree(t->body);
  const bool timed = std::any_of(t->requirement.begin(), t->requirement.end(), [](int r) { return r >= 1; });
  std::vector<ScriptTask*>& list = timed ? timedTasks_ : eventTasks_;
  const int id = t->id;
  // Only the list the task would join is searched. A duplicate is dropped in favour of the task
  // already there, yet the accumulator still receives the id.
  if (node->value >= 0 && std::any_of(list.begin(), list.end(), [id](const ScriptTask* o) { return o->id == id; }))
    delete t;
  else
    list.insert(list.begin(), t);
  ++taskGeneration_;
  accumulator_.SetInt(id);
}

// Tasks are parked, not deleted, since the one being killed may be running further up the stack.
void QuestInterpreter::KillTask(int id) {
  for (auto* list : {&eventTasks_, &timedTasks_})
    for (auto it = list->begin(); it != list->end();)
      if ((*it)->id == id) {
        killedTasks_.insert(killedTasks_.begin(), *it);
        it = list->erase(it);
        ++taskGeneration_;
      } else {
        ++it;
      }
}

void QuestInterpreter::FreeKilledTasks() {
  for (auto it = killedTasks_.begin(); it != killedTasks_.end();)
    if (!(*it)->running) {
      delete *it;
      it = killedTasks_.erase(it);
    } else {
      ++it;
    }
}

// Deletes tasks without looking at their running flag, so no task may be executing when this is
// called.
void QuestInterpreter::FreeTasksAndMemos() {
  for (auto* list : {&eventTasks_, &timedTasks_, &killedTasks_}) {
    for (ScriptTask* t : *list) delete t;
    list->clear();
  }
  ++taskGeneration_;
  for (ChoiceMemo* m : memos_) delete m;
  memos_.clear();
}

// Fills in the units to wait on each counter, -1 where there is no demand, and turns timer terms
// into plain pattern nodes as it goes.
void QuestInterpreter::ComputeRequirements(QuestNode* condition, std::array<int, kTimerCounters>& out) {
  out.fill(-1);
  if (!condition) return;
  switch (condition->opcode) {
    case opAdd: {
      const QuestNode* c1 = condition->firstChild;
      // Copied before the children are freed, because the text belongs to one of them.
      const std::string name = c1 ? c1->text : std::string();
      const int units = CalculateInt(c1 ? c1->next : nullptr);
      out[std::size_t(TimerCounterOf(name))] = units;
      FreeQuestTree(condition->firstChild);
      condition->lastChild = nullptr;
      condition->opcode = opEventPattern;
      condition->SetText(name);
      // A low byte of 255 keeps QuickTestRejects from judging this node by hash.
      condition->value = 255;
      break;
    }
    // Works counter by counter: with 3 on one side and 5 on the other, an And waits for 5 and an
    // Or for 3.
    case opAnd:
    case opOr: {
      QuestNode* c1 = condition->firstChild;
      std::array<int, kTimerCounters> left, right;
      ComputeRequirements(c1, left);
      ComputeRequirements(c1 ? c1->next : nullptr, right);
      for (int i = 0; i < kTimerCounters; ++i) {
        const std::size_t k = std::size_t(i);
        if (condition->opcode == opAnd)
          out[k] = std::max(left[k], right[k]);
        else
          out[k] = right[k] != -1 && right[k] < left[k] ? right[k] : left[k];
      }
      break;
    }
    default:
      break;
  }
}

// Replaces an expression by its present value, so that a task uses the values from when it was
// registered. The node itself stays in place and keeps its next link.
void QuestInterpreter::Freeze(QuestNode* expression) {
  if (!expression) return;
  Calculate(expression);
  FreeQuestTree(expression->firstChild);
  expression->lastChild = nullptr;
  if (accumulator_.IsString()) {
    expression->opcode = opStringLiteral;
    expression->value = 0;
    expression->SetText(accumulator_.GetString());
  } else {
    expression->opcode = opIntLiteral;
    expression->value = accumulator_.GetInt();
    expression->hasText = false;
    expression->text.clear();
  }
}

void QuestInterpreter::PrepareTree(QuestNode* node) {
  for (QuestNode* n = node; n; n = n->next) {
    switch (n->opcode) {
      case opUserFunc:
      case opUserFuncAlt: {
        QuestNode* args = n->firstChild;
        // The arguments are the children of the first child. Returning here also ends the walk
        // over the siblings that follow.
        for (QuestNode* a = args ? args->firstChild : nullptr; a; a = a->next) Freeze(a);
        return;
      }
      case opAssign:
        Freeze(n->Child(2));
        PrepareTree(n->firstChild);
        break;
      case opCallMethod: {
        QuestNode* args = n->firstChild;
        PrepareTree(args);
        for (QuestNode* a = args ? args->firstChild : nullptr; a; a = a->next) Freeze(a);
        break;
      }
      case opEventPattern: {
        if (!n->hasText && !n->firstChild) {
          n->value = 255;
          return;
        }
        if (!n->hasText) {
          std::string text = CalculateString(n->firstChild);
          text = plat::text::AsciiUpper(text);
          FreeQuestTree(n->firstChild);
          n->lastChild = nullptr;
          n->SetText(text);
        }
        // The low byte hashes the whole text, the next byte the text without its first and last
        // character, or 255 if it is too short. For "A" with its quotes these are 178 and 5, so
        // value is 178 + 5 * 256 = 1458.
        const int lo = EventNameHash(n->text);
        const int hi =
            n->text.size() < 2 ? 255 : EventNameHash(std::string_view(n->text).substr(1, n->text.size() - 2));
        n->value = lo | hi << 8;
        return;
      }
      case opObjectRef:
        n->opcode = opObject;
        // Looked up now, so a later change of the reference does not reach the task. An index out
        // of range gives object 0.
        n->value = n->value >= 0 && n->value < ObjectRefCount() ? objectRefs_[std::size_t(n->value)] : 0;
        return;
      default:
        PrepareTree(n->firstChild);
        break;
    }
  }
}
