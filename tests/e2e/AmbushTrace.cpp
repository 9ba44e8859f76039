// Two seeded runs of the ambush scene ("./run --level DEMO --seed 7 --exec
// Demo\Ambush") in one process give one trace: every frame the computer
// sides' groups with their plans and unit tasks, each actor's place, queued
// orders and emergency tasks, and the generator's state go into a hash. The
// suite's fixture plays the first run and ends it as closing the window does;
// the line plays the second and compares, naming the first second that
// differs and what differed. A third run with one more trader placed at the
// start plays the scene the same: the bystander's making and idling draw
// from streams of their own.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actors/ZMonster.h"
#include "ai/AiGroup.h"
#include "ai/Emergency.h"
#include "ai/Plan.h"
#include "ai/TacticalAi.h"
#include "ai/tasks/AiTask.h"
#include "core/Random.h"
#include "quest/NpcTeams.h"

namespace {

using namespace e2e;

const std::vector<std::string> kAmbushRun{"--level", "DEMO", "--seed", "7", "--exec", "Demo\\Ambush"};
constexpr int kTraceSeconds = 24;

struct AmbushTraceRun {
  std::vector<std::uint64_t> hashes;  // the running hash at the end of each second
  std::vector<std::string> states;    // what went into the hash at those frames
  // The scene without its bystanders: the generator and every actor but
  // the traders, who stand apart in their shed.
  std::vector<std::uint64_t> sceneHashes;
};

bool IsBystander(const ZMonster* a) { return a->Name && std::strcmp(a->Name, "Marlow") == 0; }

// FNV-1a over the words of a frame.
struct TraceHash {
  std::uint64_t h = 1469598103934665603ull;
  void Bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  void Int(std::int64_t v) { Bytes(&v, sizeof v); }
  void Float(float v) { Bytes(&v, sizeof v); }
  void Point(const Vec3& p) { Float(p.x), Float(p.y), Float(p.z); }
};

void TraceTasks(TraceHash& t, std::string& text, const AiTask* task) {
  for (; task; task = task->Next) {
    t.Int(task->Type);
    t.Point(task->Point);
    t.Int(task->Data);
    text += " " + std::to_string(task->Type);
  }
}

// One frame's state into the hash, and the scene's part of it into `scene`;
// its words into `text`.
void TraceFrame(TraceHash& t, TraceHash& scene, std::string& text) {
  text.clear();
  t.Int(RandomState());
  scene.Int(RandomState());
  text += "random " + std::to_string(RandomState());
  for (int side = 0; side < kAiSides; ++side) {
    const SideAi* s = AiSide(side);
    for (int i = 0; s && i < s->GroupCount(); ++i) {
      const AiGroup* g = s->Group(i);
      if (!g) continue;
      t.Int(side * 1000 + i);
      text += "\ngroup " + std::to_string(side) + "/" + std::to_string(i) + " plans";
      for (const Plan* p = g->m_Plans; p; p = p->m_Next) {
        t.Int(p->m_Type);
        text += " " + std::to_string(p->m_Type);
      }
      for (const AiUnit* u = g->m_Units; u; u = u->m_Next) {
        t.Int(u->m_ActorId);
        t.Int(u->m_Role);
        t.Int(u->m_State);
        text += " | " + std::to_string(u->m_ActorId) + " tasks";
        TraceTasks(t, text, u->m_Tasks);
      }
    }
  }
  std::vector<ZMonster*> actors;
  for (int i = 0; ZMonster* a = LiveActor(i); ++i) actors.push_back(a);
  std::sort(actors.begin(), actors.end(), [](const ZMonster* a, const ZMonster* b) { return a->GUMID < b->GUMID; });
  for (const ZMonster* a : actors) {
    t.Int(a->GUMID);
    t.Point(a->m_Position);
    if (!IsBystander(a)) {
      scene.Int(a->GUMID);
      scene.Point(a->m_Position);
      for (const QueuedAction* q = a->m_Queue.Actions; q; q = q->next) scene.Int(KindNumber(q->WType));
      if (const EmergencyPlan* e = a->m_Path.m_EmergencyPlan) scene.Float(e->m_TimeLeft);
    }
    text += "\n" + std::string(a->Name ? a->Name : "?") + " at " + PointWords(a->m_Position) + " orders";
    for (const QueuedAction* q = a->m_Queue.Actions; q; q = q->next) {
      t.Int(KindNumber(q->WType));
      text += " " + std::to_string(KindNumber(q->WType));
    }
    if (const EmergencyPlan* e = a->m_Path.m_EmergencyPlan) {
      t.Float(e->m_TimeLeft);
      text += " emergency";
      TraceTasks(t, text, e->m_Tasks);
    }
  }
}

AmbushTraceRun PlayAmbushTrace(Game& g) {
  AmbushTraceRun run;
  TraceHash t, scene;
  std::string text;
  const int perSecond = int(1.0f / kFrameSeconds + 0.5f);
  for (int second = 0; second < kTraceSeconds; ++second) {
    for (int f = 0; f < perSecond; ++f) {
      g.Frames(1);
      TraceFrame(t, scene, text);
    }
    run.hashes.push_back(t.h);
    run.states.push_back(text);
    run.sceneHashes.push_back(scene.h);
  }
  return run;
}

AmbushTraceRun gFirstAmbushRun;
AmbushTraceRun gBystanderRun;

class AmbushTrace : public GameTest, public ::testing::WithParamInterface<Line> {
 protected:
  static void SetUpTestSuite() {
    gFirstAmbushRun = gBystanderRun = AmbushTraceRun{};
    StartGame(kAmbushRun);
    if (Game* g = game()) gFirstAmbushRun = PlayAmbushTrace(*g);
    StopGame();
    // A second trader's team, as the quest places the first, before the
    // scene is played (its placing remakes the sides).
    StartGame({"--level", "DEMO", "--seed", "7"});
    if (Game* g = game(); g && CreateNpcTeam("Camp\\Marlow.ini", 1003, 0, 2) >= 0) {
      g->Say("dev_exec Demo\\Ambush");
      gBystanderRun = PlayAmbushTrace(*g);
    }
    StopGame();
    StartGame(kAmbushRun);
  }
  static void TearDownTestSuite() { StopGame(); }
};

const Line kAmbushTraceLines[] = {
    {"TwoSeededRunsGiveOneTrace",
     [](Game& g) {
       ASSERT_EQ(gFirstAmbushRun.hashes.size(), std::size_t(kTraceSeconds)) << "the first run did not play";
       const AmbushTraceRun second = PlayAmbushTrace(g);
       for (int s = 0; s < kTraceSeconds; ++s) {
         if (second.hashes[std::size_t(s)] == gFirstAmbushRun.hashes[std::size_t(s)]) continue;
         ADD_FAILURE() << "the runs part in second " << s + 1 << "; at its end the first run stood at\n"
                       << gFirstAmbushRun.states[std::size_t(s)] << "\nthe second at\n"
                       << second.states[std::size_t(s)];
         break;
       }
       // The scene did something worth tracing: plans were made and the generator drew.
       EXPECT_NE(gFirstAmbushRun.states.back().find("group"), std::string::npos);
       EXPECT_NE(gFirstAmbushRun.states.front().substr(0, 20), gFirstAmbushRun.states.back().substr(0, 20));
     }},

    {"ASecondTraderChangesNothingInTheScene",
     [](Game&) {
       ASSERT_EQ(gBystanderRun.sceneHashes.size(), std::size_t(kTraceSeconds)) << "the bystander's run did not play";
       for (int s = 0; s < kTraceSeconds; ++s) {
         if (gBystanderRun.sceneHashes[std::size_t(s)] == gFirstAmbushRun.sceneHashes[std::size_t(s)]) continue;
         ADD_FAILURE() << "the scene parts in second " << s + 1 << "; without the second trader it stood at\n"
                       << gFirstAmbushRun.states[std::size_t(s)] << "\nwith him at\n"
                       << gBystanderRun.states[std::size_t(s)];
         break;
       }
     }},
};

}  // namespace

TEST_P(AmbushTrace, Run) { Run(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Line, AmbushTrace, ::testing::ValuesIn(kAmbushTraceLines), ::e2e::LineName);
