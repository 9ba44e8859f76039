/*
 * Opens a package by descrambling and checking its index, then serves the entries as memory blocks
 * or files. Open fills entries_, keys_ and slots_, and the lookups and reads that follow leave
 * them unchanged until Close. A request goes through Find to an entry and from there to Decode,
 * which joins a PackSource over the shared descriptor with a PackSink made by the caller for its
 * destination. Names are folded by one routine for the index and by another, free of allocation,
 * for lookups; both must give the same bytes, or entries can no longer be found.
 */
#include "packages/PackArchive.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "core/Log.h"
#include "core/Scrambler.h"
#include "packages/PackDecoder.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Encoding.h"

namespace {

// Entries up to this size decode in place; larger ones grow as they decode.
constexpr std::int32_t kInPlaceLimit = 8 << 20;

// The bytes are joined as unsigned values, so neither alignment nor the byte order of the machine
// matters. A top byte of 0x80 or more gives a negative number, which ParseIndex refuses.
std::int32_t ReadInt32(const std::uint8_t* p) {
  return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                      std::uint32_t(p[3]) << 24);
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Drops empty and "." components and folds ".."; empty when the path climbs
// above its start. A trailing dot names the same file, as on Windows
// ("AmmoInfo." is "AmmoInfo").
std::string FoldRelative(std::string_view rest) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // The loop runs one step past the last character, so the end of the text closes the final
  // component just as a separator would.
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
  // A single final dot goes, but a run of dots stays: "A." becomes "A", while "A.." is left alone
  // because the character before its last dot is a dot too.
  while (out.size() > 1 && out.back() == '.' && out[out.size() - 2] != '\\' && out[out.size() - 2] != '.')
    out.pop_back();
  return out;
}

// The current folder, absolute, Windows-1251, backslashes, with a final backslash.
std::string CurrentGameFolder() {
  std::string f = plat::text::Utf8ToCp1251(plat::fs::CurrentFolder());
  for (char& c : f)
    if (c == '/') c = '\\';
  // With the final backslash a prefix comparison ends on a whole component: "\GAME\" does not
  // match "\GAME2\X".
  if (f.empty() || f.back() != '\\') f += '\\';
  return f;
}

// FNV-1a: names that differ only in their last digits still spread over
// the table (only lookups depend on it, never a stored order).
std::uint64_t KeyHash(std::string_view key) {
  std::uint64_t h = 1469598103934665603ull;
  for (char c : key) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

// The lookup key of a path relative to the game folder, folded and
// upper-cased into `buf` without allocating; 0 when it climbs out or does
// not fit (no entry name is that long).
constexpr std::size_t kMaxKey = 512;
std::size_t FoldKey(std::string_view rest, char* buf) {
  std::size_t len = 0;
  std::size_t starts[kMaxKey / 2 + 1];
  std::size_t depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i < rest.size() && !IsSeparator(rest[i])) continue;
    std::string_view part = rest.substr(start, i - start);
    start = i + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (depth == 0) return 0;
      // Goes back to where the last component began. For "A\B\..\C" the buffer holds "A\B" with B
      // at 2; `len` becomes 2, then 1 without the separator, and C makes it "A\C".
      len = starts[--depth];
      if (len) --len;  // the separator before it
      continue;
    }
    std::size_t need = (depth ? 1 : 0) + part.size();
    // Checked before anything is written, so neither `buf` nor `starts` can be overrun by a long
    // or deep path.
    if (len + need >= kMaxKey || depth >= kMaxKey / 2) return 0;
    if (depth) buf[len++] = '\\';
    starts[depth++] = len;
    for (char c : part) buf[len++] = plat::text::AsciiUpper(c);
  }
  while (len > 1 && buf[len - 1] == '.' && buf[len - 2] != '\\' && buf[len - 2] != '.') --len;
  return len;
}

}  // namespace

PackArchive::PackArchive() = default;

PackArchive::~PackArchive() { Close(); }

