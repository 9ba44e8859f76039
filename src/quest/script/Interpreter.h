// The quest script interpreter: one compiled quest program (five files that
// share a base path), its variables, objects, lists and rooms, the running
// state of its procedures and rules, its tasks and choice memos. The game has
// one (GameQuestScript); tests, tools and benchmarks make their own.
//
// Every run enters at an entry point (start-up, rule pass, event, tick, room
// display). An entry runs at most StepLimit() statements and conditions, and
// nesting (statements and expressions inside each other, and calls of
// procedures, methods and nested dispatches) is bounded, so a runaway script
// ends with an error instead of hanging or overflowing the stack.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "quest/script/QuestNode.h"
#include "quest/script/ScriptHost.h"
#include "quest/script/ScriptValue.h"

class TextWriter;
class TextReader;

// The five files of a compiled program, as bytes.
struct QuestProgramFiles {
  std::vector<std::uint8_t> gen, txt, pht, cht, rht;
  bool hasGen = false, hasTxt = false, hasPht = false, hasCht = false, hasRht = false;
};
// Reads the five files base + ".gen", ".txt", ".pht", ".cht", ".rht" (game paths).
QuestProgramFiles ReadQuestProgramFiles(std::string_view basePath);

struct QuestRule {
  int id = 0;
  int word = 0;  // body offset, or for a group the index of its last rule
  bool isGroup = false;
  bool enabled = true;
  QuestNode* condition = nullptr;
};

struct RoomParameter {
  std::string name;
  int variable = 0;
  bool isString = false;
};

struct QuestRoom {
  std::string name;
  int listNumber = 0;
  std::vector<RoomParameter> params;
};

// Attribute kinds of a reference.
enum : int { kRefIntVar = 3, kRefStringVar = 5, kRefObject = 61, kRefList = 74 };

struct ObjectAttribute {
  std::string name;
  std::string stringValue;
  int intValue = 0;
  bool isString = false;
  bool isReference = false;
  int referenceKind = 0;
};

struct ObjectMethod {
  std::string name;
  int procedureWord = 0;
  int callType = 0;
};

// 32 buckets of attributes and of methods, each newest first.
struct ScriptObject {
  std::array<std::vector<ObjectAttribute>, 32> attributes;
  std::array<std::vector<ObjectMethod>, 32> methods;
  ObjectAttribute* FindAttribute(std::string_view name);
  ObjectMethod* FindMethod(std::string_view name);
  bool RemoveAttribute(std::string_view name);
  bool RemoveMethod(std::string_view name);
  static int Bucket(std::string_view name);
};

struct ListElement {
  bool isReference = false;
  bool isString = false;
  int value = 0;
  std::string text;
  int referenceKind = 0;
  int referenceIndex = 0;
  bool operator==(const ListElement& o) const;
};

struct ScriptList {
  int index = 0;    // 1-based position of the iteration, 0 when reset
  int cursor = -1;  // the element at the iteration, -1 for none
  std::vector<ListElement> elements;
  void Reset() {
    index = 0;
    cursor = -1;
  }
  void Seek(int n);
  void Next();
  // The 1-based position of the first element equal to e; 0 when none is.
  int Find(const ListElement& e) const;
};

inline constexpr int kTimerCounters = 10;
using EventBlock = std::array<int, kTimerCounters>;

struct ScriptTask {
  QuestNode* condition = nullptr;
  std::array<int, kTimerCounters> requirement{};
  int id = 0;
  int repeating = 0;
  int count = 0;
  QuestNode* body = nullptr;
  std::vector<int> passMarks;
  bool running = false;
  ~ScriptTask();
};

struct ChoiceMemo {
  int key = 0;
  std::array<int, kTimerCounters> requirement{};
  int chosen = 0;
  QuestNode* forget = nullptr;
  bool busy = false;  // its forget condition is being evaluated
  ~ChoiceMemo();
};

class QuestInterpreter {
 public:
  explicit QuestInterpreter(ScriptHost* host = nullptr);
  ~QuestInterpreter();
  QuestInterpreter(const QuestInterpreter&) = delete;
  QuestInterpreter& operator=(const QuestInterpreter&) = delete;

  void SetHost(ScriptHost* host) { host_ = host; }
  ScriptHost* Host() const { return host_; }

