/*
 * Prints the contents of a .x file or writes it again as text or binary. Both jobs first load the
 * whole file into a document, which is then either dumped to the output stream or encoded and
 * saved. Bad arguments give exit code 2, a failed read or write 1.
 */
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/fs/FileSystem.h"
#include "platform/xfile/XFile.h"
#include "sqtool/Commands.h"

namespace sqtool {
namespace {

void XUsage(std::ostream& err) {
  err << "usage: sqtool x dump FILE [--all]\n"
         "       sqtool x convert IN OUT --text|--binary [--double]\n"
         "  dump: the templates and data objects of a .x file (--all: every value)\n"
         "  convert: writes the file again in the other form (--double: 64-bit floats)\n";
}

// Reports the failure itself, so callers just return. doc is fit for use only after true.
bool LoadXFile(const std::string& path, plat::xfile::Document& doc, std::ostream& err) {
  std::vector<std::uint8_t> bytes;
  if (!plat::fs::IsFile(path) || !plat::fs::ReadWhole(path, bytes)) {
    err << "sqtool: cannot read '" << path << "'\n";
    return false;
  }
  std::string error;
  if (!plat::xfile::Read(bytes.data(), bytes.size(), doc, &error)) {
    err << "sqtool: " << path << ": " << error << "\n";
    return false;
  }
  return true;
}

}  // namespace

int CmdX(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() >= 3 && args[1] == "dump" && (args.size() == 3 || (args.size() == 4 && args[3] == "--all"))) {
    plat::xfile::Document doc;
    if (!LoadXFile(args[2], doc, err)) return 1;
    // The largest size_t lifts the limit for --all; otherwise the limit passed is 12.
    out << plat::xfile::Dump(doc, args.size() == 4 ? std::size_t(-1) : 12);
    return 0;
  }
  if (args.size() >= 5 && args[1] == "convert") {
    plat::xfile::WriteOptions options;
    // A form must be named, as there is no default; if both are given, the last one wins.
    bool form = false;
    for (std::size_t i = 4; i < args.size(); ++i) {
      if (args[i] == "--text" || args[i] == "--binary") {
        options.binary = args[i] == "--binary";
        form = true;
      } else if (args[i] == "--double") {
        options.doubles = true;
      } else {
        XUsage(err);
        return 2;
      }
    }
    if (!form) {
      XUsage(err);
      return 2;
    }
    plat::xfile::Document doc;
    if (!LoadXFile(args[2], doc, err)) return 1;
    const auto bytes = plat::xfile::Write(doc, options);
    // The input is fully in memory by now, so IN and OUT may name the same file.
    if (!plat::fs::WriteAtomic(args[3], bytes.data(), bytes.size())) {
      err << "sqtool: cannot write '" << args[3] << "'\n";
      return 1;
    }
    return 0;
  }
  XUsage(err);
  return 2;
}

}  // namespace sqtool
