// sqtool keys: the key bindings as the game reads them from a key file (or
// the defaults), one line each, with the bindings a later line shadows.
#include <filesystem>
#include <ostream>
#include <set>
#include <string>

#include "core/LocalStrings.h"
#include "platform/fs/FileSystem.h"
#include "sqtool/Commands.h"
#include "ui/KeyBindings.h"

namespace sqtool {

int CmdKeys(const Args& args, std::ostream& out, std::ostream& err) {
  std::string dataDir, file, saveTo;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--data" && i + 1 < args.size()) {
      dataDir = args[++i];
    } else if (a == "--save" && i + 1 < args.size()) {
      saveTo = args[++i];
    } else if (file.empty() && !a.empty() && a[0] != '-') {
      file = a;
    } else {
      err << "usage: sqtool keys [--data DIR] [FILE] [--save OUT]\n";
      return 2;
    }
  }
  const std::string old = plat::fs::CurrentFolder();
  // The file is named from where the tool was started; the names come from the game folder.
  const std::string path = file.empty() ? "" : std::filesystem::absolute(file).string();
  const std::string savePath = saveTo.empty() ? "" : std::filesystem::absolute(saveTo).string();
  if (!dataDir.empty() && !plat::fs::ChangeFolder(dataDir)) {
    err << "keys: no game folder " << dataDir << "\n";
    return 1;
  }
  if (!LoadLocalStrings()) {
    // The key file names each action by its local name: none can be written.
    if (!savePath.empty()) {
      err << "keys: no local.txt in the game folder (give it with --data DIR): " << saveTo << " is not written\n";
      plat::fs::ChangeFolder(old);
      return 1;
    }
    err << "keys: no local.txt in the game folder: actions have no names\n";
  }
  KeyBindings::Clear();
  int code = 0;
  if (path.empty()) {
    KeyBindings::SetDefaults();
    out << "defaults\n";
  } else if (!KeyBindings::LoadFrom(path.c_str())) {
    err << "keys: " << file << " cannot be read\n";
    code = 1;
  }
  std::set<int> seen;
  int key = 0;
  BoundAction action = BoundAction::None;
  for (int i = 0; code == 0 && KeyBindings::At(i, &key, &action); ++i) {
    char keyName[kKeyNameSize];
    const char* name = KeyBindings::ActionName(action);
    out << int(action) << " \"" << (name ? name : "") << "\"  " << key << " \"" << KeyBindings::KeyName(key, keyName)
        << "\"";
    // Lookups take the first binding of an action: the rest are shadowed.
    if (!seen.insert(int(action)).second) out << "  (shadowed)";
    out << "\n";
  }
  if (code == 0 && !savePath.empty() && !KeyBindings::SaveTo(savePath.c_str())) {
    err << "keys: " << saveTo << " was not written\n";
    code = 1;
  }
  KeyBindings::Clear();
  FreeLocalStrings();
  plat::fs::ChangeFolder(old);
  return code;
}

}  // namespace sqtool
