// sqtool nickname: the nickname the rules of "INI\NickNames" give for a set
// of statistic values, with and without synonyms, and its explanation.
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "Monster/actors/StatsInfo.h"
#include "core/LocalStrings.h"
#include "core/Random.h"
#include "platform/fs/FileSystem.h"
#include "sqtool/Commands.h"

namespace sqtool {
namespace {

void NicknameUsage(std::ostream& err) {
  err << "usage: sqtool nickname [--data DIR] [--seed N] STAT=VALUE ...\n"
         "  STAT one of:";
  // Starts a new row at 1, 7, 13 and so on, six names to a row. Index 0 is left out, and the
  // parser below refuses it as well.
  for (int i = 1; i < kStatCount; ++i) err << (i % 6 == 1 ? "\n    " : " ") << StatName(i);
  err << "\n  e.g. sqtool nickname --data build/game IsSniper=1 Sniper_Kills=2\n";
}

}  // namespace

int CmdNickname(const Args& args, std::ostream& out, std::ostream& err) {
  std::string dataDir;
  long seed = 1;
  // Statistics not named on the command line stay 0; one named twice keeps its last value.
  int stats[kStatCount] = {};
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--data" && i + 1 < args.size()) {
      dataDir = args[++i];
      continue;
    }
    if (a == "--seed" && i + 1 < args.size()) {
      char* end = nullptr;
      seed = std::strtol(args[++i].c_str(), &end, 10);
      // An empty word would pass strtol as 0 with *end at the terminator, so it is refused
      // separately. The comma prints the usage, then returns 2.
      if (!end || *end || args[i].empty()) return NicknameUsage(err), 2;
      continue;
    }
    const auto eq = a.find('=');
    const int stat = eq == std::string::npos ? -1 : FindStatName(a.substr(0, eq).c_str());
    char* end = nullptr;
    const long v = eq == std::string::npos ? 0 : std::strtol(a.c_str() + eq + 1, &end, 10);
    // Without '=' stat is -1 and the word is refused at once. The size test catches IsSniper= with
    // no value, and the bounds let v fit an int.
    if (stat <= 0 || !end || *end || eq + 1 >= a.size() || v < -1000000000L || v > 1000000000L) {
      err << "nickname: \"" << a << "\" is not STAT=VALUE with a known statistic\n";
      NicknameUsage(err);
      return 2;
    }
    stats[stat] = int(v);
  }
  // Remembered before the change, because the rules file is looked up relative to the current
  // folder and the old folder is restored at the end.
  const std::string old = plat::fs::CurrentFolder();
  if (!dataDir.empty() && !plat::fs::ChangeFolder(dataDir)) {
    err << "nickname: no game folder " << dataDir << "\n";
    return 1;
  }
  int code = 0;
  if (!plat::fs::IsFile("INI\\NickNames")) {
    err << "nickname: the game folder has no INI\\NickNames\n";
    code = 1;
  } else {
    LoadLocalStrings();
    LoadNickNames();
    out << "rules      " << NickNameNodeCount() << " nodes, " << NickNameSetCount() << " set_nick entries, "
        << NickNameSynonymCount() << " synonyms\n";
    std::string why;
    const std::string plainNick = ComposeNicknameFor(stats, false, &why);
    // Seeded between the two calls, so random draws in the first cannot shift the synonym chosen
    // in the second.
    SeedRandom(std::uint32_t(seed));
    const std::string synonym = ComposeNicknameFor(stats, true, nullptr);
    out << "nickname   \"" << plainNick << "\"\n";
    out << "synonym    \"" << synonym << "\"  (seed " << seed << ")\n";
    out << "because    " << (why.empty() ? "(nothing)" : why) << "\n";
    FreeNickNames();
    FreeLocalStrings();
  }
  // Reached with a missing rules file too, since that case sets code instead of returning.
  if (!dataDir.empty()) plat::fs::ChangeFolder(old);
  return code;
}

}  // namespace sqtool
