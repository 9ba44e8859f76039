/*
 * Fills a demo game folder from a data folder, redoing what changed since the last run, and can
 * draw a contact sheet of the pictures. Build::Run loads the layout and the old manifest, then
 * turns the sources into targets, which pair a hash of their inputs with a function that makes
 * their files. A target whose hash and outputs still match is skipped; otherwise its files go to
 * disk or into a stage folder. MakePacks then packs the stage together with fixed members, and the
 * manifest is saved last. RenderContactSheet works apart from this and runs the picture recipes
 * for their sprites alone.
 */
#include "demo/Builder.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "core/Scrambler.h"
#include "core/TextReader.h"
#include "demo/Recipes.h"
#include "packages/PackWriter.h"
#include "platform/font/Font.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Encoding.h"
#include "render/FontMaker.h"

namespace fs = std::filesystem;

namespace demo {

namespace {

// Raise when the builder's output for unchanged sources changes, so that old
// folders are made again.
constexpr const char* kBuilderVersion = "demo-4";

// The pack the game loads its font sets from, and the maker file that lists them.
constexpr const char* kFontPack = "Fonts";
constexpr const char* kFontMakerSource = "fonts/FontMaker.ini";

// Used wherever game paths are compared, since the game's file layer ignores case. The cast is
// needed for bytes from 0x80 up: in a signed char they are negative, and tolower must not be given
// such values.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Backslashed(std::string_view s) {
  std::string out(s);
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

// Opening at the end gives the size through tellg, so the buffer is made once. An empty file
// succeeds with an empty vector. When the read itself fails, `out` has already been resized, so
// its contents mean nothing after a false result.
bool ReadHost(const fs::path& p, std::vector<std::uint8_t>& out) {
  std::ifstream in(p, std::ios::binary | std::ios::ate);
  if (!in) return false;
  std::streamoff size = in.tellg();
  if (size < 0) return false;
  out.resize(static_cast<std::size_t>(size));
  in.seekg(0);
  return size == 0 || bool(in.read(reinterpret_cast<char*>(out.data()), size));
}

bool WriteHost(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  std::error_code ec;
  // The error code is not looked at, because a folder that could not be made shows up as a failure
  // to open the file below.
  fs::create_directories(p.parent_path(), ec);
  fs::path tmp = p;
  // The suffix goes onto the full name, which keeps the temporary file in the target's own folder
  // and the rename within one file system.
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out.flush()) return false;
  }
  fs::rename(tmp, p, ec);
  if (ec) fs::remove(tmp, ec);
  return !ec;
}

// A running hash in which the order of the Add calls counts. Its results are stored in the
// manifest, so a change to the constants, to the order or to what is added makes the targets count
// as changed on the next run.
struct Hasher {
  std::uint64_t h = 1469598103934665603ull;
  void Add(const void* data, std::size_t n) {
    auto p = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  }
  // The closing zero byte keeps neighbouring texts apart: "ab" followed by "c" must not hash like
  // "a" followed by "bc". It goes through the overload with a length, since a string_view made
  // from "\0" would be empty.
  void Add(std::string_view s) {
    Add(s.data(), s.size());
    Add("\0", 1);
  }
  // Bytes may hold zeros, so the length goes in first to part one block from the next. It is
  // hashed in the byte order of the host.
  void Add(const std::vector<std::uint8_t>& v) {
    std::uint64_t n = v.size();
    Add(&n, sizeof n);
    Add(v.data(), v.size());
  }
  std::string Hex() const {
    // Sixteen digits and the closing zero. The padding keeps the width fixed, even for small
    // values.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
  }
};

// Steps from lead byte to lead byte. `badAt` is the offset of the sequence's first byte even when
// a later byte is at fault: in 41 c3 28 the c3 asks for one more byte, 28 is no continuation byte,
// and `badAt` becomes 1. On success it is left as it was.
bool ValidUtf8(const std::vector<std::uint8_t>& s, std::size_t& badAt) {
  for (std::size_t i = 0; i < s.size();) {
    std::uint8_t c = s[i];
    int extra = c < 0x80 ? 0 : (c & 0xe0) == 0xc0 ? 1 : (c & 0xf0) == 0xe0 ? 2 : (c & 0xf8) == 0xf0 ? 3 : -1;
    // A byte that cannot lead a sequence gives -1 and is caught first, so the sum below does not
    // see it. For a lone c3 as the only byte, 0 + 1 >= 1 tells that the sequence is cut short.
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

// Every regular file below `root`, as sorted relative paths with slashes.
std::vector<std::string> ListFiles(const fs::path& root) {
  // A root that is missing or no folder gives an empty list and not an error. This is what makes
  // the sounds, the pictures and the folder of a pack optional for the callers.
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
  // Directory iteration has no fixed order, while targets, report lines and the contact sheet
  // follow this list. Sorting keeps them the same from one run to the next.
  std::sort(out.begin(), out.end());
  return out;
}

// The printf conversions of a text, e.g. "%s %d"; "%%" is no conversion.
std::string Placeholders(std::string_view text) {
  // Works as a scan for percent signs. For "%5.1f Mb, 100%%" the first one leads over "5.1" to the
  // f, the doubled one is passed over, and the result is "%f".
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 1 < text.size() && text[i + 1] == '%') {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < text.size() && std::string_view("-+ #0123456789.hlLqjzt").find(text[j]) != std::string_view::npos) ++j;
    // `j` now stands on the conversion letter, or at the end of the text. A percent sign at the
    // very end is noted as a bare "%", and since a space counts as a flag, "5% done" gives "%d".
    // Either way CheckLocalStrings has something to compare.
    std::string conv = "%";
    if (j < text.size()) conv += text[j];
    if (!out.empty()) out += ' ';
    out += conv;
    i = j;
  }
  return out;
}

// The font maker's table of sets: plain keyword text with its flag names.
bool ParseFontMakerSource(const std::vector<std::uint8_t>& bytes, std::vector<FontMakerBlock>& blocks,
                          std::string& error) {
  // The names have to be known to the reader before the parser runs, because the table writes its
  // flags as words and not as numbers.
  TextReader reader(bytes.data(), bytes.size(), false);
  reader.DefineInt("BOLD", kFontBold);
  reader.DefineInt("ITALIC", kFontItalic);
  reader.DefineInt("FRAMED", kFontFramed);
  return ParseFontMaker(reader, blocks, error);
}

// What stands for one face in a font set's hash: the file fontconfig picks for
// it, with its size and time, so that a new or updated font package is a change.
std::string FaceStamp(const FontSpec& spec) {
  // Lives as long as the process, so sets that share a face open it once. A font file replaced
  // while the process runs therefore keeps its earlier stamp until the next start.
  static std::map<std::string, std::string> cache;
  const bool bold = spec.flags & kFontBold, italic = spec.flags & kFontItalic;
  std::string key = spec.face + (bold ? ":b" : "") + (italic ? ":i" : "");
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  // Stands when the face cannot be opened, so that installing the font later changes the hash and
  // has the set made again.
  std::string stamp = "none";
  // The size of 16 is arbitrary here: the face is opened to learn its file, which is also why the
  // spec's size is no part of the cache key.
  if (auto face = plat::font::Face::Open(spec.face, 16, bold, italic)) {
    std::error_code ec;
    fs::path file(face->File());
    auto size = fs::file_size(file, ec);
    auto time = fs::last_write_time(file, ec);
    stamp = face->File() + " " + std::to_string(ec ? 0 : size) + " " +
            std::to_string(ec ? 0 : static_cast<long long>(time.time_since_epoch().count()));
  }
  return cache[key] = stamp;
}

