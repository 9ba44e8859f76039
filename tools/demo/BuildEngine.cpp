// The build engine: targets with a content hash, the manifest that remembers
// them, and the pack archives made from fixed members and staged outputs.
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "core/TextReader.h"
#include "demo/BuildSupport.h"
#include "demo/Builder.h"
#include "demo/Generators.h"
#include "demo/Recipes.h"
#include "packages/PackWriter.h"
#include "platform/font/Font.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Encoding.h"
#include "render/FontMaker.h"

namespace fs = std::filesystem;

namespace demo {

namespace {

// The pack the game loads its font sets from, and the maker file that lists them.
constexpr const char* kFontPack = "Fonts";

// What stands for one face in a font set's hash: the file fontconfig picks for
// it, with its size and time, so that a new or updated font package is a change.
std::string FaceStamp(const FontSpec& spec) {
  // The stamp is kept per face and style for the life of the process, so specs that differ only in
  // size open the face once. A face that cannot be opened gives "none", so installing it later
  // changes the hash.
  static std::map<std::string, std::string> cache;
  const bool bold = spec.flags & kFontBold, italic = spec.flags & kFontItalic;
  std::string key = spec.face + (bold ? ":b" : "") + (italic ? ":i" : "");
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  std::string stamp = "none";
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
  // The bytes are hashed in memory and nothing is written. A failure is returned as text instead
  // of stopping the build, so it goes into the hashes like any other result and they change once
  // the font can be made.
  FontImage image;
  std::string error;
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
  // The key is the form the manifest stores: "disk:a.txt" for a file on disk, "stage:Fonts:a.fnt"
  // for a member of the pack Fonts. OutputExists and RemoveOutput take it apart again by these
  // prefixes, so the three must change together.
  std::string pack;  // empty: on disk
  std::string gamePath;
  std::string Key() const { return (pack.empty() ? "disk:" : "stage:" + pack + ":") + gamePath; }
};

using Target = BuildTarget;

// What one target was made from and what it made. A pack has an entry too, with its own id as its
// only output.
struct ManifestEntry {
  std::string hash;
  std::vector<std::string> outputs;  // OutputRef keys
};

// One run of the build. Run reads the layout and the old manifest, then CollectTargets turns each
// source into a hash and a make function. Run calls make only for targets whose hash changed or
// whose outputs are missing, writes the results to disk or to the stage, and removes what is no
// longer made. MakePacks then packs the stage together with the fixed members, and the new
// manifest is saved last.
class Build {
 public:
  // The manifest and the stage live in .sqdemo inside the output folder, so each output folder
  // keeps its own build state.
  Build(const BuildOptions& o, BuildReport& r) : opt_(o), report_(r) {
    data_ = fs::path(o.dataDir.empty() ? DefaultDataDir() : o.dataDir);
    out_ = fs::path(o.outDir);
    cache_ = out_ / ".sqdemo";
    stage_ = cache_ / "stage";
  }

  bool Run();

 private:
  // Keeps the first reason given, so a later failure does not hide the one that started it. It
  // returns false so that callers can write return Fail(...).
  bool Fail(const std::string& why) {
    if (report_.error.empty()) report_.error = why;
    return false;
  }
  std::string GameFile(const std::string& gamePath) const {
    // Host path of the game folder + the game path; the file layer matches
    // every component without regard to case and keeps new names as spelled.
    return plat::text::Utf8ToCp1251(out_.string()) + "\\" + gamePath;
  }
  // Game paths use backslashes while the stage is reached through host paths, so a\b.x in the pack
  // Fonts becomes stage/Fonts/a/b.x.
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

