/*
 * Turns the bytes of a compiled quest program into a running one and supplies what running scripts
 * lean on: variables, local frames, the switch between host and script, error reports and the step
 * limit. A load builds and checks everything in a separate Program, so a refused file leaves the
 * old program in place; installing then frees the old trees and takes over the new ones. Bodies of
 * rules and procedures are checked during the load but parsed at first use and kept by offset.
 * Around a run, EnterScriptContext lets the host exchange values before the enter tree, and
 * LeaveScriptContext runs the leave tree before the host exchanges them back. The state behind all
 * this is shared, so installing and freeing need a moment when no script runs.
 */
#include "quest/script/Interpreter.h"

#include <strings.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/ByteCursor.h"
#include "core/Log.h"
#include "core/Scrambler.h"
#include "core/TextReader.h"
#include "platform/fs/FileSystem.h"
#include "quest/script/InterpreterScopes.h"
#include "quest/script/Opcodes.h"

namespace {

// Header counts of the code file: integers may be many, the rest are tables of structures.
constexpr int kMaxIntCount = 1'048'576;
constexpr int kMaxTableCount = 65'536;
// The last two records are the start-up and end-of-pass procedures, which leaves at most 8190 for
// rules and groups.
constexpr int kMaxRules = 8192;
// Bounds parameter names too, since both go through the same reader.
constexpr int kMaxRoomName = 127;

}  // namespace

// The task owns both trees, so neither may be shared with a tree freed elsewhere, such as a body
// kept in bodies_.
ScriptTask::~ScriptTask() {
  FreeQuestTree(condition);
  FreeQuestTree(body);
}

ChoiceMemo::~ChoiceMemo() { FreeQuestTree(forget); }

// A missing file is no error here: its flag stays false, which tells it apart from an empty file,
// and the load decides which files it can do without.
QuestProgramFiles ReadQuestProgramFiles(std::string_view basePath) {
  QuestProgramFiles f;
  const std::string base(basePath);
  f.hasGen = plat::fs::ReadWhole(base + ".gen", f.gen);
  f.hasTxt = plat::fs::ReadWhole(base + ".txt", f.txt);
  f.hasPht = plat::fs::ReadWhole(base + ".pht", f.pht);
  f.hasCht = plat::fs::ReadWhole(base + ".cht", f.cht);
  f.hasRht = plat::fs::ReadWhole(base + ".rht", f.rht);
  return f;
}

namespace {
UnconnectedScriptHost& UnconnectedHost() {
  static UnconnectedScriptHost host;
  return host;
}
}  // namespace

// Reads the symbol file anew at each call, so a caller that needs the id often should keep it.
// Test the result for -1 before passing it to IntVariable, where -1 means the first local
// variable.
int QuestInterpreter::IntVariableNamed(std::string_view name) const {
  if (name_.empty() || name.empty()) return -1;
  std::vector<std::uint8_t> bytes;
  if (!plat::fs::ReadWhole(name_ + ".sym", bytes)) return -1;
  // Lines "int ID NAME"; the other kinds are passed over.
  const std::string text(bytes.begin(), bytes.end());
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // The last line may lack its line break; `at` then steps past the end and the loop stops.
    if (end == std::string::npos) end = text.size();
    char kind[16] = {}, symbol[128] = {};
    int id = -1;
    const std::string line = text.substr(at, end - at);
    // The sizes must be equal because strncasecmp looks at no more than name.size() characters:
    // without that test "gold" would match a symbol "GoldMax". The widths 15 and 127 leave room
    // for the closing zero.
    if (std::sscanf(line.c_str(), "%15s %d %127s", kind, &id, symbol) == 3 && std::string_view(kind) == "int" &&
        id >= 0 && name.size() == std::strlen(symbol) && strncasecmp(symbol, name.data(), name.size()) == 0)
      return id;
    at = end + 1;
  }
  return -1;
}

QuestInterpreter& GameQuestScript() {
  // The host is built while the constructor's argument is evaluated, so it is complete before the
  // interpreter and destroyed after it.
  static QuestInterpreter script(&UnconnectedHost());
  return script;
}

