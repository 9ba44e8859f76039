/*
 * Maps paths written in any letter case and with either slash onto real files, and builds the file
 * operations on that mapping. Resolve tries the path as spelled, then walks it by component
 * through a process-wide cache of folder listings under one mutex. Open, Remove and Rename drop
 * the listing of a folder whose entries they changed; MakeFolder and ChangeFolder drop them all.
 * WriteAtomic ties the parts together: temporary file, flush, sync, then ReplaceFile over the
 * target.
 */
#include "platform/fs/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/text/Encoding.h"

namespace plat::fs {
namespace stdfs = std::filesystem;

namespace {

// Listing of one real folder: lower-case name -> name on disk.
struct Listing {
  std::unordered_map<std::string, std::string> names;
};

std::mutex g_mutex;
std::unordered_map<std::string, Listing> g_cache;

// The caller must hold g_mutex, since nothing is locked here. An empty folder string stands for
// the current folder. A folder that cannot be read yields an empty listing, which is cached like
// any other.
const Listing& ListFolder(const std::string& folder, bool refresh) {
  auto it = g_cache.find(folder);
  if (it != g_cache.end() && !refresh) return it->second;
  Listing l;
  std::error_code ec;
  for (stdfs::directory_iterator di(folder.empty() ? "." : folder, ec), end; !ec && di != end; di.increment(ec)) {
    std::string n = di->path().filename().string();
    // emplace keeps the first entry, so of two names that differ only in case the one iterated
    // first wins.
    l.names.emplace(plat::text::AsciiLower(n), n);
  }
  return g_cache[folder] = std::move(l);
}

bool RealExists(const std::string& p) {
  struct stat st;
  // lstat does not follow links, so a dangling symbolic link counts as existing.
  return ::lstat(p.c_str(), &st) == 0;
}

// parent_path gives the spelling that Resolve uses as the cache key: "x" gives "", "/x" gives "/",
// "a/x" gives "a". The mutex is not recursive, so this must not be called with it held.
void Forget(const stdfs::path& real) {
  std::lock_guard lock(g_mutex);
  g_cache.erase(real.parent_path().string());
}

}  // namespace

// A single trailing dot is dropped from a name, while ".." and "a/." stay whole. With INI/Items on
// disk, "ini\items\New.txt" becomes "INI/Items/New.txt": the folders take their real spelling and
// the absent file keeps the caller's.
stdfs::path Resolve(std::string_view gamePath) {
  std::string p = text::Cp1251ToUtf8(gamePath);
  for (char& c : p)
    if (c == '\\') c = '/';
  while (p.size() > 1 && p.back() == '.' && p[p.size() - 2] != '.' && p[p.size() - 2] != '/') p.pop_back();
  // An exact spelling wins over any case variant and needs neither the lock nor a listing.
  if (p.empty() || RealExists(p)) return p;

  // Walk the components, matching each against the cached listing of its folder.
  std::string out;
  size_t i = 0;
  if (p[0] == '/') {
    out = "/";
    i = 1;
  }
  // Held for the whole walk, because l and f below point into the cache.
  std::lock_guard lock(g_mutex);
  bool missing = false;
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string comp = p.substr(i, j - i);
    i = j + 1;
    if (comp.empty() || comp == ".") continue;
    // Listings never contain "..", and below a missing component nothing can be looked up, so both
    // are copied as written.
    if (comp == ".." || missing) {
      if (!out.empty() && out.back() != '/') out += '/';
      out += comp;
      continue;
    }
    std::string folder = out;
    std::string key = plat::text::AsciiLower(comp);
    const Listing* l = &ListFolder(folder, false);
    auto f = l->names.find(key);
    if (f == l->names.end()) {
      l = &ListFolder(folder, true);  // made since we looked
      // The refresh replaced the names that f pointed into, so the search must be repeated.
      f = l->names.find(key);
    }
    if (!out.empty() && out.back() != '/') out += '/';
    if (f != l->names.end()) {
      out += f->second;
    } else {
      out += comp;
      missing = true;
    }
  }
  return out.empty() ? stdfs::path(".") : stdfs::path(out);
}

FILE* Open(std::string_view gamePath, const char* mode) {
  stdfs::path real = Resolve(gamePath);
  bool creates = mode && (mode[0] == 'w' || mode[0] == 'a');
  // Has to be asked before fopen, which would create the file and hide the difference.
  bool existed = creates && RealExists(real.string());
  FILE* f = std::fopen(real.c_str(), mode);
  if (f && creates && !existed) Forget(real);
  return f;
}

bool Exists(std::string_view gamePath) { return RealExists(Resolve(gamePath).string()); }

bool IsFolder(std::string_view gamePath) {
  std::error_code ec;
  return stdfs::is_directory(Resolve(gamePath), ec);
}

bool IsFile(std::string_view gamePath) {
  std::error_code ec;
  return stdfs::is_regular_file(Resolve(gamePath), ec);
}

std::optional<std::uint64_t> FileSize(std::string_view gamePath) {
  std::error_code ec;
  auto n = stdfs::file_size(Resolve(gamePath), ec);
  if (ec) return std::nullopt;
  return n;
}

bool IsReadOnly(std::string_view gamePath) {
  struct stat st;
  if (::stat(Resolve(gamePath).c_str(), &st) != 0) return false;
  // Looks at the owner's write bit, not at whether this process may write; a missing file is not
  // read-only.
  return (st.st_mode & S_IWUSR) == 0;
}