  // ---- The program ----
  // Loads base + the five extensions (game paths). False when the code file
  // is missing or any file is refused; the old program then stays.
  bool LoadQuestProgram(std::string_view basePath, bool runStartup);
  // The same from bytes; `name` names the program in log lines.
  bool LoadQuestProgramFiles(const QuestProgramFiles& files, bool runStartup, std::string_view name);
  void FreeQuestProgram();
  bool IsLoaded() const { return loaded_; }
  // Empties every variable, object, list and task and runs the start-up again.
  void RestartQuestProgram();
  // The last refusal: file, offset and reason ("" after a good load).
  const std::string& LoadError() const { return loadError_; }

  // ---- Variables ----
  int& IntVariable(int id) {
    return id >= 0 && id < int(intVars_.size()) ? intVars_[std::size_t(id)] : IntVariableSlow(id);
  }
  std::string& StringVariable(int id);
  // Stores at most kStringCapacity characters.
  void SetStringVariable(int id, std::string_view text);
  void PushLocalFrame(int ints, int strings);
  void PopLocalFrame();
  void PushThis(int object);
  void PopThis();
  const char* GetQuestText(int index) const { return texts_.Get(index); }
  void EnterScriptContext(bool runEnterTree);
  void LeaveScriptContext();
  // Formats into 256 bytes, logs it at level 3 and hands it to the host.
  void FormatScriptError(int severity, const char* format, ...) __attribute__((format(printf, 3, 4)));

  // ---- Running ----
  void Execute(const QuestNode* statement);
  void Assign(const QuestNode* target, const QuestNode* expression);
  void Calculate(const QuestNode* expression);
  bool Evaluate(const QuestNode* condition, const char* eventName = nullptr);
  int ResolveReference(int kind, const QuestNode* node);
  int ResolveReferenceOrNone(int kind, const QuestNode* node);
  void RunRuleBody(int index);

  // ---- Entry points ----
  int RunQuestRules();
  void FireNamedEvent(const char* name);
  void FireQuestEvent(int unitsOn0, int unitsOn1);
  void FireQuestEventSlot(int counter, int units);
  void AdvanceTimerCounter(int counter, int units);
  void FireEventByName(const char* name, int value, int extra);
  void DisplayQuestRoom(const char* name);
  static std::string QuoteEventName(std::string_view name);
  static int EventNameHash(std::string_view text);

  // ---- Saved state ----
  void SaveScriptState(std::vector<std::uint8_t>& out) const;
  void SaveScriptStateText(TextWriter& w) const;
  // False (logged, the state as it was) when the record is damaged or
  // refused; `error` gets the first refused field and its offset.
  bool LoadScriptState(const std::uint8_t* data, std::size_t size, std::string* error = nullptr);
  bool LoadScriptStateText(TextReader& r, std::string* error = nullptr);
  bool SaveScriptStateFile(std::string_view path) const;
  bool LoadScriptStateFile(std::string_view path);

  // ---- Limits ----
  // Statements and conditions one entry point may run (10,000,000; fuzzing less).
  void SetStepLimit(long limit) { stepLimit_ = stepsLeft_ = limit; }
  long StepLimit() const { return stepLimit_; }
  // Steps taken since the outermost entry began (or the limit was set).
  long StepsTaken() const { return stepLimit_ - (stepsLeft_ < 0 ? 0 : stepsLeft_); }
  static constexpr int kMaxNesting = 4000;
  static constexpr int kMaxCalls = 64;
  static constexpr int kStringCapacity = 511;
  static constexpr int kTextCapacity = 4095;
  static constexpr int kMaxAnswers = 11;
  static constexpr int kUserFuncArgs = 11;

