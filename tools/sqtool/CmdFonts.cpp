/*
 * Rasterises font sets and stores them as loose files in an existing folder or as one pack
 * archive. The table, from the --ini file or the built-in text, is parsed into blocks, and each
 * block becomes a named byte array. Paths are turned into code page 1251 for the file calls and
 * back into UTF-8 for messages.
 */
#include <ostream>
#include <string>
#include <vector>

#include "core/TextReader.h"
#include "packages/PackWriter.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Encoding.h"
#include "render/FontMaker.h"
#include "sqtool/Commands.h"

namespace sqtool {
namespace {

constexpr const char* kFontsUsage =
    "usage: sqtool fonts OUT [--ini FILE]   rasterise the font sets\n"
    "  OUT an existing folder: the members Fonts_<set>.fnt are written into it;\n"
    "  otherwise OUT is a pack archive base (OUT.sqp + OUT.sqi, e.g. GAME/Fonts).\n"
    "  FILE lists RESOLUTION blocks of eleven Font \"face\" size flags lines (FontMaker.ini);\n"
    "  without it the built-in table is used.\n";

std::string FontGamePath(const std::string& arg) { return plat::text::Utf8ToCp1251(arg); }

// The length test comes first because the subtraction would wrap around for a string shorter than
// the tail.
bool EndsWith(const std::string& s, const char* tail) {
  const std::string t = tail;
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

int CmdFonts(const Args& args, std::ostream& out, std::ostream& err) {
  std::string ini;
  if (args.size() == 4 && args[2] == "--ini") {
    ini = args[3];
  } else if (args.size() != 2) {
    err << kFontsUsage;
    return 2;
  }
  std::vector<FontMakerBlock> blocks;
  std::string error;
  {
    TextReader reader;
    std::string text;
    if (!ini.empty()) {
      if (!reader.Open(FontGamePath(ini), false)) {
        err << "sqtool: cannot read '" << ini << "'\n";
        return 1;
      }
    } else {
      text = DefaultFontMakerText();
      reader.OpenMemory(text.data(), text.size(), false);
    }
    // The flag names must be known to the reader before parsing; each is a separate bit.
    reader.DefineInt("BOLD", 1);
    reader.DefineInt("ITALIC", 2);
    reader.DefineInt("FRAMED", 4);
    if (!ParseFontMaker(reader, blocks, error)) {
      err << "sqtool: " << (ini.empty() ? "built-in table" : ini) << ": " << error << "\n";
      return 1;
    }
  }

  // Every set is made in memory before anything is written, so a set that fails leaves the output
  // untouched.
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> members;
  for (const FontMakerBlock& block : blocks) {
    std::vector<std::uint8_t> bytes;
    if (!MakeFontSet(block, bytes, error)) {
      err << "sqtool: set " << block.name << ": " << error << "\n";
      return 1;
    }
    members.emplace_back(block.MemberName(), std::move(bytes));
  }

  std::string target = FontGamePath(args[1]);
  if (plat::fs::IsFolder(target)) {
    for (const auto& [name, bytes] : members) {
      std::string path = target + "\\" + name;
      if (!plat::fs::WriteAtomic(path, bytes.data(), bytes.size())) {
        err << "sqtool: cannot write '" << plat::text::Cp1251ToUtf8(path) << "'\n";
        return 1;
      }
      out << name << ": " << bytes.size() << " bytes\n";
    }
    return 0;
  }
  // Either archive file may be named in place of the base: "Fonts.sqp" and "Fonts.sqi" both become
  // "Fonts". The match is case-sensitive.
  if (EndsWith(target, ".sqp") || EndsWith(target, ".sqi")) target.resize(target.size() - 4);
  PackWriter pack(target);
  // A failed Add only ends the loop; Finish is called regardless, and its result decides between
  // the error and the listing.
  for (const auto& [name, bytes] : members)
    if (!pack.Add(name, bytes.data(), bytes.size())) break;
  if (!pack.Finish()) {
    err << "sqtool: " << plat::text::Cp1251ToUtf8(pack.Error()) << "\n";
    return 1;
  }
  for (const auto& [name, bytes] : members) out << name << ": " << bytes.size() << " bytes\n";
  out << plat::text::Cp1251ToUtf8(target) << ".sqp: " << members.size() << " entries\n";
  return 0;
}

}  // namespace sqtool