// Keys made here are compared with those FoldKey makes in Find, so a change to the folding of one
// must be made in the other.
std::string PackArchive::LookupKey(std::string_view name) {
  std::string k = FoldRelative(name);
  for (char& c : k) c = plat::text::AsciiUpper(c);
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
    // Whole components are compared, so "A..B" is accepted while "A\..\B" is not.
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
  // The smallest entry takes 15 bytes: the length byte, three int32 fields, flags and method. An
  // index of 34 bytes can thus hold (34 - 4) / 15 = 2 entries, and a count of 3 is refused before
  // memory is reserved for it.
  if (count < 0 || std::size_t(count) > (size - at) / 15) {
    error = "entry count " + std::to_string(count) + " does not fit the index";
    return false;
  }
  entries.reserve(std::size_t(count));
  for (std::int32_t i = 0; i < count; ++i) {
    // With the index used up, `n` is 0 and the next check fails without a read past the end. That
    // check also keeps `at` from passing `size`, so the subtraction cannot wrap.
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
    // The sum is made in 64 bits, as two large int32 values could overflow.
    if (std::int64_t(e.offset) + e.packedSize > dataFileSize) {
      error = "entry " + std::to_string(i) + " lies beyond the end of the data file";
      return false;
    }
    if (!IsSafeEntryName(e.name)) {
      LogMessage(5, "Pack index: entry %d has an unsafe name \"%s\"; dropped", int(i), e.name.c_str());
      // `at` has already moved on, so the next entry is read from the right place. The vector can
      // end up shorter than `count`, and positions in it may differ from those in the index.
      continue;
    }
    entries.push_back(std::move(e));
  }
  // The entries must fill the index exactly; leftover bytes refuse it like any other bad field.
  if (at != size) {
    error = std::to_string(size - at) + " bytes after the last entry";
    return false;
  }
  return true;
}

// The previous archive is closed first, so a failed call leaves nothing open. The file members are
// set once the index has been accepted, which keeps IsOpen false on the error paths.
bool PackArchive::Open(std::string_view base) {
  Close();
  std::string dataPath = std::string(base) + ".sqp";
  std::FILE* f = plat::fs::Open(dataPath, "rb");
  if (!f) return false;

  // The size comes from the file already open, and ParseIndex checks each entry's offset and
  // packed size against it.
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
  // ParseIndex sets `error` whenever it returns false, so this one test covers its failures too.
  // It may have stored some entries before failing, hence the clear below.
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

  // The table is at least twice as long as the entry list and a power of two: 100 entries give 256
  // slots. SlotOf relies on both, for its mask and for finding a free slot.
  std::size_t size = 16;
  while (size < entries_.size() * 2) size *= 2;
  slots_.assign(size, -1);
  keys_.clear();
  keys_.reserve(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    keys_.push_back(LookupKey(entries_[i].name));
    // Gives either a free slot or the one already held by an equal key. If entries 2 and 7 share a
    // key, the slot ends up holding 7.
    int slot = SlotOf(keys_.back(), KeyHash(keys_.back()));
    slots_[std::size_t(slot)] = std::int32_t(i);  // later entries shadow earlier ones
  }
  return true;
}

// Also run by Open and the destructor, so it has to work on a closed archive. The emptied slots_
// is what makes Find and ExtractAll give up early.
void PackArchive::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  fd_ = -1;
  slots_.clear();
  keys_.clear();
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
    if (rest.size() < folder.size() || !plat::text::EqualNoCase(rest.substr(0, folder.size()), folder)) return {};
    rest.remove_prefix(folder.size());
  }
  return FoldRelative(rest);
}

// Probes slot after slot from the hash, wrapping at the end, until it meets the key or a free
// slot. The table must not be empty, and it must keep a free slot or a search for an absent key
// would not end.
int PackArchive::SlotOf(std::string_view key, std::uint64_t hash) const {
  std::size_t mask = slots_.size() - 1;
  for (std::size_t i = std::size_t(hash) & mask;; i = (i + 1) & mask) {
    std::int32_t e = slots_[i];
    if (e < 0 || keys_[std::size_t(e)] == key) return int(i);
  }
}