  // ---- State, read by hosts, tools and tests ----
  int IntCount() const { return int(intVars_.size()); }
  // The base path the program was loaded from ("" before a load).
  const std::string& ProgramName() const { return name_; }
  // The id of the integer variable of that name (any letter case) in the
  // program's symbol file ("<base>.sym"); -1 without the file or the name.
  int IntVariableNamed(std::string_view name) const;
  int StringCount() const { return int(stringVars_.size()); }
  int ObjectCount() const { return int(objects_.size()); }
  int ObjectRefCount() const { return int(objectRefs_.size()); }
  int ListCount() const { return int(lists_.size()); }
  int RuleCount() const { return int(rules_.size()); }
  int ProcedureCount() const { return int(procTable_.size()); }
  const std::vector<QuestRule>& Rules() const { return rules_; }
  const QuestNode* EnterTree() const { return enterTree_; }
  const QuestNode* LeaveTree() const { return leaveTree_; }
  // The body tree of a procedure or rule record (parsed on first use); null when none.
  const QuestNode* ProcedureBody(int number);
  const QuestNode* RuleBody(int index);
  ScriptObject* Object(int index) const;
  ScriptList* List(int index);
  int ObjectRef(int index) const { return index >= 0 && index < ObjectRefCount() ? objectRefs_[index] : 0; }
  const std::vector<ScriptTask*>& EventTasks() const { return eventTasks_; }
  const std::vector<ScriptTask*>& TimedTasks() const { return timedTasks_; }
  const std::vector<ChoiceMemo*>& Memos() const { return memos_; }
  const std::string& SpeechText() const { return speech_; }
  const std::string& AsideText() const { return aside_; }
  int AnswerCount() const { return answerCount_; }
  const std::string& AnswerText(int i) const { return answerText_[std::size_t(i)]; }
  int AnswerValue(int i) const { return answerValue_[std::size_t(i)]; }
  ScriptValue& ReturnValue() { return returnValue_; }
  int CurrentRoom() const { return currentRoom_; }
  int CurrentProcedure() const { return currentProcedure_; }
  int CurrentRule() const { return currentRule_; }
  int CallDepth() const { return int(callStack_.size()); }
  // A script runs: loading or freeing a program or a state is refused then.
  bool Running() const { return entries_ > 0 || nesting_ > 0; }

 private:
  friend class StateReader;
  struct LocalFrame {
    std::vector<int> ints;
    std::vector<std::string> strings;
  };
  struct CallFrame {
    int kind = 0;
    int id = 0;
    std::string name;
    bool hasName = false;
    long serial = 0;
  };
  // The outer call stack and flags kept across a dispatch raised inside a script.
  struct SavedRun {
    std::vector<CallFrame> calls;
    bool ret, brk, rep, unw;
    long target;
  };
  class EntryScope;

  // Loading.
  struct Program;
  bool BuildProgram(const QuestProgramFiles& files, std::string_view name, Program& p);
  void InstallProgram(Program& p);
  void ResetRunState();
  void FreeState();
  const QuestNode* BodyAt(int offset);
  void RunStartup();

