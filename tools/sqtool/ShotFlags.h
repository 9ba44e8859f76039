// The words after a shot command's fixed arguments: flags that take a fixed
// number of values (a flag may come again; every use is kept, in order) and,
// for the commands that take the picture's size as two bare words, up to a
// given number of words that are no flag.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace sqtool {

struct ShotFlag {
  const char* name;  // as typed: "--exec"
  int values;        // words taken after it
};

class ShotFlags {
 public:
  // Reads args[from...]. False on an unknown flag, a flag short of its
  // values, or a bare word past `bareWords` (a bare word never starts "--").
  bool Parse(const std::vector<std::string>& args, std::size_t from, std::initializer_list<ShotFlag> flags,
             std::size_t bareWords);
  bool Has(const std::string& flag) const;
  // The first value of the flag's last use; `fallback` when it was not given.
  std::string Value(const std::string& flag, const std::string& fallback = "") const;
  // The values of each use of the flag, in the order given.
  std::vector<std::vector<std::string>> Uses(const std::string& flag) const;
  const std::vector<std::string>& Bare() const { return bare_; }

 private:
  std::vector<std::pair<std::string, std::vector<std::string>>> given_;
  std::vector<std::string> bare_;
};

}  // namespace sqtool
