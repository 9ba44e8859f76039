// sqtool modelershot: the action modeler (screen 15) as the game draws it,
// taken off-screen. The game starts headless in the demo level at a fixed
// seed; the main mercenary's graph is read from a custom action of the game
// folder's "CustomActions" (or a graph file) and a node may be selected.
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "ai/graph/ActionExecutor.h"
#include "ai/modeler/ActionModelerScreen.h"
#include "app/GameApplication.h"
#include "console/Console.h"
#include "sqtool/Commands.h"
#include "sqtool/Offscreen.h"
#include "sqtool/OffscreenGame.h"
#include "sqtool/ShotFlags.h"
#include "ui/ScreenManager.h"

namespace sqtool {
namespace {

constexpr float kModelerShotStep = 1.0f / 60;

}  // namespace

int CmdModelerShot(const Args& args, std::ostream& out, std::ostream& err) {
  const char* usage =
      "usage: sqtool modelershot GAMEDIR OUT.png [--graph NAME|FILE] [--select AUID] [--dialog AUID] [--size W H]\n"
      "  the action modeler on the main mercenary's graph (a custom action of CustomActions or a graph file),\n"
      "  with the parameter dialog of a node open\n";
  if (args.size() < 3) {
    err << usage;
    return 2;
  }
  ShotFlags given;
  if (!given.Parse(args, 3, {{"--graph", 1}, {"--select", 1}, {"--dialog", 1}, {"--size", 2}}, 0)) {
    err << usage;
    return 2;
  }
  const std::string graphName = given.Value("--graph");
  int select = -1, dialog = -1;
  for (const char* flag : {"--select", "--dialog"})
    for (const auto& use : given.Uses(flag)) {
      char* end = nullptr;
      const long id = std::strtol(use.front().c_str(), &end, 10);
      if (!end || *end || id < 0 || id > (1L << 30)) {
        err << "modelershot: \"" << use.front() << "\" is no AUID\n";
        return 2;
      }
      (std::string(flag) == "--dialog" ? dialog : select) = int(id);
    }
  // The first size given counts.
  Args sized = {args[0], args[1], args[2]};
  if (const auto sizes = given.Uses("--size"); !sizes.empty())
    sized.insert(sized.end(), sizes[0].begin(), sizes[0].end());
  int width = 800, height = 600;
  std::string outPath;
  OffscreenSession session;
  if (int rc = PrepareScreenCommand(sized, 3, "modelershot", width, height, outPath, err)) return rc;
  const std::vector<std::string> options{"--level", "DEMO", "--time", "12:00", "--seed", "1"};
  int rc = 0;
  GameApplication* app = session.Start("modelershot", width, height, options, rc, err);
  if (!app) return rc;
  RunOffscreenFrames(app, 30, kModelerShotStep);
  ZMonster* main = MainSelected();
  if (!main || !main->Name || !main->m_Queue.ActionGraph || !gConsole) {
    err << "modelershot: no main mercenary with a behaviour graph\n";
    return 1;
  }
  if (!graphName.empty()) {
    // A file of the game folder is imported; a bare name is a custom action.
    const bool file = std::filesystem::is_regular_file(graphName);
    const std::string line = std::string("dev_graph ") + main->Name + (file ? " import " : " load ") + graphName;
    gConsole->Execute(line.c_str());
    if (main->m_Queue.ActionGraph->root.empty() || !main->m_Queue.ActionGraph->root.front()->action) {
      err << "modelershot: \"" << graphName << "\" gave no graph\n";
      return 1;
    }
  }
  if (gConsole->IsOpen()) gConsole->Close();
  ScreenManager::Open(ScreenId::ActionModeler);
  modeler::ActionModelerScreen* m = modeler::TheModelerScreen();
  if (!m) {
    err << "modelershot: the modeler did not open\n";
    return 1;
  }
  // A custom action at the root shows its body, as the menu's Open does.
  graph::StandartAction* root = main->m_Queue.ActionGraph->root.front()->action.get();
  if (root && root->Class() == graph::NodeClass::kCustom && root->Child()) m->OpenLevel(modeler::loCustom, *root);
  if (select >= 0) {
    graph::ActionLink* link = graph::FindLinkByAUID(m->TreeList(), select);
    if (!link) {
      err << "modelershot: no node " << select << " in the graph\n";
      return 1;
    }
    m->SelectTreeLink(link);
  }
  if (dialog >= 0) {
    graph::ActionLink* link = graph::FindLinkByAUID(m->TreeList(), dialog);
    graph::StandartAction* node = link ? link->action.get() : nullptr;
    // A handler's body or a parametrized node's child answers with its owner's link.
    if (node && node->auid != dialog && node->Child() && node->Child()->auid == dialog) node = node->Child();
    if (!node || !m->OpenDialog(*node)) {
      err << "modelershot: no node " << dialog << " with parameters in the graph\n";
      return 1;
    }
  }
  RunOffscreenFrames(app, 10, kModelerShotStep);
  return session.Capture("modelershot", width, height, outPath, out, err);
}

}  // namespace sqtool
