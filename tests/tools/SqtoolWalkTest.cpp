// sqtool walk and sqtool actions on the demo folder: a walk that arrives, one
// round a standing actor, one that finds no way, and saved records read back
// or refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ActionSave.h"
#include "Monster/actors/ZMonster.h"
#include "core/TextWriter.h"
#include "support/DemoFolder.h"
#include "support/TestSupport.h"
#include "tools/ToolRun.h"

namespace {

using tooltest::Tool;
using tooltest::ToolRun;

// Walk puts the command, the demo folder and its DEMO level in front, so a test lists only the
// start, the target and the switches.
class SqtoolWalkTest : public tooltest::DemoFolderToolTest {
 protected:
  ToolRun Walk(std::vector<std::string> more) {
    std::vector<std::string> args{"walk", game_, "DEMO"};
    args.insert(args.end(), more.begin(), more.end());
    return Tool(args);
  }
};

// Each row names a start and a target, three numbers each. The blocker at 3 0 2 stands exactly
// halfway between 0 0 0 and 6 0 4, so a straight walk would run into it. Code 2 stands for a
// missing path as well as for a bad gait; the gait row's empty text is found in any output, which
// leaves its code as the real check.
TEST_F(SqtoolWalkTest, WalksArriveGoRoundOrFindNoWay) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int code;
    const char* shows;
  } cases[] = {
      {"open ground", {"0", "0", "0", "6", "0", "4"}, 0, "0.00 from the target"},
      {"round a computer soldier",
       {"0", "0", "0", "6", "0", "4", "--bot", "--blocker", "3", "0", "2"},
       0,
       "round an actor"},
      {"into the house, its door locked", {"4", "0", "2", "10", "0.15", "9", "--lock", "1"}, 2, "no path"},
      {"a bad gait", {"0", "0", "0", "6", "0", "4", "--gait", "9"}, 2, ""},
  };
  for (const Case& c : cases) {
    const ToolRun r = Walk(c.args);
    EXPECT_EQ(r.code, c.code) << c.what << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find(c.shows), std::string::npos) << c.what << "\n" << r.out;
  }
}

// The yard into the house: the walk opens the shut door on its way, as the
// planned path (sqtool actorpath) says it will; a raider opens it locked
// and shuts it behind him.
TEST_F(SqtoolWalkTest, TheWalkOpensTheDoorItsPathNames) {
  // The planner and both walks get the same points, so the door named by the plan is the one the
  // walks must meet.
  const std::vector<std::string> points{"-6", "0", "-10", "11", "0", "9"};
  std::vector<std::string> path{"actorpath", game_, "DEMO"};
  path.insert(path.end(), points.begin(), points.end());
  const ToolRun planned = Tool(path);
  ASSERT_EQ(planned.code, 0) << planned.out << planned.err;
  ASSERT_NE(planned.out.find("door 1"), std::string::npos) << planned.out;
  struct Case {
    const char* what;
    std::vector<std::string> more;
    std::vector<const char*> shows;  // in this order
  } cases[] = {
      {"a man of the squad", {}, {"door 1\n", "door 1 opens", "0.15 from the target"}},
      {"a raider, the door locked",
       {"--bot", "--lock", "1"},
       {"door 1\n", "door 1 opens", "door 1\n", "door 1 shuts", "0.15 from the target"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = points;
    args.insert(args.end(), c.more.begin(), c.more.end());
    const ToolRun r = Walk(args);
    EXPECT_EQ(r.code, 0) << c.what << "\n" << r.out << r.err;
    std::size_t at = 0;
    // Each search starts one past the last match, so the texts must come in order and a repeated
    // "door 1\n" needs a second occurrence. The newline keeps it from matching "door 1 opens". A
    // miss ends the test, since at would no longer mean anything.
    for (const char* text : c.shows) {
      const std::size_t found = r.out.find(text, at);
      ASSERT_NE(found, std::string::npos) << c.what << ": no \"" << text << "\" after " << at << "\n" << r.out;
      at = found + 1;
    }
  }
}

// Builds a queue of two linked actions by hand, saves it through WriteActionQueue and has the tool
// read the text back, first as written and then with one kind spoiled.
TEST_F(SqtoolWalkTest, SavedRecordsAreReadOrRefused) {
  InitActorStatics();
  auto* actor = new ZMonster(0, {}, "soldier.act", true);
  QueuedAction* step = NewQueuedAction(ActionKind::akStep);
  step->Time = step->InitTime = 2;
  step->Destination = {3, 0, 4};
  QueuedAction* turn = NewQueuedAction(ActionKind::akTurn);
  turn->Time = turn->InitTime = 0.5f;
  step->next = turn;
  actor->m_Queue.Actions = step;
  std::string good;
  {
    // The block ends the writer before good is used, and the actor is deleted only after its queue
    // has been written.
    TextWriter w(&good);
    WriteActionQueue(w, *actor);
  }
  delete actor;
  sqtest::WriteFile("good.txt", good);
  ToolRun r = Tool({"actions", "good.txt"});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("2 actions"), std::string::npos) << r.out;
  // A kind no action has.
  std::string bad = good;
  const auto at = bad.find("WType");
  ASSERT_NE(at, std::string::npos);
  // Replaces the first digit after the first WType with 77. That is the record at the head of the
  // queue, so the refusal names record 0.
  bad.replace(bad.find_first_of("0123456789", at), 1, "77");
  sqtest::WriteFile("bad.txt", bad);
  r = Tool({"actions", "bad.txt"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("record 0 refused"), std::string::npos) << r.out;
  // A file that can't be read gives 1, the same code as a refused record.
  EXPECT_EQ(Tool({"actions", "missing.txt"}).code, 1);
}

}  // namespace