// The font maker's own output for one small font: when the rasteriser or the
// stored format changes, every set is made again.
std::string FontMakerProbe(const FontSpec& spec) {
  FontImage image;
  std::string error;
  // A failure is returned as text and goes into the hash like any other result. The probe itself
  // does not stop the build.
  if (!RasteriseFont(spec, image, error)) return "failed: " + error;
  std::vector<std::uint8_t> bytes;
  WriteFontImage(image, bytes);
  Hasher h;
  h.Add(bytes);
  return h.Hex();
}

// --- Targets ----------------------------------------------------------------

// Where an output lives: a game path on disk, or a member of a pack (kept in the stage).
struct OutputRef {
  std::string pack;  // empty: on disk
  std::string gamePath;
  // Gives for example "disk:local.txt" or "stage:Fonts:" followed by the member's path.
  // OutputExists and RemoveOutput take these keys apart again and the manifest stores them, so the
  // form must be changed in all these places together.
  std::string Key() const { return (pack.empty() ? "disk:" : "stage:" + pack + ":") + gamePath; }
};

// The unit of rebuilding. `id` is a prefix for the kind of source ("game:", "pic:", "snd:" or
// "fonts:") with a name after it, and is the key in the manifest. The prefix "pack:" belongs to
// MakePacks, and Run sorts entries by it, so a target must not use it.
struct Target {
  std::string id;
  std::string hash;
  // Fills the list with finished files for Run to write. On false, Run reports the error text, or
  // the id with "failed" when the text is empty.
  std::function<bool(std::vector<BuiltFile>&, std::string&)> make;
};

// What a later run needs to know of a target: the hash its files were made from, and the keys to
// check or remove them by, even when the source no longer exists. For a pack the single output is
// the pack's own id.
struct ManifestEntry {
  std::string hash;
  std::vector<std::string> outputs;  // OutputRef keys
};

// The state of one run. The layout has to be loaded before CollectTargets, WriteOutput and
// MakePacks look at it. Options and report are held by reference, and the make functions of the
// text targets capture `this`, so the caller's objects must outlive the build and the targets must
// not.
class Build {
 public:
  // Sets up paths and touches no file. The manifest and the stage stand inside the output folder,
  // so deleting that folder also makes the builder forget what it made there.
  Build(const BuildOptions& o, BuildReport& r) : opt_(o), report_(r) {
    data_ = fs::path(o.dataDir.empty() ? DefaultDataDir() : o.dataDir);
    out_ = fs::path(o.outDir);
    cache_ = out_ / ".sqdemo";
    stage_ = cache_ / "stage";
  }

  bool Run();

 private:
  // Keeps the first reason, which lies closest to the cause, and returns false so that callers can
  // write `return Fail(...)`.
  bool Fail(const std::string& why) {
    if (report_.error.empty()) report_.error = why;
    return false;
  }
  std::string GameFile(const std::string& gamePath) const {
    // Host path of the game folder + the game path; the file layer matches
    // every component without regard to case and keeps new names as spelled.
    return plat::text::Utf8ToCp1251(out_.string()) + "\\" + gamePath;
  }
  // Member "a\b.tga" of pack P becomes stage/P/a/b.tga. This is a plain host path and does not go
  // through the game's file layer, so upper and lower case count here wherever the host tells them
  // apart.
  fs::path StagePath(const std::string& pack, const std::string& gamePath) const {
    std::string rel = gamePath;
    std::replace(rel.begin(), rel.end(), '\\', '/');
    return stage_ / pack / rel;
  }
  bool OutputExists(const std::string& key) const;
  void RemoveOutput(const std::string& key);
  bool WriteOutput(const BuiltFile& f);

  bool LoadManifest();
  bool SaveManifest();
  bool CollectTargets();
  bool MakePacks();

  const BuildOptions& opt_;
  BuildReport& report_;
  fs::path data_, out_, cache_, stage_;
  GameLayout layout_;
  std::vector<Target> targets_;
  // Entries of the last run and of this one, by target id. `old_` stays empty in a forced build,
  // which by itself makes each target count as changed.
  std::map<std::string, ManifestEntry> old_, new_;
};

// An unknown or broken key counts as missing, so that its target is made again and not taken for
// present.
bool Build::OutputExists(const std::string& key) const {
  if (key.rfind("disk:", 0) == 0) return plat::fs::IsFile(GameFile(key.substr(5)));
  if (key.rfind("stage:", 0) == 0) {
    // The search starts after the six characters of "stage:". In "stage:Fonts:a" the second colon
    // is at 11, which leaves "Fonts" for the pack and "a" for the path.
    std::size_t colon = key.find(':', 6);
    if (colon == std::string::npos) return false;
    std::error_code ec;
    return fs::is_regular_file(StagePath(key.substr(6, colon - 6), key.substr(colon + 1)), ec);
  }
  if (key.rfind("pack:", 0) == 0) {
    // A pack is a pair of files, and the loss of either one has it made again.
    std::string base = key.substr(5);
    return plat::fs::IsFile(GameFile(base + ".sqp")) && plat::fs::IsFile(GameFile(base + ".sqi"));
  }
  return false;
}

// The reverse of WriteOutput for one key. Results are not looked at, and a key with an unknown
// prefix is passed over.
void Build::RemoveOutput(const std::string& key) {
  if (key.rfind("disk:", 0) == 0) {
    plat::fs::Remove(GameFile(key.substr(5)));
  } else if (key.rfind("stage:", 0) == 0) {
    std::size_t colon = key.find(':', 6);
    if (colon == std::string::npos) return;
    std::error_code ec;
    fs::remove(StagePath(key.substr(6, colon - 6), key.substr(colon + 1)), ec);
  } else if (key.rfind("pack:", 0) == 0) {
    plat::fs::Remove(GameFile(key.substr(5) + ".sqp"));
    plat::fs::Remove(GameFile(key.substr(5) + ".sqi"));
  }
}

bool Build::WriteOutput(const BuiltFile& f) {
  if (!f.pack.empty()) {
    // MakePacks walks the declared packs and no others, so a member staged for another name would
    // end up in no pack. The name must match to the letter.
    if (std::find(layout_.packs.begin(), layout_.packs.end(), f.pack) == layout_.packs.end())
      return Fail(f.gamePath + ": pack \"" + f.pack + "\" is not declared in layout.txt");
    if (!WriteHost(StagePath(f.pack, f.gamePath), f.bytes)) return Fail("cannot write the stage copy of " + f.gamePath);
    return true;
  }
  std::string path = GameFile(f.gamePath);
  // GameFile puts a backslash between the folder and the game path, so one is found even for a
  // file directly in the game folder.
  std::size_t slash = path.find_last_of('\\');
  plat::fs::MakeFolder(path.substr(0, slash));
  if (!plat::fs::WriteAtomic(path, f.bytes.data(), f.bytes.size())) return Fail("cannot write " + f.gamePath);
  return true;
}

// Returns true in each case, since a missing manifest is no error: `old_` stays empty and
// everything is made anew. A line holds hash, id and output keys, parted by tabs.
bool Build::LoadManifest() {
  std::ifstream in(cache_ / "manifest.txt");
  std::string line;
  // The first line carries the builder's version. With another version the old hashes say nothing
  // about the new output, so none of the entries are read.
  if (!in || !std::getline(in, line) || line != std::string("sqdemo manifest ") + kBuilderVersion) return true;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string hash, id, out;
    if (!std::getline(ls, hash, '\t') || !std::getline(ls, id, '\t')) continue;
    ManifestEntry e{hash, {}};
    while (std::getline(ls, out, '\t'))
      if (!out.empty()) e.outputs.push_back(out);
    old_[id] = e;
  }
  return true;
}

