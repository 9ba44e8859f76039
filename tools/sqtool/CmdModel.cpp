// sqtool model info: what an actor model archive holds, and with --check the
// data traps that make a model misbehave (the demo builder runs the check).
#include <ostream>
#include <string>

#include "models/ActorModel.h"
#include "models/ModelInfo.h"
#include "platform/fs/FileSystem.h"
#include "sqtool/Commands.h"

namespace sqtool {

int CmdModel(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 4 || args[1] != "info") {
    err << "usage: model info GAMEFOLDER MODEL [--check]   (MODEL e.g. Actors\\Monsters\\soldier.act)\n";
    return 2;
  }
  const bool check = args.size() > 4 && args[4] == "--check";
  const std::string old = plat::fs::CurrentFolder();
  if (!plat::fs::ChangeFolder(args[2])) {
    err << "model: no game folder " << args[2] << "\n";
    return 1;
  }
  ActorModel* model = GetActorModel(args[3]);
  int code = 0;
  if (!model) {
    err << "model: no actor model archive at " << args[3] << "\n";
    code = 1;
  } else {
    ModelReport r = DescribeActorModel(*model, check);
    for (const std::string& l : r.lines) out << l << "\n";
    for (const std::string& p : r.problems) err << "trap: " << p << "\n";
    if (check) {
      out << (r.problems.empty() ? "check passed\n" : "check failed\n");
      if (!r.problems.empty()) code = 1;
    }
  }
  FreeActorModelCache();
  plat::fs::ChangeFolder(old);
  return code;
}

}  // namespace sqtool
