// The rules graph nodes follow among themselves: value assignment and
// equality, which child a node takes and where, and what a received result
// does to a parameter.
#include <gtest/gtest.h>

#include <vector>

#include "ai/graph/ActionNodes.h"

namespace {

using namespace graph;

ActionValue Value(int type, int payload) {
  ActionValue v(type);
  v.payload = payload;
  return v;
}

TEST(GraphValues, AssignmentAndEqualityFollowTheTypeRules) {
  struct AssignCase {
    ActionValue a, b;
    int type, payload;
  };
  const AssignCase assigns[] = {
      {Value(vtRole, 2), Value(vtRole, 3), vtRole, 3},       // same type: the payload
      {Value(vtBool, 0), Value(vtDistance, 2), vtBool, 1},   // a set distance is true
      {Value(vtBool, 1), Value(vtDistance, 0), vtBool, 0},   // an unset one false
      {Value(vtRole, 2), Value(vtNone, 7), vtBool, 2},       // from none the payload stays
      {Value(vtDistance, 1), Value(vtRole, -1), vtBool, 0},  // an unset role is false
      {Value(vtActor, -1), Value(vtBool, 1), vtBool, 1},     // any other type becomes a bool
  };
  for (const AssignCase& c : assigns) {
    ActionValue a = c.a;
    a.Assign(c.b);
    EXPECT_EQ(a.type, c.type) << c.a.type << " <- " << c.b.type;
    EXPECT_EQ(a.payload, c.payload) << c.a.type << " <- " << c.b.type;
  }
  struct EqualCase {
    ActionValue a, b;
    bool equal;
  };
  const EqualCase equals[] = {
      {Value(vtNone, 0), Value(vtNone, 0), false},         // none is never equal
      {Value(vtDistance, 1), Value(vtDistance, 1), true},  // same type: payloads
      {Value(vtDistance, 1), Value(vtDistance, 2), false},
      {Value(vtBool, 1), Value(vtDistance, 3), true},  // a bool compares truth
      {Value(vtBool, 0), Value(vtRole, -1), true},
      {Value(vtBool, 1), Value(vtRole, -1), false},
      {Value(vtDistance, 1), Value(vtBool, 1), true},  // others compare payloads as they are
      {Value(vtDistance, 2), Value(vtBool, 1), false},
  };
  for (const EqualCase& c : equals)
    EXPECT_EQ(c.a.Equals(c.b), c.equal) << c.a.type << ":" << c.a.payload << " == " << c.b.type << ":" << c.b.payload;
}

TEST(GraphRules, AParametrizedNodeTakesFittingChildrenAtTheEndOfItsChain) {
  auto role = MakePaletteNode(nkParametrized, patGetRoleOfEnemy);
  auto& p = static_cast<ParametrizedAction&>(*role);
  // A bool-giving child does not fit an actor parameter: given back.
  auto sit = MakePaletteNode(nkSit);
  StandartAction* sitRaw = sit.get();
  EXPECT_EQ(p.SetAction(std::move(sit)).get(), sitRaw);
  // A child that already leads somewhere is given back too.
  auto busy = MakePaletteNode(nkGetLastViewedEnemy);
  busy->next.front()->action = MakePaletteNode(nkWait);
  StandartAction* busyRaw = busy.get();
  EXPECT_EQ(p.SetAction(std::move(busy)).get(), busyRaw);
  // Two fitting children: the second runs after the first.
  auto first = MakePaletteNode(nkGetLastViewedEnemy);
  auto second = MakePaletteNode(nkChooseEnemy);
  StandartAction* firstRaw = first.get();
  StandartAction* secondRaw = second.get();
  EXPECT_EQ(p.SetAction(std::move(first)), nullptr);
  EXPECT_EQ(p.SetAction(std::move(second)), nullptr);
  ASSERT_EQ(p.Child(), firstRaw);
  EXPECT_EQ(firstRaw->next.front()->action.get(), secondRaw);
  EXPECT_EQ(secondRaw->resultReceiver, role.get());
  // Taking the first out puts its successor in its place.
  std::unique_ptr<StandartAction> taken = p.DetachAction(firstRaw);
  EXPECT_EQ(taken.get(), firstRaw);
  EXPECT_EQ(taken->resultReceiver, nullptr);
  EXPECT_EQ(p.Child(), secondRaw);

  // A custom node's child is simply replaced.
  auto custom = MakePaletteNode(nkCustom);
  auto& c = static_cast<CustomAction&>(*custom);
  EXPECT_EQ(c.SetAction(MakePaletteNode(nkSit)), nullptr);
  std::unique_ptr<StandartAction> old = c.SetAction(MakePaletteNode(nkWait));
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->kind, nkSit);
  EXPECT_EQ(c.Child()->kind, nkWait);
}

