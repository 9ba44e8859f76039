// Runs an sqtool command in-process and keeps what it printed.
#pragma once
#include <sstream>
#include <string>

#include "sqtool/Commands.h"

namespace tooltest {

struct ToolRun {
  int code;
  std::string out, err;
};

inline ToolRun Tool(const sqtool::Args& args) {
  std::ostringstream out, err;
  const int code = sqtool::RunTool(args, out, err);
  return {code, out.str(), err.str()};
}

}  // namespace tooltest
