// data/layout.txt and the kinds of game files.
#include <charconv>
#include <set>

#include "core/TextReader.h"
#include "demo/BuildSupport.h"
#include "demo/Builder.h"
#include "platform/text/Encoding.h"

namespace demo {

// A dot counts only after the last slash: "Media.pack\DEMO" has no extension and is not binary,
// while "Media.pack\DEMO.SQP" is. Case does not matter.
bool IsBinaryFile(std::string_view gamePath) {
  static const std::set<std::string> kBinary = {"wav", "tga", "bmp", "jpg", "png", "mp3", "bin", "sqp",
                                                "sqi", "bik", "gen", "pht", "cht", "rht", "sym"};
  std::size_t dot = gamePath.find_last_of('.');
  std::size_t slash = gamePath.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  return kBinary.count(plat::text::AsciiLower(gamePath.substr(dot + 1))) != 0;
}

// Plain entries are tested first, so they make exceptions inside a scrambled folder. A path that
// matches neither list is not scrambled.
bool GameLayout::IsScrambled(std::string_view gamePath) const {
  std::string p = plat::text::AsciiLower(Backslashed(gamePath));
  for (const std::string& x : plain)
    if (p == plat::text::AsciiLower(x)) return false;
  for (const std::string& s : scrambled) {
    std::string l = plat::text::AsciiLower(s);
    // An entry ending in a backslash covers everything below that folder; without one it must
    // equal the whole path.
    if (!l.empty() && l.back() == '\\' ? p.rfind(l, 0) == 0 : p == l) return true;
  }
  return false;
}

// Reads key and value pairs until the text ends, appending to the lists in `layout`. On an error
// the entries read so far remain there, so a caller must go by the return value.
bool LoadLayout(const std::string& hostPath, GameLayout& layout, std::string& error) {
  TextReader r;
  if (!r.Open(hostPath, false)) {
    error = hostPath + ": cannot be read";
    return false;
  }
  // Looks at the next token and rewinds before reading it, so a missing quote is reported together
  // with what stood there.
  auto quoted = [&](const std::string& key, std::string& out) {
    std::string next = r.PeekToken();
    r.Rewind();
    if (next.empty() || next[0] != '"') {
      error = hostPath + ": " + key + " takes a quoted text, found '" + next + "'";
      return false;
    }
    out = Backslashed(r.ReadQuoted());
    return true;
  };
  while (!r.AtEnd()) {
    std::string key = r.ReadToken();
    if (key.empty()) break;
    std::string value;
    if (key == "Folder" || key == "Scrambled" || key == "Plain" || key == "Pack") {
      if (!quoted(key, value)) return false;
      // Paths must be relative. Two dots in a row are refused anywhere, even within a name such as
      // "a..b".
      if (value.empty() || value.find("..") != std::string::npos || value[0] == '\\') {
        error = hostPath + ": bad path '" + value + "' after " + key;
        return false;
      }
      if (key == "Folder") layout.folders.push_back(value);
      if (key == "Scrambled") layout.scrambled.push_back(value);
      if (key == "Plain") layout.plain.push_back(value);
      if (key == "Pack") layout.packs.push_back(value);
    } else if (key == "Copy") {
      std::string from, to;
      if (!quoted(key, from) || !quoted(key, to)) return false;
      // The source only has to be non-empty; the target follows the same path rules as above.
      if (from.empty() || to.empty() || to.find("..") != std::string::npos || to[0] == '\\') {
        error = hostPath + ": bad Copy";
        return false;
      }
      layout.copies.emplace_back(from, to);
    } else if (key == "Format") {
      std::string num = r.ReadToken();
      int id = -1;
      auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), id);
      // Parsing must use up the whole token, so "12a" is refused and not read as 12.
      if (ec != std::errc() || p != num.data() + num.size() || id < 0 || id > 1023) {
        error = hostPath + ": Format takes a string number 0..1023, found '" + num + "'";
        return false;
      }
      // The quote check is repeated here because `quoted` would pass the text through Backslashed,
      // and placeholders are not a path.
      std::string next = r.PeekToken();
      r.Rewind();
      if (next.empty() || next[0] != '"') {
        error = hostPath + ": Format " + num + " takes its placeholders in quotes";
        return false;
      }
      layout.formats.push_back({id, Placeholders(r.ReadQuoted())});
    } else {
      error = hostPath + ": unknown key '" + key + "'";
      return false;
    }
  }
  return true;
}

}  // namespace demo
