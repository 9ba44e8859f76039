// For readers that take a file by name: the input is written into a private
// temporary folder, which the target works in; the folder goes at exit. It
// lies in memory (/dev/shm) where there is one: a file written and read on
// every run of a disk folder makes a target several times slower.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz {

// The process's folder, made and entered on first use.
class TempFolder {
 public:
  TempFolder() {
    std::error_code ec;
    const std::string root = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
    std::string dir = root + "/sqfuzz_XXXXXX";
    if (mkdtemp(dir.data()) && chdir(dir.c_str()) == 0) path_ = dir;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  bool Entered() const { return !path_.empty(); }

 private:
  std::string path_;
};

inline void EnterTempFolder() {
  static const TempFolder folder;
  if (!folder.Entered()) __builtin_trap();
}

inline void WriteInput(const char* name, const std::uint8_t* data, std::size_t size) {
  EnterTempFolder();
  FILE* f = std::fopen(name, "wb");
  if (!f) __builtin_trap();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace fuzz
