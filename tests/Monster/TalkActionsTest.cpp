// Talk, chatting, the graph's nodes, pocket transfers and deferred commands
// on actors with the real queue code; the quests and the behaviour graphs
// are recording fakes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ItemActions.h"
#include "Monster/actions/ItemUseHooks.h"
#include "core/Random.h"
#include "items/Item.h"
#include "support/QueuedKinds.h"

namespace {

// Installs itself as the item-use hooks for its own lifetime, so the queue code under test reports
// here instead of to quests and graphs. Most hooks append their name to calls, StartTalk records
// the pair of actors, and graphState and graphAnswer are the replies the queue code gets back.
struct RecordingTalk : ItemUseHooks {
  std::vector<std::string> calls;
  std::vector<std::pair<ZMonster*, ZMonster*>> talks;
  int graphState = 0;
  bool graphAnswer = true;
  RecordingTalk() { SetItemUseHooks(this); }
  ~RecordingTalk() override { SetItemUseHooks(nullptr); }
  void Called(const char* name) override { calls.push_back(name); }
  bool StartTalk(ZMonster* s, ZMonster* l) override {
    talks.emplace_back(s, l);
    return true;
  }
  void FinishScriptTask(ZMonster*) override { calls.push_back("FinishScriptTask"); }
  int ActionGraphState(ZMonster*) override { return graphState; }
  void ResumeActionGraph(ZMonster*) override { calls.push_back("ResumeActionGraph"); }
  bool RunGraphCommand(ZMonster*, QueuedAction*) override {
    calls.push_back("RunGraphCommand");
    return graphAnswer;
  }
  void AutoReloadBestClip(ZMonster*) override { calls.push_back("AutoReloadBestClip"); }
  // The log entry carries the order's Action number, so a test can tell that the payload itself
  // reached the hook: Action 7 is logged as "ContextAction 7", a null order as "ContextAction
  // none".
  void ContextAction(ZMonster* a, const ContextActionOrder* order) override {
    calls.push_back(order ? "ContextAction " + std::to_string(order->Action) : "ContextAction none");
    // Empties the actor's queue while the handler that called this hook is still running, so the
    // handler must not read the list or its own node afterwards.
    if (cancelOnContext) FreeActionList(&a->m_Queue.Actions);
  }
  bool cancelOnContext = false;
  // Matches the whole entry, so a context action is counted only together with its number.
  int Count(const std::string& name) const { return int(std::count(calls.begin(), calls.end(), name)); }
};

// Members are destroyed in reverse order, so the hooks are uninstalled before the world and its
// actors go away.
class Talk : public ::testing::Test {
 protected:
  Talk() { raiders = world.AddSide(true, 1); }
  // Only actors the world left without an inventory get a fake pocket set here, so an existing one
  // is never replaced.
  ZMonster* Make(const char* name, int side, const Vec3& at, float yaw) {
    ZMonster* a = world.Make(name, side);
    if (!a->Inventory) a->Inventory = world.neighbours.CreateDollPocketSet(a);
    a->m_Position = at;
    a->m_Angles = {0, yaw, 0};
    return a;
  }
  // The head node run once as it ends.
  static bool RunHead(ZMonster& a) {
    QueuedAction* head = a.m_Queue.Actions;
    // A time of 0 is what makes the handler treat the node as finished. The handler is called
    // directly, so the node stays at the head unless the handler removes it, and tests pop it
    // themselves where needed.
    head->Time = 0;
    return GetActionKindHandler(head->WType)(a, *head, 0, false);
  }
  // The yaw that faces +z is 0, +x is -pi/2.
  static constexpr float kFacePlusZ = 0, kFaceMinusZ = 3.14159265f;

