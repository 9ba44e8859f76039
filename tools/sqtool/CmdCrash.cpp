/*
 * Prints the crash reports held in one run log: the whole file is read as bytes, viewed as text
 * without a copy and passed to ReadableCrashReports.
 */
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crash/Crash.h"
#include "platform/fs/FileSystem.h"
#include "sqtool/Commands.h"

namespace sqtool {

int CmdCrash(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2 || args[1].empty() || args[1][0] == '-') {
    err << "usage: sqtool crash LOGFILE\n"
           "  prints the crash reports of a run log with readable function names\n";
    return 2;
  }
  std::vector<std::uint8_t> bytes;
  if (!plat::fs::IsFile(args[1]) || !plat::fs::ReadWhole(args[1], bytes)) {
    err << "sqtool: cannot read '" << args[1] << "'\n";
    return 1;
  }
  std::string reports =
      plat::crash::ReadableCrashReports(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // Finding no report counts as success, so exit 1 is left to mean an unreadable file.
  if (reports.empty()) {
    out << "no crash report in '" << args[1] << "'\n";
    return 0;
  }
  out << reports;
  return 0;
}

}  // namespace sqtool
