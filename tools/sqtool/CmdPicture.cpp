// sqtool picture: what the game makes of a picture file (BMP, TGA, JPEG, or a
// picture layout's block over its master picture), and the same as a PNG.
#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "render/Picture.h"
#include "render/Texture.h"
#include "sqtool/Commands.h"

namespace sqtool {
namespace {

// Reads one picture file the way the game does, then either describes it in a line or writes it
// out as a PNG. CmdPicture sorts the arguments and hands the path to LoadPicture, which passes a
// plain picture to ReadPicture, or for a layout picks a block, loads the master by calling itself
// and copies the block out. The reason for a refusal comes back in `why`, taken from LoggedReason
// when that has text. Exit codes are 2 for bad usage, 1 for a failed load, encode or write, and 0
// otherwise.
void PictureUsage(std::ostream& err) {
  err << "usage: sqtool picture info FILE [--screen W H] [--language L]\n"
         "       sqtool picture convert IN OUT.png [--screen W H] [--language L]\n"
         "  FILE  a .bmp, .tga, .jpg or a picture layout (.sqb): the block the game takes\n"
         "        for that screen (default 800 600) over its master picture\n";
}

// Only a failed open returns false. An empty file gives true with `out` empty, so the caller
// checks sizes before it looks at single bytes.
bool ReadFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

// The name alone decides, in any letter case, and something must stand before the extension:
// "a.SQB" is a layout, ".sqb" is not.
bool IsLayout(const std::string& path) {
  return path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".sqb") == 0;
}

// The picture as the game reads it; a layout's block is cut out of its master.
// `about` gets what the file is; false with `why` when refused.
bool LoadPicture(const std::string& path, int screenW, int screenH, const std::string& language, Picture& out,
                 std::string& about, std::string& why) {
  std::vector<std::uint8_t> bytes;
  if (!ReadFileBytes(path, bytes)) {
    why = "cannot read " + path;
    return false;
  }
  if (!IsLayout(path)) {
    // The label comes from the first two bytes, not from the extension. What starts like neither a
    // BMP nor a JPEG is called TGA, a format without a signature at its start.
    const bool bmp = bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
    const bool jpeg = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
    about = bmp ? "BMP" : jpeg ? "JPEG" : "TGA";
    // A BMP keeps its bit count in bytes 28 and 29, low byte first, so 24 and 0 give 24 bits; the
    // size test makes sure both bytes exist.
    if (bmp && bytes.size() >= 30) about += ", " + std::to_string(bytes[28] | (bytes[29] << 8)) + " bits";
    if (!bmp && !jpeg && bytes.size() >= 18) about += ", " + std::to_string(bytes[16]) + " bits";
    if (!ReadPicture(bytes.data(), bytes.size(), path, out)) {
      why = LoggedReason();
      if (why.empty()) why = "not a picture the game reads";
      return false;
    }
    return true;
  }
  // The master is named from the layout's folder, which the choice puts before it.
  std::string folder = std::filesystem::path(path).parent_path().string();
  // A layout given without a folder keeps an empty prefix; adding the slash there would turn a
  // relative master into a path from the root.
  if (!folder.empty()) folder += '/';
  PictureLayoutChoice choice;
  if (!ChoosePictureLayout(bytes.data(), bytes.size(), folder, screenW, screenH, language, choice)) {
    why = LoggedReason();
    if (why.empty())
      why = "no block of the layout is taken for " + std::to_string(screenW) + "x" + std::to_string(screenH);
    return false;
  }
  // Slashes are turned in a copy, so messages still name the master as the choice gave it.
  std::string master = choice.master;
  for (char& c : master)
    if (c == '\\') c = '/';
  Picture whole;
  std::string masterAbout;
  if (!LoadPicture(master, screenW, screenH, language, whole, masterAbout, why)) {
    why = "master " + choice.master + ": " + why;
    return false;
  }
  const int x0 = int(choice.startX), y0 = int(choice.startY);
  const int w = int(choice.width), h = int(choice.height);
  // The block must lie wholly inside the master, because the copy below reads every pixel of it.
  // With a master 800 wide, a start of 700 and a width of 100 just fits (800), while a width of
  // 101 is refused.
  if (x0 < 0 || y0 < 0 || w <= 0 || h <= 0 || x0 + w > whole.width || y0 + h > whole.height) {
    why =
        "the block lies outside its master (" + std::to_string(whole.width) + "x" + std::to_string(whole.height) + ")";
    return false;
  }
  out.width = w;
  out.height = h;
  out.hasAlpha = whole.hasAlpha;
  out.pixels.resize(std::size_t(w) * std::size_t(h));
  // Both pictures are addressed from their own corner: in a block 100 wide, x 3 and y 2 land at
  // index 203 and come from the master at (x0 + 3, y0 + 2).
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] = whole.At(x0 + x, y0 + y);
  char block[160];
  std::snprintf(block, sizeof block, "layout, block %d %d %d %d of %s (%s), scale %g %g", x0, y0, w, h,
                choice.master.c_str(), masterAbout.c_str(), double(choice.scaleX), double(choice.scaleY));
  about = block;
  return true;
}

}  // namespace

