// sqtool graph: a behaviour graph as the game reads it — a custom action,
// an export, an executor section (a file holding one, or every actor record
// of a save): the tree with AUIDs, classes, kinds, SA data, links and
// handlers, an executor's run; each refused record with its line. --save
// writes what was kept, --layout prints where the modeler draws each node.
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "ai/graph/ActionExecutor.h"
#include "ai/graph/GraphFiles.h"
#include "ai/modeler/GraphPanel.h"
#include "core/TextReader.h"
#include "platform/fs/FileSystem.h"
#include "save/SaveStores.h"
#include "sqtool/Commands.h"

namespace sqtool {
namespace {

// The node a link shows (a handler stands for its body) with its place,
// then the links below it, indented by depth.
void PrintPlaces(const graph::ActionLink& l, int depth, std::ostream& out) {
  out << std::string(std::size_t(depth) * 2, ' ');
  const graph::StandartAction* shown = l.action.get();
  // A handler shows its body (itself while it has none).
  if (shown && modeler::IsHandlerLink(l) && shown->Child()) shown = shown->Child();
  if (shown) {
    out << "#" << shown->auid << " \"" << shown->name << "\"";
  } else {
    out << "empty";
  }
  out << " at " << l.x << " " << l.y << "\n";
  if (l.collapsed) return;
  if (const graph::LinkList* below = modeler::SuccessorsOf(l))
    for (const auto& next : *below) PrintPlaces(*next, depth + 1, out);
}

// The modeler's layout at its design size: the tree from the root's first
// link, the handlers side by side.
void PrintLayout(graph::LinkList& root, graph::LinkList* handlers, std::ostream& out) {
  const int cellW = modeler::NodePictures{}.cellW;
  out << "layout:\n";
  if (!root.empty()) {
    modeler::LayoutTree(*root.front(), 0, 0, modeler::kTreeGap, modeler::kTreeStep, cellW);
    PrintPlaces(*root.front(), 1, out);
  }
  if (!handlers) return;
  out << "handlers layout:\n";
  for (std::size_t k = 0; k < handlers->size(); ++k) {
    (*handlers)[k]->x = int(k) * modeler::kGraphEventsStep;
    (*handlers)[k]->y = 0;
  }
  for (const auto& h : *handlers) PrintPlaces(*h, 1, out);
}

bool PrintSection(TextReader& r, const std::string& level, bool layout, std::ostream& out, std::ostream& err) {
  ActionExecutor e(nullptr);
  const bool ok = e.Load(r, level);
  if (!ok) {
    err << "refused: the executor section is damaged (the log line above names the place)\n";
    return false;
  }
  out << graph::DescribeExecutor(e);
  if (layout) PrintLayout(e.root, &e.globalHandlers, out);
  return true;
}

bool StartsWithKey(std::string_view text, const char* key) {
  TextReader r(text.data(), text.size(), false);
  return r.IsKeyword(key, false);
}

}  // namespace

int CmdGraph(const Args& args, std::ostream& out, std::ostream& err) {
  std::string file, level, saveTo;
  bool layout = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--level" && i + 1 < args.size()) {
      level = args[++i];
    } else if (a == "--save" && i + 1 < args.size()) {
      saveTo = args[++i];
    } else if (a == "--layout") {
      layout = true;
    } else if (file.empty() && !a.empty() && a[0] != '-') {
      file = a;
    } else {
      file.clear();
      break;
    }
  }
  if (file.empty()) {
    err << "usage: sqtool graph FILE [--level NAME] [--save OUT] [--layout]\n"
           "  prints a custom action (.as), a graph export, an executor section or a save's\n"
           "  actors' graphs as the game reads them; recorded walks are kept only when --level\n"
           "  names the level they were recorded on; --layout adds the modeler's places;\n"
           "  exit 1 when any record was refused (each is listed with its line)\n";
    return 2;
  }
  std::vector<std::uint8_t> bytes;
  if (!plat::fs::ReadWhole(file, bytes)) {
    err << "graph: " << file << " cannot be read\n";
    return 1;
  }
  const std::string plain(bytes.begin(), bytes.end());
  // An executor section on its own.
  if (StartsWithKey(plain, "Action")) {
    if (!saveTo.empty()) err << "graph: --save writes graph files only; " << saveTo << " is not written\n";
    TextReader r(plain.data(), plain.size(), false);
    return PrintSection(r, level, layout, out, err) ? 0 : 1;
  }
  // A save: each actor record's section.
  const std::string save = DescrambledSaveText(bytes);
  const std::vector<StoreRecord> records = StoreRecords(save);
  if (!records.empty()) {
    bool ok = true;
    int sections = 0;
    for (const StoreRecord& rec : records) {
      const std::string_view body = std::string_view(save).substr(rec.begin, rec.end - rec.begin);
      std::size_t at = body.find("ActionGraph");
      if (at == std::string_view::npos) continue;
      ++sections;
      out << "actor " << rec.gumid << ":\n";
      TextReader r(body.data() + at, body.size() - at, false);
      r.IsKeyword("ActionGraph", true);
      ok = PrintSection(r, level, layout, out, err) && ok;
    }
    if (sections == 0) err << "graph: the save's " << records.size() << " actor records hold no graph\n";
    return ok && sections > 0 ? 0 : 1;
  }
  graph::GraphReadContext ctx;
  ctx.levelName = level;
  graph::GraphFile g;
  const bool read = graph::ReadGraphText(plain.data(), plain.size(), g, ctx);
  (void)LoggedReason();  // the refusals below say it all
  if (read) out << (g.isList ? graph::DescribeLinkList(g.list) : graph::DescribeNode(*g.node));
  if (read && layout) {
    if (g.isList) {
      PrintLayout(g.list, nullptr, out);
    } else {
      graph::LinkList one;
      graph::AppendLink(one, std::move(g.node));
      PrintLayout(one, nullptr, out);
      g.node = std::move(one.front()->action);
    }
  }
  for (const std::string& r : ctx.refusals) err << "refused: " << r << "\n";
  if (read && !saveTo.empty()) {
    graph::GraphWriteContext wctx;
    wctx.levelName = level;
    const bool saved =
        g.isList ? graph::ExportGraph(g.list, saveTo, wctx) : graph::WriteNodeFile(*g.node, saveTo, wctx);
    if (!saved) {
      err << "graph: " << saveTo << " could not be written\n";
      return 1;
    }
  }
  if (!read && ctx.refusals.empty()) err << "graph: " << file << " holds no graph\n";
  return read && ctx.refusals.empty() ? 0 : 1;
}

}  // namespace sqtool