void SetGameScriptHost(ScriptHost* host) { GameQuestScript().SetHost(host ? host : &UnconnectedHost()); }

// Everything a load builds before it replaces the running program.
struct QuestInterpreter::Program {
  std::vector<std::uint8_t> code;
  QuestTexts texts;
  std::vector<int> procTable;
  std::vector<QuestRule> rules;
  std::vector<QuestRoom> rooms;
  QuestNode* enter = nullptr;
  QuestNode* leave = nullptr;
  std::array<int, 5> counts{};
  // Frees the trees of a refused load. After a successful one InstallProgram has emptied these
  // fields, so nothing is freed twice.
  ~Program() {
    FreeQuestTree(enter);
    FreeQuestTree(leave);
    for (QuestRule& r : rules) FreeQuestTree(r.condition);
  }
};

// Gives every table its slot 0 before any program is loaded; the fallbacks for bad ids and `this`
// in objectRefs_[0] rely on that slot.
QuestInterpreter::QuestInterpreter(ScriptHost* host) : host_(host) { FreeState(); }

QuestInterpreter::~QuestInterpreter() { FreeQuestProgram(); }

// ---- Loading ------------------------------------------------------------------

bool QuestInterpreter::LoadQuestProgram(std::string_view basePath, bool runStartup) {
  const QuestProgramFiles files = ReadQuestProgramFiles(basePath);
  return LoadQuestProgramFiles(files, runStartup, basePath);
}

bool QuestInterpreter::LoadQuestProgramFiles(const QuestProgramFiles& files, bool runStartup, std::string_view name) {
  Program p;
  loadError_.clear();
  // Must come before the install: FreeQuestProgram refuses during a run, and InstallProgram would
  // then overwrite pointers to trees still in use.
  if (Running()) {
    loadError_ = "a script is running";
    LogMessage(5, "The quest program %.*s cannot be loaded while a script runs", int(name.size()), name.data());
    return false;
  }
  if (!files.hasGen) {
    loadError_ = std::string(name) + ".gen: missing";
    LogInfo("No quest program at %.*s: the game runs without quest scripts", int(name.size()), name.data());
    return false;
  }
  if (!BuildProgram(files, name, p)) {
    LogMessage(5, "Quest program refused: %s; the game runs without quest scripts", loadError_.c_str());
    return false;
  }
  InstallProgram(p);
  name_ = std::string(name);
  if (runStartup) RunStartup();
  return true;
}