// Run calls this as its last step. A run that fails earlier leaves the previous manifest standing,
// so sources changed since then still count as changed next time.
bool Build::SaveManifest() {
  std::string text = std::string("sqdemo manifest ") + kBuilderVersion + "\n";
  for (const auto& [id, e] : new_) {
    text += e.hash + "\t" + id;
    for (const auto& o : e.outputs) text += "\t" + o;
    text += "\n";
  }
  if (!WriteHost(cache_ / "manifest.txt", std::vector<std::uint8_t>(text.begin(), text.end())))
    return Fail("cannot write the build manifest");
  return true;
}

// Reads and hashes the sources and queues the targets in the order game files, pictures, sounds,
// fonts; no output is written yet. The rule for each hash is that whatever the make function
// depends on has to go into it, or a change would be missed.
bool Build::CollectTargets() {
  // Keyword text files and other game files, one target each; a copy is one
  // more target of the same source.
  fs::path gameDir = data_ / "game";
  std::vector<std::pair<std::string, std::string>> sources;  // source relative path, game path
  std::vector<std::string> files = ListFiles(gameDir);
  for (const std::string& rel : files) sources.emplace_back(rel, Backslashed(rel));
  for (const auto& copy : layout_.copies) {
    const std::string& from = copy.first;
    // The name in the layout may differ in case and in its slashes, but the file is then read
    // under the spelling found on disk.
    auto it = std::find_if(files.begin(), files.end(),
                           [&from](const std::string& rel) { return Lower(Backslashed(rel)) == Lower(from); });
    if (it == files.end()) return Fail("layout.txt: Copy of " + from + ", which data/game does not hold");
    sources.emplace_back(*it, copy.second);
  }
  for (const auto& source : sources) {
    const std::string& rel = source.first;
    const std::string gamePath = source.second;
    fs::path src = gameDir / rel;
    std::vector<std::uint8_t> bytes;
    if (!ReadHost(src, bytes)) return Fail("cannot read " + src.string());
    bool binary = IsBinaryFile(rel);
    // Decided by the path the file gets in the game, not by its source, so a copy can be scrambled
    // while its original stays plain.
    bool scrambled = !binary && layout_.IsScrambled(gamePath);
    bool local = Lower(gamePath) == "local.txt";
    Hasher h;
    h.Add(kBuilderVersion);
    h.Add(gamePath);
    h.Add(bytes);
    // The way of storing is an input too: moving a path between Scrambled and Plain in layout.txt
    // changes the output while the bytes of the source stay the same.
    h.Add(scrambled ? "scrambled" : binary ? "binary" : "plain");
    // CheckLocalStrings compares this one file with the layout's formats, so an edited Format line
    // has to bring the check up again.
    if (local)
      for (const auto& f : layout_.formats) h.Add(std::to_string(f.id) + f.placeholders);
    // The bytes are captured by value, because the loop's vector is gone by the time Run calls the
    // function. What is written is thus also exactly what was hashed.
    targets_.push_back(
        Target{"game:" + gamePath, h.Hex(),
               [this, bytes, gamePath, binary, scrambled, local](std::vector<BuiltFile>& out, std::string& err) {
                 BuiltFile f{gamePath, {}, ""};
                 if (binary) {
                   f.bytes = bytes;
                 } else {
                   if (local) {
                     // The check needs readable text, so the source is first converted without
                     // scrambling, whatever the layout asks for. The conversion further down makes
                     // the real output.
                     std::vector<std::uint8_t> plain;
                     if (!ConvertTextSource(bytes, false, plain, err)) return false;
                     // The check reads line feeds only, as the game sees the descrambled file.
                     plain.erase(std::remove(plain.begin(), plain.end(), '\r'), plain.end());
                     if (!CheckLocalStrings(plain, layout_, err)) return false;
                   }
                   if (!ConvertTextSource(bytes, scrambled, f.bytes, err)) {
                     err = gamePath + ": " + err;
                     return false;
                   }
                 }
                 out.push_back(std::move(f));
                 return true;
               }});
  }

  // Pictures: every recipe depends on itself and on the palette.
  fs::path picDir = data_ / "pictures";
  std::vector<std::uint8_t> paletteBytes;
  // The result is ignored on purpose of the optional palette: without the file the bytes stay
  // empty, and the make function below likewise goes on without one.
  ReadHost(picDir / "Palette.txt", paletteBytes);
  for (const std::string& rel : ListFiles(picDir)) {
    if (Lower(fs::path(rel).extension().string()) != ".pic") continue;
    fs::path src = picDir / rel;
    std::vector<std::uint8_t> bytes;
    if (!ReadHost(src, bytes)) return Fail("cannot read " + src.string());
    Hasher h;
    h.Add(kBuilderVersion);
    h.Add(bytes);
    h.Add(paletteBytes);
    // The fonts the system offers shape the text: a different face is a change.
    for (const char* face : {"DejaVu Sans", "DejaVu Sans:bold", "Liberation Sans Narrow:bold"})
      h.Add(Fonts::Get().FileFor(face));
    std::string palettePath = (picDir / "Palette.txt").string();
    targets_.push_back(Target{"pic:" + rel, h.Hex(), [src, palettePath](std::vector<BuiltFile>& out, std::string& err) {
                                Palette pal;
                                // Without a palette file the recipe runs with a
                                // default-constructed Palette; one that exists but does not load
                                // fails the target.
                                if (fs::exists(palettePath) && !LoadPalette(palettePath, pal, err)) return false;
                                // The null stands for the list of sprites, which is wanted by
                                // RenderContactSheet alone.
                                return RunPictureRecipe(src.string(), pal, out, nullptr, err);
                              }});
  }

  fs::path sndDir = data_ / "sounds";
  for (const std::string& rel : ListFiles(sndDir)) {
    if (Lower(fs::path(rel).extension().string()) != ".snd") continue;
    fs::path src = sndDir / rel;
    std::vector<std::uint8_t> bytes;
    if (!ReadHost(src, bytes)) return Fail("cannot read " + src.string());
    // The recipe text and the version are the whole input here. A change in how RunSoundRecipe
    // works is not seen by the hash and needs a new builder version.
    Hasher h;
    h.Add(kBuilderVersion);
    h.Add(bytes);
    targets_.push_back(Target{"snd:" + rel, h.Hex(), [src](std::vector<BuiltFile>& out, std::string& err) {
                                return RunSoundRecipe(src.string(), out, err);
                              }});
  }

  // Font sets: one target per set of the font maker's table, made into the font pack.
  fs::path fontSource = data_ / kFontMakerSource;
  std::error_code ec;
  if (fs::exists(fontSource, ec)) {
    std::vector<std::uint8_t> bytes;
    if (!ReadHost(fontSource, bytes)) return Fail("cannot read " + fontSource.string());
    std::vector<FontMakerBlock> blocks;
    std::string err;
    if (!ParseFontMakerSource(bytes, blocks, err)) return Fail(std::string(kFontMakerSource) + ": " + err);
    // WriteOutput would refuse the pack as well, but only after other targets had been made. Here
    // it stops the run before anything is built.
    if (std::find(layout_.packs.begin(), layout_.packs.end(), kFontPack) == layout_.packs.end())
      return Fail(std::string(kFontMakerSource) + ": the pack \"" + kFontPack + "\" is not declared in layout.txt");
    const std::string probe = FontMakerProbe(blocks.front().fonts[fsSmallFontFramed]);
    std::set<std::string> names;
    for (const FontMakerBlock& block : blocks) {
      const std::string member = block.MemberName();
      // Compared in lower case because MakePacks keys its members that way; two sets that differ
      // in case alone would clash there.
      if (!names.insert(Lower(member)).second)
        return Fail(std::string(kFontMakerSource) + ": the set " + block.name + " is listed twice");
      Hasher h;
      h.Add(kBuilderVersion);
      h.Add(probe);
      h.Add(member);
      for (const FontSpec& spec : block.fonts) {
        char size[32];
        // Unlike printf, to_chars does not depend on the locale, so a size gives the same text on
        // each machine. Should the conversion fail, an empty text is hashed.
        auto [end, convErr] = std::to_chars(size, size + sizeof size, spec.size);
        h.Add(spec.face);
        h.Add(std::string_view(size, convErr == std::errc() ? std::size_t(end - size) : 0));
        h.Add(std::to_string(spec.flags));
        h.Add(FaceStamp(spec));
      }
      // Block and member name are copied into the function, since the parsed table ends with this
      // scope. The pack name on the finished file sends it to the stage and not to disk.
      targets_.push_back(
          Target{"fonts:" + member, h.Hex(), [block, member](std::vector<BuiltFile>& out, std::string& e) {
                   std::vector<std::uint8_t> set;
                   if (!MakeFontSet(block, set, e)) {
                     e = std::string(kFontMakerSource) + ": " + e;
                     return false;
                   }
                   out.push_back(BuiltFile{member, std::move(set), kFontPack});
                   return true;
                 }});
    }
  }
  return true;
}

