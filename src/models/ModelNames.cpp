/*
 * Resolves a typed model name by building candidate names and trying each on disk, then in the
 * model packs, until one hits. The hit's stored spelling replaces the typed one; otherwise the
 * tidied name comes back with found false.
 */
#include "models/ModelNames.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "models/ModelRef.h"
#include "packages/PackArchive.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Encoding.h"

std::string TidyModelName(std::string_view typed) {
  std::string n(typed);
  for (char& c : n)
    if (c == '/') c = '\\';
  while (plat::text::StartsWithNoCase(n, ".\\")) n.erase(0, 2);
  while (!n.empty() && n.front() == '\\') n.erase(0, 1);
  // This works only after the slashes and leading dots are dealt with: ./actors/a.act has become
  // actors\a.act by now and ends as a.act.
  if (plat::text::StartsWithNoCase(n, "Actors\\")) n.erase(0, 7);
  return n;
}

namespace {

// The stored spelling of "Actors\<name>" (the file itself, or its archive
// with `suffix`), relative to "Actors\".
std::string DiskSpelling(const std::string& name, const char* suffix) {
  const std::filesystem::path real = plat::fs::Resolve(ModelPathOf(name) + suffix);
  const std::filesystem::path actors = plat::fs::Resolve("Actors");
  std::error_code ec;
  std::string rel = std::filesystem::relative(real, actors, ec).string();
  // A path that cannot be expressed below Actors keeps the spelling it was asked with.
  if (ec || rel.empty() || rel.compare(0, 2, "..") == 0) return name;
  rel.resize(rel.size() - std::string_view(suffix).size());
  for (char& c : rel)
    if (c == '/') c = '\\';
  return rel;
}

bool Find(const std::string& name, std::string& spelled) {
  const std::string path = ModelPathOf(name);
  // An archive counts only when both of its files are present.
  if (plat::fs::IsFile(path + ".sqp") && plat::fs::IsFile(path + ".sqi")) {
    spelled = DiskSpelling(name, ".sqp");
    return true;
  }
  if (plat::fs::IsFile(path)) {
    spelled = DiskSpelling(name, "");
    return true;
  }
  // The pack with the highest index wins.
  for (int i = kModelPackCount - 1; i >= 0; --i)
    if (PackArchive* pack = ModelPack(i))
      if (const PackEntry* e = pack->Find(path)) {
        spelled = TidyModelName(e->name);
        return true;
      }
  return false;
}

}  // namespace

FoundModel FindModelName(std::string_view typed) {
  FoundModel out;
  out.name = TidyModelName(typed);
  if (out.name.empty()) return out;
  std::vector<std::string> candidates = {out.name};
  if (out.name.find('\\') == std::string::npos) candidates.push_back("Monsters\\" + out.name);
  if (!plat::text::EndsWithNoCase(out.name, ".act")) {
    // The count is fixed before the list grows. For soldier the order is soldier,
    // Monsters\soldier, soldier.act, Monsters\soldier.act.
    const std::size_t n = candidates.size();
    for (std::size_t i = 0; i < n; ++i) candidates.push_back(candidates[i] + ".act");
  }
  for (const std::string& c : candidates)
    if (Find(c, out.name)) {
      out.found = true;
      return out;
    }
  return out;
}
