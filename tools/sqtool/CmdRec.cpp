// sqtool rec info: a gameplay recording as playback reads it: the saved
// game's length, the records by kind with their times and, with
// --records, each record decoded.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <vector>

#include "MultiPlayer/Recorder.h"
#include "app/AppRecorder.h"
#include "quest/GameScriptHost.h"
#include "sqtool/Commands.h"

namespace sqtool {

namespace {

int RecUsage(std::ostream& err) {
  err << "usage: sqtool rec info FILE [--records]\n"
         "  FILE: a recording (Saves\\GamePlay\\NAME.sav). Prints the saved game's length, the records by kind,\n"
         "  the total time; --records lists each record with its start time. Exit 1 when the file is refused.\n";
  return 2;
}

}  // namespace

int CmdRec(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 3 || args[1] != "info") return RecUsage(err);
  bool list = false;
  std::string path;
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--records")
      list = true;
    else if (path.empty() && !args[i].empty() && args[i][0] != '-')
      path = args[i];
    else
      return RecUsage(err);
  }
  if (path.empty()) return RecUsage(err);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err << "rec: cannot read " << path << "\n";
    return 1;
  }
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The script calls are checked against the IDCodes the game keeps.
  if (!GameScriptHost::IsKnown(1)) RegisterQuestIdCodes();
  RecordingFile file;
  std::string why;
  if (!ParseRecording(bytes.data(), bytes.size(), GameRecorderHooks().DataCheck(), file, &why)) {
    out << path << ": refused: " << why << "\n";
    return 1;
  }
  out << path << ": saved game " << file.save.size() << " bytes, " << file.records.size() << " records\n";
  std::map<int, int> byKind;
  for (const Record& r : file.records) ++byKind[r.Kind()];
  for (const auto& [kind, count] : byKind) out << "  " << RecordKindName(kind) << ": " << count << "\n";
  char buf[64];
  std::snprintf(buf, sizeof buf, "total %.3f s\n", file.Total());
  out << buf;
  if (list) {
    double at = 0;
    for (std::size_t i = 0; i < file.records.size(); ++i) {
      std::snprintf(buf, sizeof buf, "%6zu %9.3f  ", i, at);
      out << buf << DescribeRecord(file.records[i]) << "\n";
      at += file.records[i].time;
    }
  }
  return 0;
}

}  // namespace sqtool
