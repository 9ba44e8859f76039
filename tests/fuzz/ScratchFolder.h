// A folder of this process for fuzz targets that write their input out as
// files on every run: in memory (/dev/shm) where there is one, since a disk
// folder makes such targets a hundred times slower. Removed at exit.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <string>

namespace fuzzsupport {
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name) {
    std::error_code ec;
    std::filesystem::path root = "/dev/shm";
    if (!std::filesystem::is_directory(root, ec)) root = std::filesystem::temp_directory_path();
    path = root / (name + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path, ec);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};
}  // namespace fuzzsupport