bool Remove(std::string_view gamePath) {
  stdfs::path real = Resolve(gamePath);
  std::error_code ec;
  // Also removes an empty folder. A missing entry gives false without an error.
  bool ok = stdfs::remove(real, ec);
  if (ok) Forget(real);
  return ok;
}

bool Rename(std::string_view from, std::string_view to) {
  stdfs::path a = Resolve(from), b = Resolve(to);
  std::error_code ec;
  stdfs::rename(a, b, ec);
  if (ec) return false;
  Forget(a);
  Forget(b);
  return true;
}

bool SyncFolderOf(std::string_view gamePath) {
  stdfs::path folder = Resolve(gamePath).parent_path();
  if (folder.empty()) folder = ".";
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool ReplaceFile(std::string_view temp, std::string_view target) {
  stdfs::path t = Resolve(temp), real = Resolve(target);
  // The new file keeps what the owner allowed on the old one.
  struct stat old {};
  // Done before the rename, so the target never appears under its name with the temporary file's
  // permissions. Without an old file the temporary one keeps its own.
  if (::stat(real.c_str(), &old) == 0) ::chmod(t.c_str(), old.st_mode & 07777);
  if (!Rename(temp, target)) return false;
  // The rename reaches the disk with the folder's entry.
  SyncFolderOf(target);
  // The new content is already in place, so a failed folder sync does not change the result.
  return true;
}

bool MakeFolder(std::string_view gamePath) {
  stdfs::path real = Resolve(gamePath);
  std::error_code ec;
  stdfs::create_directories(real, ec);
  InvalidateCache();
  // create_directories returns false for a folder that was already there, so success is judged by
  // what exists now.
  return stdfs::is_directory(real, ec);
}

bool ReadWhole(std::string_view gamePath, std::vector<std::uint8_t>& out) {
  FILE* f = Open(gamePath, "rb");
  if (!f) return false;
  // Cleared only after the open succeeds: a file that cannot be opened leaves the caller's buffer
  // alone, while a read error leaves the part read so far.
  out.clear();
  std::uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// The process id keeps programs apart and the counter keeps calls apart. The suffix goes on the
// end of the path, so the file stays in the target's folder, where a rename can replace the
// target.
std::string TempNameFor(std::string_view gamePath) {
  static std::atomic<unsigned> counter{0};
  std::string p(gamePath);
  p += ".tmp";
  p += std::to_string(::getpid());
  p += '_';
  p += std::to_string(counter++);
  return p;
}

bool WriteAtomic(std::string_view gamePath, const void* data, std::size_t size) {
  std::string tmp = TempNameFor(gamePath);
  FILE* f = Open(tmp, "wb");
  if (!f) return false;
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  // The call stands left of && so that each step runs even after a failure; the file must be
  // closed in any case. fflush precedes fsync, which covers only what stdio has handed over, and
  // both precede the rename.
  ok = std::fflush(f) == 0 && ok;
  ok = ::fsync(::fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = ReplaceFile(tmp, gamePath);
  if (!ok) Remove(tmp);
  return ok;
}

// Remembers only the latest star and, on a mismatch, lets it swallow one more character. "*ab"
// against "aab": "a" matches, "b" fails against the second "a", the star takes the first "a", and
// "ab" then matches the rest.
bool WildcardMatch(std::string_view pat, std::string_view name) {
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  auto low = [](char c) { return plat::text::AsciiLower(c); };
  while (n < name.size()) {
    if (p < pat.size() && (pat[p] == '?' || low(pat[p]) == low(name[n]))) {
      ++p;
      ++n;
    } else if (p < pat.size() && pat[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

std::vector<FoundEntry> Find(std::string_view pattern) {
  std::string pat(pattern);
  for (char& c : pat)
    if (c == '\\') c = '/';
  size_t slash = pat.rfind('/');
  std::string folder = slash == std::string::npos ? "." : pat.substr(0, slash);
  std::string mask = slash == std::string::npos ? pat : pat.substr(slash + 1);
  if (mask == "*.*") mask = "*";  // Windows meaning: every entry
  std::vector<FoundEntry> out;
  std::error_code ec;
  for (stdfs::directory_iterator di(Resolve(folder), ec), end; !ec && di != end; di.increment(ec)) {
    // Converted first, so that `?` stands for one Windows-1251 character and not for one byte of
    // UTF-8.
    std::string n = text::Utf8ToCp1251(di->path().filename().string());
    if (!WildcardMatch(mask, n)) continue;
    FoundEntry e;
    e.name = n;
    std::error_code ec2;
    e.folder = di->is_directory(ec2);
    if (!e.folder) e.size = di->file_size(ec2);
    out.push_back(std::move(e));
  }
  return out;
}

bool ChangeFolder(std::string_view gamePath) {
  std::error_code ec;
  stdfs::current_path(Resolve(gamePath), ec);
  // Relative cache keys would now name different folders.
  InvalidateCache();
  return !ec;
}

std::string CurrentFolder() {
  std::error_code ec;
  return stdfs::current_path(ec).string();
}

void InvalidateCache() {
  std::lock_guard lock(g_mutex);
  g_cache.clear();
}

}  // namespace plat::fs
