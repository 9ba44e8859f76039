// The demo game folder as the game sees it: built once from data/ for the
// whole suite, then checked with the game's own readers.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>

#include "app/Installation.h"
#include "core/LocalStrings.h"
#include "core/Options.h"
#include "core/TextReader.h"
#include "demo/Builder.h"
#include "packages/PackArchive.h"
#include "packages/Package.h"
#include "platform/d3d/RecordingDevice.h"
#include "platform/fs/FileSystem.h"
#include "render/Picture.h"
#include "render/RenderContext.h"
#include "render/TextureFont.h"
#include "support/DemoFolder.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

class DemoFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sqtest::DemoFolder().ok) << sqtest::DemoFolder().error;
    oldCwd_ = fs::current_path();
    fs::current_path(Game());
    plat::fs::InvalidateCache();
  }
  void TearDown() override {
    fs::current_path(oldCwd_);
    plat::fs::InvalidateCache();
    FreeLocalStrings();
  }

  static fs::path Game() { return sqtest::DemoFolder().game; }
  static fs::path Data() { return sqtest::SourceDir() / "data"; }

  fs::path oldCwd_;
};

using Item = InstallationItem;
constexpr auto kFile = InstallationItem::kFile;
constexpr auto kFolder = InstallationItem::kFolder;
constexpr auto kPack = InstallationItem::kPack;

TEST_F(DemoFolderTest, PassesTheInstallationCheck) {
  ASSERT_TRUE(LoadLocalStrings());
  std::string text;
  EXPECT_TRUE(CheckInstallation(text, true)) << text;
  EXPECT_EQ(text, "");
}

TEST_F(DemoFolderTest, AMissingItemIsNamedInTheWarning) {
  ASSERT_TRUE(LoadLocalStrings());
  for (const Item& item : InstallationItems()) {
    SCOPED_TRACE(item.name);
    // A pack archive is missing when its data file is.
    std::string gamePath = std::string(item.name) + (item.kind == kPack ? ".sqp" : "");
    fs::path real = plat::fs::Resolve(gamePath);
    ASSERT_TRUE(fs::exists(real));
    fs::path away = real;
    away += ".away";
    fs::rename(real, away);
    plat::fs::InvalidateCache();

    std::string text;
    EXPECT_FALSE(CheckInstallation(text, true));
    const char* what = item.kind == kFile ? "file" : item.kind == kFolder ? "folder" : "pack archive";
    EXPECT_EQ(text, std::string("The ") + what + " '" + item.name + "' is missing.");

    fs::rename(away, real);
    plat::fs::InvalidateCache();
  }
  std::string text;
  EXPECT_TRUE(CheckInstallation(text, true)) << text;
}

// The source of a game file, following the layout's copies.
fs::path SourceOf(const demo::GameLayout& layout, const std::string& gamePath, const fs::path& data) {
  std::string from = gamePath;
  for (const auto& [src, to] : layout.copies)
    if (Lower(to) == Lower(gamePath)) from = src;
  std::replace(from.begin(), from.end(), '\\', '/');
  return data / "game" / from;
}

TEST_F(DemoFolderTest, EveryScrambledFileReadsBackThroughTheTextReader) {
  demo::GameLayout layout;
  std::string error;
  ASSERT_TRUE(demo::LoadLayout((Data() / "layout.txt").string(), layout, error)) << error;
  int scrambled = 0, plain = 0;
  for (auto it = fs::recursive_directory_iterator(Game()); it != fs::recursive_directory_iterator(); ++it) {
    // The builder's own records, and the run log the checks above wrote.
    if (it->path().filename() == ".sqdemo" || it->path() == Game() / "Log") {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file()) continue;
    std::string gamePath = fs::relative(it->path(), Game()).generic_string();
    std::replace(gamePath.begin(), gamePath.end(), '/', '\\');
    std::string ext = Lower(it->path().extension().string());
    if (demo::IsBinaryFile(gamePath) || ext == ".sqp" || ext == ".sqi") continue;
    SCOPED_TRACE(gamePath);

    // Files made by recipes (layouts, frame lists) have no text source.
    fs::path source = SourceOf(layout, gamePath, Data());
    bool fromSource = fs::exists(source);
    std::vector<std::uint8_t> expected;
    if (fromSource) {
      std::string src = sqtest::ReadFile(source);
      ASSERT_TRUE(demo::ConvertTextSource(std::vector<std::uint8_t>(src.begin(), src.end()), false, expected, error));
      expected.erase(std::remove(expected.begin(), expected.end(), '\r'), expected.end());
    } else {
      // Text a generator writes from other sources (INI\Materials from the levels, the quest
      // programs' text tables, the route graph from the world map) may be scrambled.
      EXPECT_TRUE(!layout.IsScrambled(gamePath) || gamePath == "INI\\Materials" ||
                  gamePath == "WorldINI\\TerrainPaths.grf" || gamePath.rfind("Quests\\QST\\", 0) == 0);
    }

    if (layout.IsScrambled(gamePath)) {
      ++scrambled;
      TextReader r;
      ASSERT_TRUE(r.Open(gamePath, true));
      auto data = r.WholeFileData();
      if (fromSource) {
        EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.end()), expected);
      }
      // The whole file reads to its end without a fault (open comments and the like).
      while (!r.AtEnd()) {
        if (r.PeekToken().empty()) {
          r.Commit();
          continue;
        }
        r.Rewind();
        if (r.PeekToken()[0] == '"') {
          r.Rewind();
          r.ReadQuoted();
        } else {
          r.Commit();
        }
      }
      EXPECT_FALSE(r.Failed());
    } else {
      ++plain;
      // Plain files are text with CR LF line ends, as the game writes them.
      std::string bytes = sqtest::ReadFile(it->path());
      std::string lf;
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
          EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare line feed at " << i;
        }
        if (bytes[i] != '\r') lf += bytes[i];
      }
      if (fromSource) {
        EXPECT_EQ(lf, std::string(expected.begin(), expected.end()));
      }
    }
  }
  EXPECT_GE(scrambled, 40);
  EXPECT_GE(plain, 5);
}