  // Both are references to the caller's objects, which must outlive the Build.
  const BuildOptions& opt_;
  BuildReport& report_;
  fs::path data_, out_, cache_, stage_;
  GameLayout layout_;
  std::vector<Target> targets_;
  // The old map is what the last saved manifest said and the new one is filled as targets and
  // packs are settled. Only the new map is saved, so an entry not carried over is forgotten.
  std::map<std::string, ManifestEntry> old_, new_;
};

// Tests only that the output is there, not what it holds; whether it is current is decided by the
// hash. A key with an unknown prefix counts as missing, which makes its target run again.
bool Build::OutputExists(const std::string& key) const {
  if (key.rfind("disk:", 0) == 0) return plat::fs::IsFile(GameFile(key.substr(5)));
  if (key.rfind("stage:", 0) == 0) {
    // The search starts after the six characters of "stage:". In "stage:Fonts:a.fnt" it finds the
    // colon at 11, so the pack is the five characters from 6 and the member starts at 12.
    std::size_t colon = key.find(':', 6);
    if (colon == std::string::npos) return false;
    std::error_code ec;
    return fs::is_regular_file(StagePath(key.substr(6, colon - 6), key.substr(colon + 1)), ec);
  }
  if (key.rfind("pack:", 0) == 0) {
    std::string base = key.substr(5);
    // A pack is a pair of files, and losing either one means it has to be written again.
    return plat::fs::IsFile(GameFile(base + ".sqp")) && plat::fs::IsFile(GameFile(base + ".sqi"));
  }
  return false;
}

// The counterpart of OutputExists for the same three kinds of key. Results are not passed on, so
// an output that is already gone does not stop the build.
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
    // MakePacks walks only the packs of the layout, so a member staged for any other pack would
    // never reach the game. The name must match the declared spelling exactly.
    if (std::find(layout_.packs.begin(), layout_.packs.end(), f.pack) == layout_.packs.end())
      return Fail(f.gamePath + ": pack \"" + f.pack + "\" is not declared in layout.txt");
    if (!WriteHost(StagePath(f.pack, f.gamePath), f.bytes)) return Fail("cannot write the stage copy of " + f.gamePath);
    return true;
  }
  std::string path = GameFile(f.gamePath);
  // GameFile puts a backslash between the folder and the game path, so there is one to find. The
  // result of MakeFolder is not tested; a missing folder shows up as a failed write.
  std::size_t slash = path.find_last_of('\\');
  plat::fs::MakeFolder(path.substr(0, slash));
  if (!plat::fs::WriteAtomic(path, f.bytes.data(), f.bytes.size())) return Fail("cannot write " + f.gamePath);
  return true;
}

bool Build::LoadManifest() {
  std::ifstream in(cache_ / "manifest.txt");
  std::string line;
  // A missing manifest, or one from another builder version, is not an error. The old map stays
  // empty, so every target is built and nothing is known to remove.
  if (!in || !std::getline(in, line) || line != std::string("sqdemo manifest ") + kBuilderVersion) return true;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string hash, id, out;
    // A line is hash, id and then the outputs, separated by tabs; one without both a hash and an
    // id is skipped. A target with no outputs is valid and keeps an empty list.
    if (!std::getline(ls, hash, '\t') || !std::getline(ls, id, '\t')) continue;
    ManifestEntry e{hash, {}};
    while (std::getline(ls, out, '\t'))
      if (!out.empty()) e.outputs.push_back(out);
    old_[id] = e;
  }
  return true;
}

// Tabs and line ends separate the fields, so ids and output keys must not contain them. Run calls
// this last, so a run that fails earlier leaves the previous manifest in place.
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

