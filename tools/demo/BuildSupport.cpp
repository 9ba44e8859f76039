/*
 * Moves host files in and out as whole byte vectors, lists source folders, and checks or parses
 * the text that the demo builder works from. WriteBuiltFiles turns game paths into paths below a
 * folder and hands the bytes to WriteHost. ParseFontMakerSource and WriteBuiltFiles give an error
 * text; ValidUtf8 gives a position instead. No function here keeps state between calls.
 */
#include "demo/BuildSupport.h"

#include <algorithm>
#include <fstream>

#include "core/TextReader.h"
#include "demo/Recipes.h"
#include "render/FontMaker.h"

namespace fs = std::filesystem;

namespace demo {

const char* const kBuilderVersion = "demo-5";
const char* const kFontMakerSource = "fonts/FontMaker.ini";

bool ParseFontMakerSource(const std::vector<std::uint8_t>& bytes, std::vector<FontMakerBlock>& blocks,
                          std::string& error) {
  // The flag names are defined before ParseFontMaker runs, because it reads the table through this
  // same reader.
  TextReader reader(bytes.data(), bytes.size(), false);
  reader.DefineInt("BOLD", kFontBold);
  reader.DefineInt("ITALIC", kFontItalic);
  reader.DefineInt("FRAMED", kFontFramed);
  return ParseFontMaker(reader, blocks, error);
}
std::string Backslashed(std::string_view s) {
  std::string out(s);
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

bool ReadHost(const fs::path& p, std::vector<std::uint8_t>& out) {
  // Opened at the end, so that tellg gives the size before the buffer is made; seekg then goes
  // back for the read.
  std::ifstream in(p, std::ios::binary | std::ios::ate);
  if (!in) return false;
  std::streamoff size = in.tellg();
  if (size < 0) return false;
  out.resize(static_cast<std::size_t>(size));
  in.seekg(0);
  return size == 0 || bool(in.read(reinterpret_cast<char*>(out.data()), size));
}

bool WriteBuiltFiles(const fs::path& dir, const std::vector<BuiltFile>& files, std::string& error,
                     const std::string& pack) {
  for (const BuiltFile& f : files) {
    // An empty `pack` lets files of packs and loose files through alike; a named one also leaves
    // out the loose files, whose own pack is empty.
    if (!pack.empty() && f.pack != pack) continue;
    std::string rel = f.gamePath;
    std::replace(rel.begin(), rel.end(), '\\', '/');
    if (!rel.empty() && rel.back() == '.') rel.pop_back();
    if (!WriteHost(dir / rel, f.bytes)) {
      error = "cannot write " + (dir / rel).string();
      return false;
    }
  }
  return true;
}

bool WriteHost(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  fs::path tmp = p;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Flushed by hand so that a full disk is seen here; the destructor of the stream would swallow
    // the error.
    if (!out.flush()) return false;
  }
  fs::rename(tmp, p, ec);
  if (ec) fs::remove(tmp, ec);
  return !ec;
}

bool ValidUtf8(const std::vector<std::uint8_t>& s, std::size_t& badAt) {
  for (std::size_t i = 0; i < s.size();) {
    std::uint8_t c = s[i];
    int extra = c < 0x80 ? 0 : (c & 0xe0) == 0xc0 ? 1 : (c & 0xf0) == 0xe0 ? 2 : (c & 0xf8) == 0xf0 ? 3 : -1;
    // Lead bytes c0 and c1 could only spell values below 0x80 in two bytes and are refused. The
    // last test catches a sequence cut off by the end of the data.
    if (extra < 0 || (extra == 1 && c < 0xc2) || i + std::size_t(extra) >= s.size()) {
      badAt = i;
      return false;
    }
    for (int k = 1; k <= extra; ++k)
      if ((s[i + std::size_t(k)] & 0xc0) != 0x80) {
        badAt = i;
        return false;
      }
    i += std::size_t(extra) + 1;
  }
  return true;
}

std::vector<std::string> ListFiles(const fs::path& root) {
  std::vector<std::string> out;
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return out;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::string rel = fs::relative(it->path(), root, ec).generic_string();
    std::string name = it->path().filename().string();
    // Editor leftovers are not sources.
    if (name.empty() || name[0] == '.' || name.back() == '~') continue;
    out.push_back(rel);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string Placeholders(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 1 < text.size() && text[i + 1] == '%') {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < text.size() && std::string_view("-+ #0123456789.hlLqjzt").find(text[j]) != std::string_view::npos) ++j;
    // Flags, width, precision and length are already stepped over, so "%-5ld" is noted as "%d".
    std::string conv = "%";
    if (j < text.size()) conv += text[j];
    if (!out.empty()) out += ' ';
    out += conv;
    i = j;
  }
  return out;
}

}  // namespace demo
