#include "packages/PackArchive.h"

#include <sys/stat.h>

#include <cstring>

#include "core/Log.h"
#include "core/Scrambler.h"
#include "core/StringHashTable.h"
#include "packages/PackDecoder.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Encoding.h"

namespace {

std::int32_t ReadInt32(const std::uint8_t* p) {
  return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                      std::uint32_t(p[3]) << 24);
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// Drops empty and "." components and folds ".."; empty when the path climbs
// above its start. A trailing dot names the same file, as on Windows
// ("AmmoInfo." is "AmmoInfo").
std::string FoldRelative(std::string_view rest) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i < rest.size() && !IsSeparator(rest[i])) continue;
    std::string_view part = rest.substr(start, i - start);
    start = i + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.empty()) return {};
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '\\';
    out += parts[i];
  }
  while (out.size() > 1 && out.back() == '.' && out[out.size() - 2] != '\\' && out[out.size() - 2] != '.')
    out.pop_back();
  return out;
}

// The current folder, absolute, Windows-1251, backslashes, with a final backslash.
std::string CurrentGameFolder() {
  std::string f = plat::text::Utf8ToCp1251(plat::fs::CurrentFolder());
  for (char& c : f)
    if (c == '/') c = '\\';
  if (f.empty() || f.back() != '\\') f += '\\';
  return f;
}

// Larger indexes get more buckets so that a lookup stays a short chain.
int BucketsFor(std::size_t entries) {
  static const int kPrimes[] = {kPackIndexBuckets, 521, 2053, 8209, 32771, 131101};
  for (int p : kPrimes)
    if (std::size_t(p) * 2 >= entries) return p;
  return 131101;
}

}  // namespace

PackArchive::PackArchive() = default;

PackArchive::~PackArchive() { Close(); }

std::string PackArchive::LookupKey(std::string_view name) {
  std::string k = FoldRelative(name);
  for (char& c : k) c = Upper(c);
  return k;
}

bool PackArchive::IsSafeEntryName(std::string_view name) {
  if (name.empty() || name.size() > 255) return false;
  if (IsSeparator(name[0])) return false;  // a root
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size()) {
      unsigned char c = static_cast<unsigned char>(name[i]);
      if (c < 0x20 || c == ':') return false;  // control bytes, drives and streams
      if (!IsSeparator(name[i])) continue;
    }
    if (name.substr(start, i - start) == "..") return false;
    start = i + 1;
  }
  return true;
}

bool PackArchive::ParseIndex(const std::uint8_t* data, std::size_t size, std::int64_t dataFileSize,
                             std::vector<PackEntry>& entries, std::string& error) {
  entries.clear();
  if (size < 4) {
    error = "index shorter than its entry count";
    return false;
  }
  std::int32_t count = ReadInt32(data);
  std::size_t at = 4;
  if (count < 0 || std::size_t(count) > (size - at) / 15) {
    error = "entry count " + std::to_string(count) + " does not fit the index";
    return false;
  }
  entries.reserve(std::size_t(count));
  for (std::int32_t i = 0; i < count; ++i) {
    std::size_t n = at < size ? data[at] : 0;
    if (size - at < 15 + n) {
      error = "entry " + std::to_string(i) + " runs past the end of the index";
      return false;
    }
    PackEntry e;
    e.name.assign(reinterpret_cast<const char*>(data + at + 1), n);
    const std::uint8_t* f = data + at + 1 + n;
    e.offset = ReadInt32(f);
    e.packedSize = ReadInt32(f + 4);
    e.unpackedSize = ReadInt32(f + 8);
    e.flags = f[12];
    e.method = f[13];
    at += 15 + n;
    if (e.offset < 0 || e.packedSize < 0 || e.unpackedSize < 0) {
      error = "entry " + std::to_string(i) + " has a negative offset or size";
      return false;
    }
    if (e.packedSize > kPackMaxEntrySize || e.unpackedSize > kPackMaxEntrySize) {
      error = "entry " + std::to_string(i) + " is larger than an entry may be";
      return false;
    }
    if (std::int64_t(e.offset) + e.packedSize > dataFileSize) {
      error = "entry " + std::to_string(i) + " lies beyond the end of the data file";
      return false;
    }
    if (!IsSafeEntryName(e.name)) {
      LogMessage(5, "Pack index: entry %d has an unsafe name \"%s\"; dropped", int(i), e.name.c_str());
      continue;
    }
    entries.push_back(std::move(e));
  }
  if (at != size) {
    error = std::to_string(size - at) + " bytes after the last entry";
    return false;
  }
  return true;
}

bool PackArchive::Open(std::string_view base) {
  Close();
  std::string dataPath = std::string(base) + ".sqp";
  std::FILE* f = plat::fs::Open(dataPath, "rb");
  if (!f) return false;

  struct stat st;
  std::int64_t dataSize = ::fstat(fileno(f), &st) == 0 ? std::int64_t(st.st_size) : -1;
  std::string indexPath = std::string(base) + ".sqi";
  auto indexSize = plat::fs::FileSize(indexPath);
  std::vector<std::uint8_t> index;
  std::string error;
  if (dataSize < 0) {
    error = "cannot read the data file";
  } else if (!indexSize) {
    error = "index file missing";
  } else if (*indexSize > kPackMaxIndexSize) {
    error = "index file too large";
  } else if (!plat::fs::ReadWhole(indexPath, index)) {
    error = "cannot read the index file";
  } else {
    ScrambleBytes(index.data(), index.size(), kDataFileScrambleState);
    ParseIndex(index.data(), index.size(), dataSize, entries_, error);
  }
  if (!error.empty()) {
    std::string b(base);
    LogMessage(5, "Pack \"%s\" refused: %s", b.c_str(), error.c_str());
    std::fclose(f);
    entries_.clear();
    return false;
  }

  file_ = f;
  fd_ = fileno(f);
  base_ = std::string(base);
  gameFolder_ = CurrentGameFolder();

  index_ = StringHashTable::Create(BucketsFor(entries_.size()));
  for (PackEntry& e : entries_) index_->Insert(LookupKey(e.name), &e);  // later entries shadow earlier ones
  return true;
}

