#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "core/Scrambler.h"
#include "core/TextReader.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Encoding.h"
#include "sqtool/Commands.h"

namespace sqtool {
namespace {

// One line of output: game text is Windows-1251, the terminal UTF-8; control
// bytes are shown escaped so that every item stays on one line.
std::string Printable(const std::string& text) {
  std::string shown;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (u < 32 || u == 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      shown += hex;
    } else {
      shown += c;
    }
  }
  return plat::text::Cp1251ToUtf8(shown);
}

// Share of bytes that no keyword text holds (controls other than TAB, CR, LF).
double NonTextShare(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return 0;
  std::size_t n = 0;
  for (std::uint8_t b : bytes) n += (b < 0x20 && b != '\t' && b != '\r' && b != '\n') || b == 0x7F;
  return double(n) / double(bytes.size());
}

// Scrambled data looks like noise and turns into text when descrambled.
bool LooksScrambled(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!plat::fs::ReadWhole(path, bytes) || bytes.size() < 16) return false;
  if (NonTextShare(bytes) < 0.05) return false;
  ScrambleBytes(bytes.data(), bytes.size(), kDataFileScrambleState);
  return NonTextShare(bytes) < 0.01;
}

void TokensUsage(std::ostream& err) {
  err << "usage: sqtool tokens FILE [--scrambled]\n"
         "  prints the tokens the text reader sees, one a line, comments removed;\n"
         "  a token that starts with a quote is shown as the quoted text the reader takes\n"
         "  (\\r, \\n, \\t and \\xNN stand for control bytes)\n";
}

}  // namespace

int CmdTokens(const Args& args, std::ostream& out, std::ostream& err) {
  std::string path;
  bool scrambled = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--scrambled") {
      scrambled = true;
    } else if (!args[i].empty() && args[i][0] != '-' && path.empty()) {
      path = args[i];
    } else {
      TokensUsage(err);
      return 2;
    }
  }
  if (path.empty()) {
    TokensUsage(err);
    return 2;
  }
  if (!plat::fs::IsFile(path)) {
    err << "sqtool: cannot read '" << path << "'\n";
    return 1;
  }
  if (!scrambled && LooksScrambled(path)) {
    err << "sqtool: '" << path << "' looks scrambled (as the game's data trees are): add --scrambled\n";
    return 1;
  }
  TextReader reader;
  if (!reader.Open(path, scrambled)) {
    err << "sqtool: cannot read '" << path << "'\n";
    return 1;
  }
  for (;;) {
    std::string token = reader.PeekToken();
    if (token.empty()) break;  // tokens are empty only at the end of the data
    if (token[0] == '"') {
      reader.Rewind();
      out << '"' << Printable(reader.ReadQuoted('"')) << "\"\n";
    } else {
      reader.Commit();
      out << Printable(token) << '\n';
    }
  }
  if (reader.Failed()) {
    err << "sqtool: '" << path << "': a block comment is not closed, or the file could not be read to its end\n";
    return 1;
  }
  return 0;
}

}  // namespace sqtool