// Must run after the targets, because it takes the stage as it lies on disk. Packs are made whole:
// a single changed, added or missing member changes the hash, and the pack is written again from
// its complete contents.
bool Build::MakePacks() {
  for (const std::string& pack : layout_.packs) {
    // Members: the fixed ones under data/packs/<pack>/ and those the recipes staged.
    std::map<std::string, fs::path> members;  // upper-cased name -> source
    // The keys of both maps are lower-cased names, used to find clashes. This one keeps the
    // spelling, which is what the pack and the hash receive.
    std::map<std::string, std::string> spelled;
    for (const fs::path& root : {data_ / "packs" / pack, stage_ / pack})
      for (const std::string& rel : ListFiles(root)) {
        std::string name = Backslashed(rel);
        std::string key = Lower(name);
        // A staged member does not override a fixed one, nor the other way round; the same name
        // from both roots ends the build.
        if (members.count(key)) return Fail("pack " + pack + ": member " + name + " is made twice");
        members[key] = root / rel;
        spelled[key] = name;
      }
    // The map hands out members by lower-cased name, which fixes the order both in the hash and in
    // the pack, whichever root a member came from.
    Hasher h;
    h.Add(kBuilderVersion);
    std::map<std::string, std::vector<std::uint8_t>> contents;
    for (const auto& [key, src] : members) {
      std::vector<std::uint8_t> bytes;
      if (!ReadHost(src, bytes)) return Fail("cannot read " + src.string());
      h.Add(spelled[key]);
      h.Add(bytes);
      contents[key] = std::move(bytes);
    }
    std::string id = "pack:" + pack;
    ManifestEntry e{h.Hex(), {id}};
    auto it = old_.find(id);
    if (!opt_.force && it != old_.end() && it->second.hash == e.hash && OutputExists(id)) {
      ++report_.upToDate;
      new_[id] = e;
      continue;
    }
    PackWriter writer(GameFile(pack));
    for (const auto& [key, bytes] : contents)
      if (!writer.Add(spelled[key], bytes.data(), bytes.size(), 4, 0))
        return Fail("pack " + pack + ": " + writer.Error());
    // The pack enters the new manifest only after Finish has succeeded, so a half-made pack is not
    // taken for up to date.
    if (!writer.Finish()) return Fail("pack " + pack + ": " + writer.Error());
    new_[id] = e;
    ++report_.built;
    report_.lines.push_back("pack    " + pack + " (" + std::to_string(contents.size()) + " members)");
  }
  return true;
}

// The order of the steps carries the logic: the layout gives folders and packs their names,
// collecting gives the hashes, making fills the stage, and the packs are built from that. Each
// failure ends the run at once with its reason in the report, before the manifest is saved.
bool Build::Run() {
  if (out_.empty()) return Fail("no output folder given");
  std::error_code ec;
  if (!fs::is_directory(data_, ec)) return Fail("no data folder at " + data_.string());
  fs::create_directories(out_, ec);
  if (!fs::is_directory(out_, ec)) return Fail("cannot make the folder " + out_.string());
  // The output folder was just made through std::filesystem, while the game files below go through
  // plat::fs, which must not work from what it knew before.
  plat::fs::InvalidateCache();

  std::string err;
  if (!LoadLayout((data_ / "layout.txt").string(), layout_, err)) return Fail(err);
  if (!opt_.force) LoadManifest();

  // Folders first, so that files land in them whatever case their paths use.
  for (const std::string& folder : layout_.folders)
    if (!plat::fs::MakeFolder(GameFile(folder))) return Fail("cannot make the folder " + folder);

  if (!CollectTargets()) return false;

  // The ids met in this run. Entries of the old manifest that are not among them belong to sources
  // that are gone.
  std::set<std::string> ids;
  for (Target& t : targets_) {
    ids.insert(t.id);
    auto it = old_.find(t.id);
    // Skipped only when the last run knew the target, its inputs hash the same and its outputs are
    // still there. A file deleted by hand thus brings its target back. An entry without outputs
    // passes the last test.
    bool fresh = it != old_.end() && it->second.hash == t.hash &&
                 std::all_of(it->second.outputs.begin(), it->second.outputs.end(),
                             [this](const std::string& k) { return OutputExists(k); });
    if (fresh) {
      new_[t.id] = it->second;
      report_.upToDate += int(it->second.outputs.size());
      continue;
    }
    std::vector<BuiltFile> files;
    err.clear();
    if (!t.make(files, err)) return Fail(err.empty() ? t.id + ": failed" : err);
    ManifestEntry e{t.hash, {}};
    std::set<std::string> seen;
    for (const BuiltFile& f : files) {
      OutputRef ref{f.pack, f.gamePath};
      // Without regard to case, as the file layer would put "A.tga" and "a.tga" into the same file
      // and the second would overwrite the first.
      if (!seen.insert(Lower(ref.Key())).second) return Fail(t.id + ": makes " + f.gamePath + " twice");
      if (!WriteOutput(f)) return false;
      e.outputs.push_back(ref.Key());
      ++report_.built;
      report_.lines.push_back((f.pack.empty() ? "file    " : "member  " + f.pack + ": ") + f.gamePath);
    }
    // What this source made before and no longer makes goes away.
    if (it != old_.end())
      for (const std::string& k : it->second.outputs)
        if (!seen.count(Lower(k))) {
          // When a recipe that used to make a.tga and b.tga now makes a.tga alone, b.tga is
          // removed here. The comparison in lower case spares a file whose name has changed in
          // case only.
          RemoveOutput(k);
          ++report_.removed;
        }
    new_[t.id] = e;
  }
  // Outputs of sources that are gone.
  for (const auto& [id, e] : old_)
    if (!ids.count(id) && id.rfind("pack:", 0) != 0)
      for (const std::string& k : e.outputs) {
        RemoveOutput(k);
        ++report_.removed;
        report_.lines.push_back("removed " + k);
      }

  // Two sources must not make the same file.
  std::map<std::string, std::string> owner;
  // `new_` holds the skipped targets as well as those just made, so a clash is found even if one
  // of the two was up to date.
  for (const auto& [id, e] : new_)
    for (const std::string& k : e.outputs) {
      // emplace keeps the first owner and hands it back, which lets the message name both sides.
      auto [pos, inserted] = owner.emplace(Lower(k), id);
      if (!inserted) return Fail(k + " is made by both " + pos->second + " and " + id);
    }

  if (!MakePacks()) return false;
  for (const auto& [id, e] : old_)
    if (id.rfind("pack:", 0) == 0 && !new_.count(id)) {
      // The pack is no longer declared in the layout. This can be told only now, after MakePacks
      // has entered the declared ones in `new_`.
      RemoveOutput(id);
      ++report_.removed;
    }
  return SaveManifest();
}

}  // namespace

