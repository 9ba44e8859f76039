// sqtool bulletmaps [GAMEDIR] [--check]: the cartridge pictures of the
// magazine window as "INI\BulletMaps.ini" gives them, each with whether its
// ammunition kind exists; --check: only the problems (a damaged file, an
// unknown kind: exit 1).
#include <ostream>
#include <string>

#include "inventory/windows/ClipBox.h"
#include "items/ItemDefs.h"
#include "sqtool/CmdItemSupport.h"
#include "sqtool/Commands.h"

namespace sqtool {

int CmdBulletMaps(const Args& args, std::ostream& out, std::ostream& err) {
  std::string folder = ".";
  bool check = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--check") {
      check = true;
    } else if (args[i].rfind("--", 0) == 0) {
      err << "usage: sqtool bulletmaps [GAMEDIR] [--check]\n";
      return 2;
    } else {
      folder = args[i];
    }
  }
  if (!OpenItemGame(folder, err)) return 1;
  BulletMap map;
  int problems = map.Load() ? 0 : 1;
  if (problems) out << "INI\\BulletMaps.ini is damaged or missing (the run log says why)\n";
  for (const auto& [key, picture] : map.Pairs()) {
    const ItemDef* d = FindItemDef(key);
    const bool kind = d && d->Family == ifAmmo;
    problems += kind ? 0 : 1;
    if (!check || !kind)
      out << "\"" << key << "\" \"" << picture << "\"" << (kind ? "" : " (no such ammunition)") << "\n";
  }
  out << map.Pairs().size() << " pair(s), " << problems << " problem(s)\n";
  CloseItemGame();
  return problems > 0 ? 1 : 0;
}

}  // namespace sqtool
