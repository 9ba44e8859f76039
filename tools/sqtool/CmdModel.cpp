// sqtool model info: what an actor model archive holds, and with --check the
// data traps that make a model misbehave (the demo builder runs the check).
// An animation the model refuses fails the command either way.
#include <ostream>
#include <string>

#include "models/ActorModel.h"
#include "models/Animation.h"
#include "models/ModelInfo.h"
#include "models/ModelNames.h"
#include "platform/fs/FileSystem.h"
#include "sqtool/Commands.h"

namespace sqtool {

int CmdModel(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 4 || args[1] != "info" || (args.size() > 4 && (args.size() > 5 || args[4] != "--check"))) {
    err << "usage: model info GAMEFOLDER MODEL [--check]\n"
           "  MODEL as the game's definitions name it, relative to Actors\\ (Monsters\\soldier.act), with or\n"
           "  without Actors\\ in front, in any case; a name without a folder is looked for under Monsters\\ too\n";
    return 2;
  }
  const bool check = args.size() > 4;
  const std::string old = plat::fs::CurrentFolder();
  if (!plat::fs::ChangeFolder(args[2])) {
    err << "model: no game folder " << args[2] << "\n";
    return 1;
  }
  const FoundModel found = FindModelName(args[3]);
  ActorModel* model = found.found ? GetActorModel(ModelPathOf(found.name)) : nullptr;
  int code = 0;
  if (!model) {
    err << "model: no actor model archive " << found.name << " (" << ModelPathOf(found.name) << ".sqp and .sqi)\n";
    code = 1;
  } else {
    ModelReport r = DescribeActorModel(*model, check);
    for (const std::string& l : r.lines) out << l << "\n";
    for (const std::string& p : r.problems) err << "trap: " << p << "\n";
    if (check) {
      out << (r.problems.empty() ? "check passed\n" : "check failed\n");
      if (!r.problems.empty()) code = 1;
    } else {
      // The animations the model refuses (their data is damaged): the game
      // shows the bind pose for them.
      model->Animations().ForEach([&](const std::string& name, Animation* an) {
        an->EnsureLoaded();
        if (an->HasFrames()) return;
        err << "model: animation " << name << " is refused (its data is damaged); the game shows the bind pose\n";
        code = 1;
      });
    }
  }
  FreeActorModelCache();
  plat::fs::ChangeFolder(old);
  return code;
}

}  // namespace sqtool