// --- Layout -------------------------------------------------------------------

bool IsBinaryFile(std::string_view gamePath) {
  // Extensions in lower case and without the dot. A file type that is not listed goes through
  // ConvertTextSource and fails there unless it is valid UTF-8, so new binary types have to be
  // added here.
  static const std::set<std::string> kBinary = {"wav", "tga", "bmp", "jpg", "png", "mp3", "bin", "sqp", "sqi", "bik"};
  std::size_t dot = gamePath.find_last_of('.');
  std::size_t slash = gamePath.find_last_of("/\\");
  // A dot before the last slash belongs to a folder: "maps.v2\readme" has its dot at 4 and its
  // slash at 7, hence no extension, and counts as text.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  return kBinary.count(Lower(gamePath.substr(dot + 1))) != 0;
}

// The Plain entries are tried first and win, which allows single files to be exempted from a
// scrambled folder. A path found in neither list is plain.
bool GameLayout::IsScrambled(std::string_view gamePath) const {
  std::string p = Lower(Backslashed(gamePath));
  for (const std::string& x : plain)
    if (p == Lower(x)) return false;
  for (const std::string& s : scrambled) {
    // An entry ending in a backslash covers the whole folder: "scripts\" takes in
    // "scripts\ai\a.txt". Without the backslash the entry must equal the path.
    std::string l = Lower(s);
    if (!l.empty() && l.back() == '\\' ? p.rfind(l, 0) == 0 : p == l) return true;
  }
  return false;
}

bool LoadLayout(const std::string& hostPath, GameLayout& layout, std::string& error) {
  // Entries are appended to `layout`, so it should come in empty. Reading stops at the first
  // mistake, and what was read up to there stays in it.
  TextReader r;
  if (!r.Open(hostPath, false)) {
    error = hostPath + ": cannot be read";
    return false;
  }
  auto quoted = [&](const std::string& key, std::string& out) {
    // The token is looked at and put back before ReadQuoted takes it, so that a missing quote can
    // be reported with what stands there instead.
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
      // The paths are simply appended to the output folder, and ".." or a leading slash could lead
      // out of it. Forward slashes are already turned by now, so one test covers both kinds. A
      // name such as "a..b" is refused as well.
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
      // `from` is not tested for "..", as it is not opened as a path: CollectTargets has to find
      // it among the files listed under data/game.
      if (from.empty() || to.empty() || to.find("..") != std::string::npos || to[0] == '\\') {
        error = hostPath + ": bad Copy";
        return false;
      }
      layout.copies.emplace_back(from, to);
    } else if (key == "Format") {
      std::string num = r.ReadToken();
      int id = -1;
      auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), id);
      // The second test demands that the number uses up the whole token, so "12a" is refused and
      // not read as 12. The range is the one CheckLocalStrings applies to the strings.
      if (ec != std::errc() || p != num.data() + num.size() || id < 0 || id > 1023) {
        error = hostPath + ": Format takes a string number 0..1023, found '" + num + "'";
        return false;
      }
      std::string next = r.PeekToken();
      r.Rewind();
      if (next.empty() || next[0] != '"') {
        error = hostPath + ": Format " + num + " takes its placeholders in quotes";
        return false;
      }
      // Reduced in the same way as the strings themselves, so "%5d" in the layout agrees with "%d"
      // in local.txt.
      layout.formats.push_back({id, Placeholders(r.ReadQuoted())});
    } else {
      // A misspelled key must not pass silently, or its files would end up unscrambled or missing.
      // Keys are compared with their case.
      error = hostPath + ": unknown key '" + key + "'";
      return false;
    }
  }
  return true;
}

// --- Text sources ---------------------------------------------------------------

bool ConvertTextSource(const std::vector<std::uint8_t>& source, bool scrambled, std::vector<std::uint8_t>& out,
                       std::string& error) {
  // Checks the encoding, converts to CP1251, drops carriage returns and then stores the text
  // scrambled or through PlainText. The error names the byte but no file; the caller for game
  // files puts the path in front.
  std::size_t bad = 0;
  if (!ValidUtf8(source, bad)) {
    error = "not UTF-8 text (byte " + std::to_string(bad) + ")";
    return false;
  }
  std::string text =
      plat::text::Utf8ToCp1251(std::string_view(reinterpret_cast<const char*>(source.data()), source.size()));
  // Sources may come with CR LF from an editor; the game files decide their own line ends.
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  if (scrambled) {
    // Scrambled files keep bare line feeds. The bytes are copied first because ScrambleBytes
    // changes them in place.
    out.assign(text.begin(), text.end());
    ScrambleBytes(out.data(), out.size(), kDataFileScrambleState);
  } else {
    out = PlainText(text);
  }
  return true;
}

// Expects CP1251 text with bare line feeds: a language word, then pairs of a number and a quoted
// text. The pairs are gathered first and afterwards held against the layout in both directions, so
// a text with the wrong conversions and a format without a text are both refused.
bool CheckLocalStrings(const std::vector<std::uint8_t>& plain, const GameLayout& layout, std::string& error) {
  TextReader r(plain.data(), plain.size(), false);
  std::string language = r.ReadToken();
  if (language.empty() || !std::all_of(language.begin(), language.end(),
                                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); })) {
    error = "local.txt: the first word must be the language name in letters, found '" + language + "'";
    return false;
  }
  std::map<int, std::string> seen;
  while (!r.AtEnd()) {
    std::string num = r.ReadToken();
    if (num.empty()) break;
    int id = -1;
    auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), id);
    if (ec != std::errc() || p != num.data() + num.size()) {
      error = "local.txt: expected a string number, found '" + num + "'";
      return false;
    }
    std::string next = r.PeekToken();
    r.Rewind();
    if (next.empty() || next[0] != '"') {
      error = "local.txt: string " + num + " has no quoted text";
      return false;
    }
    std::string text = r.ReadQuoted();
    // Negative numbers get through from_chars, so -5 is caught here and not by the test for a
    // number above.
    if (id < 0 || id > 1023) {
      error = "local.txt: string number " + num + " is outside 0..1023";
      return false;
    }
    if (!seen.emplace(id, text).second) {
      error = "local.txt: string " + num + " is defined twice";
      return false;
    }
    // The text is CP1251 by now, with one byte for each character, so size() counts characters.
    if (text.size() > 1023) {
      error = "local.txt: string " + num + " is longer than 1023 characters";
      return false;
    }
  }
  std::map<int, std::string> wanted;
  // When the layout names a number twice, the later Format line counts.
  for (const auto& f : layout.formats) wanted[f.id] = f.placeholders;
  for (const auto& [id, text] : seen) {
    std::string have = Placeholders(text);
    auto it = wanted.find(id);
    std::string want = it == wanted.end() ? std::string() : it->second;
    // Order matters, so "%d %s" does not match "%s %d". A string without a Format line must hold
    // no conversion at all; even "50%" is refused there, since Placeholders gives "%" for it.
    if (have != want) {
      error = "local.txt: string " + std::to_string(id) + " holds the placeholders \"" + have + "\" but " +
              (want.empty() ? std::string("is not used as a format") : "is formatted with \"" + want + "\"");
      return false;
    }
  }
  // A format that takes no placeholders is asked for as well: the loop above sees only strings
  // that exist.
  for (const auto& [id, want] : wanted)
    if (!seen.count(id)) {
      error = "local.txt: the format string " + std::to_string(id) + " is missing";
      return false;
    }
  return true;
}

