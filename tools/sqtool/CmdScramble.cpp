#include <cstdint>
#include <ostream>
#include <vector>

#include "core/Scrambler.h"
#include "platform/fs/FileSystem.h"
#include "sqtool/Commands.h"

namespace sqtool {

// scramble IN OUT / unscramble IN OUT: the same operation both ways, from the
// data-file start state. OUT is replaced only when it was written completely.
int CmdScramble(const Args& args, std::ostream&, std::ostream& err) {
  if (args.size() != 3) {
    err << "usage: sqtool " << (args.empty() ? "scramble" : args[0]) << " IN OUT\n";
    return 2;
  }
  std::vector<std::uint8_t> bytes;
  if (!plat::fs::IsFile(args[1]) || !plat::fs::ReadWhole(args[1], bytes)) {
    err << "sqtool: cannot read '" << args[1] << "'\n";
    return 1;
  }
  ScrambleBytes(bytes.data(), bytes.size(), kDataFileScrambleState);
  if (!plat::fs::WriteAtomic(args[2], bytes.data(), bytes.size())) {
    err << "sqtool: cannot write '" << args[2] << "'\n";
    return 1;
  }
  return 0;
}

}  // namespace sqtool
