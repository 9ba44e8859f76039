// Writes a pack archive: BASE.sqp (the packed entries, streamed to a
// temporary file as they are added) and BASE.sqi (the scrambled index). Both
// files replace the old ones only when everything was written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "packages/PackArchive.h"

class PackWriter {
 public:
  explicit PackWriter(std::string_view base);
  ~PackWriter();  // drops the temporary data file when Finish was not reached
  PackWriter(const PackWriter&) = delete;
  PackWriter& operator=(const PackWriter&) = delete;

  // Packs one entry. `name` is its path relative to the game folder (either
  // separator; stored with backslashes). When the packed form would not be
  // smaller, the entry is stored (method 0) instead.
  bool Add(std::string_view name, const std::uint8_t* data, std::size_t size, int method = 4, int flags = 0);
  // The same with the entry packed already by PackEncode(method, data, size,
  // packed), so that callers can pack several entries at once.
  bool AddPacked(std::string_view name, const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t> packed,
                 int method = 4, int flags = 0);
  // Every file below `folder` (a game path), named relative to it, in name order.
  bool AddFolder(std::string_view folder, int method = 4);
  bool Finish();

  const std::vector<PackEntry>& Entries() const { return entries_; }
  const std::string& Error() const { return error_; }

  // The index bytes for `entries`, scrambled as stored.
  static std::vector<std::uint8_t> BuildIndex(const std::vector<PackEntry>& entries);

 private:
  bool Fail(std::string why);

  std::string base_;
  std::string tempData_;
  std::FILE* data_ = nullptr;
  std::int64_t dataSize_ = 0;
  std::vector<PackEntry> entries_;
  std::string error_;
  bool failed_ = false;
  bool finished_ = false;
};