TEST_F(DemoFolderTest, LocalStringsHoldWhatTheShellAndTheInterfaceShow) {
  ASSERT_TRUE(LoadLocalStrings());
  EXPECT_STREQ(GetLocalLanguage(), "English");
  std::vector<int> ids = {93, 264, 265, 404, 517, 518, 858, 929, 930, 947, 956, 1003};
  for (int id = 606; id <= 694; ++id) ids.push_back(id);  // network, sides, installation, months
  ids.erase(std::remove_if(ids.begin(), ids.end(), [](int id) { return id >= 670 && id <= 674; }), ids.end());
  // Key-binding captions and headings.
  for (int id = 266; id <= 306; ++id) ids.push_back(id);
  for (int id : {308, 314, 315, 316, 317, 318, 321, 322, 323, 324, 325,  326,
                 327, 926, 927, 969, 978, 979, 980, 981, 982, 987, 1006, 1007})
    ids.push_back(id);
  for (int id : ids) EXPECT_STRNE(GetLocalString(id, "\x01missing"), "\x01missing") << "string " << id;
  EXPECT_EQ(FormatLocal(679, "?", "INI\\Cars.ini"), "The file 'INI\\Cars.ini' is missing.");
  EXPECT_EQ(FormatLocal(678, "?", "Log"), "The folder 'Log' is missing.");
}

TEST_F(DemoFolderTest, ConsoleStringsHoldTheirPlaceholders) {
  ASSERT_TRUE(LoadLocalStrings());
  for (int id : {259, 260, 263}) EXPECT_STRNE(GetLocalString(id, "\x01missing"), "\x01missing") << "string " << id;
  EXPECT_EQ(FormatLocal(261, "?", "Ivan"), "There is no player named 'Ivan'.");
  EXPECT_EQ(FormatLocal(262, "?", 7), "You have only 7 seconds of pause time to share.");
  // The command names follow the unknown-name text directly.
  std::string unknown = GetLocalString(937, "");
  ASSERT_FALSE(unknown.empty());
  EXPECT_EQ(unknown.back(), ' ');
}

TEST_F(DemoFolderTest, ConsolePicturesAndSoundAreWhereTheGameLooks) {
  OpenMediaPackages(false);
  OpenSoundPackages();
  for (const char* p :
       {"bmp\\HUD\\Cheater\\CheaterBody.tga", "bmp\\HUD\\Cheater\\CheaterEdit.tga", "bmp\\HUD\\Cheater\\Smiley.sqb",
        "bmp\\HUD\\Cheater\\Master.sqb", "bmp\\HUD\\BlinkCursor.ifl", "Sounds\\Greetings.wav"})
    EXPECT_TRUE(ResourceExists(p)) << p;
  // The body hides what lies below it: no texel is see-through.
  PackageFile body("bmp\\HUD\\Cheater\\CheaterBody.tga");
  Picture pic;
  ASSERT_TRUE(body.Found());
  ASSERT_TRUE(ReadPicture(body.Data(), body.Size(), "CheaterBody.tga", pic));
  EXPECT_TRUE(std::all_of(pic.pixels.begin(), pic.pixels.end(), [](std::uint32_t c) { return (c >> 24) >= 200; }));
  CloseSoundPackages();
  CloseMediaPackages();
}

