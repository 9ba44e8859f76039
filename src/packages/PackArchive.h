// Pack archives: a ".sqp" data file holding packed entries and a scrambled
// ".sqi" index naming them. Entries are found by their path relative to the
// game folder, in any case, and decoded into memory or into a file.
//
// Index layout after descrambling (little-endian): int32 count, then per
// entry: uint8 name length, the name (backslashes, no terminator), int32
// offset, int32 packed size, int32 unpacked size, uint8 flags (0 raw, 1 text),
// uint8 method (0 stored, 1..3 Huffman LZSS, 4 unary LZSS).
//
// The index is untrusted: counts, name lengths, offsets and sizes are checked
// against the index and the data file, sizes are capped, and an entry whose
// name climbs out of its folder ("..", a root or a drive) is dropped.
// After Open, the const operations may run on several threads at once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kPackMaxIndexSize = 64u << 20;

struct PackEntry {
  std::int32_t offset = 0;
  std::int32_t packedSize = 0;
  std::int32_t unpackedSize = 0;
  std::uint8_t flags = 0;   // 0 raw, 1 text; others are not decoded
  std::uint8_t method = 0;  // 0..4; others are not decoded
  std::string name;         // as the index spells it
};

class PackArchive {
 public:
  PackArchive();
  ~PackArchive();
  PackArchive(const PackArchive&) = delete;
  PackArchive& operator=(const PackArchive&) = delete;

  // Opens BASE.sqp and reads BASE.sqi. A missing data file, or a missing or
  // damaged index, leaves the archive closed (with a log line for damage).
  bool Open(std::string_view base);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

  bool Contains(std::string_view path) const { return Find(path) != nullptr; }
  const PackEntry* Find(std::string_view path) const;

  // Decodes the entry into `out` (exactly its unpacked size). False, with
  // `out` empty, when the path is not in the archive or the entry is damaged.
  // An entry of unknown flags or method comes back as zero bytes.
  bool ReadEntry(std::string_view path, std::vector<std::uint8_t>& out) const;
  static void FreeData(std::vector<std::uint8_t>& data);

  // Decodes the entry into the file `outPath`, or at the entry's own path
  // when none is given, making missing folders. The file appears only when
  // every byte was written.
  bool ExtractToFile(std::string_view path, std::string_view outPath = {}) const;
  // Every entry that is not shadowed, to `prefix` + its name; developer tools only.
  bool ExtractAll(std::string_view prefix) const;
  static bool ReadPlainFile(std::string_view path, std::vector<std::uint8_t>& out);

  // Creates every folder of the folder part of `path`.
  static bool MakeFolders(std::string_view path);

  int Count() const { return int(entries_.size()); }
  // Index order, shadowed entries included.
  const std::vector<PackEntry>& Entries() const { return entries_; }
  const std::string& Base() const { return base_; }

  // Parses a descrambled index. Entries with unsafe names are dropped with a
  // log line; any other bad field refuses the whole index (false, `error` says why).
  static bool ParseIndex(const std::uint8_t* data, std::size_t size, std::int64_t dataFileSize,
                         std::vector<PackEntry>& entries, std::string& error);
  // A relative name that stays inside its folder: no "..", no root, no drive,
  // no control bytes, 1..255 bytes.
  static bool IsSafeEntryName(std::string_view name);
  // The index key of a name: "." and empty components dropped, backslashes, a..z upper-cased.
  static std::string LookupKey(std::string_view name);

 private:
  bool Decode(const PackEntry& e, class PackSink& sink) const;
  bool ExtractEntry(const PackEntry& e, const std::string& target) const;

  std::FILE* file_ = nullptr;
  int fd_ = -1;
  std::string base_;
  std::string gameFolder_;  // absolute, Windows-1251, backslashes, with a final backslash
  std::vector<PackEntry> entries_;
  // Lookup: open addressing over the entries' folded, upper-cased keys.
  std::vector<std::string> keys_;
  std::vector<std::int32_t> slots_;  // entry index, -1 empty; a power of two long
  int SlotOf(std::string_view key, std::uint64_t hash) const;
};
