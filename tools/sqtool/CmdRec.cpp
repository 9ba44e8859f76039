// sqtool rec info: a gameplay recording as playback reads it: the saved
// game's length, the records by kind with their times and, with
// --records, each record decoded; the camera path beside it.
// sqtool rec thin: a camera path thinned as the "O NAME" command line does.
#include <cstdio>
#include <map>
#include <ostream>
#include <vector>

#include "MultiPlayer/Recorder.h"
#include "app/AppRecorder.h"
#include "platform/fs/FileSystem.h"
#include "quest/GameScriptHost.h"
#include "sqtool/Commands.h"

namespace sqtool {

namespace {

int RecUsage(std::ostream& err) {
  err << "usage: sqtool rec info FILE [--records]\n"
         "       sqtool rec thin FILE.rcm [--dry-run]\n"
         "  info: FILE is a recording (Saves\\GamePlay\\NAME.sav). Prints the saved game's length, the records by\n"
         "  kind, the total time and the camera path of NAME.rcm beside it; --records lists each record with its\n"
         "  start time. Exit 1 when the recording or its camera path is refused.\n"
         "  thin: drops the camera keys that lie on a straight, even movement and writes the file back (not with\n"
         "  --dry-run). Exit 1 when the file is refused.\n";
  return 2;
}

// A folder opens for reading on Linux and then fails every read: files only.
bool ReadBytes(const std::string& path, std::vector<std::uint8_t>& out) {
  return plat::fs::IsFile(path) && plat::fs::ReadWhole(path, out);
}

// The camera path's line of "rec info"; false when the file is refused.
bool PrintCameraPath(const std::string& path, std::ostream& out) {
  std::vector<std::uint8_t> bytes;
  if (!ReadBytes(path, bytes)) {
    out << "camera path: none (" << path << ")\n";
    return true;
  }
  std::vector<CameraKey> keys;
  std::string why;
  if (!ParseCameraPath(bytes.data(), bytes.size(), keys, &why)) {
    out << path << ": refused: " << why << "\n";
    return false;
  }
  out << "camera path: " << DescribeCameraPath(keys) << (why.empty() ? "" : "; " + why) << "\n";
  return true;
}

int CmdRecThin(const Args& args, std::ostream& out, std::ostream& err) {
  bool dry = false;
  std::string path;
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--dry-run")
      dry = true;
    else if (path.empty() && !args[i].empty() && args[i][0] != '-')
      path = args[i];
    else
      return RecUsage(err);
  }
  if (path.empty()) return RecUsage(err);
  std::vector<std::uint8_t> bytes;
  if (!ReadBytes(path, bytes)) {
    err << "rec: cannot read " << path << "\n";
    return 1;
  }
  std::vector<CameraKey> keys;
  std::string why;
  if (!ParseCameraPath(bytes.data(), bytes.size(), keys, &why)) {
    out << path << ": refused: " << why << "\n";
    return 1;
  }
  if (!why.empty()) out << path << ": " << why << "\n";
  const std::string before = DescribeCameraPath(keys);
  const int removed = ThinCameraPath(keys);
  out << path << ": " << before << " -> " << DescribeCameraPath(keys) << " (" << removed << " dropped)\n";
  if (dry) return 0;
  bytes.clear();
  WriteCameraPath(keys, bytes);
  // The thinned path replaces the file only once it is whole.
  if (!plat::fs::WriteAtomic(path, bytes.data(), bytes.size())) {
    err << "rec: cannot write " << path << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int CmdRec(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() >= 3 && args[1] == "thin") return CmdRecThin(args, out, err);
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
  std::vector<std::uint8_t> bytes;
  if (!ReadBytes(path, bytes)) {
    err << "rec: cannot read " << path << "\n";
    return 1;
  }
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
  const std::string stem =
      path.size() > 4 && path.compare(path.size() - 4, 4, ".sav") == 0 ? path.substr(0, path.size() - 4) : path;
  const bool cameraOk = PrintCameraPath(stem + ".rcm", out);
  if (list) {
    double at = 0;
    for (std::size_t i = 0; i < file.records.size(); ++i) {
      std::snprintf(buf, sizeof buf, "%6zu %9.3f  ", i, at);
      out << buf << DescribeRecord(file.records[i]) << "\n";
      at += file.records[i].time;
    }
  }
  return cameraOk ? 0 : 1;
}

}  // namespace sqtool
