// The demo game folder builder: turns the readable sources under data/ into a
// runnable game folder. Keyword text files are scrambled or written as plain
// text as the game reads them, pictures and sounds are made from their
// recipes, and pack archives are written through the packages library.
//
// Sources (paths relative to the data folder):
//   layout.txt          folders to make, scrambled trees, pack archives, local format strings
//   game/**             game files at their game path (keyword text, UTF-8 in the source)
//   pictures/*.pic      picture recipes, with pictures/Palette.txt
//   sounds/*.snd        sound recipes
//   fonts/FontMaker.ini the font sets of the "Fonts" pack (the rendering core's font maker)
//   packs/<Pack>/**     fixed members of a pack archive, at their game path
//
// The build is incremental: every output remembers a hash of what made it
// (OUT/.sqdemo/manifest.txt), and only outputs whose sources changed are made
// again. Pack members made from recipes are kept in OUT/.sqdemo/stage/.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "demo/Image.h"

namespace demo {

// data/layout.txt
struct GameLayout {
  std::vector<std::string> folders;                         // game paths made even when empty
  std::vector<std::string> scrambled;                       // "INI\" (a tree) or "local.txt" (one file)
  std::vector<std::string> plain;                           // exceptions inside scrambled trees
  std::vector<std::string> packs;                           // pack archive base names
  std::vector<std::pair<std::string, std::string>> copies;  // data/game source -> second game path
  struct Format {
    int id;
    std::string placeholders;  // e.g. "%s" or "%d %s"
  };
  std::vector<Format> formats;  // localised strings used as printf formats

  // Whether the game reads this file descrambled (case-insensitive, either separator).
  bool IsScrambled(std::string_view gamePath) const;
};
bool LoadLayout(const std::string& hostPath, GameLayout& layout, std::string& error);

// Files the builder copies as they are (pictures, sounds, binary data); all
// other sources are keyword text.
bool IsBinaryFile(std::string_view gamePath);

struct BuildOptions {
  std::string dataDir;  // host path of the sources; DefaultDataDir() when empty
  std::string outDir;   // host path of the game folder to make
  bool force = false;   // make everything again
};

struct BuildReport {
  int built = 0;                   // outputs made in this run
  int upToDate = 0;                // outputs that were kept
  int removed = 0;                 // outputs of sources that no longer exist
  std::vector<std::string> lines;  // one line per output made or removed
  std::string error;               // the first error; the build stops there
};

bool BuildDemoFolder(const BuildOptions& options, BuildReport& report);

// The data folder of the source tree this tool was built from.
std::string DefaultDataDir();

// The converted bytes of one keyword text source as the game folder holds
// them: UTF-8 to Windows-1251, line feeds only, then scrambled or written
// with CR LF. False with `error` for text that is not valid UTF-8.
bool ConvertTextSource(const std::vector<std::uint8_t>& source, bool scrambled, std::vector<std::uint8_t>& out,
                       std::string& error);

// Checks the localised strings source (already in Windows-1251 with line
// feeds): a language name, then number and quoted text pairs with numbers
// 0..1023 used once; the format strings of the layout hold exactly their
// placeholders and no other text holds one.
bool CheckLocalStrings(const std::vector<std::uint8_t>& plain, const GameLayout& layout, std::string& error);

// Checks that the fields of a keyword text source that take one text (the
// world file's names and descriptions) stand in quotes, so that the reader
// does not split them. `plain` is in Windows-1251 with line feeds.
bool CheckQuotedFields(std::string_view gamePath, const std::vector<std::uint8_t>& plain, std::string& error);

// A contact sheet of every picture and layout rectangle the recipes make,
// each labelled with its game path.
bool RenderContactSheet(const std::string& dataDir, Image& sheet, std::string& error);

}  // namespace demo
