/*
 * Turns the text typed for a level into the base of the package to open. The text is cut down to a
 * base without extension or trailing slash, which is tried as typed, then under the game folder,
 * then under its Media.pack; the first base with both files wins. The winner's resolved folder is
 * compared with Media.pack itself, so a package reached by another route still gets its short
 * name.
 */
#include "packages/LevelNames.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/fs/FileSystem.h"
#include "platform/text/Encoding.h"

namespace {

bool IsPackage(const std::string& base) { return plat::fs::IsFile(base + ".sqp") && plat::fs::IsFile(base + ".sqi"); }

std::string Joined(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string out(folder);
  // Game paths use backslashes; a folder typed with slashes keeps them.
  if (out.back() != '/' && out.back() != '\\') out += out.find('/') != std::string::npos ? '/' : '\\';
  return out + std::string(name);
}

// A comparison that fails with an error counts as two different folders.
bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

LevelPackageName FindLevelPackage(std::string_view typed, std::string_view gameFolder) {
  LevelPackageName out;
  std::string base(typed);
  if (plat::text::EndsWithNoCase(base, ".sqp") || plat::text::EndsWithNoCase(base, ".sqi"))
    base.resize(base.size() - 4);
  while (!base.empty() && (base.back() == '/' || base.back() == '\\')) base.pop_back();
  // Input such as ".sqi" or "/" is empty by now, and base.front() below needs at least one
  // character.
  if (base.empty()) {
    out.tried = "(no name)";
    return out;
  }
  const std::string media = Joined(gameFolder, "Media.pack");
  std::vector<std::string> candidates = {base};
  // An absolute path names the package itself; only names and relative
  // paths are looked for in the game folder.
  if (base.front() != '/') {
    if (!gameFolder.empty()) candidates.push_back(Joined(gameFolder, base));
    candidates.push_back(Joined(media, base));
  }
  for (const std::string& c : candidates) {
    if (!IsPackage(c)) {
      if (!out.tried.empty()) out.tried += ", ";
      out.tried += c + ".sqp";
      continue;
    }
    // Misses before this hit are dropped, because `tried` describes a failed search.
    out.tried.clear();
    const std::filesystem::path real = plat::fs::Resolve(c + ".sqp");
    if (SameFolder(real.parent_path(), plat::fs::Resolve(media))) {
      out.name = real.stem().string();
      out.base = Joined(media, out.name);
    } else {
      out.base = c;
    }
    return out;
  }
  return out;
}