  actortest::ActorWorld world;
  RecordingTalk hooks;
  int raiders = 1;
};

TEST_F(Talk, TwoComputerActorsChatForOneToThreeTurnsOfThreeToEightSeconds) {
  // Indexed by the number of turns, 1 to 3; slot 0 stays unused.
  std::vector<int> seen(4, 0);
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    // Reseeding on each pass makes every chat repeatable, so a failure message naming the seed is
    // enough to replay it.
    SeedRandom(seed);
    ZMonster* a = Make("Pike", raiders, {0, 0, 0}, kFacePlusZ);
    ZMonster* b = Make("Vane", raiders, {0, 0, 2}, kFaceMinusZ);
    a->m_Queue.QueueApproachMonster(b, false, 0, 3);
    ASSERT_EQ(QueuedKinds(a), std::vector<ActionKind>{ActionKind::akTalk});
    ASSERT_TRUE(RunHead(*a));
    // The talk node runs on for the first turn; both then take turns.
    std::vector<float> mine, theirs;
    for (const QueuedAction* n = a->m_Queue.Actions; n; n = n->next) mine.push_back(n->Time);
    for (const QueuedAction* n = b->m_Queue.Actions; n; n = n->next) theirs.push_back(n->Time);
    // Each list holds one node more than the turns counted here. With 2 turns the first actor has
    // talk, hold, talk and the partner has hold, talk, hold.
    const int turns = int(theirs.size()) - 1;
    ASSERT_GE(turns, 1);
    ASSERT_LE(turns, 3);
    // The two asserts above keep this index inside the four slots.
    ++seen[turns];
    // The loop below reads both vectors with one index, so unequal lengths have to stop the test
    // here.
    ASSERT_EQ(mine.size(), theirs.size()) << "seed " << seed;
    for (std::size_t i = 0; i < mine.size(); ++i) {
      EXPECT_FLOAT_EQ(mine[i], theirs[i]) << "seed " << seed << ", turn " << i;
      EXPECT_GE(mine[i], 3.0f);
      EXPECT_LE(mine[i], 8.0f);
    }
    int i = 0;
    // Walks both lists in step. At even positions the first actor talks while the partner holds,
    // at odd positions the roles swap; equal times keep the two in phase.
    for (const QueuedAction *m = a->m_Queue.Actions, *t = b->m_Queue.Actions; m && t; m = m->next, t = t->next, ++i) {
      EXPECT_EQ(m->WType, i % 2 ? ActionKind::akHold : ActionKind::akTalk) << "seed " << seed;
      EXPECT_EQ(t->WType, i % 2 ? ActionKind::akTalk : ActionKind::akHold) << "seed " << seed;
      // Position 0 is the original talk node running on. Later talk nodes name no partner, so they
      // can't start a fresh approach to one.
      if (i > 0 && m->WType == ActionKind::akTalk) {
        EXPECT_EQ(m->Options.AsActor(), nullptr);
        EXPECT_EQ(m->Options1.Int(), 3);
      }
    }
    EXPECT_EQ(a->m_Queue.Actions->Options.AsActor(), nullptr) << "the partner is let go";
    // Two actors of the computer's side never reach the StartTalk hook; that path belongs to the
    // player's actor.
    EXPECT_TRUE(hooks.talks.empty());
  }
  // The product is zero as soon as one length never came up in the 60 seeds, so all three must
  // have been drawn at least once.
  EXPECT_GT(seen[1] * seen[2] * seen[3], 0) << seen[1] << " " << seen[2] << " " << seen[3];
}