// Fills `p` alone and sets loadError_ on refusal. The order matters: the texts come first because
// the tree readers are given them, and the header counts come before the room table, which is
// checked against the number of lists.
bool QuestInterpreter::BuildProgram(const QuestProgramFiles& files, std::string_view name, Program& p) {
  const std::string base(name);
  // Returns false in every case, so a check can report and leave in one statement. The message is
  // cut to 511 characters.
  auto refuse = [&](const char* ext, std::size_t offset, const std::string& what) {
    char line[512];
    std::snprintf(line, sizeof line, "%s%s at offset %zu: %s", base.c_str(), ext, offset, what.c_str());
    loadError_ = line;
    return false;
  };

  // Texts: pairs of an index and a quoted text; the first of an index wins.
  if (files.hasTxt) {
    TextReader r(files.txt.data(), files.txt.size(), true);
    for (;;) {
      // Trailing blanks are no pair.
      const bool more = !r.AtEnd() && !r.PeekToken().empty();
      r.Rewind();
      if (!more) break;
      const std::uint64_t before = r.Consumed();
      const int index = r.ReadInt();
      const std::string text = r.ReadQuoted();
      p.texts.Add(index, text);
      // A pair that consumed nothing would be read again forever, so the loop ends there.
      if (r.Consumed() == before) break;
    }
  } else {
    LogMessage(4, "Quest texts %s.txt are missing: text references read \"ERROR\"", base.c_str());
  }
  if (!files.hasPht) return refuse(".pht", 0, "missing");
  if (!files.hasCht) return refuse(".cht", 0, "missing");
  if (!files.hasRht) return refuse(".rht", 0, "missing");

  // The code file: five counts, then the context trees.
  p.code = files.gen;
  const std::size_t codeSize = p.code.size();
  ByteCursor head(p.code);
  // The counts are, in order, integers, strings, objects, object references and lists, four bytes
  // each; that is the order in which InstallProgram uses them.
  for (int i = 0; i < 5; ++i) {
    const int c = head.I32();
    if (head.Failed()) return refuse(".gen", std::size_t(i) * 4, "the header ends early");
    if (c < 0 || c > (i == 0 ? kMaxIntCount : kMaxTableCount))
      return refuse(".gen", std::size_t(i) * 4, "a table size of " + std::to_string(c));
    p.counts[std::size_t(i)] = c;
  }
  QuestCodeReader code(p.code.data(), codeSize, &p.texts);
  // Five counts of four bytes end at offset 20. Read moves `pos` past the tree it parsed, so the
  // leave tree is read from where the enter tree ended.
  std::size_t pos = 20;
  QuestReadError err;
  p.enter = code.Read(pos, &err);
  if (!p.enter) return refuse(".gen", err.offset, "enter tree: " + err.what);
  p.leave = code.Read(pos, &err);
  if (!p.leave) return refuse(".gen", err.offset, "leave tree: " + err.what);
  // A count is the highest valid id, not the number of slots: a count of 3 allows lists 0 to 3,
  // hence four of them.
  const int listCount = p.counts[4] + 1;

  // Every body a table names must be a whole tree inside the code file.
  std::unordered_map<int, bool> checked;
  // Several records may name the same body, so offsets that passed are remembered and skimmed
  // once. Failures need no entry, as the first one ends the load.
  auto checkBody = [&](const char* ext, std::size_t at, int offset) {
    if (offset < 0 || std::size_t(offset) >= codeSize)
      return refuse(ext, at, "body offset " + std::to_string(offset) + " outside the code file");
    if (checked.count(offset)) return true;
    std::size_t bp = std::size_t(offset);
    QuestReadError e;
    if (!code.Skim(bp, &e)) return refuse(".gen", e.offset, "body at " + std::to_string(offset) + ": " + e.what);
    checked[offset] = true;
    return true;
  };

  // Procedure table: one offset per procedure number.
  for (std::size_t i = 0; i + 4 <= files.pht.size(); i += 4) {
    // Little-endian: the bytes 2C 01 00 00 give 300. An offset with its top bit set turns negative
    // and is refused by checkBody. One to three bytes left over at the end of the file are
    // ignored.
    const int offset = int(std::uint32_t(files.pht[i]) | std::uint32_t(files.pht[i + 1]) << 8 |
                           std::uint32_t(files.pht[i + 2]) << 16 | std::uint32_t(files.pht[i + 3]) << 24);
    if (!checkBody(".pht", i, offset)) return false;
    p.procTable.push_back(offset);
  }

  // Rule table: rules and groups, then the start-up and end-of-pass procedures.
  {
    ByteCursor c(files.cht);
    const int count = c.I16();
    if (c.Failed()) return refuse(".cht", 0, "empty");
    // At least two, because the last two records are reached as count - 2 and count - 1 without a
    // further check.
    if (count < 2 || count > kMaxRules) return refuse(".cht", 0, "a rule count of " + std::to_string(count));
    QuestCodeReader cond(files.cht.data(), files.cht.size(), &p.texts);
    p.rules.resize(std::size_t(count));
    for (int i = 0; i < count; ++i) {
      QuestRule& r = p.rules[std::size_t(i)];
      const std::size_t at = c.Pos();
      r.id = c.I16();
      r.word = c.I32();
      r.isGroup = c.U8() != 0;
      if (c.Failed()) return refuse(".cht", at, "record " + std::to_string(i) + " ends early");
      // The condition has no fixed length, so the position goes from the cursor to the tree reader
      // and comes back through Seek, which puts the cursor on the next record.
      std::size_t cp = c.Pos();
      r.condition = cond.Read(cp, &err);
      if (!r.condition) return refuse(".cht", err.offset, "condition of record " + std::to_string(i) + ": " + err.what);
      c.Seek(cp);
      // For a group, the low 16 bits of the word name its last record. With 10 records, 8 and 9
      // are the two procedures, so a group at 3 may end at 3 to 7. Records 8 and 9 are treated as
      // bodies even when marked as groups.
      if (r.isGroup && i < count - 2) {
        const int last = r.word & 0xFFFF;
        if (last < i || last >= count - 2)
          return refuse(".cht", at, "group " + std::to_string(i) + " ends at record " + std::to_string(last));
      } else if (!checkBody(".cht", at, r.word)) {
        return false;
      }
    }
  }

  // Room table.
  {
    ByteCursor c(files.rht);
    const int count = c.I16();
    if (c.Failed()) return refuse(".rht", 0, "empty");
    if (count < 0) return refuse(".rht", 0, "a room count of " + std::to_string(count));
    auto readName = [&](std::string& out, const char* what) {
      const std::size_t at = c.Pos();
      const int length = c.I32();
      if (c.Failed()) return refuse(".rht", at, std::string(what) + " ends early");
      // Checked before the resize, so a damaged length can neither ask for a huge buffer nor read
      // past the file.
      if (length < 0 || length > kMaxRoomName || !c.Has(std::size_t(length)))
        return refuse(".rht", at, std::string(what) + " of length " + std::to_string(length));
      out.resize(std::size_t(length));
      for (char& ch : out) ch = char(c.U8());
      if (!out.empty()) ScrambleBytes(out.data(), out.size(), kQuestStringScrambleState);
      // The zero is looked for after ScrambleBytes has run; a zero among the stored bytes would
      // say nothing about where the name ends.
      const std::size_t end = out.find('\0');
      if (end != std::string::npos) out.resize(end);
      return true;
    };
    for (int i = 0; i < count; ++i) {
      QuestRoom room;
      if (!readName(room.name, "room name")) return false;
      const std::size_t at = c.Pos();
      room.listNumber = c.I16();
      const int params = c.I32();
      if (c.Failed()) return refuse(".rht", at, "room " + std::to_string(i) + " ends early");
      if (room.listNumber < 0 || room.listNumber >= listCount)
        return refuse(".rht", at, "room list " + std::to_string(room.listNumber) + " outside the list table");
      // A parameter takes at least 12 bytes: name length, variable and kind, four each. With 30
      // bytes left, a count of 3 is refused. Dividing what is left avoids a product that could
      // overflow.
      if (params < 0 || std::size_t(params) > c.Left() / 12)
        return refuse(".rht", at + 2, "a parameter count of " + std::to_string(params));
      for (int k = 0; k < params; ++k) {
        RoomParameter rp;
        if (!readName(rp.name, "parameter name")) return false;
        rp.variable = c.I32();
        rp.isString = c.I32() != 0;
        if (c.Failed()) return refuse(".rht", c.Pos(), "a parameter ends early");
        room.params.push_back(std::move(rp));
      }
      p.rooms.push_back(std::move(room));
    }
  }
  return true;
}