// Only gathers work: each target gets a hash and a function that Run may call later. The hash has
// to cover whatever the function's result depends on, or a change there would leave an old output
// in use. The builder version goes into the hashes made here, so raising it remakes these targets.
bool Build::CollectTargets() {
  // Keyword text files and other game files, one target each; a copy is one
  // more target of the same source.
  fs::path gameDir = data_ / "game";
  std::vector<std::pair<std::string, std::string>> sources;  // source relative path, game path
  std::vector<std::string> files = ListFiles(gameDir);
  for (const std::string& rel : files) sources.emplace_back(rel, Backslashed(rel));
  for (const auto& copy : layout_.copies) {
    const std::string& from = copy.first;
    // The name in the layout is matched without regard to case, but the path taken from the list
    // keeps its spelling on disk, which a case-sensitive host needs to open it.
    auto it = std::find_if(files.begin(), files.end(), [&from](const std::string& rel) {
      return plat::text::AsciiLower(Backslashed(rel)) == plat::text::AsciiLower(from);
    });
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
    bool scrambled = !binary && layout_.IsScrambled(gamePath);
    bool local = plat::text::AsciiLower(gamePath) == "local.txt";
    Hasher h;
    h.Add(kBuilderVersion);
    h.Add(gamePath);
    h.Add(bytes);
    // The same bytes give a different output when the layout starts or stops scrambling the file,
    // so the kind is hashed along with them.
    h.Add(scrambled ? "scrambled" : binary ? "binary" : "plain");
    // Local.txt is checked against the layout's formats, so a changed format must run that check
    // again even when the text is the same.
    if (local)
      for (const auto& f : layout_.formats) h.Add(std::to_string(f.id) + f.placeholders);
    // The id comes from the game path, not the source path, so a copy is tracked apart from its
    // original. The function takes the bytes by value because it runs after this loop's variables
    // are gone.
    targets_.push_back(
        Target{"game:" + gamePath, h.Hex(),
               [this, bytes, gamePath, binary, scrambled, local](std::vector<BuiltFile>& out, std::string& err) {
                 BuiltFile f{gamePath, {}, ""};
                 if (binary) {
                   f.bytes = bytes;
                 } else {
                   std::vector<std::uint8_t> plain;
                   // The text is converted twice: first unscrambled, for the checks alone, then
                   // from the source bytes again into the form that is written.
                   if (!ConvertTextSource(bytes, false, plain, err)) {
                     err = gamePath + ": " + err;
                     return false;
                   }
                   // The checks read line feeds only, as the game sees the descrambled file.
                   plain.erase(std::remove(plain.begin(), plain.end(), '\r'), plain.end());
                   if (local && !CheckLocalStrings(plain, layout_, err)) return false;
                   if (!CheckQuotedFields(gamePath, plain, err)) return false;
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
  // The palette may be missing: it then adds no bytes to the hash, and the recipes run with a
  // default Palette. Adding the file later changes every picture's hash.
  ReadHost(picDir / "Palette.txt", paletteBytes);
  for (const std::string& rel : ListFiles(picDir)) {
    // The folder also holds files that are not recipes, such as Palette.txt. The folders of
    // sounds, music and video below are filtered by extension in the same way.
    if (plat::text::AsciiLower(fs::path(rel).extension().string()) != ".pic") continue;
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
                                if (fs::exists(palettePath) && !LoadPalette(palettePath, pal, err)) return false;
                                return RunPictureRecipe(src.string(), pal, out, nullptr, err);
                              }});
  }

  fs::path sndDir = data_ / "sounds";
  for (const std::string& rel : ListFiles(sndDir)) {
    if (plat::text::AsciiLower(fs::path(rel).extension().string()) != ".snd") continue;
    fs::path src = sndDir / rel;
    std::vector<std::uint8_t> bytes;
    if (!ReadHost(src, bytes)) return Fail("cannot read " + src.string());
    Hasher h;
    h.Add(kBuilderVersion);
    h.Add(bytes);
    // The bytes read above serve only the hash; the recipe is given the path and opens the file
    // itself when it runs. Music and video work alike.
    targets_.push_back(Target{"snd:" + rel, h.Hex(), [src](std::vector<BuiltFile>& out, std::string& err) {
                                return RunSoundRecipe(src.string(), out, err);
                              }});
  }

  fs::path musDir = data_ / "music";
  for (const std::string& rel : ListFiles(musDir)) {
    if (plat::text::AsciiLower(fs::path(rel).extension().string()) != ".mus") continue;
    fs::path src = musDir / rel;
    std::vector<std::uint8_t> bytes;
    if (!ReadHost(src, bytes)) return Fail("cannot read " + src.string());
    Hasher h;
    h.Add(kBuilderVersion);
    h.Add(bytes);
    targets_.push_back(Target{"mus:" + rel, h.Hex(), [src](std::vector<BuiltFile>& out, std::string& err) {
                                return RunMusicRecipe(src.string(), out, err);
                              }});
  }

  fs::path vidDir = data_ / "video";
  for (const std::string& rel : ListFiles(vidDir)) {
    if (plat::text::AsciiLower(fs::path(rel).extension().string()) != ".vid") continue;
    fs::path src = vidDir / rel;
    std::vector<std::uint8_t> bytes;
    if (!ReadHost(src, bytes)) return Fail("cannot read " + src.string());
    Hasher h;
    h.Add(kBuilderVersion);
    h.Add(bytes);
    targets_.push_back(Target{"vid:" + rel, h.Hex(), [src](std::vector<BuiltFile>& out, std::string& err) {
                                return RunVideoRecipe(src.string(), out, err);
                              }});
  }

  // Font sets: one target per set of the font maker's table, made into the font pack.
  fs::path fontSource = data_ / kFontMakerSource;
  std::error_code ec;
  // A data folder without this file simply has no font sets.
  if (fs::exists(fontSource, ec)) {
    std::vector<std::uint8_t> bytes;
    if (!ReadHost(fontSource, bytes)) return Fail("cannot read " + fontSource.string());
    std::vector<FontMakerBlock> blocks;
    std::string err;
    if (!ParseFontMakerSource(bytes, blocks, err)) return Fail(std::string(kFontMakerSource) + ": " + err);
    // Tested here so that a missing declaration stops the build before any target has run, not
    // when the first set is written.
    if (std::find(layout_.packs.begin(), layout_.packs.end(), kFontPack) == layout_.packs.end())
      return Fail(std::string(kFontMakerSource) + ": the pack \"" + kFontPack + "\" is not declared in layout.txt");
    // One font of the first set stands for the rasteriser and the format as a whole. It is made
    // once per run, even when all sets turn out to be up to date.
    const std::string probe = FontMakerProbe(blocks.front().fonts[fsSmallFontFramed]);
    std::set<std::string> names;
    for (const FontMakerBlock& block : blocks) {
      const std::string member = block.MemberName();
      // Names that differ only in case would land on the same member, so they count as a repeat.
      if (!names.insert(plat::text::AsciiLower(member)).second)
        return Fail(std::string(kFontMakerSource) + ": the set " + block.name + " is listed twice");
      Hasher h;
      h.Add(kBuilderVersion);
      h.Add(probe);
      h.Add(member);
      for (const FontSpec& spec : block.fonts) {
        char size[32];
        // The text from to_chars does not depend on the locale, so the same size hashes alike on
        // differently configured machines.
        auto [end, convErr] = std::to_chars(size, size + sizeof size, spec.size);
        h.Add(spec.face);
        h.Add(std::string_view(size, convErr == std::errc() ? std::size_t(end - size) : 0));
        h.Add(std::to_string(spec.flags));
        h.Add(FaceStamp(spec));
      }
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

  // Data made by code: models, levels, items.
  GeneratorContext gen;
  gen.dataDir = data_;
  gen.layout = &layout_;
  std::string genError;
  if (!CollectGeneratedTargets(gen, genError)) return Fail(genError);
  std::set<std::string> ids;
  for (const Target& t : targets_) ids.insert(t.id);
  for (Target& t : gen.targets) {
    // Run looks up a target's earlier entry by id, so a generator that reused an id would share
    // the entry of another target.
    if (!ids.insert(t.id).second) return Fail("two build targets are called " + t.id);
    targets_.push_back(std::move(t));
  }
  return true;
}

// Works from what is in the folders at this moment, so staged members of targets that were up to
// date are packed as well. Stale ones must already have been removed.
bool Build::MakePacks() {
  for (const std::string& pack : layout_.packs) {
    // Members: the fixed ones under data/packs/<pack>/ and those the recipes staged.
    std::map<std::string, fs::path> members;  // upper-cased name -> source
    std::map<std::string, std::string> spelled;
    // A name found in both the fixed folder and the stage is an error; neither one overrides the
    // other.
    for (const fs::path& root : {data_ / "packs" / pack, stage_ / pack})
      for (const std::string& rel : ListFiles(root)) {
        std::string name = Backslashed(rel);
        // The key is in lower case and the maps are sorted by it, so the hash and the order of
        // members in the pack do not depend on the order in which the folders are listed.
        std::string key = plat::text::AsciiLower(name);
        if (members.count(key)) return Fail("pack " + pack + ": member " + name + " is made twice");
        members[key] = root / rel;
        spelled[key] = name;
      }
    Hasher h;
    h.Add(kBuilderVersion);
    std::map<std::string, std::vector<std::uint8_t>> contents;
    for (const auto& [key, src] : members) {
      std::vector<std::uint8_t> bytes;
      if (!ReadHost(src, bytes)) return Fail("cannot read " + src.string());
      // The name is hashed as spelled, so a member renamed only in case still makes the pack
      // again.
      h.Add(spelled[key]);
      h.Add(bytes);
      contents[key] = std::move(bytes);
    }
    std::string id = "pack:" + pack;
    ManifestEntry e{h.Hex(), {id}};
    auto it = old_.find(id);
    // An unchanged pack is carried over into the new manifest; without that entry, Run would take
    // it for a dropped pack and delete it.
    if (!opt_.force && it != old_.end() && it->second.hash == e.hash && OutputExists(id)) {
      ++report_.upToDate;
      new_[id] = e;
      continue;
    }
    PackWriter writer(GameFile(pack));
    for (const auto& [key, bytes] : contents)
      if (!writer.Add(spelled[key], bytes.data(), bytes.size(), 4, 0))
        return Fail("pack " + pack + ": " + writer.Error());
    if (!writer.Finish()) return Fail("pack " + pack + ": " + writer.Error());
    new_[id] = e;
    ++report_.built;
    report_.lines.push_back("pack    " + pack + " (" + std::to_string(contents.size()) + " members)");
  }
  return true;
}

// The order of the steps matters: the old manifest is read before targets are compared, stale
// outputs go after all targets have run, packs are made from the cleaned stage, and the manifest
// is saved when all else has succeeded.
bool Build::Run() {
  // An empty path would put the cache folder under the current directory, so it is refused before
  // anything is created.
  if (out_.empty()) return Fail("no output folder given");
  std::error_code ec;
  if (!fs::is_directory(data_, ec)) return Fail("no data folder at " + data_.string());
  fs::create_directories(out_, ec);
  if (!fs::is_directory(out_, ec)) return Fail("cannot make the folder " + out_.string());
  // The output folder may just have been created through std::filesystem, behind the file layer's
  // back, so its cached view is dropped before it is used.
  plat::fs::InvalidateCache();

  std::string err;
  if (!LoadLayout((data_ / "layout.txt").string(), layout_, err)) return Fail(err);
  // Read even when forced: what an earlier build made and this one no longer
  // makes must still go away.
  LoadManifest();

  // Folders first, so that files land in them whatever case their paths use.
  for (const std::string& folder : layout_.folders)
    if (!plat::fs::MakeFolder(GameFile(folder))) return Fail("cannot make the folder " + folder);

  if (!CollectTargets()) return false;

  std::set<std::string> ids;
  std::vector<std::pair<std::string, bool>> stale;  // output, whether the report names it
  for (Target& t : targets_) {
    ids.insert(t.id);
    auto it = old_.find(t.id);
    // Three things must hold to skip a target: no forced build, the same hash as last time, and
    // all recorded outputs still present. Deleting one output by hand is enough to have its target
    // run again.
    bool fresh = !opt_.force && it != old_.end() && it->second.hash == t.hash &&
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
      // The game's file layer ignores case, so A.txt and a.txt from one target would be the same
      // file.
      if (!seen.insert(plat::text::AsciiLower(ref.Key())).second)
        return Fail(t.id + ": makes " + f.gamePath + " twice");
      if (!WriteOutput(f)) return false;
      e.outputs.push_back(ref.Key());
      ++report_.built;
      report_.lines.push_back((f.pack.empty() ? "file    " : "member  " + f.pack + ": ") + f.gamePath);
    }
    // What this source made before and no longer makes goes away below.
    if (it != old_.end())
      for (const std::string& k : it->second.outputs)
        if (!seen.count(plat::text::AsciiLower(k))) stale.push_back({k, false});
    new_[t.id] = e;
  }
  // Outputs of sources that are gone.
  for (const auto& [id, e] : old_)
    if (!ids.count(id) && id.rfind("pack:", 0) != 0)
      for (const std::string& k : e.outputs) stale.push_back({k, true});
  // Removed only once every source has run: a file that passed from one
  // source to another (a data file replaced by a generator) must stay.
  std::set<std::string> made;
  // Takes in targets that were up to date as well as those just built. If x.txt moved from one
  // source to another, it is queued as stale but found here, and so it is kept.
  for (const auto& [id, e] : new_)
    for (const std::string& k : e.outputs) made.insert(plat::text::AsciiLower(k));
  for (const auto& [k, tell] : stale) {
    if (made.count(plat::text::AsciiLower(k))) continue;
    RemoveOutput(k);
    ++report_.removed;
    if (tell) report_.lines.push_back("removed " + k);
  }

  // Two sources must not make the same file.
  std::map<std::string, std::string> owner;
  for (const auto& [id, e] : new_)
    for (const std::string& k : e.outputs) {
      // The first target to claim a key stays its owner, since emplace does not replace an entry;
      // the message can then name both. Keys are compared in lower case, as above.
      auto [pos, inserted] = owner.emplace(plat::text::AsciiLower(k), id);
      if (!inserted) return Fail(k + " is made by both " + pos->second + " and " + id);
    }

  if (!MakePacks()) return false;
  // By now every pack in the layout has a new entry, so an old one without a match was dropped
  // from the layout. A pack's id is also its output key, so it can be passed on directly.
  for (const auto& [id, e] : old_)
    if (id.rfind("pack:", 0) == 0 && !new_.count(id)) {
      RemoveOutput(id);
      ++report_.removed;
    }
  return SaveManifest();
}

}  // namespace

// The source tree's own data folder when the build defines its place; otherwise a path relative to
// the current directory.
std::string DefaultDataDir() {
#ifdef SQ_SOURCE_DIR
  return std::string(SQ_SOURCE_DIR) + "/data";
#else
  return "data";
#endif
}

// Each call uses a fresh Build, so no targets or manifest entries carry over except through the
// manifest on disk. On false, the reason is in the report's error.
bool BuildDemoFolder(const BuildOptions& options, BuildReport& report) {
  Build b(options, report);
  return b.Run();
}

}  // namespace demo