TEST_F(Talk, NearActorsTurnToEachOtherBeforeTalking) {
  struct Case {
    const char* what;
    float actorYaw, partnerYaw;
    bool partnerDown;
    std::vector<ActionKind> actorKinds;  // after the ended node is popped
    std::vector<ActionKind> partnerKinds;
  };
  // The actor stands at z 0 and the partner at z 3, so kFacePlusZ is right for the actor and
  // kFaceMinusZ for the partner. In the first row both look away and both get a turn; in the
  // second only the actor's yaw is wrong, and the partner's queue stays empty.
  const Case cases[] = {
      {"both turn",
       kFaceMinusZ,
       kFacePlusZ,
       false,
       {ActionKind::akTurn, ActionKind::akHold, ActionKind::akTalk},
       {ActionKind::akTurn, ActionKind::akHold}},
      {"the actor turns",
       kFaceMinusZ,
       kFaceMinusZ,
       false,
       {ActionKind::akTurn, ActionKind::akHold, ActionKind::akTalk},
       {}},
      {"the partner turns",
       kFacePlusZ,
       kFacePlusZ,
       false,
       {ActionKind::akTalk},
       {ActionKind::akTurn, ActionKind::akHold}},
      {"a partner on the floor stays", kFacePlusZ, kFacePlusZ, true, {}, {}},
  };
  for (const Case& c : cases) {
    ZMonster* a = Make("Pike", raiders, {0, 0, 0}, c.actorYaw);
    ZMonster* b = Make("Vane", raiders, {0, 0, 3}, c.partnerYaw);
    if (c.partnerDown) {
      // 5 of 100 hit points puts the partner on the floor but leaves it alive, which is a
      // different case from the dead partner tested further down.
      b->BodyInfo.InitHP = 100;
      b->BodyInfo.HP = 5;
    }
    a->m_Queue.QueueApproachMonster(b, false, 0, 3);
    ASSERT_TRUE(RunHead(*a)) << c.what;
    if (c.actorKinds.empty()) {
      // Nobody turned: the chat started on the node itself.
      EXPECT_GT(a->m_Queue.Actions->Time, 0) << c.what;
      continue;
    }
    // The handler queued its new nodes behind the ended one, which still heads the list, so it has
    // to go before the kinds are compared.
    a->m_Queue.PopAction();
    EXPECT_EQ(QueuedKinds(a), c.actorKinds) << c.what;
    EXPECT_EQ(QueuedKinds(b), c.partnerKinds) << c.what;
    // The requeued talk sits last, after the turn and the hold, and still names the partner,
    // unlike the talk nodes of a chat under way.
    const QueuedAction* again = a->m_Queue.GetLastAction();
    ASSERT_EQ(again->WType, ActionKind::akTalk) << c.what;
    EXPECT_EQ(again->Options.AsActor(), b) << c.what;
    EXPECT_EQ(again->Options1.Int(), 2) << c.what << ": one try spent";
  }
}

TEST_F(Talk, ThePlayersActorOpensTheDialogueAndThePartnersOrdersComeBack) {
  ZMonster* hale = Make("Hale", 0, {0, 0, 0}, kFacePlusZ);
  ZMonster* kade = Make("Kade", raiders, {0, 0, 3}, kFaceMinusZ);
  ASSERT_TRUE(hale->IsOnLocalSide());
  // Gives the partner an order of its own, to see it leave the queue when the talk is ordered and
  // return once the talk has run.
  MakeQueuedAction(kade, ActionKind::akWait, kade->m_Position, kade->m_Position, 2.0f);
  ASSERT_EQ(QueuedKinds(kade), std::vector<ActionKind>{ActionKind::akWait});
  // An earlier talk order gives way to the new one; the partner waits.
  hale->m_Queue.QueueApproachMonster(kade, false, 0, 5);
  hale->m_Queue.QueueApproachMonster(kade, true, 0, 1);
  ASSERT_EQ(QueuedKinds(hale), std::vector<ActionKind>{ActionKind::akTalk});
  // The wait is only set aside at this point; the last check of the test finds it back in the
  // queue.
  EXPECT_EQ(kade->m_Queue.Actions, nullptr);
  ASSERT_TRUE(RunHead(*hale));
  ASSERT_EQ(hooks.talks.size(), 1u);
  EXPECT_EQ(hooks.talks[0].first, hale);
  EXPECT_EQ(hooks.talks[0].second, kade);
  EXPECT_EQ(hooks.Count("FinishScriptTask"), 1);
  EXPECT_EQ(hale->m_Queue.Actions->Options.AsActor(), nullptr);
  EXPECT_EQ(QueuedKinds(kade), std::vector<ActionKind>{ActionKind::akWait});
}