// Takes ownership of everything in `p` and cannot fail part-way by refusal, so all checks must be
// done before. The old program goes first, while its tree pointers are still known.
void QuestInterpreter::InstallProgram(Program& p) {
  FreeQuestProgram();
  code_ = std::move(p.code);
  texts_ = std::move(p.texts);
  procTable_ = std::move(p.procTable);
  rules_ = std::move(p.rules);
  // The conditions now belong to rules_; were they still listed here, the destructor of `p` would
  // free them as well. The two context trees are set to null below for the same reason.
  p.rules.clear();
  rooms_ = std::move(p.rooms);
  enterTree_ = p.enter;
  leaveTree_ = p.leave;
  p.enter = p.leave = nullptr;
  programCounts_ = p.counts;
  intVars_.assign(std::size_t(p.counts[0]) + 1, 0);
  stringVars_.assign(std::size_t(p.counts[1]) + 1, std::string());
  objects_.clear();
  // The elements are unique pointers and cannot be copied, so this table is resized instead of
  // assigned; every object starts out null.
  objects_.resize(std::size_t(p.counts[2]) + 1);
  objectRefs_.assign(std::size_t(p.counts[3]) + 1, 0);
  lists_.assign(std::size_t(p.counts[4]) + 1, ScriptList());
  ResetRunState();
  loaded_ = true;
}