void PackArchive::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  fd_ = -1;
  if (index_) StringHashTable::Destroy(index_);
  entries_.clear();
  base_.clear();
}

std::string PackArchive::RelativePath(std::string_view path) const {
  std::string p(path);
  for (char& c : p)
    if (c == '/') c = '\\';
  std::string_view rest = p;
  if (!rest.empty() && rest[0] == '\\') {
    // Absolute: only paths inside the game folder have a name here.
    std::string folder = gameFolder_.empty() ? CurrentGameFolder() : gameFolder_;
    if (rest.size() < folder.size() || !SameIgnoringCase(rest.substr(0, folder.size()), folder)) return {};
    rest.remove_prefix(folder.size());
  }
  return FoldRelative(rest);
}

const PackEntry* PackArchive::Find(std::string_view path) const {
  if (!index_) return nullptr;
  std::string key = RelativePath(path);
  if (key.empty()) return nullptr;
  for (char& c : key) c = Upper(c);
  return static_cast<const PackEntry*>(index_->FindPtr(key));
}

bool PackArchive::Decode(const PackEntry& e, PackSink& sink) const {
  if (e.flags > 1 || !PackDecoder::IsKnownMethod(e.method)) {
    LogMessage(3, "Pack \"%s\": entry \"%s\" has flags %d, method %d; not decoded", base_.c_str(), e.name.c_str(),
               e.flags, e.method);
    return true;
  }
  PackSource src(fd_, e.offset, std::size_t(e.packedSize));
  PackDecoder dec(src, sink, std::size_t(e.unpackedSize));
  if (dec.Decode(e.method)) return true;
  LogMessage(5, "Pack \"%s\": entry \"%s\" is damaged (%s); refused", base_.c_str(), e.name.c_str(),
             dec.Error().c_str());
  return false;
}

bool PackArchive::ReadEntry(std::string_view path, std::vector<std::uint8_t>& out) const {
  out.clear();
  const PackEntry* e = Find(path);
  if (!e) return false;
  out.resize(std::size_t(e->unpackedSize));
  PackSink sink(out.data(), out.size(), e->flags == kPackEntryFlagText);
  if (!Decode(*e, sink)) {
    FreeData(out);
    return false;
  }
  return true;
}

void PackArchive::FreeData(std::vector<std::uint8_t>& data) { std::vector<std::uint8_t>().swap(data); }

bool PackArchive::ExtractToFile(std::string_view path, std::string_view outPath) const {
  const PackEntry* e = Find(path);
  if (!e) return false;
  // Without a target the entry lands at its own path, spelled as the index
  // spells it (the same file for the game's case-blind paths).
  std::string target = outPath.empty() ? FoldRelative(e->name) : std::string(outPath);
  return !target.empty() && ExtractEntry(*e, target);
}

bool PackArchive::ExtractEntry(const PackEntry& e, const std::string& target) const {
  // Written beside the target and renamed over it only when complete.
  std::string temp = plat::fs::TempNameFor(target);
  std::FILE* f = plat::fs::Open(temp, "wb");
  if (!f && MakeFolders(target)) {
    temp = plat::fs::TempNameFor(target);
    f = plat::fs::Open(temp, "wb");
  }
  if (!f) {
    LogMessage(5, "Pack \"%s\": cannot create \"%s\"", base_.c_str(), target.c_str());
    return false;
  }
  PackSink sink(f, e.flags == kPackEntryFlagText);
  bool ok = Decode(e, sink);
  ok = (std::fclose(f) == 0) && ok;
  if (ok && !plat::fs::Rename(temp, target)) {
    LogMessage(5, "Pack \"%s\": cannot write \"%s\"", base_.c_str(), target.c_str());
    ok = false;
  }
  if (!ok) plat::fs::Remove(temp);
  return ok;
}

bool PackArchive::DeleteExtracted(std::string_view path) { return plat::fs::Remove(path); }

bool PackArchive::ExtractAll(std::string_view prefix) const {
  if (!index_) return false;
  bool ok = true;
  index_->ForEach([&](const StringHashEntry& h) {
    if (index_->FindPtr(h.key) != h.value) return;  // shadowed by a later entry of the same name
    const auto* e = static_cast<const PackEntry*>(h.value);
    std::string target = prefix.empty() ? e->name : std::string(prefix) + e->name;
    if (!ExtractEntry(*e, target)) ok = false;
  });
  return ok;
}

bool PackArchive::ReadPlainFile(std::string_view path, std::vector<std::uint8_t>& out) {
  return plat::fs::ReadWhole(path, out);
}

bool PackArchive::MakeFolders(std::string_view path) {
  std::size_t cut = path.find_last_of("\\/");
  if (cut == std::string_view::npos || cut == 0) return true;
  return plat::fs::MakeFolder(path.substr(0, cut));
}
