// The quest interpreter, each figure beside a yardstick measured in the same run:
// - statements per second of Execute on a generated procedure of arithmetic,
//   ifs, switches and a loop, beside a plain tree walker over the same trees
//   (no flags, no contexts, no limits);
// - a rule pass over 1,000 rules (990 fail after two comparisons, 10 fire and
//   disable themselves; enter and leave trees of 20 assignments), beside the
//   same conditions in a plain loop;
// - a procedure call that reads its body from the code file each time, as
//   the game once did, beside the body parsed once;
// - an event dispatched over 500 event tasks with and without the hash quick test;
// - RecomputeRelations (run on every hit of one NPC by another) over 128 actors
//   in 8 quest groups with 500 pair records, beside every pair read from a
//   precomputed relation matrix.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "SoldierFolder.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "quest/QuestAsm.h"
#include "quest/QuestGroups.h"
#include "quest/QuestHooks.h"
#include "quest/QuestRelations.h"
#include "quest/QuestSides.h"
#include "quest/script/Interpreter.h"
#include "quest/script/Opcodes.h"

namespace {

QuestInterpreter* Load(const std::string& source) {
  questasm::AsmOutput out;
  std::string error;
  if (!questasm::Assemble(source, "bench", out, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::abort();
  }
  auto* q = new QuestInterpreter;
  if (!q->LoadQuestProgramFiles(out.files, true, "bench")) std::abort();
  q->SetStepLimit(1L << 40);
  return q;
}

// Runs procedure `number` as a call statement does.
void Call(QuestInterpreter& q, int number) {
  QuestNode call;
  call.opcode = opCall;
  call.value = number;
  call.Append(NewQuestNode(opBlock));
  q.Execute(&call);
  FreeQuestTree(call.firstChild);
}

// ---- Statements ----------------------------------------------------------------------

const char* kWork = R"((int i) (int a) (int b) (int c)
  (proc work
    (Assign i 0)
    (Loop (Less i 1000)
      (Block
        (Assign a (Add (Mul i 3) 7))
        (If (Greater a 100) (Assign b (Sub a 100)) (Assign b (Add a 1)))
        (Switch (Div a 7) ((0 1 2) (Assign c 1)) (((Range 3 10)) (Assign c 2)) (Assign c 3))
        (Assign c (Add c (Mul b 2)))
        (Assign i (Add i 1))))))";

// The yardstick: the same trees walked with nothing but their meaning.
struct PlainWalker {
  std::vector<int> vars = std::vector<int>(8, 0);
  long steps = 0;
  int Value(const QuestNode* n) {
    const QuestNode* a = n->firstChild;
    switch (n->opcode) {
      case opIntLiteral:
        return n->value;
      case opIntVar:
        return vars[std::size_t(n->value)];
      case opAdd:
        return int(unsigned(Value(a)) + unsigned(Value(a->next)));
      case opSub:
        return int(unsigned(Value(a)) - unsigned(Value(a->next)));
      case opMul:
        return int(unsigned(Value(a)) * unsigned(Value(a->next)));
      case opDiv: {
        const int x = Value(a), y = Value(a->next);
        return y ? x / y : 1;
      }
      default:
        return 0;
    }
  }
  bool Test(const QuestNode* n) {
    ++steps;
    const QuestNode* a = n->firstChild;
    switch (n->opcode) {
      case opLess:
        return Value(a) < Value(a->next);
      case opGreater:
        return Value(a) > Value(a->next);
      default:
        return false;
    }
  }
  void Run(const QuestNode* n) {
    ++steps;
    const QuestNode* a = n->firstChild;
    switch (n->opcode) {
      case opBody:
        Run(a);
        break;
      case opBlock:
        for (const QuestNode* c = a; c; c = c->next) Run(c);
        break;
      case opAssign:
        vars[std::size_t(a->value)] = Value(a->next);
        break;
      case opIf:
        if (Test(a))
          Run(a->next);
        else if (a->next->next)
          Run(a->next->next);
        break;
      case opLoop:
        while (Test(a)) Run(a->next);
        break;
      case opSwitch: {
        const int v = Value(a);
        for (const QuestNode* k = a->next->firstChild; k; k = k->next)
          for (const QuestNode* l = k->firstChild->firstChild; l; l = l->next) {
            const bool match =
                l->opcode == opRange ? (Value(l->firstChild) <= v && v <= Value(l->firstChild->next)) : Value(l) == v;
            if (match) {
              Run(k->firstChild->next);
              return;
            }
          }
        if (a->next->next) Run(a->next->next);
        break;
      }
      default:
        break;
    }
  }
};

void BM_ExecuteStatements(benchmark::State& state) {
  std::unique_ptr<QuestInterpreter> q(Load(kWork));
  long steps = 0;
  for (auto _ : state) {
    const long before = q->StepsTaken();
    Call(*q, 0);
    steps += q->StepsTaken() - before;
  }
  state.counters["steps/s"] = benchmark::Counter(double(steps), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExecuteStatements);

void BM_PlainTreeWalker(benchmark::State& state) {
  std::unique_ptr<QuestInterpreter> q(Load(kWork));
  const QuestNode* body = q->ProcedureBody(0);
  PlainWalker w;
  for (auto _ : state) {
    w.Run(body);
    benchmark::DoNotOptimize(w.vars.data());
  }
  state.counters["steps/s"] = benchmark::Counter(double(w.steps), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainTreeWalker);

// Both in one run, pair by pair: the interpreter's time over the walker's for the same steps.
void BM_ExecuteOverWalker(benchmark::State& state) {
  std::unique_ptr<QuestInterpreter> q(Load(kWork));
  const QuestNode* body = q->ProcedureBody(0);
  PlainWalker w;
  double interp = 0, plain = 0;
  long steps = 0, walked = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    const long before = q->StepsTaken();
    Call(*q, 0);
    steps += q->StepsTaken() - before;
    auto t1 = std::chrono::steady_clock::now();
    const long wb = w.steps;
    w.Run(body);
    walked += w.steps - wb;
    auto t2 = std::chrono::steady_clock::now();
    interp += std::chrono::duration<double>(t1 - t0).count();
    plain += std::chrono::duration<double>(t2 - t1).count();
  }
  // Time per step of each, and their ratio (the goal: within 2).
  state.counters["ratio"] = (interp / double(steps)) / (plain / double(walked));
}
BENCHMARK(BM_ExecuteOverWalker);

// ---- The rule pass ----------------------------------------------------------------------

std::string RulePassProgram() {
  std::string s = "(int a) (int b) (intarray v 0 19)\n(enter";
  for (int i = 0; i < 20; ++i) s += " (Assign (At v " + std::to_string(i) + ") " + std::to_string(i) + ")";
  s += ")\n(leave";
  for (int i = 0; i < 20; ++i)
    s += " (Assign (At v " + std::to_string(i) + ") (Add (At v " + std::to_string(i) + ") 1))";
  s += ")\n";
  for (int r = 0; r < 1000; ++r) {
    if (r % 100 == 99)
      s += "(rule " + std::to_string(r + 1) + " (And (Equal a 1) (Equal b 0)) (DisableRule " + std::to_string(r) +
           "))\n";
    else
      s += "(rule " + std::to_string(r + 1) + " (And (Equal a 1) (Equal b " + std::to_string(r + 1) + ")) (Nop))\n";
  }
  s += "(proc enable";
  for (int r = 99; r < 1000; r += 100) s += " (EnableRule " + std::to_string(r) + ")";
  s += ")\n(startup (Assign a 1))\n";
  return s;
}

void BM_RulePass(benchmark::State& state) {
  std::unique_ptr<QuestInterpreter> q(Load(RulePassProgram()));
  std::vector<double> times;
  for (auto _ : state) {
    state.PauseTiming();
    Call(*q, 0);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    q->RunQuestRules();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(times.begin(), times.end());
  state.counters["p50_ms"] = times.empty() ? 0 : times[times.size() / 2];
}
BENCHMARK(BM_RulePass);

// The yardstick: the pass's condition tests as a plain loop (the same scans from the first rule).
void BM_RuleConditionsPlainLoop(benchmark::State& state) {
  std::vector<int> want(1000);
  for (int r = 0; r < 1000; ++r) want[std::size_t(r)] = r % 100 == 99 ? 0 : r + 1;
  std::vector<double> times;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<char> enabled(1000, 1);
    volatile int a = 1, b = 0;
    long tests = 0;
    for (bool ran = true; ran;) {
      ran = false;
      for (int r = 0; r < 1000; ++r) {
        ++tests;
        if (enabled[std::size_t(r)] && a == 1 && b == want[std::size_t(r)]) {
          enabled[std::size_t(r)] = 0;
          ran = true;
          break;
        }
      }
    }
    benchmark::DoNotOptimize(tests);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(times.begin(), times.end());
  state.counters["p50_ms"] = times.empty() ? 0 : times[times.size() / 2];
}
BENCHMARK(BM_RuleConditionsPlainLoop);

// ---- Bodies parsed once or read each time ---------------------------------------------------

std::string CallProgram() {
  std::string s = "(int a) (int b)\n(proc body";
  for (int i = 0; i < 30; ++i)
    s += " (If (Less a " + std::to_string(i) + ") (Assign b (Add b " + std::to_string(i) + ")) (Assign a (Sub a 1)))";
  return s + ")\n(proc caller (Call body))\n";
}

void BM_CallParsedOnce(benchmark::State& state) {
  std::unique_ptr<QuestInterpreter> q(Load(CallProgram()));
  for (auto _ : state) Call(*q, 1);
}
BENCHMARK(BM_CallParsedOnce);

void BM_CallReadFromTheCodeFile(benchmark::State& state) {
  questasm::AsmOutput out;
  std::string error;
  questasm::Assemble(CallProgram(), "bench", out, error);
  std::unique_ptr<QuestInterpreter> q(Load(CallProgram()));
  const int offset = int(out.files.pht[0] | out.files.pht[1] << 8 | out.files.pht[2] << 16 | out.files.pht[3] << 24);
  QuestTexts texts;
  for (auto _ : state) {
    QuestCodeReader reader(out.files.gen.data(), out.files.gen.size(), &texts);
    std::size_t pos = std::size_t(offset);
    QuestNode* body = reader.Read(pos, nullptr);
    q->PushLocalFrame(body->value >> 8, body->value & 255);
    q->Execute(body);
    q->PopLocalFrame();
    FreeQuestTree(body);
  }
}
BENCHMARK(BM_CallReadFromTheCodeFile);

// ---- Event dispatch ------------------------------------------------------------------------------

std::string TasksProgram(bool quickTest) {
  std::string s = "(int hits)\n(startup";
  for (int i = 0; i < 500; ++i) {
    const std::string event = "(Event \"E" + std::to_string(i) + "\")";
    // A condition whose root is no event pattern skips the quick test.
    const std::string condition = quickTest ? event : "(All " + event + ")";
    s += "\n  (Task " + std::to_string(4 * (i + 1) + 3) + " " + condition + " (Assign hits (Add hits 1)) 0)";
  }
  return s + ")\n";
}

void Dispatch(benchmark::State& state, bool quickTest) {
  std::unique_ptr<QuestInterpreter> q(Load(TasksProgram(quickTest)));
  int i = 0;
  for (auto _ : state) {
    const std::string name = "E" + std::to_string(i++ % 500);
    q->FireNamedEvent(name.c_str());
  }
  state.counters["tasks"] = double(q->EventTasks().size());
}

void BM_DispatchWithQuickTest(benchmark::State& state) { Dispatch(state, true); }
BENCHMARK(BM_DispatchWithQuickTest);

void BM_DispatchWithoutQuickTest(benchmark::State& state) { Dispatch(state, false); }
BENCHMARK(BM_DispatchWithoutQuickTest);

}  // namespace

namespace {

// The relations' world: the strategic AI manager stands, outside multiplayer.
class RelationHooks : public QuestHooks {
 public:
  RelationHooks() { SetGameType(GameKind::Campaign); }
  bool StrategicAIManagerExists() override { return true; }
};

// 128 actors: 16 of the squad, 112 NPCs in 8 quest groups (four of camp
// people, four of raiders hostile to squad and camp), 500 pair relations
// between members of one group.
class NpcCamp {
 public:
  NpcCamp() {
    benchsupport::TheFolder();
    SetQuestHooks(&hooks_);
    gMultiPlayer = &sides_;
    InitActorStatics();
    ResetQuestSides();
    SetQuestSideRelation(1001, 1007, 1);
    SetQuestSideRelation(1003, 1007, 1);
    const int npcSide = sides_.AddSide(true);
    QuestGroup* groups[8];
    for (QuestGroup*& g : groups) g = NewQuestGroup();
    for (int i = 0; i < 128; ++i) {
      auto* a = new ZMonster(0, Vec3(float(i), 0, 0), "soldier.act", false);
      a->BodyInfo.SetHP(100);
      const bool squad = i < 16;
      sides_.AddMember(squad ? 0 : npcSide, a);
      a->SetQuestSide(squad ? 1001 : i % 8 < 4 ? 1003 : 1007);
      if (!squad) groups[i % 8]->AddMember(a->GUMID);
      actors_.push_back(a);
    }
    std::uint32_t seed = 7;
    for (int made = 0; made < 500;) {
      seed = seed * 1664525u + 1013904223u;
      const int a = 16 + int(seed >> 8) % 112, b = 16 + int(seed >> 20) % 112;
      if (a % 8 != b % 8 || GetPairRelation(actors_[std::size_t(a)]->GUMID, actors_[std::size_t(b)]->GUMID) != 3)
        continue;
      if (SetPairRelation(actors_[std::size_t(a)]->GUMID, actors_[std::size_t(b)]->GUMID, 0)) ++made;
    }
    RecomputeRelations();
  }
  ~NpcCamp() {
    FreeQuestGroups();
    ClearPairRelations();
    // The recomputes moved the actors: every side is emptied before any goes.
    for (int s = 0; s < sides_.SideCount(); ++s) {
      std::vector<ZMonster*> members;
      for (SafeListIter it(sides_.Side(s)->m_Members); it.Next();)
        if (ZMonster* m = AsActor(it.As<WorldObject>())) members.push_back(m);
      for (ZMonster* m : members) sides_.RemoveMember(s, m);
    }
    for (ZMonster* a : actors_) delete a;
    gMultiPlayer = nullptr;
    SetQuestHooks(nullptr);
  }
  std::vector<ZMonster*> actors_;

 private:
  RelationHooks hooks_;
  MultiPlayerManager sides_;
};

void BM_RecomputeRelations(benchmark::State& state) {
  NpcCamp camp;
  std::vector<double> us;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    RecomputeRelations();
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(us.begin(), us.end());
  state.counters["p50_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}
BENCHMARK(BM_RecomputeRelations)->Unit(benchmark::kMicrosecond);

// Every ordered pair's relation read from a matrix made beforehand.
void BM_RelationMatrixYardstick(benchmark::State& state) {
  NpcCamp camp;
  const std::size_t n = camp.actors_.size();
  std::vector<std::uint8_t> matrix(n * n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j)
      matrix[i * n + j] = GetPairRelation(camp.actors_[i]->GUMID, camp.actors_[j]->GUMID);
  for (auto _ : state) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j) sum += matrix[i * n + j];
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_RelationMatrixYardstick)->Unit(benchmark::kMicrosecond);

}  // namespace