// With SQ_SOURCE_DIR given at compile time the folder is found from anywhere; otherwise "data" is
// looked for in the current working directory.
std::string DefaultDataDir() {
#ifdef SQ_SOURCE_DIR
  return std::string(SQ_SOURCE_DIR) + "/data";
#else
  return "data";
#endif
}

// The report is filled as the run goes on, so after a false result it still holds the counts and
// lines up to the failure, with the reason in its error.
bool BuildDemoFolder(const BuildOptions& options, BuildReport& report) {
  Build b(options, report);
  return b.Run();
}

// --- Contact sheet --------------------------------------------------------------

namespace {

// Box-filtered reduction to fit `maxW` x `maxH`; pictures that fit stay as they are.
Image Shrink(const Image& src, int maxW, int maxH) {
  if (src.width <= maxW && src.height <= maxH) return src;
  // The smaller ratio keeps the proportions and fits both limits. For 1024 x 768 into 520 x 400
  // the ratios are 0.508 and 0.521, so the result is 520 x 390. The floor of 1 below saves very
  // thin pictures from vanishing.
  float f = std::min(float(maxW) / float(src.width), float(maxH) / float(src.height));
  int w = std::max(1, int(src.width * f)), h = std::max(1, int(src.height * f));
  Image out(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Box of source pixels behind one target pixel. Going from 1024 to 520 columns, pixel 0
      // takes column 0 and pixel 1 takes columns 1 and 2; a box starts where its neighbour ended,
      // so no column is lost or counted twice.
      int x0 = x * src.width / w, x1 = std::max(x0 + 1, (x + 1) * src.width / w);
      int y0 = y * src.height / h, y1 = std::max(y0 + 1, (y + 1) * src.height / h);
      long a = 0, r = 0, g = 0, b = 0, n = 0;
      for (int j = y0; j < y1; ++j)
        for (int i = x0; i < x1; ++i) {
          std::uint32_t c = src.At(i, j);
          a += AlphaOf(c);
          // Colours are weighted by alpha, otherwise the hidden colour of transparent pixels would
          // show at the edges.
          r += RedOf(c) * AlphaOf(c);
          g += GreenOf(c) * AlphaOf(c);
          b += BlueOf(c) * AlphaOf(c);
          ++n;
        }
      // Opaque red beside transparent white sums to a = 255 over two pixels, which gives alpha 127
      // and still pure red. A sum of zero would divide by zero, so such a box becomes fully
      // transparent.
      out.At(x, y) = a ? Argb(int(a / n), int(r / a), int(g / a), int(b / a)) : 0;
    }
  return out;
}

// Repeats each pixel as a block of f x f without smoothing, so that single pixels keep hard edges.
Image Enlarge(const Image& src, int f) {
  Image out(src.width * f, src.height * f);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) out.At(x, y) = src.At(x / f, y / f);
  return out;
}

// Blends `src` stretched to w x h at (x, y), sampling the nearest texel as
// the game's sprites do.
void PutStretched(Image& dst, const Image& src, int x, int y, int w, int h) {
  if (src.Empty() || w <= 0 || h <= 0) return;
  // The loops start inside the target when the position is negative. ConsoleMockup relies on this,
  // as its small console hangs partly above the top edge.
  for (int j = std::max(0, -y); j < h && y + j < dst.height; ++j)
    for (int i = std::max(0, -x); i < w && x + i < dst.width; ++i) {
      // Samples at pixel centres: 2 texels over 4 pixels give 0.25, 0.75, 1.25 and 1.75, so the
      // texels 0, 0, 1, 1. The limit guards against rounding up past the last texel.
      int sx = std::min(src.width - 1, int((i + 0.5f) * float(src.width) / float(w)));
      int sy = std::min(src.height - 1, int((j + 0.5f) * float(src.height) / float(h)));
      dst.At(x + i, y + j) = BlendOver(dst.At(x + i, y + j), src.At(sx, sy));
    }
}

// One set of the game's glyph-texture fonts, drawn as the game draws them.
class GameFonts {
 public:
  // Takes the first set of the table and leaves the others aside. The drawing and measuring
  // methods read what is stored here, so they may be used only after this has returned true.
  bool Load(const fs::path& makerFile, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!ReadHost(makerFile, bytes)) {
      error = "cannot read " + makerFile.string();
      return false;
    }
    std::vector<FontMakerBlock> blocks;
    if (!ParseFontMakerSource(bytes, blocks, error)) return false;
    for (int i = 0; i < kFontCount; ++i) {
      if (!RasteriseFont(blocks.front().fonts[std::size_t(i)], fonts_[i], error)) return false;
      // The boxes are laid out from the cell sizes and the width of the very image just made,
      // which is what lets Draw find a glyph's pixels in it.
      PlaceGlyphCells(fonts_[i].cellWidth.data(), fonts_[i].cellHeight.data(), fonts_[i].width, boxes_[i]);
    }
    name_ = blocks.front().MemberName();
    return true;
  }
  const std::string& Name() const { return name_; }
  // As GetTextHeight: the tallest glyph rectangle of the text.
  int Height(const std::string& cp1251, int font) const {
    int h = 0;
    for (unsigned char c : cp1251)
      if (c >= kFirstGlyph) h = std::max(h, Rect(font, c).h);
    return h;
  }
  // Adds up the same widths by which Draw moves on, so a caret placed at this distance stands
  // right behind the drawn text.
  int Width(const std::string& cp1251, int font) const {
    int w = 0;
    for (unsigned char c : cp1251)
      if (c >= kFirstGlyph) w += Rect(font, c).w;
    return w;
  }
  // Glyphs in `argb` (alpha from the coverage), outlines of framed fonts in black.
  void Draw(Image& img, int x, int y, const std::string& cp1251, int font, std::uint32_t argb) const {
    const FontImage& f = fonts_[font];
    for (unsigned char c : cp1251) {
      if (c < kFirstGlyph) continue;
      GlyphBox r = Rect(font, c);
      for (int j = 0; j < r.h; ++j)
        for (int i = 0; i < r.w; ++i) {
          int px = x + i, py = y + j;
          if (px < 0 || py < 0 || px >= img.width || py >= img.height) continue;
          std::size_t at = std::size_t(r.y + j) * std::size_t(f.width) + std::size_t(r.x + i);
          // Kind 0 is the body of a glyph, blended by its coverage, and kind 1 the outline. Pixels
          // of other kinds leave the picture as it is.
          if (f.kind[at] == 0)
            img.At(px, py) = BlendOver(img.At(px, py), argb, f.intensity[at]);
          else if (f.kind[at] == 1)
            img.At(px, py) = BlendOver(img.At(px, py), 0xff000000);
        }
      x += r.w;
    }
  }

 private:
  // `c` must be at least kFirstGlyph or the index would fall before the table; the callers here
  // skip smaller characters first.
  GlyphBox Rect(int font, unsigned char c) const {
    return GlyphRect(boxes_[font][c - kFirstGlyph], fonts_[font].Framed());
  }
  FontImage fonts_[kFontCount];
  GlyphBox boxes_[kFontCount][kGlyphCount];
  std::string name_;
};