TEST(GraphRules, ASwitchBranchesOnItsChildsValuesAndKeepsItsHandlers) {
  auto sw = MakePaletteNode(nkControl, ctSwitch);
  auto& s = static_cast<ControlNode&>(*sw);
  // An exception handler attached to the switch is no branch.
  auto handler = MakePaletteNode(nkEvent, aeExplosion);
  static_cast<EventHandler&>(*handler).Data()->exception = true;
  AppendLink(sw->next, std::move(handler));
  EXPECT_EQ(s.SetAction(MakePaletteNode(nkParametrized, patGetRoleOfEnemy)), nullptr);
  EXPECT_EQ(s.parameter.type, vtRole);
  std::vector<int> options;
  for (const auto& l : sw->next)
    if (!l->action) options.push_back(l->options);
  EXPECT_EQ(options, (std::vector<int>{3, 2, 1, 0}));
  EXPECT_EQ(sw->next.size(), 5u);
  // Another child: the old one comes back and the branches follow the new type.
  std::unique_ptr<StandartAction> old = s.SetAction(MakePaletteNode(nkParametrized, patGetDistToEnemy));
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(static_cast<ParametrizedAction&>(*old).actionType, patGetRoleOfEnemy);
  EXPECT_EQ(s.parameter.type, vtDistance);
  EXPECT_EQ(sw->next.size(), 4u);
  // Without a child a switch has no parameter and no branches.
  EXPECT_NE(s.DetachAction(s.Child()), nullptr);
  EXPECT_EQ(s.parameter.type, vtNone);
  ASSERT_EQ(sw->next.size(), 1u);
  EXPECT_NE(sw->next.front()->action, nullptr);

  // A Goto takes no child.
  auto go = MakePaletteNode(nkControl, ctGoto);
  auto get = MakePaletteNode(nkGetLastViewedEnemy);
  StandartAction* getRaw = get.get();
  EXPECT_EQ(static_cast<ControlNode&>(*go).SetAction(std::move(get)).get(), getRaw);
}

TEST(GraphRules, ReceivedResultsSetTheParameterByTheReceiversRules) {
  // An If ands results from other nodes and takes its child's as it is.
  auto ifNode = MakePaletteNode(nkControl, ctIf);
  auto& i = static_cast<ControlNode&>(*ifNode);
  auto child = MakePaletteNode(nkGetLastViewedEnemy);
  StandartAction* childRaw = child.get();
  ASSERT_EQ(i.SetAction(std::move(child)), nullptr);
  auto other = MakePaletteNode(nkSkip);
  other->result = Value(vtBool, 1);
  i.parameter = Value(vtBool, 1);
  i.ReceiveResult(*other);
  EXPECT_EQ(i.parameter.payload, 1);
  other->result = Value(vtBool, 0);
  i.ReceiveResult(*other);
  EXPECT_EQ(i.parameter.payload, 0);
  other->result = Value(vtBool, 1);
  i.ReceiveResult(*other);
  EXPECT_EQ(i.parameter.payload, 0);  // both must be set
  childRaw->result = Value(vtDistance, 2);
  i.ReceiveResult(*childRaw);
  EXPECT_EQ(i.parameter.type, vtBool);
  EXPECT_EQ(i.parameter.payload, 1);

  // A fire to monster aims at the actor it receives.
  auto fire = MakePaletteNode(nkParametrized, patFireToMonster);
  auto enemy = MakePaletteNode(nkGetLastViewedEnemy);
  enemy->result = ActionValue::Actor(42);
  static_cast<ParametrizedAction&>(*fire).ReceiveResult(*enemy);
  EXPECT_EQ(static_cast<SAFireData&>(*fire->sa).target, 42);

  // A handler takes results only for the empty weapon's event.
  for (int ev : {aeNoAmmo, aeExplosion}) {
    auto h = MakePaletteNode(nkEvent, ev);
    auto reload = MakePaletteNode(nkReloadAmmo);
    reload->result = Value(vtBool, 1);
    auto& eh = static_cast<EventHandler&>(*h);
    eh.ReceiveResult(*reload);
    EXPECT_EQ(eh.parameter.type, ev == aeNoAmmo ? vtBool : vtNone) << ev;
    EXPECT_EQ(eh.parameter.payload, ev == aeNoAmmo ? 1 : 0) << ev;
  }
}

}  // namespace
