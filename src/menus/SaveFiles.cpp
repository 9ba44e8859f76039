#include "menus/SaveFiles.h"

#include <strings.h>
#include <filesystem>
#include <list>
#include <system_error>

#include "core/Log.h"
#include "platform/fs/FileSystem.h"
#include "save/SaveSet.h"

bool CompareFileTimes(std::uint64_t a, std::uint64_t b, bool flip) { return flip ? b < a : a < b; }

std::vector<std::string> OrderSaveFiles(const std::vector<SaveFileEntry>& found, int maxCount, bool oldestFirst) {
  // Insertion by time, as the list grows: a tie goes to the newer side.
  std::list<const SaveFileEntry*> sorted;
  for (const SaveFileEntry& e : found) {
    auto it = sorted.begin();
    if (oldestFirst) {
      // Oldest first: skip every entry not newer than this one.
      while (it != sorted.end() && !CompareFileTimes(e.time, (*it)->time, false)) ++it;
    } else {
      // Newest first: skip every entry newer than this one; a tie goes before.
      while (it != sorted.end() && CompareFileTimes(e.time, (*it)->time, false)) ++it;
    }
    sorted.insert(it, &e);
  }
  std::vector<std::string> out;
  if (maxCount <= 0) return out;
  const int total = int(sorted.size());
  int skip = oldestFirst ? std::max(0, total - maxCount) : 0;
  for (const SaveFileEntry* e : sorted) {
    if (skip > 0) {
      --skip;
      continue;
    }
    if (int(out.size()) >= maxCount) break;
    out.push_back(e->name);
  }
  return out;
}

std::vector<std::string> ListSaveFiles(int maxCount, const char* folder, bool oldestFirst) {
  const std::string dir = folder ? folder : "";
  // A set a kill interrupted is finished (or dropped) before anything is listed.
  if (!dir.empty()) RecoverSaveFolder(dir);
  std::vector<SaveFileEntry> found;
  for (const plat::fs::FoundEntry& f : plat::fs::Find(dir + "*.dsc")) {
    if (f.folder) continue;
    std::error_code ec;
    const auto when = std::filesystem::last_write_time(plat::fs::Resolve(dir + f.name), ec);
    SaveFileEntry e;
    e.name = f.name;
    e.time = ec ? 0 : std::uint64_t(when.time_since_epoch().count());
    found.push_back(std::move(e));
  }
  return OrderSaveFiles(found, maxCount, oldestFirst);
}

void DeleteSaveSet(const std::string& path) {
  // Only a description file names a set.
  if (path.size() < 4 || strcasecmp(path.c_str() + path.size() - 4, ".dsc") != 0) return;
  const std::string stem = path.substr(0, path.size() - 3);
  for (const char* ending : {"dsc", "sav", "rcm", "qst"}) {
    const std::string file = stem + ending;
    if (plat::fs::IsFile(file) && !plat::fs::Remove(file)) LogMessage(5, "Could not delete %s", file.c_str());
  }
}
