// Running console lines in tests and reading what they printed.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "console/Console.h"

namespace sqtest {

// The lines the console printed while running one line (counted, not measured by the
// kept lines: the output keeps only its newest lines).
inline std::vector<std::string> Say(const char* line) {
  const std::uint64_t before = gConsole->LinesAdded();
  gConsole->Execute(line);
  const std::vector<ConsoleLine> lines = gConsole->Lines();
  const std::size_t added = std::size_t(std::min<std::uint64_t>(gConsole->LinesAdded() - before, lines.size()));
  std::vector<std::string> out;
  for (std::size_t i = lines.size() - added; i < lines.size(); ++i) out.push_back(lines[i].text);
  return out;
}

inline bool Has(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace sqtest
