// Every file access of the game goes through here. Game paths are written the
// Windows way: backslashes or slashes, any case, sometimes a trailing dot
// ("INI\Items\AmmoInfo."). Each component is matched case-insensitively
// against the real folder; components that do not exist keep the caller's
// spelling, so new files are created as named. Paths are Windows-1251 text.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::fs {

// The real path for a game path (relative to the current folder unless absolute).
std::filesystem::path Resolve(std::string_view gamePath);

// fopen through Resolve. Writing modes create missing files with the caller's spelling.
FILE* Open(std::string_view gamePath, const char* mode);

bool Exists(std::string_view gamePath);
bool IsFolder(std::string_view gamePath);
bool IsFile(std::string_view gamePath);
std::optional<std::uint64_t> FileSize(std::string_view gamePath);
bool IsReadOnly(std::string_view gamePath);

bool Remove(std::string_view gamePath);
// Replaces `to` when it exists (atomic on one file system).
bool Rename(std::string_view from, std::string_view to);
// Renames a finished temporary file over `target`: the new file takes the
// old one's permissions, and the folder is synced so that the rename survives
// a crash.
bool ReplaceFile(std::string_view temp, std::string_view target);
// Flushes the entries of the folder that holds `gamePath` to the disk.
bool SyncFolderOf(std::string_view gamePath);
// Creates the folder and its missing parents.
bool MakeFolder(std::string_view gamePath);

bool ReadWhole(std::string_view gamePath, std::vector<std::uint8_t>& out);
// Writes to a temporary file beside the target and renames it over the target
// only when every byte was written; the old file stays on any failure.
bool WriteAtomic(std::string_view gamePath, const void* data, std::size_t size);
// A temporary name in the target's folder for callers that stream a file and rename it themselves.
std::string TempNameFor(std::string_view gamePath);

struct FoundEntry {
  std::string name;  // Windows-1251, as on disk
  bool folder = false;
  std::uint64_t size = 0;
};
// Find-first/next: entries of the folder of `pattern` whose names match its last
// component (`*` and `?`, case-insensitive). "." and ".." are never listed.
std::vector<FoundEntry> Find(std::string_view pattern);

bool ChangeFolder(std::string_view gamePath);
std::string CurrentFolder();

// Drops the cached folder listings (tests, or after outside changes).
void InvalidateCache();

// Case-insensitive wildcard match of `*` and `?` (ASCII case only).
bool WildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace plat::fs