// A sound an item or object file names but no recipe makes is only heard as
// the placeholder, and found in play at best: every quoted wave name of the
// demo's INI files is in the sound packs, under Sounds.
TEST_F(DemoFolderTest, EverySoundTheIniFilesNameIsBuilt) {
  OpenSoundPackages();
  const std::regex wave("\"([^\"]+\\.wav)\"", std::regex::icase);
  int named = 0;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(Data() / "game" / "INI")) {
    if (!e.is_regular_file()) continue;
    const std::string text = sqtest::ReadFile(e.path());
    for (std::sregex_iterator m(text.begin(), text.end(), wave), end; m != end; ++m) {
      std::string name = (*m)[1];
      // Some files write the separator doubled, as the text reader takes it.
      for (std::size_t at; (at = name.find("\\\\")) != std::string::npos;) name.erase(at, 1);
      ++named;
      EXPECT_TRUE(ResourceExists("Sounds\\" + name)) << name << " (named in " << e.path().filename() << ")";
    }
  }
  EXPECT_GE(named, 20);
  CloseSoundPackages();
}

TEST_F(DemoFolderTest, FontSetsLoadThroughTheGameFontLoader) {
  plat::d3d::RecordingDevice* device = plat::d3d::CreateRecordingDevice(800, 600);
  gRender = RenderContext{};
  gRender.device = device;
  gConfig.SetDefaults();
  gConfig.TextureFormat = fmtA8R8G8B8;
  ASSERT_TRUE(TextureFont::RestoreShared());
  int previousMedium = 0;
  for (int width : {1024, 1200, 1600}) {
    SCOPED_TRACE(width);
    gRender.screenWidth = width;
    ASSERT_EQ(LoadFonts(), 0);
    for (int font = 0; font < kFontCount; ++font) {
      SCOPED_TRACE(font);
      ASSERT_NE(GetFont(font), nullptr);
      EXPECT_NE(GetFont(font)->texture, nullptr);
      // Latin and Cyrillic letters have glyphs.
      EXPECT_GT(GetTextWidth("A", font), 0);
      EXPECT_GT(GetTextWidth("A\xC6", font), GetTextWidth("A", font));
    }
    EXPECT_LT(GetTextHeight("T", fsTinyFont), GetTextHeight("T", fsLargeFont));
    EXPECT_LT(GetTextHeight("T", fsLargeFont), GetTextHeight("T", fsHugeFont));
    // Wider screens get larger sets.
    EXPECT_GT(GetTextHeight("T", fsMediumFont), previousMedium);
    previousMedium = GetTextHeight("T", fsMediumFont);
  }
  FreeFonts();
  TextureFont::InvalidateShared();
  gRender = RenderContext{};
  device->Release();
}

TEST_F(DemoFolderTest, LayoutFilesNameMastersInTheirPack) {
  PackArchive bmp;
  ASSERT_TRUE(bmp.Open("bmp1"));
  int layouts = 0;
  std::set<std::string> names;
  for (const PackEntry& e : bmp.Entries()) names.insert(Lower(e.name));
  for (const PackEntry& e : bmp.Entries()) {
    if (Lower(e.name).size() < 4 || Lower(e.name).substr(e.name.size() - 4) != ".sqb") continue;
    SCOPED_TRACE(e.name);
    ++layouts;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(bmp.ReadEntry(e.name, bytes));
    // Read the way the texture cache reads a layout block.
    TextReader r(bytes.data(), bytes.size(), false);
    r.SkipKeyword("MasterName");
    std::string master = r.ReadQuoted();
    r.SkipKeyword("StartX");
    float x = r.ReadFloat();
    r.SkipKeyword("StartY");
    float y = r.ReadFloat();
    r.SkipKeyword("Width");
    float w = r.ReadFloat();
    r.SkipKeyword("Height");
    float h = r.ReadFloat();
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    std::string folder = e.name.substr(0, e.name.find_last_of('\\') + 1);
    EXPECT_TRUE(names.count(Lower(folder + master))) << master;
  }
  EXPECT_GE(layouts, 40);
  // The placeholders are loose files, where the game looks for them.
  for (const char* p : {"bmp\\MissingTexture.bmp", "bmp\\MissingTexture.jpg", "bmp\\MissingTexture.sqb",
                        "bmp\\MissingTexture.ifl", "sounds\\MissingSound.wav"})
    EXPECT_TRUE(plat::fs::IsFile(p)) << p;
}

TEST_F(DemoFolderTest, AnimatedListsEndTheirLinesWithCarriageReturns) {
  // Frames are read line by line up to a carriage return.
  TextReader r("bmp\\MissingTexture.ifl", false);
  ASSERT_FALSE(r.Failed());
  ASSERT_TRUE(r.IsKeyword("Period", true));
  EXPECT_FLOAT_EQ(r.ReadFloat(), 1.0f);
  EXPECT_EQ(r.ReadLine(), "MissingTexture.bmp");
  EXPECT_EQ(r.ReadLine(), "");
}

}  // namespace
