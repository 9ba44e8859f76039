#include <ostream>

#include "sqtool/Commands.h"

namespace sqtool {

int CmdPack(const Args&, std::ostream&, std::ostream& err) {
  err << "sqtool: not built yet\n";
  return 2;
}

}  // namespace sqtool