TEST_F(Talk, NoTalkWithoutAPartnerOrWhileLeavingTheSector) {
  ZMonster* hale = Make("Hale", 0, {0, 0, 0}, kFacePlusZ);
  ZMonster* kade = Make("Kade", raiders, {0, 0, 3}, kFaceMinusZ);
  // With leaving the sector already queued, the talk order must be dropped, so the leave node
  // stays last.
  hale->m_Queue.QueueLeaveSector(7);
  hale->m_Queue.QueueApproachMonster(kade, true, 0, 1);
  EXPECT_EQ(QueuedKinds(hale).back(), ActionKind::akLeaveSector);
  // Starts from an empty queue, so that anything found after the next two calls could only come
  // from a null partner or from the actor itself as partner.
  FreeActionList(&hale->m_Queue.Actions);
  hale->m_Queue.QueueApproachMonster(nullptr, false, 0, 1);
  hale->m_Queue.QueueApproachMonster(hale, false, 0, 1);
  EXPECT_EQ(hale->m_Queue.Actions, nullptr);
  // A partner who died on the way ends the order quietly.
  hale->m_Queue.QueueApproachMonster(kade, false, 0, 1);
  kade->BodyInfo.HP = 0;
  ASSERT_TRUE(kade->IsDead());
  EXPECT_TRUE(RunHead(*hale));
  EXPECT_TRUE(hooks.talks.empty());
  EXPECT_EQ(QueuedKinds(hale), std::vector<ActionKind>{ActionKind::akTalk}) << "nothing more queued";
}

TEST_F(Talk, TheGraphsNodes) {
  ZMonster* a = Make("Pike", raiders, {0, 0, 0}, 0);
  // The fake's graphState is still 0 here, and the mark is dropped. Once it reports 2, the mark is
  // queued behind the orders already there.
  a->m_Queue.QueueGraphMark();
  EXPECT_EQ(a->m_Queue.Actions, nullptr) << "only for a paused graph";
  hooks.graphState = 2;
  MakeQueuedAction(a, ActionKind::akWait, a->m_Position, a->m_Position, 1.0f);
  a->m_Queue.QueueGraphMark();
  ASSERT_EQ(QueuedKinds(a), (std::vector<ActionKind>{ActionKind::akWait, ActionKind::akGraphResume}));
  EXPECT_EQ(a->m_Queue.GetLastAction()->Time, 0);
  a->m_Queue.PopAction();
  EXPECT_TRUE(RunHead(*a));
  EXPECT_EQ(hooks.Count("ResumeActionGraph"), 1);
  a->m_Queue.PopAction();

  QueuedAction* command = MakeQueuedAction(a, ActionKind::akGraphCommand, a->m_Position, a->m_Position, 1.0f);
  // Called directly because RunHead would zero the time; with time left on the node the command
  // must not run yet.
  EXPECT_TRUE(GetActionKindHandler(ActionKind::akGraphCommand)(*a, *command, 0.5f, false)) << "still running";
  EXPECT_EQ(hooks.Count("RunGraphCommand"), 0);
  hooks.graphAnswer = false;
  EXPECT_FALSE(RunHead(*a)) << "a refused command holds the node";
  hooks.graphAnswer = true;
  EXPECT_TRUE(RunHead(*a));
  // The refused run and the accepted one both reached the hook, and the same node served for both.
  EXPECT_EQ(hooks.Count("RunGraphCommand"), 2);
}

