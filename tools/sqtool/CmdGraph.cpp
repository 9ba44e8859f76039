// sqtool graph: a behaviour graph file (a custom action or an export) as
// the game reads it: the tree with AUIDs, classes, kinds, SA data, links and
// handlers; each refused record with its line. --save writes what was kept.
#include <ostream>
#include <string>

#include "ai/graph/GraphFiles.h"
#include "sqtool/Commands.h"

namespace sqtool {

int CmdGraph(const Args& args, std::ostream& out, std::ostream& err) {
  std::string file, level, saveTo;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--level" && i + 1 < args.size()) {
      level = args[++i];
    } else if (a == "--save" && i + 1 < args.size()) {
      saveTo = args[++i];
    } else if (file.empty() && !a.empty() && a[0] != '-') {
      file = a;
    } else {
      file.clear();
      break;
    }
  }
  if (file.empty()) {
    err << "usage: sqtool graph FILE [--level NAME] [--save OUT]\n"
           "  prints a custom action (.as) or a graph export as the game reads it; recorded\n"
           "  walks are kept only when --level names the level they were recorded on;\n"
           "  exit 1 when any record was refused (each is listed with its line)\n";
    return 2;
  }
  graph::GraphReadContext ctx;
  ctx.levelName = level;
  graph::GraphFile g;
  const bool read = graph::ReadGraphFile(file, g, ctx);
  (void)LoggedReason();  // the refusals below say it all
  if (read) out << (g.isList ? graph::DescribeLinkList(g.list) : graph::DescribeNode(*g.node));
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
