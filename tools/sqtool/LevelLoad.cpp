/*
 * Turns the LEVEL word of a command into collision loaded in a HeadlessWorld, in two steps.
 * ResolveLevelArg decides whether the word means a description or a package and stores an absolute
 * path in a LevelArg; LoadLevel then bakes the description in memory or opens the package.
 * LoadLevelArg chains the two for callers that do not need the LevelArg. Each failure puts one
 * line on `err` and gives false, so a caller only has to pass the failure on.
 */
#include "sqtool/LevelLoad.h"

#include <filesystem>
#include <ostream>
#include <system_error>

#include "collision/HeadlessWorld.h"
#include "level/LevelBaker.h"
#include "packages/LevelNames.h"
#include "packages/PackArchive.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Encoding.h"

namespace sqtool {

namespace {

// The size test keeps the offset size - 4 from wrapping and refuses a bare ".txt". Only the two
// spellings given here match: "a.Txt" goes on to the package search.
bool IsDescription(const std::string& arg) {
  return arg.size() > 4 && (arg.compare(arg.size() - 4, 4, ".txt") == 0 || arg.compare(arg.size() - 4, 4, ".TXT") == 0);
}

// The "." and ".." parts are folded as text, so the path need not exist and links are not
// followed. If the current folder cannot be found out, the path comes back as it was given.
std::string Absolute(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

}  // namespace

std::string DefaultGameFolder() {
  if (plat::fs::IsFolder("Media.pack")) return ".";
  std::error_code ec;
  // This link exists on Linux and gives the running program's real place, whatever the current
  // folder is. Where it cannot be read, `ec` is set and the current folder is used.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // For build/bin/sqtool the first parent is build/bin and the second is build, which gives
    // build/game.
    const std::filesystem::path game = exe.parent_path().parent_path() / "game";
    if (std::filesystem::is_directory(game / "Media.pack", ec)) return game.string();
  }
  return ".";
}

bool ResolveLevelArg(const std::string& arg, const std::string& gameFolder, bool descriptions, LevelArg& out,
                     std::ostream& err, const char* who) {
  // Cleared first and filled only on success, so after a false return `out` is still a default
  // LevelArg.
  out = LevelArg{};
  // A level's folder of the sources (data/levels/DEMO) stands for its description.
  if (descriptions && std::filesystem::is_regular_file(std::filesystem::path(arg) / "level.txt"))
    return ResolveLevelArg((std::filesystem::path(arg) / "level.txt").string(), gameFolder, descriptions, out, err,
                           who);
  // Tested before the package search, so a name ending in .txt is never looked up as a package,
  // even when descriptions are refused.
  if (IsDescription(arg)) {
    if (!descriptions) {
      err << who << ": " << arg << " is a level description; this command takes a baked level package\n";
      return false;
    }
    if (!std::filesystem::is_regular_file(arg)) {
      err << who << ": no level description " << arg << "\n";
      return false;
    }
    out.description = true;
    out.path = Absolute(arg);
    return true;
  }
  // The package search works on CP1251 names while the command line and the messages are UTF-8,
  // hence the conversion both ways.
  const LevelPackageName found = FindLevelPackage(plat::text::Utf8ToCp1251(arg), plat::text::Utf8ToCp1251(gameFolder));
  if (found.base.empty()) {
    err << who << ": no level package '" << arg << "' (looked for " << plat::text::Cp1251ToUtf8(found.tried) << ")\n";
    return false;
  }
  // Made absolute now because ListLevelThings changes into the game folder before it opens this
  // base; a relative one would then point elsewhere.
  out.path = Absolute(plat::fs::Resolve(found.base).string());
  out.name = plat::text::Cp1251ToUtf8(found.name);
  return true;
}

bool LoadLevelArg(const std::string& arg, const std::string& gameFolder, HeadlessWorld& world, std::ostream& err,
                  const char* who) {
  LevelArg level;
  return ResolveLevelArg(arg, gameFolder, true, level, err, who) && LoadLevel(level, world, err, who);
}

bool LoadLevel(const LevelArg& level, HeadlessWorld& world, std::ostream& err, const char* who,
               std::vector<std::uint8_t>* index) {
  // Cleared before anything can fail, so a caller that reuses its buffer never sees the records of
  // an earlier level.
  if (index) index->clear();
  const std::string& arg = level.path;
  if (level.description) {
    level::LevelDesc desc;
    LevelMembers members;
    std::string error;
    level::BakeOptions options;
    options.lighting = false;  // the queries need the collision alone
    // The bake runs only when the description was read, so `error` tells of the first stage that
    // failed.
    if (!level::ReadLevelDesc(level.path, desc, error) || !level::BakeLevel(desc, options, members, error)) {
      err << who << ": " << error << "\n";
      return false;
    }
    if (!world.Load(members)) {
      err << who << ": the baked level does not load (see the log)\n";
      return false;
    }
    if (index)
      if (auto it = members.find("index.s3p"); it != members.end()) *index = it->second;
    return true;
  }
  PackArchive pack;
  if (!pack.Open(level.path)) {
    err << who << ": the level package '" << arg << "' cannot be opened (see the log)\n";
    return false;
  }
  if (!world.Load(pack)) {
    err << who << ": the level package '" << arg << "' has no usable collision (see the log)\n";
    return false;
  }
  // The result is not tested: a package without object records still counts as loaded.
  if (index) pack.ReadEntry("index.s3p", *index);
  return true;
}

}  // namespace sqtool
