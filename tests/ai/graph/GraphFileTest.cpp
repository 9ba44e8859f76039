// Behaviour graph records: what a graph written and read back keeps, what a
// damaged record is refused for, and the custom action and export files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "ai/graph/ActionExecutor.h"
#include "ai/graph/GraphFiles.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "support/TestSupport.h"

namespace {

using namespace graph;

// Writes the list as text into a string, so a test can damage single tokens before reading it. The
// writer holds a pointer to out, hence Close before the return. The default level matches that of
// ReadListText, so level-bound data survives unless a test names two different levels.
std::string ListText(const LinkList& list, const std::string& level = "DEMO") {
  std::string out;
  TextWriter w(&out);
  GraphWriteContext ctx;
  ctx.levelName = level;
  WriteLinkList(w, list, ctx);
  w.Close();
  return out;
}

// What one read gave. ok and the refusals tell different things: a refused node empties its slot
// and notes a refusal while ok stays true, whereas a read that breaks off gives ok false. Tests
// therefore look at both.
struct ReadBack {
  LinkList list;
  GraphReadContext ctx;
  bool ok = false;
  std::string First() const { return ctx.refusals.empty() ? "" : ctx.refusals.front(); }
};

ReadBack ReadListText(const std::string& text, const std::string& level = "DEMO") {
  ReadBack b;
  b.ctx.levelName = level;
  GraphFile f;
  b.ok = ReadGraphText(text.data(), text.size(), f, b.ctx);
  b.list = std::move(f.list);
  return b;
}

// A set, so two nodes with one AUID would count once; in return two graphs can be compared without
// regard to order, and *rbegin() is the highest AUID in use.
std::set<int> AUIDs(const LinkList& list) {
  std::set<int> ids;
  ForEachNode(list, [&](StandartAction& n) { ids.insert(n.auid); });
  return ids;
}

QueuedAction* RecordedStep(float x) {
  QueuedAction* a = NewQueuedAction(ActionKind::akStep);
  a->Destination = {x, 0, 1};
  return a;
}

// A graph with a node of every class and kind, the parametrized types, an
// If, a Switch with a child, handlers and a walk recorded on DEMO.
LinkList EveryKindGraph() {
  // Callers rely on the order of the appends: the round trip test looks up the primitive at index
  // 6, and two tests take the last link for the fire node with a child. New nodes belong between
  // those two.
  LinkList root;
  for (int kind = 0; kind < kNodeKindCount; ++kind) {
    // Event and parametrized nodes, the two ends of this range, need a type; the code below adds
    // them with one.
    if (kind >= nkEvent && kind <= nkParametrized) continue;
    AppendLink(root, MakePaletteNode(kind));
  }
  for (int type : {patFireToMonster, patGetRoleOfEnemy, patGetDistToEnemy})
    AppendLink(root, MakePaletteNode(nkParametrized, type));
  AppendLink(root, MakePaletteNode(nkControl, ctIf));
  auto sw = MakePaletteNode(nkControl, ctSwitch);
  // SetAction hands back a child it does not take, and also a child it displaces. Null therefore
  // proves that the childless Switch accepted this one, from which it then takes its parameter
  // type and branch links.
  EXPECT_EQ(static_cast<ControlNode&>(*sw).SetAction(MakePaletteNode(nkParametrized, patGetDistToEnemy)), nullptr);
  AppendLink(root, std::move(sw));
  for (int ev : {aeGrenadeDown, aeEncounteredEnemy, aeNoAmmo})
    AppendLink(root, MakePaletteNode(nkEvent, ev)).options = 7;
  auto custom = MakePaletteNode(nkCustom);
  custom->name = "Guard round";
  AppendLink(root, std::move(custom));
  // A walk on DEMO with a sub-action and a bound actor.
  auto go = MakePaletteNode(nkGo2Point);
  auto& goData = static_cast<SAGoData&>(*go->sa);
  goData.recorded.Append(RecordedStep(1));
  goData.recorded.Append(RecordedStep(2));
  auto& sub = AppendLink(static_cast<StandartActionContinuous&>(*go).subActions, MakePaletteNode(nkLookAround));
  sub.period = 2.5f;
  sub.masterActionType = 0;
  sub.monster = 12;
  sub.x = 40;
  sub.y = -3;
  // The walk goes into the graph last because the move leaves go null. goData and sub refer to
  // parts of the node itself, which keeps its address.
  AppendLink(root, std::move(go));
  // A fire to monster whose child gives the enemy.
  auto fire = MakePaletteNode(nkParametrized, patFireToMonster);
  EXPECT_EQ(static_cast<ParametrizedAction&>(*fire).SetAction(MakePaletteNode(nkGetLastViewedEnemy)), nullptr);
  static_cast<SAFireData&>(*fire->sa).start = {1, 2, 3};
  AppendLink(root, std::move(fire));
  return root;
}

TEST(GraphRecords, RoundTripKeepsEveryNodeAndAuidAndRaisesTheCounter) {
  const LinkList graph = EveryKindGraph();
  const std::set<int> ids = AUIDs(graph);
  // Building the graph has already raised the global counter past the highest AUID. Setting it
  // back to 0, after the ids are collected, makes the read itself raise it; otherwise the check on
  // NextAUID below would hold without any work by the reader.
  NextAUID = 0;
  ReadBack back = ReadListText(ListText(graph));
  ASSERT_TRUE(back.ok) << back.First();
  EXPECT_TRUE(back.ctx.refusals.empty()) << back.First();
  EXPECT_EQ(AUIDs(back.list), ids);
  EXPECT_GT(NextAUID, *ids.rbegin());
  // Keyless SA data (aim, follow, primitive) is not read back; the rest is
  // read as written.
  const std::string second = ListText(back.list);
  // The comparison starts from the second text and not the first, since data lost in the first
  // read may make those two differ. From then on writing and reading must change nothing.
  ReadBack again = ReadListText(second);
  ASSERT_TRUE(again.ok) << again.First();
  EXPECT_EQ(ListText(again.list), second);
  EXPECT_EQ(back.list[6]->action->kind, nkPrimitive);
  // A primitive fresh from MakePaletteNode has data of class sdPrimitive, as the clone test shows;
  // one read from text has none, so sa has to be checked for null before use.
  EXPECT_EQ(back.list[6]->action->sa, nullptr);
  // The receiver of the fire node's child is the fire node again.
  const StandartAction* fire = back.list.back()->action.get();
  ASSERT_NE(fire->Child(), nullptr);
  EXPECT_EQ(fire->Child()->resultReceiver, fire);
  // The no-ammo handler a fire node carries names its node again.
  const auto& handler = static_cast<const EventHandler&>(*fire->next.back()->action);
  EXPECT_EQ(handler.Data()->failedAction, fire);
}

// Level-bound data lost on reading does not fail the read: the node stays in its place and merely
// reports IsConfigured() false. Written on DEMO and read on OUTPOST, the walk and the first fire
// node both come back unconfigured while ok is true.
TEST(GraphRecords, RecordedWalkAndFirePointsAreKeptOnlyOnTheirLevel) {
  struct Case {
    const char* writtenOn;
    const char* readOn;
    bool walkKept;
    bool firePointKept;
  };
  const Case cases[] = {
      {"DEMO", "DEMO", true, true},
      {"DEMO", "OUTPOST", false, false},
      {"DEMO", "", false, false},
      {"", "DEMO", false, false},  // nothing but the key was written
  };
  for (const Case& c : cases) {
    LinkList g;
    auto go = MakePaletteNode(nkGo2Point);
    static_cast<SAGoData&>(*go->sa).recorded.Append(RecordedStep(5));
    AppendLink(g, std::move(go));
    auto fire = MakePaletteNode(nkParametrized, patFireToMonster);
    static_cast<SAFireData&>(*fire->sa).start = {4, 0, 4};
    AppendLink(g, std::move(fire));
    auto targeted = MakePaletteNode(nkParametrized, patFireToMonster);
    // A target instead of a start point, to set the two apart: read on OUTPOST this node still has
    // target 3, whereas the one above has lost its start. For the row written without a level,
    // *c.writtenOn is the string's end mark, so -1, no target, is expected.
    static_cast<SAFireData&>(*targeted->sa).target = 3;
    AppendLink(g, std::move(targeted));
    ReadBack back = ReadListText(ListText(g, c.writtenOn), c.readOn);
    ASSERT_TRUE(back.ok) << c.writtenOn << " -> " << c.readOn;
    EXPECT_EQ(back.list[0]->action->IsConfigured(), c.walkKept) << c.writtenOn << " -> " << c.readOn;
    EXPECT_EQ(back.list[1]->action->IsConfigured(), c.firePointKept) << c.writtenOn << " -> " << c.readOn;
    // A target is kept wherever it is read (it was written only with a level).
    EXPECT_EQ(static_cast<SAFireData&>(*back.list[2]->action->sa).target, *c.writtenOn ? 3 : -1);
  }
}

// A small valid export; each case damages one token of it.
std::string SmallExport() {
  // Links 0 to 3 hold Sit, If, a sound handler and a custom node, and the damage table counts on
  // these positions. Replace changes the first match in the text, so the order also decides which
  // node a damaged token belongs to.
  LinkList g;
  auto sit = MakePaletteNode(nkSit);
  sit->next.front()->action = MakePaletteNode(nkParametrized, patFireToMonster);
  AppendLink(g, std::move(sit));
  AppendLink(g, MakePaletteNode(nkControl, ctIf));
  AppendLink(g, MakePaletteNode(nkEvent, aeSound));
  auto custom = MakePaletteNode(nkCustom);
  custom->name = "Round";
  AppendLink(g, std::move(custom));
  return ListText(g);
}

// Changes the first match only. text is a copy, so the caller's base stays whole for the next
// case. A token that is not found marks the test as failed and returns the text unchanged; an
// ASSERT is not possible in a function that returns a value.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// "AUID  N" of the first node.
std::string FirstAuidToken(const std::string& text) {
  // The text must hold at least one AUID key: with none found, substr throws. The result runs up
  // to the line break without including it, so replacing it leaves the line numbers as they were.
  const std::size_t at = text.find("AUID  ");
  const std::size_t end = text.find('\n', at);
  return text.substr(at, end - at);
}

std::size_t LineOf(const std::string& text, const std::string& token) {
  // A token that starts a line is looked for as one ("Type" also ends "MasterActionType").
  const std::size_t lineStart = text.find("\n" + token);
  // The extra 1 steps over the line break that was matched along with the token. The second search
  // serves tokens inside a line. The token must be in the text; Replace has just put it there.
  const std::size_t at = lineStart != std::string::npos ? lineStart + 1 : text.find(token);
  return std::size_t(std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n')) + 1;
}

TEST(GraphRecords, OutOfTableNodesAreRefusedWithTheirLineAndLeaveAnEmptySlot) {
  struct Case {
    const char* what;
    // from may span several lines to pin down one of many like keys: the value type row takes the
    // two keys after Type along. The line looked for is then that of the first key, where the
    // damage is.
    std::string from, to;
    int emptiedLink;  // of the root list; -1: the read breaks off
  };
  const std::string base = SmallExport();
  const Case cases[] = {
      {"kind above the table", "Type  17", "Type  27", 0},
      {"kind below the table", "Type  17", "Type  -1", 0},
      {"kind of another class", "Type  17", "Type  2", 0},
      {"action type", "ActionType  4", "ActionType  7", 0},  // the nested fire node: its slot only
      {"control type", "ControlType  1", "ControlType  4", 1},
      {"event type", "EventType  2", "EventType  16", 2},
      {"value type", "Type  3 \nValue  0 \nSubAction", "Type  5 \nValue  0 \nSubAction", 0},
      {"name of 80 bytes", "\"Round\"", "\"" + std::string(80, 'r') + "\"", 3},
      {"AUID above 2^30", FirstAuidToken(base), "AUID  1073741825", 0},
      {"link count above 4096", "Count  4", "Count  4097", -1},
      {"a missing key", "Processing", "Processed", -1},
  };
  for (const Case& c : cases) {
    const std::string text = Replace(base, c.from, c.to);
    ReadBack back = ReadListText(text);
    ASSERT_FALSE(back.ctx.refusals.empty()) << c.what;
    const std::string line = ":" + std::to_string(LineOf(text, c.to)) + ":";
    if (c.emptiedLink < 0) {
      EXPECT_NE(back.ctx.refusals.front().find(line), std::string::npos) << c.what << ": " << back.ctx.refusals.front();
      EXPECT_FALSE(back.ok) << c.what;
      EXPECT_TRUE(back.list.empty()) << c.what;
      continue;
    }
    ASSERT_TRUE(back.ok) << c.what;
    ASSERT_EQ(back.list.size(), 4u) << c.what;
    // Only this row damages the fire node below Sit. The empty link to look for is then Sit's
    // first successor link, and the loop that follows must find a node in all four root links,
    // link 0 included.
    const bool nested = c.from == "ActionType  4";
    const ActionLink& hit = nested ? *back.list[0]->action->next.front() : *back.list[std::size_t(c.emptiedLink)];
    EXPECT_EQ(hit.action, nullptr) << c.what;
    for (std::size_t i = 0; i < back.list.size(); ++i)
      if (nested || i != std::size_t(c.emptiedLink)) EXPECT_NE(back.list[i]->action, nullptr) << c.what << " " << i;
    // The refusal names the damaged token's line.
    EXPECT_NE(back.ctx.refusals.front().find(line), std::string::npos) << c.what << ": " << back.ctx.refusals.front();
  }
}

TEST(GraphRecords, DeepNestingBreaksOffAndActionAuidInAnOwnedListGivesAnEmptyLink) {
  // 300 nodes each the successor of the one before.
  LinkList chain;
  LinkList* at = &chain;
  for (int i = 0; i < 300; ++i) {
    // The last argument makes a node without a successor link, so next holds just the link that
    // the following round appends.
    auto n = MakeNode(NodeClass::kStandart, nkWait, 0, true);
    StandartAction* raw = n.get();
    AppendLink(*at, std::move(n));
    at = &raw->next;
  }
  ReadBack deep = ReadListText(ListText(chain));
  EXPECT_FALSE(deep.ok);
  ASSERT_FALSE(deep.ctx.refusals.empty());
  EXPECT_NE(deep.ctx.refusals.front().find("deeper than 256"), std::string::npos);

  // A link that points at a node of the graph by AUID would give the node two owners.
  LinkList g;
  StandartAction* sit = AppendLink(g, MakePaletteNode(nkSit)).action.get();
  std::string text = ListText(g);
  // Into the Sit's empty successor link, the text's last record.
  ASSERT_EQ(text.substr(text.size() - 5), "Y  0 ");
  // The check above pins the text's end: Y is the last key of an empty link, so a key added here
  // is read as that link's content. Should the record gain a key after Y, this test has to change
  // with it.
  text += "\nActionAUID  " + std::to_string(sit->auid);
  ReadBack back = ReadListText(text);
  ASSERT_TRUE(back.ok) << back.First();
  ASSERT_EQ(back.list.size(), 1u);
  ASSERT_NE(back.list[0]->action, nullptr);
  EXPECT_EQ(back.list[0]->action->next.front()->action, nullptr);
  EXPECT_EQ(back.ctx.refusals.size(), 1u);
}

// An out-of-range distance reads as 0, not as the nearest limit: 7 and -2 both give 0, while 3 is
// kept. For the time, nan gives the default of 4 and leaves the other node's distance at 2.
TEST(GraphRecords, FieldsThatIndexTablesReadInRange) {
  struct Case {
    const char* from;
    const char* to;
    int neededDist;
    float lookTime;
  };
  const Case cases[] = {
      {"NeededDist  2", "NeededDist  7", 0, 6.0f},
      {"NeededDist  2", "NeededDist  -2", 0, 6.0f},
      {"NeededDist  2", "NeededDist  3", 3, 6.0f},
      {"Time  6 ", "Time  nan ", 2, 4.0f},  // a time that is no number: the defaults
  };
  for (const Case& c : cases) {
    LinkList g;
    auto choose = MakePaletteNode(nkChooseEnemy);
    static_cast<SAGetEnemyData&>(*choose->sa).neededDist = 2;
    AppendLink(g, std::move(choose));
    auto look = MakePaletteNode(nkLookAround);
    static_cast<SALookAroundData&>(*look->sa).time = 6;
    AppendLink(g, std::move(look));
    ReadBack back = ReadListText(Replace(ListText(g), c.from, c.to));
    ASSERT_TRUE(back.ok) << c.to << back.First();
    ASSERT_EQ(back.list.size(), 2u);
    EXPECT_EQ(static_cast<SAGetEnemyData&>(*back.list[0]->action->sa).neededDist, c.neededDist) << c.to;
    EXPECT_EQ(static_cast<SALookAroundData&>(*back.list[1]->action->sa).time, c.lookTime) << c.to;
  }
}

TEST(GraphNodes, CreationAndCloneGiveTheClassesAndDataTheKindsCallFor) {
  // An If from the palette: two links, 1 then 0.
  auto ifNode = MakePaletteNode(nkControl, ctIf);
  ASSERT_EQ(ifNode->next.size(), 2u);
  EXPECT_EQ(ifNode->next[0]->options, 1);
  EXPECT_EQ(ifNode->next[1]->options, 0);
  // A Switch on an actor: a bool parameter and the branches 1 and 0.
  auto sw = MakePaletteNode(nkControl, ctSwitch);
  auto& swc = static_cast<ControlNode&>(*sw);
  EXPECT_EQ(swc.SetAction(MakePaletteNode(nkGetLastViewedEnemy)), nullptr);
  EXPECT_EQ(swc.parameter.type, vtBool);
  // A multiset leaves the order open but still counts: a second link with option 0 would fail the
  // comparison.
  std::multiset<int> branches;
  for (const auto& l : sw->next) branches.insert(l->options);
  EXPECT_EQ(branches, (std::multiset<int>{0, 1}));

  struct Case {
    const char* what;
    std::unique_ptr<StandartAction> source;
    // The clone's class follows the kind and not the source: a StepTurn built as kContinuous gives
    // a kStandart clone.
    NodeClass cloneClass;
    int saClass;  // -1: none
  };
  Case cases[] = {
      {"StepTurn made continuous", MakeNode(NodeClass::kContinuous, nkStepTurn), NodeClass::kStandart, sdGo},
      {"Go2Point", MakePaletteNode(nkGo2Point), NodeClass::kContinuous, sdGo},
      {"Aim", MakePaletteNode(nkAim), NodeClass::kStandart, -1},
      {"Primitive", MakePaletteNode(nkPrimitive), NodeClass::kStandart, sdPrimitive},
      {"handler", MakePaletteNode(nkEvent, aeExplosion), NodeClass::kEvent, sdEvent},
      {"fire to monster", MakePaletteNode(nkParametrized, patFireToMonster), NodeClass::kParametrized, sdFire},
  };
  for (Case& c : cases) {
    auto clone = CloneNode(*c.source);
    EXPECT_EQ(clone->Class(), c.cloneClass) << c.what;
    EXPECT_EQ(clone->kind, c.source->kind) << c.what;
    EXPECT_NE(clone->auid, c.source->auid) << c.what;
    EXPECT_EQ(clone->sa ? clone->sa->classCode : -1, c.saClass) << c.what;
    if (c.source->sa && clone->sa) EXPECT_NE(clone->sa.get(), c.source->sa.get()) << c.what;
  }
}

TEST(GraphNodes, ClonesOwnTheirDataAndKeepTheirFlags) {
  // A handler holding an event and paused actions: the clone holds no event
  // and its own copy of the actions (sharing them freed them twice).
  auto handler = MakePaletteNode(nkEvent, aeGrenadeDown);
  auto* data = static_cast<EventHandler&>(*handler).Data();
  data->handledEvent = std::make_unique<AIEvent>(MakeAIEvent(aeGrenadeDown));
  data->pausedActions.Append(RecordedStep(3));
  data->exception = true;
  auto clone = CloneNode(*handler);
  const auto* cdata = static_cast<EventHandler&>(*clone).Data();
  EXPECT_EQ(cdata->handledEvent, nullptr);
  ASSERT_EQ(cdata->pausedActions.Count(), 1);
  // A different head with the same destination shows a deep copy: equal pointers would mean that
  // both lists free the same step.
  EXPECT_NE(cdata->pausedActions.Head(), data->pausedActions.Head());
  EXPECT_EQ(cdata->pausedActions.Head()->Destination.x, 3.0f);
  EXPECT_TRUE(cdata->exception);
  handler.reset();  // the clone's list must outlive the original's
  EXPECT_EQ(cdata->pausedActions.Count(), 1);

  // The till-defeated flag of a walk survives the copy.
  auto go = MakePaletteNode(nkFire);
  // 0 is the telling value: a palette walk starts with 1, so a clone built from defaults would be
  // caught.
  static_cast<SAGoData&>(*go->sa).tillDefeated = 0;
  auto goClone = CloneNode(*go);
  EXPECT_EQ(static_cast<SAGoData&>(*goClone->sa).tillDefeated, 0);
  // The clone's no-ammo handler guards the clone, not the original.
  const auto& h = static_cast<EventHandler&>(*goClone->next.back()->action);
  EXPECT_EQ(h.Data()->failedAction, goClone.get());
}

// The tests use relative paths and one counts the files under the working folder, so each needs an
// empty working folder of its own.
class GraphFilesTest : public sqtest::TempFolderTest {};

TEST_F(GraphFilesTest, CustomActionsAreWrittenUnderTheirNameAndListedNewestFirst) {
  GraphWriteContext w;
  w.levelName = "DEMO";
  std::string why;
  auto go = MakePaletteNode(nkGo2Point);
  ASSERT_TRUE(SaveCustomAction(*go, w, &why)) << why;
  EXPECT_TRUE(std::filesystem::exists("CustomActions/Go2Point.as"));
  // The file system's times may be coarse: the second file is made newer.
  auto sit = MakePaletteNode(nkSit);
  ASSERT_TRUE(SaveCustomAction(*sit, w, &why)) << why;
  std::filesystem::last_write_time(
      "CustomActions/Sit.as", std::filesystem::last_write_time("CustomActions/Go2Point.as") + std::chrono::seconds(2));

  for (const char* bad : {"", "..", "a\\b", "a/b", "c:x", "q\"q", "tab\there", "..\\up"}) {
    auto n = MakePaletteNode(nkWait);
    n->name = bad;
    EXPECT_FALSE(SaveCustomAction(*n, w, &why)) << bad;
    EXPECT_FALSE(why.empty());
  }
  // A directory adds 0 and a file 1. Two means the files of the two saves above and nothing from
  // the refused names.
  std::size_t files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(".")) files += e.is_regular_file();
  EXPECT_EQ(files, 2u);

  GraphReadContext r;
  r.levelName = "DEMO";
  const LinkList palette = LoadCustomActions(r);
  ASSERT_EQ(palette.size(), 2u);
  EXPECT_TRUE(r.refusals.empty());
  for (const auto& l : palette) {
    ASSERT_NE(l->action, nullptr);
    EXPECT_EQ(l->action->Class(), NodeClass::kCustom);
    // The palette does not list the saved nodes themselves: each is wrapped as the child of a
    // custom node with this name, so the saved kind has to be read from Child().
    EXPECT_EQ(l->action->name, "Parametrized");
  }
  EXPECT_EQ(palette[0]->action->Child()->kind, nkSit);
  EXPECT_EQ(palette[1]->action->Child()->kind, nkGo2Point);
}

TEST_F(GraphFilesTest, ExportOfAnEmptyGraphHoldsOneEmptyLinkAndReadsBackAsTheRoot) {
  ActionExecutor e(nullptr);
  // An empty list does not leave the executor without a root: it then holds one link without a
  // node, which is why the export below counts 1.
  e.SetRoot({});
  ASSERT_TRUE(ExportGraph(e.root, kGraphExportFile, {}));
  const std::string text = sqtest::ReadFile(kGraphExportFile);
  EXPECT_EQ(text.find("Count  1"), text.find("Count"));
  EXPECT_EQ(text.find("Action\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\n"), std::string::npos);  // CR LF text

  LinkList g = EveryKindGraph();
  ASSERT_TRUE(ExportGraph(g, kGraphExportFile, {}));
  GraphFile f;
  GraphReadContext r;
  ASSERT_TRUE(ReadGraphFile(kGraphExportFile, f, r));
  ASSERT_TRUE(f.isList);
  e.SetRoot(std::move(f.list));
  const StandartAction* fire = e.root.back()->action.get();
  // The fire node's child hangs outside the successor lists, so this shows that the lookup also
  // descends into children.
  EXPECT_EQ(e.FindNodeByAUID(fire->Child()->auid), fire->Child());
  EXPECT_EQ(fire->Child()->resultReceiver, fire);
}

}  // namespace