// The eleven fonts of a set on a panel, each with a sample line.
Image FontSpecimen(const GameFonts& fonts) {
  // Indexed by font number, so the order has to follow that of the fonts in a set.
  static const char* kNames[kFontCount] = {"Tiny",         "Small",       "Medium",    "Large",
                                           "Huge",         "Bold",        "SmallBold", "SmallFramed",
                                           "MediumFramed", "LargeFramed", "HugeFramed"};
  // Glyphs are looked up by CP1251 byte, hence the conversion. The Cyrillic words show the upper
  // half of the code page.
  const std::string sample = plat::text::Utf8ToCp1251(" - Squad ready: 3 rifles, 120 rounds. Отряд готов.");
  const int width = 800;
  int height = 8;
  // The same step of text height plus 6 as in the drawing loop below; if the two differ, the last
  // lines are cut off.
  for (int i = 0; i < kFontCount; ++i) height += fonts.Height("Tg", i) + 6;
  Image img(width, height, Argb(255, 52, 58, 34));
  int y = 6;
  for (int i = 0; i < kFontCount; ++i) {
    fonts.Draw(img, 8, y, std::to_string(i) + " " + kNames[i] + sample, i, 0xfff7f6fa);
    y += fonts.Height("Tg", i) + 6;
  }
  return img;
}

// The console over the front-end background at 800 x 600, in its full or its
// small size, the way the console lays itself out.
Image ConsoleMockup(const GameFonts& fonts, const Image* background, const Image* body, const Image* edit,
                    const Image* caret, bool full) {
  const int w = 800, h = 600, consoleFont = fsSmallBold;
  Image img(w, h, 0xff000000);
  if (background) PutStretched(img, *background, 0, 0, w, h);
  int lineHeight = std::max(1, fonts.Height("T", fsMediumFont));
  // One row is kept back for the edit line. With a line height of 20, n is 600 / 20 - 1 = 29 and
  // the body is 580 high, with the edit line from 580 to 600. In the small size top is (14 - 29) *
  // 20 = -300, so 14 rows of the body remain in view and the edit line ends at 300.
  int n = h / lineHeight - 1;
  int bodyHeight = n * lineHeight;
  int top = full ? 0 : (14 - n) * lineHeight;
  if (body) PutStretched(img, *body, 0, top, w, bodyHeight);
  if (edit) PutStretched(img, *edit, 0, top + bodyHeight, w, lineHeight);
  const std::pair<const char*, std::uint32_t> lines[] = {
      {">DO_DRAW_FPS", 0xffc8c8c8},
      {"DO_DRAW_FPS = 0 [0]", 0xfff7f6fa},
      {">DO_DRAW_FPS 1", 0xffc8c8c8},
      {">s", 0xffc8c8c8},
      {"\\s", 0xffc8c8c8},
      {"    Say", 0xfff7f6fa},
      {"    Sensitivity", 0xfff7f6fa},
      {"    Sp", 0xfff7f6fa},
      {">getfreetexmem", 0xffc8c8c8},
      {"Free Mem: 212.4 Mb", 0xfff7f6fa},
      {">helo", 0xffff0000},
      {"Unknown command or variable. Commands: $ Ap ConsLines dev_mode DoSave EnlargeFPS LoadSave Prob Rec Say "
       "Sensitivity Sp",
       0xfff7f6fa},
  };
  int textHeight = std::max(1, fonts.Height("T", consoleFont));
  // The newest line stands right above the edit line and older ones go upwards until the body
  // ends. The step is the height of the console's own font, not the row height used for the
  // layout.
  int y = top + bodyHeight - textHeight;
  for (int i = int(std::size(lines)) - 1; i >= 0 && y >= top; --i, y -= textHeight)
    fonts.Draw(img, 6, y, lines[i].first, consoleFont, lines[i].second);
  const std::string typed = "dev_mode";
  fonts.Draw(img, 6, top + bodyHeight, typed, consoleFont, 0xfff7f6fa);
  if (caret)
    PutStretched(img, *caret, 6 + fonts.Width(typed, consoleFont), top + bodyHeight, caret->width, caret->height);
  return img;
}

}  // namespace