  // Errors: the context is left before the report and entered after it.
  void Error(int severity, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void Report(int severity, bool switchContext, const char* message);
  // Counts a statement or condition; false once the entry's steps are spent.
  bool Step() {
    if (--stepsLeft_ >= 0) return true;
    return StepsSpent();
  }
  bool StepsSpent();
  void StopRunaway();
  // One level deeper for a statement, expression or condition; false (after
  // the error) past kMaxNesting.
  bool Enter() {
    if (nesting_ < kMaxNesting) {
      ++nesting_;
      return true;
    }
    NestingError();
    return false;
  }
  void NestingError();
  int& IntVariableSlow(int id);

  // Statements.
  void ExecuteOther(const QuestNode* node);
  void ExecuteSwitch(const QuestNode* node);
  void ExecuteLoop(const QuestNode* node);
  void ExecuteTalk(bool withAnswers, bool clear);
  int Talk(bool withAnswers);
  void CallProcedure(const QuestNode* call);
  void CallMethod(const QuestNode* call);
  void CallUserFunc(const QuestNode* call, int idCode);
  void RunBodyWithRestarts(const QuestNode* body, long serial);
  void AssignArray(const QuestNode* target, const QuestNode* expression, bool isString);
  int ArrayElementId(const QuestNode* target, bool isString, bool& ok);
  void AppendText(std::string& buffer, std::string_view text);

  // Expressions.
  void CalculateOther(const QuestNode* node);
  void CalculateArithmetic(const QuestNode* node);
  bool EvaluateOther(const QuestNode* node, const char* eventName);
  bool Equal(const QuestNode* a, const QuestNode* b);
  bool IsStringKinded(const QuestNode* node);
  bool InSet(const QuestNode* value, const QuestNode* set);
  bool IsOfKind(int kind, const QuestNode* x);
  int ChooseWeighted(const QuestNode* node);
  bool MatchEventPattern(const QuestNode* node, const char* eventName);
  int CalculateInt(const QuestNode* node);
  std::string CalculateString(const QuestNode* node);
  void AttributeValue(const QuestNode* node);
  // The element an expression reaches in a list (opListGet, opListNext, opListPeek), or null.
  const ListElement* ReachedElement(const QuestNode* node, bool move);
  void ElementValue(const ListElement* e, int opcode);
  ObjectAttribute* AttributeOf(const QuestNode* node);

  // Objects, lists and rooms.
  ScriptObject* ObjectOrNull(int index) const;
  ScriptObject* ObjectCreate(int index);
  bool ValidObject(int index) const { return index >= 0 && index < ObjectCount(); }
  void CopyObject(int target, int source);
  void CopyList(int target, int source);
  void ListFromObject(int target, int object);
  ListElement ElementFrom(const QuestNode* expression, bool objectRefs);
  void ExecuteObjectStatement(const QuestNode* node);
  void ExecuteListStatement(const QuestNode* node);
  void DisplayRoom(const std::string& name, int listNumber);
  void RoomCheck(const QuestNode* node);
  void SetRoomParameter(const QuestNode* node);
  void RoomParameterValue(const QuestNode* node);
  bool MatchRoom(const QuestRoom& room, const QuestNode* condition);
  ScriptList* ListOrNull(int index);

  // Rules, events, tasks.
  void CreateTask(const QuestNode* node);
  void KillTask(int id);
  void RaiseEvent(const QuestNode* node);
  void FireEventTasks(const char* name, const EventBlock& b);
  void FireTimedTasks(const EventBlock& b);
  void RunTask(ScriptTask* task, std::vector<ScriptTask*>& list);
  static bool CountDown(std::array<int, kTimerCounters>& requirement, const EventBlock& b);
  static bool QuickTestRejects(const QuestNode* condition, int hash);
  void ComputeRequirements(QuestNode* condition, std::array<int, kTimerCounters>& out);
  void PrepareTree(QuestNode* node);
  void Freeze(QuestNode* expression);
  void FreeKilledTasks();
  void FreeTasksAndMemos();
  void ClearCallStack();
  SavedRun SaveRun();
  void RestoreRun(SavedRun& saved);
  void Unlink(std::vector<ScriptTask*>& list, ScriptTask* task);

  ScriptHost* host_ = nullptr;

  // The program.
  bool loaded_ = false;
  std::string name_;
  std::string loadError_;
  std::vector<std::uint8_t> code_;
  QuestTexts texts_;
  std::vector<int> procTable_;
  std::vector<QuestRule> rules_;
  std::vector<QuestRoom> rooms_;  // in file order
  QuestNode* enterTree_ = nullptr;
  QuestNode* leaveTree_ = nullptr;
  std::unordered_map<int, QuestNode*> bodies_;  // by offset, parsed on first use
  std::array<int, 5> programCounts_{};

  // Variables and structures.
  std::vector<int> intVars_;
  std::vector<std::string> stringVars_;
  std::vector<std::unique_ptr<ScriptObject>> objects_;
  std::vector<int> objectRefs_;
  std::vector<ScriptList> lists_;
  std::vector<int> thisStack_;
  std::vector<LocalFrame> localFrames_;
  std::vector<CallFrame> callStack_;
  long nextSerial_ = 1;

  // Control.
  bool returnFlag_ = false, breakFlag_ = false, repeatFlag_ = false, unwindFlag_ = false;
  long unwindTarget_ = 0;  // serial of the call frame an unwind stops at, 0 for none
  ScriptValue accumulator_, returnValue_, userFuncResult_;
  int currentRoom_ = -1, currentProcedure_ = -1, currentRule_ = -1;
  int scanningRule_ = -1;  // id of the rule the pass tests or runs, for runaway reports
  std::string speech_, aside_;
  std::array<std::string, kMaxAnswers> answerText_;
  std::array<int, kMaxAnswers> answerValue_{};
  int answerCount_ = 0;
  bool inScript_ = false;
  bool exchanging_ = false;  // the host copies values in or out

  // Tasks and memos, newest first.
  std::vector<ScriptTask*> eventTasks_, timedTasks_, killedTasks_;
  std::vector<ChoiceMemo*> memos_;
  int passCounter_ = 0;
  long taskGeneration_ = 0;  // changes whenever a task list does

  // Limits.
  long stepLimit_ = 10'000'000;
  long stepsLeft_ = 10'000'000;
  bool exhausted_ = false;
  int nesting_ = 0;
  int calls_ = 0;
  int entries_ = 0;
};

// The game's interpreter. Its host is the unconnected one until the
// composition root installs the game's (SetGameScriptHost).
QuestInterpreter& GameQuestScript();
// Null restores the unconnected host; the caller keeps ownership.
void SetGameScriptHost(ScriptHost* host);