// Clears what a run leaves behind. Variables, objects, lists and the step and nesting counters are
// not touched.
void QuestInterpreter::ResetRunState() {
  localFrames_.clear();
  callStack_.clear();
  thisStack_.clear();
  returnFlag_ = breakFlag_ = repeatFlag_ = unwindFlag_ = false;
  unwindTarget_ = 0;
  accumulator_.SetInt(0);
  returnValue_.SetInt(0);
  userFuncResult_.SetInt(0);
  currentRoom_ = currentProcedure_ = currentRule_ = -1;
  speech_.clear();
  aside_.clear();
  for (auto& a : answerText_) a.clear();
  answerValue_.fill(0);
  answerCount_ = 0;
  inScript_ = false;
  passCounter_ = 0;
  FreeTasksAndMemos();
}

void QuestInterpreter::RunStartup() {
  EntryScope entry(*this);
  // EnterScriptContext returns at once while inScript_ is set, so it must be false here. It is set
  // while the body runs, which makes context switches asked for inside do nothing, and cleared
  // again because LeaveScriptContext would otherwise skip the leave tree and the host's exchange.
  inScript_ = false;
  EnterScriptContext(false);
  inScript_ = true;
  RunRuleBody(RuleCount() - 2);
  inScript_ = false;
  LeaveScriptContext();
}

// Shrinks each table to its single slot 0 instead of emptying it, so the fallbacks for bad ids
// still have something to refer to.
void QuestInterpreter::FreeState() {
  FreeTasksAndMemos();
  intVars_.assign(1, 0);
  stringVars_.assign(1, std::string());
  objects_.clear();
  objects_.resize(1);
  objectRefs_.assign(1, 0);
  lists_.assign(1, ScriptList());
  localFrames_.clear();
  callStack_.clear();
  thisStack_.clear();
}

void QuestInterpreter::FreeQuestProgram() {
  // Execute works on plain pointers into these trees; freeing them during a run would leave it
  // reading freed memory.
  if (Running()) {
    LogMessage(5, "The quest program cannot be freed while a script runs");
    return;
  }
  FreeState();
  for (QuestRule& r : rules_) FreeQuestTree(r.condition);
  rules_.clear();
  rooms_.clear();
  FreeQuestTree(enterTree_);
  FreeQuestTree(leaveTree_);
  for (auto& [offset, body] : bodies_) FreeQuestTree(body);
  // Bodies are found by offset alone, so an entry left here would answer for the next program's
  // code.
  bodies_.clear();
  code_.clear();
  procTable_.clear();
  texts_.Clear();
  speech_.clear();
  aside_.clear();
  for (auto& a : answerText_) a.clear();
  answerCount_ = 0;
  currentRoom_ = currentProcedure_ = currentRule_ = -1;
  loaded_ = false;
}

void QuestInterpreter::RestartQuestProgram() {
  if (!loaded_ || Running()) return;
  FreeTasksAndMemos();
  // Everything is emptied before EnterScriptContext; done later, it would wipe what the host and
  // the enter tree put in. The tables keep their sizes, because the program stays the same.
  for (auto& o : objects_) o.reset();
  for (auto& l : lists_) l = ScriptList();
  for (auto& s : stringVars_) s.clear();
  std::fill(intVars_.begin(), intVars_.end(), 0);
  std::fill(objectRefs_.begin(), objectRefs_.end(), 0);
  currentRoom_ = currentProcedure_ = currentRule_ = -1;
  thisStack_.clear();
  EntryScope entry(*this);
  EnterScriptContext(true);
  // With 12 records the start-up is record 10 and the end-of-pass procedure record 11.
  RunRuleBody(RuleCount() - 2);
  LeaveScriptContext();
}

// The tree stays owned by bodies_ and is valid until the program is freed; callers must not free
// it. A parse that fails is stored as null and not tried again.
const QuestNode* QuestInterpreter::BodyAt(int offset) {
  auto it = bodies_.find(offset);
  if (it != bodies_.end()) return it->second;
  if (offset < 0 || std::size_t(offset) >= code_.size()) return nullptr;
  QuestCodeReader reader(code_.data(), code_.size(), &texts_);
  std::size_t pos = std::size_t(offset);
  QuestReadError err;
  QuestNode* body = reader.Read(pos, &err);
  bodies_[offset] = body;
  return body;
}