int CmdPicture(const Args& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> words;
  int screenW = 800, screenH = 600;
  std::string language;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--screen" && i + 2 < args.size()) {
      screenW = std::atoi(args[i + 1].c_str());
      screenH = std::atoi(args[i + 2].c_str());
      i += 2;
      // atoi gives 0 for text that is no number, so "--screen a b" ends here as bad usage too.
      if (screenW <= 0 || screenH <= 0 || screenW > 16384 || screenH > 16384) return PictureUsage(err), 2;
    } else if (args[i] == "--language" && i + 1 < args.size()) {
      language = args[++i];
    } else if (!args[i].empty() && args[i][0] != '-') {
      words.push_back(args[i]);
    } else {
      return PictureUsage(err), 2;
    }
  }
  // The word count must match exactly, so a missing or extra file name gives the usage text
  // instead of being ignored.
  const bool info = words.size() == 2 && words[0] == "info";
  const bool convert = words.size() == 3 && words[0] == "convert";
  if (!info && !convert) return PictureUsage(err), 2;
  Picture picture;
  std::string about, why;
  LoggedReason();  // nothing logged before this command is its reason
  if (!LoadPicture(words[1], screenW, screenH, language, picture, about, why)) {
    err << "picture: " << words[1] << " is refused: " << why << "\n";
    return 1;
  }
  if (info) {
    out << words[1] << ": " << about << ", " << picture.width << "x" << picture.height
        << (picture.hasAlpha ? ", alpha" : ", no alpha") << "\n";
    return 0;
  }
  std::vector<std::uint8_t> rows(std::size_t(picture.width) * std::size_t(picture.height) * 4);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    // A pixel is one word with alpha on top, then red, green and blue, while the PNG rows want R,
    // G, B, A bytes: 0x80FF4020 becomes FF 40 20 80. Without alpha the top byte is not used and
    // 255 makes the pixel opaque.
    const std::uint32_t p = picture.pixels[i];
    rows[i * 4 + 0] = std::uint8_t(p >> 16);
    rows[i * 4 + 1] = std::uint8_t(p >> 8);
    rows[i * 4 + 2] = std::uint8_t(p);
    rows[i * 4 + 3] = picture.hasAlpha ? std::uint8_t(p >> 24) : 255;
  }
  std::vector<std::uint8_t> png;
  if (!EncodePng(rows.data(), picture.width, picture.height, 4, png)) {
    err << "picture: cannot encode " << words[1] << ": " << LoggedReason() << "\n";
    return 1;
  }
  // Opened only after encoding has succeeded, since opening empties a file that is already there.
  std::ofstream f(words[2], std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  if (!f) {
    err << "picture: cannot write " << words[2] << "\n";
    return 1;
  }
  out << words[2] << ": " << picture.width << "x" << picture.height << "\n";
  return 0;
}

}  // namespace sqtool
