/*
 * Creates, lists and unpacks pack archives, each a .sqp file with its .sqi index. CmdPack chooses
 * the handler by the second word and passes the argument list on unchanged, so the handlers' own
 * operands start at index 2. Listing and extracting share OpenArchive, which fills a PackArchive
 * local to the handler, while creation runs through a PackWriter. Paths and entry names are
 * converted to Windows-1251 on the way in, and archive names back to UTF-8 for printing. Handlers
 * return 2 for wrong usage, 1 for failed work and 0 for success.
 */
#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>

#include "packages/PackArchive.h"
#include "packages/PackWriter.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Encoding.h"
#include "sqtool/Commands.h"

namespace sqtool {
namespace {

constexpr const char* kPackUsage =
    "usage: sqtool pack create BASE DIR [--method M]       pack every file below DIR into BASE.sqp and BASE.sqi\n"
    "                                                      (M: 4 unary LZSS, the default; 1 Huffman LZSS; 0 stored)\n"
    "       sqtool pack list BASE                          list the entries of BASE\n"
    "       sqtool pack extract BASE ENTRY OUT             unpack ENTRY to the file OUT (or into the folder OUT);\n"
    "                                                      ENTRY * unpacks every entry below the folder OUT\n"
    "  BASE may also be named by its .sqi or .sqp file\n";

// "media1", "media1.sqi" and "media1.SQP" all name the archive "media1".
std::string PackBaseOf(const std::string& arg) {
  // More than four characters are required so that a name remains after the cut: a bare .sqi is
  // returned as it stands.
  if (arg.size() > 4) {
    const std::string ext = plat::text::AsciiLower(arg.substr(arg.size() - 4));
    if (ext == ".sqi" || ext == ".sqp") return arg.substr(0, arg.size() - 4);
  }
  return arg;
}

// Command-line words are UTF-8; the game's paths are Windows-1251.
std::string PackGamePath(const std::string& arg) { return plat::text::Utf8ToCp1251(arg); }
std::string Shown(const std::string& gameText) { return plat::text::Cp1251ToUtf8(gameText); }

int PackUsage(std::ostream& err) {
  err << kPackUsage;
  return 2;
}

int Create(const Args& args, std::ostream& out, std::ostream& err) {
  int method = 4;
  if (args.size() == 6 && args[4] == "--method") {
    const std::string& m = args[5];
    // Exactly one character is taken, so the subtraction below gives its value: 4 is accepted, 04
    // is not.
    if (m.size() != 1 || m[0] < '0' || m[0] > '4') {
      err << "sqtool: method must be 0, 1, 2, 3 or 4\n";
      return 2;
    }
    method = m[0] - '0';
  } else if (args.size() != 4) {
    return PackUsage(err);
  }
  std::string base = PackGamePath(args[2]), dir = PackGamePath(args[3]);
  if (!plat::fs::IsFolder(dir)) {
    err << "sqtool: '" << args[3] << "' is not a folder\n";
    return 1;
  }
  PackWriter w(base);
  // Finish runs only when AddFolder succeeded; a failure of either is reported through w.Error().
  if (!w.AddFolder(dir, method) || !w.Finish()) {
    err << "sqtool: " << Shown(w.Error()) << "\n";
    return 1;
  }
  out << args[2] << ".sqp: " << w.Entries().size() << " entries\n";
  return 0;
}

bool OpenArchive(const std::string& arg, PackArchive& a, std::ostream& err) {
  // base stays in UTF-8 for the messages; only the copy handed to Open is converted.
  std::string base = PackBaseOf(arg);
  if (a.Open(PackGamePath(base))) return true;
  // The logged reason can be empty; the message then names the .sqp file as absent.
  std::string why = LoggedReason();
  if (why.empty()) why = "no " + base + ".sqp";
  err << "sqtool: cannot open the pack archive '" << base << "' (" << base << ".sqp with " << base << ".sqi): " << why
      << "\n";
  return false;
}

int ListPack(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 3) return PackUsage(err);
  PackArchive a;
  if (!OpenArchive(args[2], a, err)) return 1;
  out << "  unpacked     packed  method  flags  name\n";
  for (const PackEntry& e : a.Entries()) {
    // The buffer holds only the four numbers. The name is streamed separately, as its length has
    // no fixed limit.
    char line[96];
    std::snprintf(line, sizeof line, "%10d %10d  method %d  flags %d  ", e.unpackedSize, e.packedSize, e.method,
                  e.flags);
    out << line << Shown(e.name) << "\n";
  }
  return 0;
}

int Extract(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 5) return PackUsage(err);
  PackArchive a;
  if (!OpenArchive(args[2], a, err)) return 1;
  std::string entry = PackGamePath(args[3]), target = PackGamePath(args[4]);
  if (entry == "*") {
    // Entry names were checked when the index was read: none leaves the folder.
    if (!plat::fs::MakeFolder(target) || !a.ExtractAll(target + "\\")) {
      err << "sqtool: not every entry could be unpacked: " << LoggedReason() << "\n";
      return 1;
    }
    out << args[4] << ": " << a.Count() << " entries unpacked\n";
    return 0;
  }
  // Looked up before the target is examined, so an unknown entry gets its own message and e is
  // valid for the name below.
  const PackEntry* e = a.Find(entry);
  if (!e) {
    err << "sqtool: '" << args[3] << "' is not in " << PackBaseOf(args[2]) << "\n";
    return 1;
  }
  // With an existing folder as target, the file takes the last part of the entry's name:
  // maps\a.txt into out becomes out\a.txt. A name without a separator is used whole.
  if (plat::fs::IsFolder(target)) {
    std::size_t cut = e->name.find_last_of("\\/");
    target += "\\" + (cut == std::string::npos ? e->name : e->name.substr(cut + 1));
  }
  if (!a.ExtractToFile(entry, target)) {
    err << "sqtool: cannot unpack '" << args[3] << "' to '" << Shown(target) << "': " << LoggedReason() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int CmdPack(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() >= 2) {
    if (args[1] == "create") return Create(args, out, err);
    if (args[1] == "list") return ListPack(args, out, err);
    if (args[1] == "extract") return Extract(args, out, err);
  }
  return PackUsage(err);
}

}  // namespace sqtool
