/*
 * Builds an archive in temporary files and swaps it in at the end. Add packs the bytes and passes
 * them to AddPacked, which checks them, appends them to the data file and records where they lie;
 * AddFolder feeds Add file by file. Finish writes the recorded entries as the index and renames
 * both files into place. The first failure is kept and blocks later adding and finishing, and a
 * finished writer takes no more entries.
 */
#include "packages/PackWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <functional>

#include "core/Log.h"
#include "core/Scrambler.h"
#include "packages/PackDecoder.h"
#include "packages/PackEncoder.h"
#include "platform/fs/FileSystem.h"

namespace {

// Low byte first on any machine: 0x01020304 is stored as 04 03 02 01.
void PutInt32(std::vector<std::uint8_t>& out, std::int32_t v) {
  std::uint32_t u = std::uint32_t(v);
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(u >> (8 * i)));
}

// Flushes a file written through stdio to the disk and closes it.
bool SyncAndClose(std::FILE* f) {
  // fsync sees only what stdio has handed to the system, so fflush comes first. The calls stand to
  // the left of `&& ok`, so the file is closed even after an earlier step failed, and that failure
  // is still returned.
  bool ok = std::fflush(f) == 0;
  ok = ::fsync(::fileno(f)) == 0 && ok;
  return std::fclose(f) == 0 && ok;
}