const QuestNode* QuestInterpreter::ProcedureBody(int number) {
  if (number < 0 || number >= ProcedureCount()) return nullptr;
  return BodyAt(procTable_[std::size_t(number)]);
}

const QuestNode* QuestInterpreter::RuleBody(int index) {
  if (index < 0 || index >= RuleCount()) return nullptr;
  const QuestRule& r = rules_[std::size_t(index)];
  // The word of a group is a record index, not an offset, so it has no body. The last two records
  // are exempt, matching the check made at load.
  if (r.isGroup && index < RuleCount() - 2) return nullptr;
  return BodyAt(r.word);
}

void QuestInterpreter::RunRuleBody(int index) {
  const QuestNode* body = RuleBody(index);
  if (!body) return;
  const int saved = currentRule_;
  // Ids can be negative; the absolute value lets StopRunaway, which tests for 0 or more, name the
  // rule. The previous value is put back afterwards, so a nested run does not lose the outer rule.
  currentRule_ = std::abs(rules_[std::size_t(index)].id);
  // The root's value packs the number of locals, strings in the low 8 bits and integers above: 515
  // (0x203) gives 2 integers and 3 strings.
  PushLocalFrame(body->value >> 8, body->value & 255);
  Execute(body);
  PopLocalFrame();
  currentRule_ = saved;
  currentProcedure_ = -1;
}

// ---- Variables ------------------------------------------------------------------

namespace {

// A local variable of the innermost frame (ids -1, -2, ...); null when there is none.
template <class T>
T* LocalSlot(std::vector<T>* frameSlots, int id) {
  // Id -1 is slot 0 and id -3 is slot 2. The id must be negative, as only the upper end is tested.
  // Widening before the negation keeps the lowest int from overflowing where long is 64 bits.
  const long local = -long(id) - 1;
  return frameSlots && local < long(frameSlots->size()) ? &(*frameSlots)[std::size_t(local)] : nullptr;
}

}  // namespace

// Reached for local ids and for global ids outside the table. After an error the caller gets slot
// 0, so it always has a reference to work with, and a write through it changes variable 0.
int& QuestInterpreter::IntVariableSlow(int id) {
  if (id >= 0) {
    Error(2, "Variable ID is out of range.");
    return intVars_[0];
  }
  if (int* v = LocalSlot(localFrames_.empty() ? nullptr : &localFrames_.back().ints, id)) return *v;
  Error(2, "Local variable ID is out of range.");
  return intVars_[0];
}

std::string& QuestInterpreter::StringVariable(int id) {
  if (id >= 0) {
    if (id < StringCount()) return stringVars_[std::size_t(id)];
    Error(2, "String variable ID is out of range.");
    return stringVars_[0];
  }
  if (std::string* v = LocalSlot(localFrames_.empty() ? nullptr : &localFrames_.back().strings, id)) return *v;
  Error(2, "Local variable ID is out of range.");
  return stringVars_[0];
}

void QuestInterpreter::SetStringVariable(int id, std::string_view text) {
  // A text of 600 characters keeps its first 511. StringVariable hands out the string itself, so
  // the cap holds only for writes made through this method.
  StringVariable(id).assign(text.substr(0, kStringCapacity));
}

// Ids reach the innermost frame alone, so a callee cannot see its caller's locals. Each push needs
// its pop, or the caller would go on with the wrong frame.
void QuestInterpreter::PushLocalFrame(int ints, int strings) {
  LocalFrame f;
  f.ints.assign(std::size_t(ints > 0 ? ints : 0), 0);
  f.strings.assign(std::size_t(strings > 0 ? strings : 0), std::string());
  localFrames_.push_back(std::move(f));
}

void QuestInterpreter::PopLocalFrame() {
  if (!localFrames_.empty()) localFrames_.pop_back();
}