// The result points into entries_, so it is good until the next Open or Close.
const PackEntry* PackArchive::Find(std::string_view path) const {
  if (slots_.empty()) return nullptr;
  std::string_view rest = path;
  if (!rest.empty() && IsSeparator(rest[0])) {
    // Absolute: only paths inside the game folder have a name here.
    const std::string& folder = gameFolder_;
    if (rest.size() < folder.size()) return nullptr;
    // Compared character by character, with slashes and case evened out on the fly, so that a
    // lookup needs no copy of the path.
    for (std::size_t i = 0; i < folder.size(); ++i) {
      char a = rest[i] == '/' ? '\\' : plat::text::AsciiUpper(rest[i]);
      if (a != plat::text::AsciiUpper(folder[i])) return nullptr;
    }
    rest.remove_prefix(folder.size());
  }
  char buf[kMaxKey];
  std::size_t len = FoldKey(rest, buf);
  if (!len) return nullptr;
  std::string_view key(buf, len);
  std::int32_t e = slots_[std::size_t(SlotOf(key, KeyHash(key)))];
  return e < 0 ? nullptr : &entries_[std::size_t(e)];
}

// An entry with unknown flags or method counts as success with nothing written: extraction leaves
// an empty file, and a small in-place read keeps the zeros its block was filled with.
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
  // Refused before any memory is taken for it. A stored entry of 100 packed bytes, for example,
  // may not claim 101.
  if (e->unpackedSize > PackMaxUnpacked(e->method, e->packedSize)) {
    LogMessage(5, "Pack \"%s\": entry \"%s\" claims %d bytes, more than its %d packed bytes can hold; refused",
               base_.c_str(), e->name.c_str(), int(e->unpackedSize), int(e->packedSize));
    return false;
  }
  const bool text = e->flags == kPackEntryFlagText;
  bool ok;
  if (e->unpackedSize <= kInPlaceLimit) {
    // Small entries decode in place, straight into their final block.
    out.resize(std::size_t(e->unpackedSize));
    PackSink sink(out.data(), out.size(), text);
    ok = Decode(*e, sink);
  } else {
    // Large claims are believed only as far as bytes really come out.
    out.reserve(std::size_t(std::min<std::int64_t>(e->unpackedSize, std::int64_t(e->packedSize) * 4)));
    PackSink sink(out, text);
    // This vector has no size set beforehand, so its final length must be compared with the index.
    ok = Decode(*e, sink) && out.size() == std::size_t(e->unpackedSize);
  }
  if (!ok) {
    FreeData(out);
    return false;
  }
  return true;
}

// Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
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
  // Folders are made only after the first attempt to create the file has failed, so the usual case
  // costs no extra calls.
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
  // The file is closed whether or not decoding worked. Its result counts as well, since stdio may
  // write the last buffered bytes, and hit a full disk, only here.
  ok = (std::fclose(f) == 0) && ok;
  if (ok && !plat::fs::Rename(temp, target)) {
    LogMessage(5, "Pack \"%s\": cannot write \"%s\"", base_.c_str(), target.c_str());
    ok = false;
  }
  // Any failure, the rename included, removes the temporary file and leaves an existing target as
  // it was.
  if (!ok) plat::fs::Remove(temp);
  return ok;
}

bool PackArchive::DeleteExtracted(std::string_view path) { return plat::fs::Remove(path); }

bool PackArchive::ExtractAll(std::string_view prefix) const {
  if (slots_.empty()) return false;
  bool ok = true;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // The slot for a key holds the last entry with that key, so an earlier duplicate finds another
    // index there and is skipped.
    if (slots_[std::size_t(SlotOf(keys_[i], KeyHash(keys_[i])))] != std::int32_t(i)) continue;  // shadowed
    const PackEntry& e = entries_[i];
    std::string target = prefix.empty() ? e.name : std::string(prefix) + e.name;
    if (!ExtractEntry(e, target)) ok = false;
  }
  return ok;
}

bool PackArchive::ReadPlainFile(std::string_view path, std::vector<std::uint8_t>& out) {
  return plat::fs::ReadWhole(path, out);
}

bool PackArchive::MakeFolders(std::string_view path) {
  std::size_t cut = path.find_last_of("\\/");
  // No separator, or just a leading one as in "\A", means there is no folder to make.
  if (cut == std::string_view::npos || cut == 0) return true;
  return plat::fs::MakeFolder(path.substr(0, cut));
}