// Flushes the entries of the folder that holds the file, so that renames in
// it reach the disk in the order they were made.
void SyncFolderOf(const std::string& path) {
  std::filesystem::path folder = plat::fs::Resolve(path).parent_path();
  // A bare file name has no parent path; its folder is the current one.
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

PackWriter::PackWriter(std::string_view base) : base_(base) {}

PackWriter::~PackWriter() {
  if (data_) std::fclose(data_);
  // tempData_ is set before the open is tried, so this also covers a writer whose data file could
  // not be opened.
  if (!finished_ && !tempData_.empty()) plat::fs::Remove(tempData_);
}

// Keeps the first reason, since later ones tend to follow from it, and returns false so that
// callers can return its result directly.
bool PackWriter::Fail(std::string why) {
  if (!failed_) error_ = std::move(why);
  failed_ = true;
  return false;
}

bool PackWriter::Add(std::string_view name, const std::uint8_t* data, std::size_t size, int method, int flags) {
  if (failed_ || finished_) return false;
  std::vector<std::uint8_t> packed;
  // An unknown method is not packed here; AddPacked refuses it and sets the error.
  if (PackDecoder::IsKnownMethod(method)) PackEncode(method, data, size, packed);
  return AddPacked(name, data, size, std::move(packed), method, flags);
}

// The caller passes the original bytes too, because they are needed when packing did not help.
// With method 0, `packed` must already be those bytes: it is written as it stands.
bool PackWriter::AddPacked(std::string_view name, const std::uint8_t* data, std::size_t size,
                           std::vector<std::uint8_t> packed, int method, int flags) {
  if (failed_ || finished_) return false;
  std::string stored(name);
  std::replace(stored.begin(), stored.end(), '/', '\\');
  if (!PackArchive::IsSafeEntryName(stored)) return Fail("unsafe or over-long entry name \"" + stored + "\"");
  if (!PackDecoder::IsKnownMethod(method)) return Fail("unknown method " + std::to_string(method));
  if (flags != 0 && flags != kPackEntryFlagText) return Fail("unknown flags " + std::to_string(flags));
  if (std::int64_t(size) > kPackMaxEntrySize) return Fail("\"" + stored + "\" is larger than an entry may be");

  // Equal size counts as no gain, so an empty entry also ends up with method 0.
  if (method != 0 && packed.size() >= size) {
    method = 0;
    packed.assign(data, data + size);
  }
  // Offsets and sizes are stored as signed 32-bit numbers; this limit keeps the casts below exact.
  if (dataSize_ + std::int64_t(packed.size()) > INT32_MAX) return Fail("the data file would pass 2 GiB");

  // The file is created by the first entry that passes the checks, so a refused first entry leaves
  // nothing on disk.
  if (!data_) {
    PackArchive::MakeFolders(base_);
    tempData_ = plat::fs::TempNameFor(base_ + ".sqp");
    data_ = plat::fs::Open(tempData_, "wb");
    if (!data_) return Fail("cannot create a data file beside \"" + base_ + ".sqp\"");
  }
  if (!packed.empty() && std::fwrite(packed.data(), 1, packed.size(), data_) != packed.size())
    return Fail("cannot write the data file");

  PackEntry e;
  e.name = std::move(stored);
  // dataSize_ is still the end of the previous entry here; it moves on after the record is made.
  // Entries of 100 and 50 packed bytes get the offsets 0 and 100.
  e.offset = std::int32_t(dataSize_);
  e.packedSize = std::int32_t(packed.size());
  e.unpackedSize = std::int32_t(size);
  e.flags = std::uint8_t(flags);
  e.method = std::uint8_t(method);
  entries_.push_back(std::move(e));
  dataSize_ += std::int64_t(packed.size());
  return true;
}

bool PackWriter::AddFolder(std::string_view folder, int method) {
  if (!plat::fs::IsFolder(folder)) return Fail("\"" + std::string(folder) + "\" is not a folder");
  std::string root(folder);
  while (!root.empty() && (root.back() == '\\' || root.back() == '/')) root.pop_back();

  std::vector<std::string> names;
  // Collects paths relative to root, which become the entry names. The listing is complete before
  // the first file is packed.
  std::function<void(const std::string&)> walk = [&](const std::string& rel) {
    std::string here = rel.empty() ? root : root + "\\" + rel;
    for (const auto& f : plat::fs::Find(here + "\\*")) {
      std::string name = rel.empty() ? f.name : rel + "\\" + f.name;
      if (f.folder)
        walk(name);
      else
        names.push_back(name);
    }
  };
  walk("");
  std::sort(names.begin(), names.end());

  // The archive may be written inside the folder it packs: never pack itself.
  auto self = [&](const std::string& path) {
    auto real = plat::fs::Resolve(path);
    return real == plat::fs::Resolve(base_ + ".sqp") || real == plat::fs::Resolve(base_ + ".sqi") ||
           (!tempData_.empty() && real == plat::fs::Resolve(tempData_));
  };
  std::vector<std::uint8_t> bytes;
  for (const auto& name : names) {
    std::string path = root + "\\" + name;
    // Checked file by file, since tempData_ may get its name from the first Add of this loop.
    if (self(path)) continue;
    if (!plat::fs::ReadWhole(path, bytes)) return Fail("cannot read \"" + path + "\"");
    if (!Add(name, bytes.data(), bytes.size(), method)) return false;
  }
  return true;
}

// Layout: the entry count, then for each entry a length byte, the name, three 32-bit numbers,
// flags and method. A three-character name makes a record of 1 + 3 + 12 + 2 = 18 bytes. The length
// byte limits names to 255 characters. Scrambling comes last and covers the count as well.
std::vector<std::uint8_t> PackWriter::BuildIndex(const std::vector<PackEntry>& entries) {
  std::vector<std::uint8_t> out;
  PutInt32(out, std::int32_t(entries.size()));
  for (const PackEntry& e : entries) {
    out.push_back(std::uint8_t(e.name.size()));
    out.insert(out.end(), e.name.begin(), e.name.end());
    PutInt32(out, e.offset);
    PutInt32(out, e.packedSize);
    PutInt32(out, e.unpackedSize);
    out.push_back(e.flags);
    out.push_back(e.method);
  }
  ScrambleBytes(out.data(), out.size(), kDataFileScrambleState);
  return out;
}

bool PackWriter::Finish() {
  if (failed_ || finished_) return false;
  if (!data_) {  // no entries: an empty data file still marks the archive
    PackArchive::MakeFolders(base_);
    tempData_ = plat::fs::TempNameFor(base_ + ".sqp");
    data_ = plat::fs::Open(tempData_, "wb");
    if (!data_) return Fail("cannot create a data file beside \"" + base_ + ".sqp\"");
  }
  const bool closed = SyncAndClose(data_);
  // The file is closed even when SyncAndClose reports failure; clearing the pointer keeps the
  // destructor from closing it twice.
  data_ = nullptr;
  if (!closed) return Fail("cannot write the data file");
  // Both files are complete on the disk before either replaces its old version.
  std::vector<std::uint8_t> index = BuildIndex(entries_);
  std::string tempIndex = plat::fs::TempNameFor(base_ + ".sqi");
  std::FILE* f = plat::fs::Open(tempIndex, "wb");
  bool written = f && std::fwrite(index.data(), 1, index.size(), f) == index.size();
  if (f) written = SyncAndClose(f) && written;
  if (!written) {
    plat::fs::Remove(tempIndex);
    return Fail("cannot write \"" + base_ + ".sqi\"");
  }
  // The pair is replaced by steps that a crash can cut anywhere: the old
  // index goes first, so that a new data file is never read through it (an
  // archive without its index stays closed), then the data file, and the new
  // index last, once the data it names is in place.
  const std::string dataPath = base_ + ".sqp", indexPath = base_ + ".sqi";
  SyncFolderOf(dataPath);
  bool replaced = !plat::fs::Exists(indexPath) || plat::fs::Remove(indexPath);
  if (replaced) SyncFolderOf(indexPath);
  // Each step runs only if those before it succeeded, so the new index is not put in place without
  // its data file.
  replaced = replaced && plat::fs::Rename(tempData_, dataPath);
  if (replaced) SyncFolderOf(dataPath);
  replaced = replaced && plat::fs::Rename(tempIndex, indexPath);
  SyncFolderOf(indexPath);
  if (!replaced) {
    plat::fs::Remove(tempIndex);
    LogMessage(5, "Pack \"%s\": cannot replace its files", base_.c_str());
    return Fail("cannot replace \"" + base_ + "\"");
  }
  finished_ = true;
  return true;
}
