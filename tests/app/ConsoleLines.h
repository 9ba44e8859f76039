// Running console lines in tests and reading what they printed.
#pragma once
#include <string>
#include <vector>

#include "console/Console.h"

namespace sqtest {

// The lines the console printed while running one line.
inline std::vector<std::string> Say(const char* line) {
  const std::size_t before = gConsole->Lines().size();
  gConsole->Execute(line);
  std::vector<std::string> out;
  const std::vector<ConsoleLine> lines = gConsole->Lines();
  for (std::size_t i = before; i < lines.size(); ++i) out.push_back(lines[i].text);
  return out;
}

inline bool Has(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace sqtest
