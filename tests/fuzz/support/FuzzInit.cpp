// Linked into every fuzz target: millions of refused inputs must not fill the
// terminal or a log folder with their refusals. Every target runs in an empty
// folder of its own in memory: what an input names (a model, a picture, a
// pack) is looked for there, whatever folder the run started in, and a
// case-blind lookup that misses lists only that folder.
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/Log.h"
#include "support/FuzzFiles.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  SetLogSilent(true);
  // The targets work in a temporary folder: the corpus folders, dictionaries
  // and crash inputs named on the command line must still mean the places
  // seen from where the run started.
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return 0;
  const std::string base = std::string(cwd) + "/";
  static std::vector<std::string> owned;
  static std::vector<char*> args;
  owned.clear();
  owned.reserve(std::size_t(*argc) + 1);
  bool prefixGiven = false;
  for (int i = 0; i < *argc; ++i) {
    std::string a = (*argv)[i];
    if (i > 0 && !a.empty() && a[0] != '-' && a[0] != '/') {
      a = base + a;
    } else {
      for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path=", "-dict="}) {
        const std::size_t n = std::strlen(flag);
        if (a.compare(0, n, flag) != 0) continue;
        if (flag[1] == 'a') prefixGiven = true;
        if (a.size() > n && a[n] != '/') a.insert(n, base);
      }
    }
    owned.push_back(a);
  }
  if (!prefixGiven) owned.push_back("-artifact_prefix=" + base);
  args.clear();
  for (std::string& s : owned) args.push_back(s.data());
  args.push_back(nullptr);
  *argv = args.data();
  *argc = int(owned.size());
  fuzz::EnterTempFolder();
  return 0;
}