TEST_F(Talk, APocketTransferTakesTheItemAndPullsItsUseForward) {
  ZMonster* a = Make("Hale", 0, {0, 0, 0}, 0);
  Item* grenade = actortest::NewItem("Grenade");
  actortest::AsFakeSet(a->Inventory)->pockets[3] = grenade;
  // Builds a transfer node that belongs to no queue yet, so the test can link the list by hand.
  // The payload goes in through OwnedWord and is not deleted by the test.
  auto transfer = [&](bool take) {
    QueuedAction* n = MakeQueuedAction(nullptr, ActionKind::akPocketTransfer, a->m_Position, a->m_Position, 0.02f);
    auto* t = NewPayload<PocketTransfer>();
    t->Take = take ? 1 : 0;
    t->PocketId = kHandsPocketType;
    n->Options = OwnedWord(t);
    return n;
  };
  QueuedAction* take = transfer(true);
  QueuedAction* walk = MakeQueuedAction(nullptr, ActionKind::akWait, a->m_Position, a->m_Position, 1.0f);
  QueuedAction* put = MakeQueuedAction(nullptr, ActionKind::akPutDown, a->m_Position, a->m_Position, 1.0f);
  take->next = walk;
  walk->next = put;
  a->m_Queue.Actions = take;
  // The handler removes its own node, so false here doesn't mean that the node is still waiting.
  // The list goes from transfer, wait, put-down to put-down, wait.
  EXPECT_FALSE(RunHead(*a));
  EXPECT_EQ(QueuedKinds(a), (std::vector<ActionKind>{ActionKind::akPutDown, ActionKind::akWait}))
      << "the node goes, the put-down comes first";
  EXPECT_EQ(actortest::AsFakeSet(a->Inventory)->pockets[3], nullptr);
  EXPECT_NE(a->m_Queue.m_PendingUse, nullptr);
  FreeActionList(&a->m_Queue.Actions);

  // The item is gone by the time the take runs: the orders are cancelled.
  a->m_Queue.Actions = transfer(true);
  // A put-down that depends on the take; it must be dropped along with it when the pocket turns
  // out empty.
  a->m_Queue.Actions->next = MakeQueuedAction(nullptr, ActionKind::akPutDown, a->m_Position, a->m_Position, 1.0f);
  EXPECT_FALSE(RunHead(*a));
  EXPECT_EQ(a->m_Queue.Actions, nullptr);
  // The first take cleared the pocket slot, so the test deletes the item it created.
  delete grenade;
}

TEST_F(Talk, DeferredCommands) {
  ZMonster* a = Make("Hale", 0, {0, 0, 0}, 0);
  QueuedAction* reload = MakeQueuedAction(a, ActionKind::akDeferred, a->m_Position, a->m_Position, 0.02f);
  // Options selects the deferred command: 1 ends in AutoReloadBestClip, 2 in ContextAction with
  // its order taken from Options1.
  reload->Options = 1;
  // A second node behind the deferred one shows that exactly one node is popped.
  MakeQueuedAction(a, ActionKind::akWait, a->m_Position, a->m_Position, 1.0f);
  EXPECT_FALSE(RunHead(*a));
  EXPECT_EQ(QueuedKinds(a), std::vector<ActionKind>{ActionKind::akWait}) << "popped";
  EXPECT_EQ(hooks.Count("AutoReloadBestClip"), 1);
  FreeActionList(&a->m_Queue.Actions);

  QueuedAction* context = MakeQueuedAction(a, ActionKind::akDeferred, a->m_Position, a->m_Position, 0.02f);
  context->Options = 2;
  auto* order = NewPayload<ContextActionOrder>();
  order->Action = 7;
  context->Options1 = OwnedWord(order);
  MakeQueuedAction(a, ActionKind::akWait, a->m_Position, a->m_Position, 1.0f);
  EXPECT_FALSE(RunHead(*a));
  EXPECT_EQ(QueuedKinds(a), std::vector<ActionKind>{ActionKind::akWait}) << "popped with its payload";
  EXPECT_EQ(hooks.Count("ContextAction 7"), 1);
  FreeActionList(&a->m_Queue.Actions);

  // A replay that cancels the queue leaves nothing behind to touch.
  context = MakeQueuedAction(a, ActionKind::akDeferred, a->m_Position, a->m_Position, 0.02f);
  context->Options = 2;
  context->Options1 = OwnedWord(NewPayload<ContextActionOrder>());
  MakeQueuedAction(a, ActionKind::akWait, a->m_Position, a->m_Position, 1.0f);
  // From here the hook frees the whole queue in the middle of the handler, so the handler's usual
  // pop would have nothing valid left to remove.
  hooks.cancelOnContext = true;
  EXPECT_FALSE(RunHead(*a));
  EXPECT_EQ(a->m_Queue.Actions, nullptr);
}

}  // namespace