namespace {

std::string SectionText(const ActionExecutor& e) {
  std::string out;
  TextWriter w(&out);
  e.Save(w);
  w.Close();
  return out;
}

TEST(GraphSection, TheActorsGraphSurvivesItsRecordAndARunningOneKeepsWhatResolves) {
  ActionExecutor e(nullptr);
  e.SetRoot(EveryKindGraph());
  AppendLink(e.globalHandlers, MakePaletteNode(nkEvent, aeEncounteredEnemy));
  e.lightLevel = 0.75f;
  e.tooLight = true;
  const std::string text = SectionText(e);

  ActionExecutor back(nullptr);
  TextReader r(text.data(), text.size(), false);
  // Loading with an empty level name drops what is bound to a level, so the first text may differ
  // from the second. As with lists, equality is asked for from the second text on.
  ASSERT_TRUE(back.Load(r, ""));
  // No token left means that Load read the section to its very end, where a record following it in
  // a larger text would begin.
  EXPECT_TRUE(r.ReadToken().empty());
  EXPECT_EQ(back.root.size(), e.root.size());
  ASSERT_EQ(back.globalHandlers.size(), 1u);
  EXPECT_EQ(back.lightLevel, 0.75f);
  EXPECT_TRUE(back.tooLight);
  const std::string again = SectionText(back);
  ActionExecutor third(nullptr);
  TextReader r2(again.data(), again.size(), false);
  ASSERT_TRUE(third.Load(r2, ""));
  EXPECT_EQ(SectionText(third), again);

  // A section of a running graph keeps its place; the entries that name
  // nothing in the graph are dropped and the rest stays.
  std::string running = Replace(again, "State  0", "State  1");
  const std::string first = std::to_string(back.root.front()->action->auid);
  const std::string gone = "999999";
  // The unknown AUID comes first, so the test also shows that dropping an entry does not end the
  // reading of the list. The Current key is part of the match because TraverseStack occurs under
  // ProcessingEventsStack too.
  running = Replace(running, "Current  \nTraverseStack  ",
                    "Current  \nTraverseStack  \nNodeAUID  " + gone + "\nNodeAUID  " + first);
  // EventEUID 3 names an event that the graph does not hold; the entry is dropped and
  // EventsInHand() gives 0.
  running = Replace(running, "ProcessingEventsStack  \nTraverseStack  ",
                    "ProcessingEventsStack  \nTraverseStack  \nEventEUID  3");
  // A link record with its node given by AUID. Such a reference is refused in a list that owns its
  // nodes, but recorded actions only point at nodes of the graph, so it is the expected form here.
  // The count of 2 set below must match the number of records.
  auto recordedLink = [](const std::string& id) {
    return "\nActionList  \nOptions  0 \nPeriod  1 \nTime  0 \nProcessing  1 \nMasterActionType  -1 \n"
           "StartAngle  0 0 0 \nX  0 \nY  0 \nActionAUID  " +
           id;
  };
  running = Replace(running, "RecordActions  \nCount  0",
                    "RecordActions  \nCount  2 " + recordedLink(gone) + recordedLink(first));
  ActionExecutor run(nullptr);
  TextReader r3(running.data(), running.size(), false);
  ASSERT_TRUE(run.Load(r3, ""));
  EXPECT_EQ(run.state, 1);
  ASSERT_EQ(run.Stack().size(), 1u);
  EXPECT_EQ(run.Stack().front(), run.root.front()->action.get());
  EXPECT_EQ(run.Recorded(), std::vector<int>{std::stoi(first)});
  EXPECT_EQ(run.EventsInHand(), 0);
  const std::string kept = SectionText(run);
  EXPECT_NE(kept.find("NodeAUID  " + first), std::string::npos);
  EXPECT_EQ(kept.find(gone), std::string::npos);

  // A damaged section leaves a new actor's graph.
  const std::string damaged = Replace(again, "Events2Handle", "Events3Handle");
  ActionExecutor bad(nullptr);
  // Given a full graph first, so that the single empty link found after the failed Load must come
  // from Load.
  bad.SetRoot(EveryKindGraph());
  TextReader r4(damaged.data(), damaged.size(), false);
  EXPECT_FALSE(bad.Load(r4, ""));
  ASSERT_EQ(bad.root.size(), 1u);
  EXPECT_EQ(bad.root.front()->action, nullptr);
}

}  // namespace