// Works in three steps: run the recipes for their sprites, put composed views together, then place
// the cells and draw them. `sheet` is assigned only after the last possible failure, so it is
// unchanged when false comes back.
bool RenderContactSheet(const std::string& dataDir, Image& sheet, std::string& error) {
  fs::path data(dataDir.empty() ? DefaultDataDir() : dataDir);
  fs::path picDir = data / "pictures";
  Palette pal;
  if (fs::exists(picDir / "Palette.txt") && !LoadPalette((picDir / "Palette.txt").string(), pal, error)) return false;
  std::vector<Sprite> sprites;
  for (const std::string& rel : ListFiles(picDir)) {
    if (Lower(fs::path(rel).extension().string()) != ".pic") continue;
    // The recipe's finished files are dropped here; the sheet is drawn from the sprites collected
    // beside them.
    std::vector<BuiltFile> files;
    if (!RunPictureRecipe((picDir / rel).string(), pal, files, &sprites, error)) return false;
  }
  if (sprites.empty()) {
    error = "no pictures under " + picDir.string();
    return false;
  }

  // First the pieces put together the way the game places them, then every
  // picture alone; each above its name, on a checkered ground so that
  // transparent parts show.
  std::map<std::string, const Image*> byName;
  // Holds pointers into `sprites`, which must therefore not grow or move while the views are
  // composed. Of two sprites with the same name the later one is found.
  for (const Sprite& s : sprites) byName[Lower(s.gamePath)] = &s.image;
  // A missing picture gives null and `put` passes over null, so an incomplete set of pictures
  // still yields a view with gaps in it.
  auto find = [&](const char* path) { return byName.count(Lower(path)) ? byName[Lower(path)] : nullptr; };
  auto put = [](Image& dst, const Image* src, int x, int y) {
    if (!src) return;
    for (int j = 0; j < src->height; ++j)
      for (int i = 0; i < src->width; ++i)
        if (x + i >= 0 && y + j >= 0 && x + i < dst.width && y + j < dst.height)
          dst.At(x + i, y + j) = BlendOver(dst.At(x + i, y + j), src->At(i, j));
  };
  std::vector<Sprite> shown;
  if (const Image* back = find("bmp\\HUD\\MessageBox\\Back.sqb")) {
    // Message box: buttons at y 126, text in black, the scroller at the right.
    Image box(back->width, back->height, 0);
    put(box, back, 0, 0);
    put(box, find("bmp\\HUD\\MessageBox\\YesBtn.sqb"), 10, 126);
    put(box, find("bmp\\HUD\\MessageBox\\NoBtn_Sel.sqb"), 141, 126);
    put(box, find("bmp\\HUD\\MessageBox\\Scroller.sqb"), 249, 12);
    put(box, find("bmp\\HUD\\MessageBox\\ScrollerPimpa.sqb"), 249, 40);
    Painter bp(box, pal);
    bp.Text(14, 12, 232, 20, "Do you really want to quit", "DejaVu Sans", 12, 0, 0xff000000, Align::kLeft, false);
    bp.Text(14, 30, 232, 20, "the game?", "DejaVu Sans", 12, 0, 0xff000000, Align::kLeft, false);
    shown.push_back({"message box: Yes, No (pointed at), scroller", box});
  }
  if (const Image* back = find("bmp\\HUD\\GameComplexity\\GC_Back.sqb")) {
    // Difficulty dialog: three level buttons in a row with equal gaps, custom
    // centred below them, OK at (135, 117), the head at (119.5, 12.5).
    Image dlg(back->width, back->height, 0);
    put(dlg, back, 0, 0);
    const Image* easy = find("bmp\\HUD\\GameComplexity\\GC_Easy_off.sqb");
    const Image* normal = find("bmp\\HUD\\GameComplexity\\gc_Normal_on.sqb");
    const Image* hard = find("bmp\\HUD\\GameComplexity\\GC_Hard_off.sqb");
    const Image* custom = find("bmp\\HUD\\GameComplexity\\GC_Custom_off.sqb");
    if (easy && normal && hard && custom) {
      // Three buttons leave four gaps. In a dialog 300 wide with buttons of 80 each gap is 15 and
      // the buttons start at 15, 110 and 205, with 15 left at the right.
      int g = (dlg.width - easy->width - normal->width - hard->width) / 4;
      put(dlg, easy, g, 43);
      put(dlg, normal, easy->width + 2 * g, 43);
      put(dlg, hard, easy->width + 2 * g + normal->width + g, 43);
      put(dlg, custom, (dlg.width - custom->width) / 2, 71);
    }
    put(dlg, find("bmp\\HUD\\GameComplexity\\GC_Ok.sqb"), 135, 117);
    // Pictures are put at whole pixels here, so the half pixels of the real position are cut off.
    put(dlg, find("bmp\\HUD\\GameComplexity\\GC_Head.sqb"), 119, 12);
    shown.push_back({"difficulty dialog: normal chosen", dlg});
  }
  const Image* top = find("bmp\\HUD\\Hint\\Top.tga");
  const Image* mid = find("bmp\\HUD\\Hint\\Middle.tga");
  const Image* bottom = find("bmp\\HUD\\Hint\\Bottom.tga");
  if (top && mid && bottom) {
    // Hint: halves of each piece, two middle rows, white text.
    int w = 190, h = top->height + 2 * mid->height + bottom->height;
    Image hint(w, h, 0);
    for (auto [piece, y] : {std::pair{top, 0}, std::pair{mid, top->height}, std::pair{mid, top->height + mid->height},
                            std::pair{bottom, top->height + 2 * mid->height}}) {
      // The left half comes from the left end of the piece and the right half from its right end,
      // so both borders show at the narrower width. From a piece 256 wide these are columns 0 to
      // 94 and 161 to 255. Writing w - w / 2 keeps the sum right for an odd width too.
      Image left = piece->Crop(0, 0, w / 2, piece->height);
      Image right = piece->Crop(piece->width - (w - w / 2), 0, w - w / 2, piece->height);
      put(hint, &left, 0, y);
      put(hint, &right, w / 2, y);
    }
    Painter hp(hint, pal);
    hp.Text(0, 0, w, h, "Camera to saved view (Num 0)", "DejaVu Sans", 11, 0, 0xffffffff, Align::kCentre, false);
    shown.push_back({"hint popup", hint});
  }
  // The console and the font set, when the fonts can be made here.
  GameFonts fonts;
  std::string fontError;
  // Fonts that cannot be made are no failure of the sheet: these views are left out and the error
  // text goes no further.
  if (fs::exists(data / kFontMakerSource) && fonts.Load(data / kFontMakerSource, fontError)) {
    const Image* background = find("bmp\\HUD\\MENU\\NewMainMenu\\MenuBackground1024.sqb");
    const Image* body = find("bmp\\HUD\\Cheater\\CheaterBody.tga");
    const Image* edit = find("bmp\\HUD\\Cheater\\CheaterEdit.tga");
    const Image* caret = find("bmp\\HUD\\BlinkCursor0.tga");
    if (body || edit) {
      shown.push_back({"console at 800 x 600, small", ConsoleMockup(fonts, background, body, edit, caret, false)});
      shown.push_back({"console at 800 x 600, full", ConsoleMockup(fonts, background, body, edit, caret, true)});
    }
    shown.push_back({"font set " + fonts.Name(), FontSpecimen(fonts)});
  }
  for (const Sprite& s : sprites) shown.push_back(s);

  const int kSheetW = 1480, kPad = 14, kLabelH = 16, kMaxW = 520, kMaxH = 400;
  struct Cell {
    Image img;
    std::string label;
    int x, y, w;
  };
  // Cells are only placed in this pass and drawn in a second one, because the height of the sheet
  // is not known before the last row is filled.
  std::vector<Cell> cells;
  int x = kPad, y = kPad + 36, rowH = 0;
  for (const Sprite& s : shown) {
    // Composed views carry a plain description while sprites carry a game path with backslashes. A
    // description for a new view must therefore hold no backslash.
    bool composed = s.gamePath.find('\\') == std::string::npos;
    // The interface pictures live under bmp\; others (terrain maps) are data.
    if (!composed && Lower(s.gamePath).rfind("bmp\\", 0) != 0) continue;
    // Small pictures are shown twice their size so that their pixels can be judged.
    // Composed views are shown at the size the game shows them.
    Image img = s.image.width <= 64 && s.image.height <= 64 ? Enlarge(s.image, 2)
                : composed                                  ? Shrink(s.image, 800, 600)
                                                            : Shrink(s.image, kMaxW, kMaxH);
    TextSize ts;
    Fonts::Get().Measure(s.gamePath, "DejaVu Sans", 10, 0, ts);
    // A long name widens the cell of a small picture so that labels do not run into each other,
    // but by no more than 440 pixels.
    int w = std::max(img.width, std::min(ts.width, 440));
    // The right limit is 1480 - 14 = 1466. Cells 520 wide start at 14 and 548; a third at 1082
    // would end at 1602 and opens a new row. The second test keeps a cell that already stands at
    // the left edge from leaving an empty row behind.
    if (x + w > kSheetW - kPad && x > kPad) {
      x = kPad;
      y += rowH + kLabelH + kPad;
      rowH = 0;
    }
    cells.push_back({img, s.gamePath, x, y, w});
    x += w + kPad;
    rowH = std::max(rowH, img.height);
  }
  int height = y + rowH + kLabelH + kPad;
  sheet = Image(kSheetW, height, 0xff2a2c28);
  Painter p(sheet, pal);
  p.Text(kPad, 6, kSheetW - 2 * kPad, 26, "SQ Project - interface pictures of the demo game folder", "DejaVu Sans:bold",
         16, 1, 0xffe6dcb9, Align::kLeft, false);
  for (const Cell& c : cells) {
    for (int j = 0; j < c.img.height; ++j)
      for (int i = 0; i < c.img.width; ++i) {
        std::uint32_t ground = ((i / 8 + j / 8) & 1) ? 0xff5a5c58 : 0xff4a4c48;
        // Needs no clipping: pictures are at most 800 wide after the scaling above, and the height
        // of the sheet was worked out from these same cells.
        sheet.At(c.x + i, c.y + j) = BlendOver(ground, c.img.At(i, j));
      }
    p.Text(c.x, c.y + c.img.height + 1, c.w, kLabelH, c.label, "DejaVu Sans", 10, 0, 0xffc8c8c0, Align::kLeft, false);
  }
  return true;
}

}  // namespace demo
