// sqtool graph: the modeler's layout of a graph file, and an actor's
// executor section read on its own or out of a save's actor records.
#include <gtest/gtest.h>

#include <string>

#include "ToolRun.h"
#include "ai/graph/ActionExecutor.h"
#include "ai/graph/ActionNodes.h"
#include "ai/graph/GraphFiles.h"
#include "core/TextWriter.h"
#include "save/SaveStores.h"
#include "support/TestSupport.h"

namespace {

using namespace graph;
using tooltest::Contains;
using tooltest::Tool;

class SqtoolGraphTest : public sqtest::TempFolderTest {};

std::string SectionText(const ActionExecutor& e) {
  std::string out;
  TextWriter w(&out);
  e.Save(w);
  w.Close();
  return out;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Sit with two successors: they stand one cell and gap apart below it.
TEST_F(SqtoolGraphTest, LayoutPrintsWhereTheModelerDrawsEachNode) {
  LinkList root;
  ActionLink& first = AppendLink(root, MakeNode(NodeClass::kStandart, nkSit));
  first.action->next.front()->action = MakeNode(NodeClass::kStandart, nkLookAround);
  AppendLink(first.action->next, MakeNode(NodeClass::kStandart, nkStand));
  const int sit = first.action->auid, look = first.action->next[0]->action->auid,
            stand = first.action->next[1]->action->auid;
  ASSERT_TRUE(ExportGraph(root, "tree.sav", GraphWriteContext{}));
  ASSERT_TRUE(WriteNodeFile(*first.action, "sit.as", GraphWriteContext{}));
  for (const char* file : {"tree.sav", "sit.as"}) {
    const tooltest::ToolRun run = Tool({"graph", file, "--layout"});
    ASSERT_EQ(run.code, 0) << file << ": " << run.err;
    EXPECT_TRUE(Contains(run.out, "layout:\n  #" + std::to_string(sit) + " \"Sit\" at 0 0\n")) << file << run.out;
    EXPECT_TRUE(Contains(run.out, "    #" + std::to_string(look) + " \"Look around\" at -65 50\n")) << run.out;
    EXPECT_TRUE(Contains(run.out, "    #" + std::to_string(stand) + " \"Stand\" at 65 50\n")) << run.out;
  }
  EXPECT_FALSE(Contains(Tool({"graph", "tree.sav"}).out, "layout:"));
}

// A graph paused at its first node with a handler: the tree, the handlers
// and the run, from a file holding the section and from a save's record.
TEST_F(SqtoolGraphTest, AnExecutorSectionShowsItsGraphHandlersAndRun) {
  ActionExecutor e(nullptr);
  LinkList root;
  AppendLink(root, MakeNode(NodeClass::kStandart, nkSit));
  const int sit = root.front()->action->auid;
  e.SetRoot(std::move(root));
  AppendLink(e.globalHandlers, MakePaletteNode(nkEvent, aeExplosion));
  std::string section = Replaced(SectionText(e), "State  0", "State  2");
  section =
      Replaced(section, "Current  \nTraverseStack  ", "Current  \nTraverseStack  \nNodeAUID  " + std::to_string(sit));
  sqtest::WriteFile("section.txt", section);
  // One actor record with the section in its details, in a scrambled save.
  const std::string save = "Monster  \r\nGUMID  7 \r\nName  \"Hale\" \r\nDetailedInformation  \r\nActionGraph  " +
                           section + "\r\nOnLadderID  0 \r\nEndOfZMonster  \r\n";
  ASSERT_TRUE(WriteStore("game.sav", save));

  for (const char* file : {"section.txt", "game.sav"}) {
    SCOPED_TRACE(file);
    const tooltest::ToolRun run = Tool({"graph", file, "--layout"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "\"Sit\"")) << run.out;
    EXPECT_TRUE(Contains(run.out, "handlers (1)")) << run.out;
    EXPECT_TRUE(Contains(run.out, "\"Explosion\"")) << run.out;
    EXPECT_TRUE(Contains(run.out, "running: #" + std::to_string(sit) + "\ngraph paused;")) << run.out;
    EXPECT_TRUE(Contains(run.out, "handlers layout:\n")) << run.out;
    EXPECT_EQ(Contains(run.out, "actor 7:\n"), std::string(file) == "game.sav") << run.out;
  }
  // A damaged section is refused.
  sqtest::WriteFile("cut.txt", section.substr(0, section.find("Events2Handle")));
  const tooltest::ToolRun cut = Tool({"graph", "cut.txt"});
  EXPECT_EQ(cut.code, 1);
  EXPECT_TRUE(Contains(cut.err, "refused")) << cut.err;
}

}  // namespace
