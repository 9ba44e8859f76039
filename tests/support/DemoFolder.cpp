#include "support/DemoFolder.h"

#include <stdlib.h>

#include "demo/Builder.h"
#include "support/TestSupport.h"

namespace sqtest {
namespace {

struct Holder {
  BuiltDemoFolder folder;
  Holder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "sqdemo_XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) {
      folder.error = "no temporary folder";
      return;
    }
    folder.root = tmpl;
    folder.game = folder.root / "game";
    demo::BuildOptions opt;
    opt.dataDir = (SourceDir() / "data").string();
    opt.outDir = folder.game.string();
    demo::BuildReport report;
    folder.ok = demo::BuildDemoFolder(opt, report);
    folder.error = report.error;
  }
  ~Holder() {
    std::error_code ec;
    if (!folder.root.empty()) std::filesystem::remove_all(folder.root, ec);
  }
};

}  // namespace

const BuiltDemoFolder& DemoFolder() {
  static Holder holder;
  return holder.folder;
}

}  // namespace sqtest