// Slot 0 of objectRefs_ is the current `this`; the stack keeps the outer ones. Calls must pair up
// with PopThis, which sets `this` to 0 when nothing is left to restore.
void QuestInterpreter::PushThis(int object) {
  thisStack_.push_back(objectRefs_[0]);
  objectRefs_[0] = object;
}

void QuestInterpreter::PopThis() {
  if (thisStack_.empty()) {
    objectRefs_[0] = 0;
    return;
  }
  objectRefs_[0] = thisStack_.back();
  thisStack_.pop_back();
}

void QuestInterpreter::EnterScriptContext(bool runEnterTree) {
  if (inScript_) return;
  if (host_ && !exchanging_) {
    // While this is set, a bad id used by the host is reported without a context switch, which
    // would start the exchange again.
    exchanging_ = true;
    host_->ExportScriptVariables(*this);
    exchanging_ = false;
  }
  // Runs after the exchange, so the enter tree sees the host's values. inScript_ is false again on
  // return; a caller that wants nested switches ignored sets it itself, as RunStartup does.
  if (runEnterTree) {
    inScript_ = true;
    Execute(enterTree_);
    inScript_ = false;
  }
}

void QuestInterpreter::LeaveScriptContext() {
  if (inScript_) return;
  // An error inside the leave tree calls this method again through Report; the flag makes that
  // call return at once instead of running the tree over and over.
  inScript_ = true;
  Execute(leaveTree_);
  inScript_ = false;
  if (host_ && !exchanging_) {
    exchanging_ = true;
    host_->ImportScriptVariables(*this);
    exchanging_ = false;
  }
}

// ---- Errors and limits ----------------------------------------------------------

void QuestInterpreter::Report(int severity, bool switchContext, const char* message) {
  // Every report is one 256-byte text, whatever names it quotes.
  char text[256];
  std::snprintf(text, sizeof text, "%s", message);
  // An error of the host's own exchange (a variable it names that the program
  // lacks) switches no context: that would exchange again.
  switchContext = switchContext && !exchanging_;
  // Leaving first gives the host up-to-date values when it hears of the error; entering afterwards
  // takes in what it changed. When inScript_ is set, both calls do nothing and only the report
  // remains.
  if (switchContext) LeaveScriptContext();
  LogMessage(3, "Quest script error (severity %d): %s", severity, text);
  if (host_) host_->ScriptError(severity, text);
  if (switchContext) EnterScriptContext(true);
}

void QuestInterpreter::FormatScriptError(int severity, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Report(severity, false, text);
}

void QuestInterpreter::Error(int severity, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The text is complete before the context is left, so names quoted from script strings are safe
  // from changes made by the leave tree or the host.
  Report(severity, true, text);
}

void QuestInterpreter::NestingError() { Error(3, "Script nested deeper than %d levels", kMaxNesting); }

bool QuestInterpreter::StepsSpent() {
  // Held at -1 so that further steps cannot drive the counter ever lower. With a limit of 3, three
  // steps succeed and the fourth lands here; exhausted_ makes sure the stop is reported once.
  stepsLeft_ = -1;
  if (!exhausted_) StopRunaway();
  return false;
}

void QuestInterpreter::StopRunaway() {
  // Set before the report, so a step taken while the host handles it does not come back here.
  exhausted_ = true;
  char where[64];
  // The innermost place wins: a procedure called from a rule is named instead of the rule.
  if (currentProcedure_ >= 0)
    std::snprintf(where, sizeof where, "procedure %d", currentProcedure_);
  else if (currentRule_ >= 0)
    std::snprintf(where, sizeof where, "rule %d", currentRule_);
  else if (scanningRule_ != -1)
    std::snprintf(where, sizeof where, "rule %d", scanningRule_);
  else
    std::snprintf(where, sizeof where, "a task or context tree");
  Report(3, false, ("Script stopped after " + std::to_string(stepLimit_) + " steps in " + where).c_str());
  // Unwind as the exit statement does; nothing runs until the entry ends.
  breakFlag_ = false;
  repeatFlag_ = false;
  // Return and unwind together end the bodies still open. Target 0 matches no call frame, because
  // serials start at 1, so the unwind does not stop at one of them.
  returnFlag_ = true;
  unwindFlag_ = true;
  unwindTarget_ = 0;
}
