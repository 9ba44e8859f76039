// Seeds made by the game's own writers inside the fuzz targets, with the
// same fixtures the targets read against. A target run with
// SQ_WRITE_SEEDS=DIR writes its seeds into DIR/<target>/ on its first input
// and ends (scripts/fuzz-seeds.sh runs them).
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/TextWriter.h"

namespace fuzz {

// The bytes a writer puts in a file, plain or scrambled.
template <class F>
std::string Written(bool scrambled, F&& write) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("sq_fuzz_seed_" + std::to_string(getpid()) + ".txt");
  {
    TextWriter w(path.string(), scrambled);
    write(w);
    w.Close();
  }
  std::ifstream f(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return bytes;
}

// What a writer writes, kept in memory (a round trip inside one input).
template <class F>
std::string WrittenText(F&& write) {
  std::string text;
  TextWriter w(&text);
  write(w);
  w.Close();
  return text;
}

// Writes the target's seeds and ends the process when SQ_WRITE_SEEDS is set.
// `make` fills (file name, bytes) pairs.
template <class F>
void WriteSeedsIfAsked(const char* target, F&& make) {
  const char* root = std::getenv("SQ_WRITE_SEEDS");
  if (!root || !*root) return;
  std::vector<std::pair<std::string, std::string>> seeds;
  make(seeds);
  const std::filesystem::path dir = std::filesystem::path(root) / target;
  std::filesystem::create_directories(dir);
  for (const auto& [name, bytes] : seeds) {
    std::ofstream f(dir / name, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
  }
  std::printf("%s: %d seeds in %s\n", target, int(seeds.size()), dir.string().c_str());
  std::fflush(stdout);
  std::_Exit(0);  // libFuzzer takes a plain exit for a crash
}

}  // namespace fuzz
