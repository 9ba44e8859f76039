// The replay program: runs one fuzz target, as libFuzzer would, on the empty
// input and then on every file named (a folder: every file in it, in name
// order), once each. A crash, a trap or a sanitizer report ends it with
// that input's name printed last; otherwise it exits 0. --corpus ROOT adds
// the folder ROOT/TARGET when there is one (CTest names the corpus root, so
// that a target's first seeds need no new configure).
//   tests_fuzz_replay TARGET [--corpus ROOT] [FILE|FOLDER]...
//   tests_fuzz_replay --list
#include "support/FuzzReplay.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// Shared by every target (support/FuzzInit.cpp): keeps the log quiet and
// makes the paths on the command line absolute.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace stdfs = std::filesystem;

const FuzzTarget* FindFuzzTarget(const char* name) {
  for (std::size_t i = 0; i < kFuzzTargetCount; ++i)
    if (std::strcmp(kFuzzTargets[i].name, name) == 0) return &kFuzzTargets[i];
  return nullptr;
}

// A folder's files, sorted by name.
void CollectFolder(const stdfs::path& folder, std::vector<stdfs::path>& out) {
  std::error_code ec;
  std::vector<stdfs::path> files;
  for (const stdfs::directory_entry& e : stdfs::directory_iterator(folder, ec))
    if (e.is_regular_file(ec)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  out.insert(out.end(), files.begin(), files.end());
}

// The inputs named: files as given, folders' files sorted by name.
bool CollectReplayInputs(const char* target, int argc, char** argv, std::vector<stdfs::path>& out) {
  for (int i = 2; i < argc; ++i) {
    std::error_code ec;
    if (std::strcmp(argv[i], "--corpus") == 0 && i + 1 < argc) {
      const stdfs::path seeds = stdfs::path(argv[++i]) / target;
      if (!stdfs::is_directory(seeds, ec)) {
        std::fprintf(stderr, "%s: no seeds in '%s'\n", target, seeds.c_str());
        continue;
      }
      CollectFolder(seeds, out);
      continue;
    }
    if (argv[i][0] == '-') continue;  // libFuzzer-style flags (FuzzInit adds one)
    const stdfs::path p = argv[i];
    if (stdfs::is_directory(p, ec)) {
      CollectFolder(p, out);
    } else if (stdfs::is_regular_file(p, ec)) {
      out.push_back(p);
    } else {
      std::fprintf(stderr, "tests_fuzz_replay: no file or folder '%s'\n", argv[i]);
      return false;
    }
  }
  return true;
}

// One input in a buffer of exactly its size, as libFuzzer hands it over, so
// that a read past the end is caught.
void ReplayOne(const FuzzTarget& t, const std::string& bytes) {
  std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[bytes.size()]);
  std::memcpy(data.get(), bytes.data(), bytes.size());
  t.testOneInput(data.get(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--list") == 0) {
    for (std::size_t i = 0; i < kFuzzTargetCount; ++i) std::printf("%s\n", kFuzzTargets[i].name);
    return 0;
  }
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: tests_fuzz_replay TARGET [--corpus ROOT] [FILE|FOLDER]...\n       tests_fuzz_replay --list\n");
    return 2;
  }
  const FuzzTarget* target = FindFuzzTarget(argv[1]);
  if (!target) {
    std::fprintf(stderr, "tests_fuzz_replay: no fuzz target '%s' (--list names them)\n", argv[1]);
    return 2;
  }
  LLVMFuzzerInitialize(&argc, &argv);
  if (target->initialize) target->initialize(&argc, &argv);
  std::vector<stdfs::path> inputs;
  if (!CollectReplayInputs(target->name, argc, argv, inputs)) return 2;

  const auto start = std::chrono::steady_clock::now();
  std::fprintf(stderr, "%s: the empty input\n", target->name);
  ReplayOne(*target, std::string());
  std::vector<std::string> corpus;
  corpus.reserve(inputs.size());
  for (const stdfs::path& p : inputs) {
    std::ifstream f(p, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (!f.good() && !f.eof()) {
      std::fprintf(stderr, "tests_fuzz_replay: cannot read '%s'\n", p.c_str());
      return 2;
    }
    std::fprintf(stderr, "%s: %s (%zu bytes)\n", target->name, p.c_str(), bytes.size());
    ReplayOne(*target, bytes);
    corpus.push_back(std::move(bytes));
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: %zu seeds and the empty input replayed in %.2f s\n", target->name, inputs.size(), seconds);
  if (corpus.empty()) return 0;
  // The fuzzer's pace once set up: the seeds again, in whole rounds, for
  // about a quarter of a second. Printed, not checked: a loaded machine
  // would fail a bound at random.
  constexpr double kRateSeconds = 0.25;
  std::size_t runs = 0;
  const auto rateStart = std::chrono::steady_clock::now();
  double spent = 0;
  do {
    for (const std::string& bytes : corpus) ReplayOne(*target, bytes);
    runs += corpus.size();
    spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - rateStart).count();
  } while (spent < kRateSeconds);
  std::printf("%s: %.0f inputs/s on its seeds (%zu runs)\n", target->name, double(runs) / spent, runs);
  return 0;
}
