// sqtool seeds: seed inputs for the fuzz targets, made by the game's own
// writers and taken from a built demo folder, so that fuzzing starts from
// inputs that pass the readers' first checks. One line of the table per
// target; a target's generator writes a few small files.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "MultiPlayer/Manager.h"
#include "ai/graph/ActionExecutor.h"
#include "app/Pauser.h"
#include "app/TimeManager.h"
#include "collision/LMPlane.h"
#include "core/LocalStrings.h"
#include "core/Options.h"
#include "core/TextWriter.h"
#include "level/LevelBaker.h"
#include "level/LevelDesc.h"
#include "packages/PackArchive.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Encoding.h"
#include "platform/xfile/XFile.h"
#include "quest/QuestAsm.h"
#include "quest/RecordingHost.h"
#include "sqtool/AiSeeds.h"
#include "sqtool/Commands.h"
#include "ui/KeyBindings.h"

namespace sqtool {
namespace {

namespace stdfs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Where the seeds go and where they come from.
struct SeedContext {
  stdfs::path out;   // the corpus root; a folder per target
  stdfs::path game;  // a built demo folder (absolute)
  std::string target;
  int written = 0;
  bool Write(const std::string& name, const Bytes& bytes) {
    if (bytes.empty()) return false;
    stdfs::create_directories(out / target);
    std::ofstream f(out / target / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    written += f.good();
    return f.good();
  }
  bool Write(const std::string& name, const std::string& text) { return Write(name, Bytes(text.begin(), text.end())); }
  bool Copy(const std::string& name, const std::string& gamePath) {
    Bytes bytes;
    return plat::fs::ReadWhole((game / gamePath).string(), bytes) && Write(name, bytes);
  }
  // Entries of a pack of the game folder whose names end with `ext`, at most
  // `count` of them, none larger than `limit` bytes.
  void CopyEntries(const std::string& pack, const std::string& ext, int count, std::size_t limit) {
    PackArchive a;
    if (!a.Open((game / pack).string())) return;
    for (const PackEntry& e : a.Entries()) {
      if (count <= 0) return;
      if (!plat::text::EndsWithNoCase(e.name, ext) || std::size_t(e.unpackedSize) > limit) continue;
      Bytes bytes;
      if (!a.ReadEntry(e.name, bytes)) continue;
      std::string file = e.name;
      for (char& c : file)
        if (c == '\\' || c == '/') c = '_';
      count -= Write(file, bytes);
    }
  }
};

// Runs one of the game's text writers into a temporary file; its bytes.
Bytes Written(bool scrambled, const std::function<void(TextWriter&)>& write) {
  const std::string path = plat::fs::TempNameFor("seed.txt");
  {
    TextWriter w(path, scrambled);
    write(w);
  }
  Bytes bytes;
  plat::fs::ReadWhole(path, bytes);
  plat::fs::Remove(path);
  return bytes;
}

// Quest programs from the assembler: the demo program and a test program.
std::vector<std::pair<std::string, questasm::AsmOutput>> QuestPrograms() {
  std::vector<std::pair<std::string, questasm::AsmOutput>> programs;
  for (const char* rel : {"data/quests/QAll_Demo.qsa", "tests/quest/programs/guard.qsa"}) {
    std::ifstream f(stdfs::path(SQ_SOURCE_DIR) / rel, std::ios::binary);
    const std::string source((std::istreambuf_iterator<char>(f)), {});
    questasm::AsmOutput out;
    std::string error;
    if (questasm::Assemble(source, rel, out, error)) programs.push_back({stdfs::path(rel).stem().string(), out});
  }
  return programs;
}

void QuestFileSeeds(SeedContext& c, const char* ext, std::vector<std::uint8_t> QuestProgramFiles::*file) {
  for (const auto& [name, program] : QuestPrograms()) c.Write(name + ext, program.files.*file);
}

// The members of a small level (a hut with a storey, stairs, a ladder and
// marks) baked from the level-description seed: the level targets' seeds
// stay a few kilobytes, where a demo level's run to hundreds.
const LevelMembers& SmallLevel() {
  static const LevelMembers members = [] {
    LevelMembers m;
    level::LevelDesc desc;
    std::string error;
    const stdfs::path source =
        stdfs::path(SQ_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "fuzz_level_desc" / "house.txt";
    if (!level::ReadLevelDesc(source.string(), desc, error) || !level::BakeLevel(desc, {}, m, error)) m.clear();
    return m;
  }();
  return members;
}

Bytes LevelMember(const std::string& member, std::size_t limit) {
  const auto it = SmallLevel().find(member);
  return it != SmallLevel().end() && it->second.size() <= limit ? it->second : Bytes{};
}

// The small level's members whose names end with `ext`, at most `count`.
std::vector<std::pair<std::string, Bytes>> LevelMembersEndingWith(const std::string& ext, int count,
                                                                  std::size_t limit) {
  std::vector<std::pair<std::string, Bytes>> out;
  for (const auto& [name, bytes] : SmallLevel()) {
    if (int(out.size()) >= count) break;
    if (plat::text::EndsWithNoCase(name, ext) && !bytes.empty() && bytes.size() <= limit) out.push_back({name, bytes});
  }
  return out;
}

// One byte of the target's choices in front of the bytes.
Bytes Prefixed(std::uint8_t first, const Bytes& rest) {
  if (rest.empty()) return {};
  Bytes out{first};
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// A file name of a member's path.
std::string FileNameOf(std::string name) {
  for (char& ch : name)
    if (ch == '\\' || ch == '/') ch = '_';
  return name;
}

// A small mesh in the text form of the model files, for the .x readers.
const char kSmallXText[] =
    "Frame Box {\n"
    "  FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; }\n"
    "  Mesh {\n"
    "    4; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;;\n"
    "    2; 3;0,1,2;, 3;0,2,3;;\n"
    "    MeshTextureCoords { 4; 0.0;0.0;, 1.0;0.0;, 1.0;1.0;, 0.0;1.0;; }\n"
    "    MeshMaterialList { 1; 2; 0,0;; Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; "
    "TextureFilename { \"crate.tga\"; } } }\n"
    "  }\n"
    "}\n";

struct Seeder {
  const char* target;
  void (*make)(SeedContext& c);
};

const Seeder kSeeders[] = {
    {"fuzz_options",
     [](SeedContext& c) {
       c.Copy("demo.sqc", "Config.sqc");
       Config defaults;
       c.Write("defaults.sqc", Written(false, [&](TextWriter& w) { defaults.Write(w); }));
     }},
    {"fuzz_key_bindings",
     [](SeedContext& c) {
       KeyBindings::SetDefaults();
       KeyBindings::SetMouseSensitivity(0.002f);
       const std::string path = plat::fs::TempNameFor("keys.cfg");
       if (KeyBindings::SaveTo(path.c_str())) {
         Bytes bytes;
         plat::fs::ReadWhole(path, bytes);
         c.Write("defaults.cfg", bytes);
       }
       // The main keyboard's minus and plus and a duplicate binding.
       KeyBindings::Clear();
       KeyBindings::Add(189, BoundAction::Slower);
       KeyBindings::Add(187, BoundAction::Faster);
       KeyBindings::Add('Q', BoundAction::CameraForward);
       if (KeyBindings::SaveTo(path.c_str())) {
         Bytes bytes;
         plat::fs::ReadWhole(path, bytes);
         c.Write("main-keys.cfg", bytes);
       }
       plat::fs::Remove(path);
       KeyBindings::Clear();
     }},
    {"fuzz_local_strings", [](SeedContext& c) { c.Copy("local.txt", "local.txt"); }},
    {"fuzz_local_format",
     [](SeedContext& c) {
       c.Write("text", std::string("The pack archive '%s' is missing."));
       c.Write("number", std::string("%d seconds of pause time left"));
     }},
    {"fuzz_game_complexity", [](SeedContext& c) { c.Copy("demo.sqc", "GameComplexity.sqc"); }},
    {"fuzz_text_reader",
     [](SeedContext& c) {
       c.Copy("config.sqc", "Config.sqc");
       c.Write("forms", std::string("Key 1 /* block */ Value \"quoted\r\ntext\" RND 2 7 \"a\" OR \"b\" // line\r\n"
                                    "Vec 1.5 -2 3e2 NoValue\r\n"));
     }},
    {"fuzz_graph_file",
     [](SeedContext& c) {
       c.Copy("guard-round.as", "CustomActions\\GuardRound.as");
       c.Copy("sentry.as", "CustomActions\\Sentry.as");
       // An export with a node of every class and a walk recorded on DEMO.
       graph::LinkList root;
       for (int kind : {graph::nkSit, graph::nkFire, graph::nkChooseEnemy, graph::nkLookAround})
         graph::AppendLink(root, graph::MakePaletteNode(kind));
       graph::AppendLink(root, graph::MakePaletteNode(graph::nkControl, graph::ctIf)).options = 1;
       graph::AppendLink(root, graph::MakePaletteNode(graph::nkEvent, graph::aeGrenadeDown));
       auto go = graph::MakePaletteNode(graph::nkGo2Point);
       QueuedAction* step = NewQueuedAction(ActionKind::akStep);
       step->Destination = {2, 0, 3};
       static_cast<graph::SAGoData&>(*go->sa).recorded.Append(step);
       graph::AppendLink(static_cast<graph::StandartActionContinuous&>(*go).subActions,
                         graph::MakePaletteNode(graph::nkLookAround))
           .period = 2;
       graph::AppendLink(root, std::move(go));
       graph::GraphWriteContext ctx;
       ctx.levelName = "DEMO";
       c.Write("export.sav", Written(false, [&](TextWriter& w) { graph::WriteLinkList(w, root, ctx); }));
     }},
    {"fuzz_executor_section",
     [](SeedContext& c) {
       ActionExecutor e(nullptr);
       graph::LinkList root;
       auto fire = graph::MakePaletteNode(graph::nkParametrized, graph::patFireToMonster);
       static_cast<graph::ParametrizedAction&>(*fire).SetAction(graph::MakePaletteNode(graph::nkGetLastViewedEnemy));
       graph::AppendLink(root, std::move(fire));
       graph::AppendLink(root, graph::MakePaletteNode(graph::nkGo2Point));
       const int fireId = root.front()->action->auid;
       e.SetRoot(std::move(root));
       auto handler = graph::MakePaletteNode(graph::nkEvent, graph::aeEncounteredEnemy);
       auto& data = *static_cast<graph::EventHandler&>(*handler).Data();
       data.handledEvent = std::make_unique<graph::AIEvent>(graph::MakeAIEvent(graph::aeEncounteredEnemy));
       const int euid = data.handledEvent->euid;
       graph::AppendLink(e.globalHandlers, std::move(handler));
       const Bytes section = Written(false, [&](TextWriter& w) { e.Save(w); });
       c.Write("section", section);
       // A paused graph's place: a stacked node, an event in hand and a
       // paused graph command, all naming the graph above.
       std::string running(section.begin(), section.end());
       const auto put = [&running](const std::string& after, const std::string& text) {
         const std::size_t at = running.find(after);
         if (at != std::string::npos) running.insert(at + after.size(), text);
       };
       const std::string id = std::to_string(fireId);
       put("Current  \r\nTraverseStack  ", "\r\nNodeAUID  " + id);
       put("ProcessingEventsStack  \r\nTraverseStack  ", "\r\nEventEUID  " + std::to_string(euid));
       put("PausedActions  ", "\r\nWType  34 Time  0.1 Origin  0 0 0 Destination  0 0 0 Options  ActionAUID  " + id +
                                  " InitTime  0.1 Breakable  0 Deletable  1");
       const std::size_t state = running.find("State  0");
       if (state != std::string::npos) running.replace(state, 8, "State  2");
       c.Write("running", running);
     }},
    {"fuzz_ai_section", [](SeedContext& c) { c.Write("full_section", AiSectionSeed()); }},
    {"fuzz_console_line",
     [](SeedContext& c) {
       c.Write("variable", std::string("DO_DRAW_FPS 1"));
       c.Write("quoted", std::string("Say \"two words\" \"\" last"));
     }},
    {"fuzz_shell_save",
     [](SeedContext& c) {
       MultiPlayerManager sides;
       TimeManager clock;
       Pauser pauser;
       pauser.SetPause(true);
       c.Write("shell.sav", Written(false, [&](TextWriter& w) {
                 sides.Save(w);
                 clock.Save(w);
                 pauser.Save(w);
               }));
     }},
    {"fuzz_pause_request",
     [](SeedContext& c) {
       // Sender, payload length, payload (kind, on): a pause asked and withdrawn by player 101.
       c.Write("ask_and_withdraw", Bytes{103, 2, 1, 1, 103, 2, 1, 0, 104, 2, 2, 1});
     }},
    {"fuzz_sqb", [](SeedContext& c) { c.CopyEntries("bmp1", ".sqb", 6, 4096); }},
    {"fuzz_ifl",
     [](SeedContext& c) {
       c.CopyEntries("bmp1", ".ifl", 3, 4096);
       c.Write("period.ifl", std::string("Period 0.5\r\nframe0.tga\r\nframe1.tga\r\n"));
     }},
    {"fuzz_fontset", [](SeedContext& c) { c.CopyEntries("Fonts", "_1024.fnt", 1, 1u << 22); }},
    {"fuzz_fontset_all", [](SeedContext& c) { c.CopyEntries("Fonts", "_1024.fnt", 1, 1u << 22); }},
    // The level packages' members, each as its target splits its input.
    // The level's collision members written here rather than baked: a floor
    // triangle in one grid cell and a shared reference to it from the next,
    // in the newest form and the oldest (every cell's list counts are part of
    // the format, so each seed is some 170 KB, nearly all zeros).
    {"fuzz_level_collision",
     [](SeedContext& c) {
       auto put = [](Bytes& b, const void* p, std::size_t n) {
         b.insert(b.end(), static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + n);
       };
       auto i32 = [&](Bytes& b, std::int32_t v) { put(b, &v, 4); };
       auto f32 = [&](Bytes& b, float v) { put(b, &v, 4); };
       // c0, c1, c2, e0, e1, e2 and the normal of a floor at 0.5 round the middle.
       const float vectors[7][3] = {
           {-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, 0.5f}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 1}, {0, 1, 0}};
       Bytes pool;
       i32(pool, 7);
       for (const auto& v : vectors)
         for (float f : v) f32(pool, f);
       // The middle cell of the 64 by 64 grid over an extent of 40 (the target's).
       constexpr int kGrid = 64, kCell = 32;
       for (const bool newest : {true, false}) {
         const int lists = newest ? 11 : 10;
         Bytes tris;
         if (newest) i32(tris, std::int32_t(0xFF7CFF7Eu));
         for (int x = 0; x < kGrid; ++x)
           for (int z = 0; z < kGrid; ++z)
             for (int t = 0; t < lists; ++t) {
               if (x != kCell || t != 0 || (z != kCell && z != kCell + 1)) {
                 i32(tris, 0);
                 continue;
               }
               i32(tris, 1);
               if (z == kCell + 1) {
                 // A shared reference: cell (32, 32), list 0, slot 0.
                 tris.push_back(0);
                 i32(tris, kCell | kCell << 6);
                 continue;
               }
               tris.push_back(1);
               if (newest) {
                 for (std::int32_t k = 0; k < 7; ++k) i32(tris, k);
                 f32(tris, 1);   // normal length
                 i32(tris, 0);   // material
                 i32(tris, -1);  // owner: the level
                 i32(tris, 1);   // uid
                 tris.push_back(0);
               } else {
                 // The memory image: uid, holders, padding, six vectors, the
                 // edge products, the normal, the plane and its projection.
                 i32(tris, 1);
                 const std::int16_t holders = 2;
                 put(tris, &holders, 2);
                 tris.insert(tris.end(), 6, 0);
                 for (std::int32_t k = 0; k < 6; ++k) i32(tris, k);
                 for (float f : {1.0f, 0.0f, 1.0f}) f32(tris, f);
                 i32(tris, 6);
                 f32(tris, 1);      // normal length
                 f32(tris, -0.5f);  // plane
                 tris.push_back(0);
                 tris.push_back(2);
                 tris.insert(tris.end(), 2, 0);
                 for (float f : {1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f}) f32(tris, f);
                 tris.insert(tris.end(), 4, 0);  // not degenerate
                 i32(tris, 0);                   // material
                 i32(tris, -1);                  // owner
                 tris.insert(tris.end(), 4, 0);  // face
               }
             }
         Bytes bytes;
         i32(bytes, std::int32_t(pool.size()));
         bytes.insert(bytes.end(), pool.begin(), pool.end());
         bytes.insert(bytes.end(), tris.begin(), tris.end());
         c.Write(newest ? "floor_v2" : "floor_image", bytes);
       }
     }},
    {"fuzz_lmpinfo",
     [](SeedContext& c) {
       const Bytes planes = LevelMember("LMPInfo", 1u << 16);
       c.Write("planes", Prefixed(0, planes));
       c.Write("planes_double", Prefixed(1, planes));
       // A damaged level's planes: centres and half sizes past what the
       // compact form holds, a page past the last.
       Bytes damaged = planes;
       const struct {
         int page;
         float cx, cy, hx, hy;
       } beyond[] = {{0, 130, 0, 10, 10}, {1, 0, -140, 10, 10}, {0, 0, 0, 136, 200}, {40, 0, 0, 10, 10}};
       std::uint32_t id = 900000;
       for (const auto& b : beyond) {
         LMPlaneRecord r;
         r.id = id++;
         r.page = b.page;
         r.w = r.h = 8;
         const float frame[8] = {b.cx, b.cy, 1, 0, 0, -1, b.hx, b.hy};
         std::copy(std::begin(frame), std::end(frame), r.frame.m);
         r.normal = {0, 1, 0};
         WriteLMPlaneFull(r, false, damaged);
       }
       if (!planes.empty()) c.Write("planes_beyond_limits", Prefixed(0, damaged));
     }},
    {"fuzz_marks",
     [](SeedContext& c) {
       c.Write("marks", Prefixed(0, LevelMember("marks.CP", 1u << 16)));
       c.Write("marks_512_switches", Prefixed(3, LevelMember("marks.CP", 1u << 16)));
       c.Write("leafs", Prefixed(4, LevelMember("leafs.cp", 1u << 18)));
     }},
    {"fuzz_mesh_bin",
     [](SeedContext& c) {
       for (const auto& [name, bytes] : LevelMembersEndingWith(".bin", 3, 1u << 14))
         c.Write(FileNameOf(name), Prefixed(0, bytes));
     }},
    {"fuzz_torch_ini", [](SeedContext& c) { c.Write("Torch.ini", LevelMember("Torch.ini", 1u << 16)); }},
    {"fuzz_lightmap_layers",
     [](SeedContext& c) {
       for (const auto& [name, bytes] : LevelMembersEndingWith(".blend", 2, 1u << 14))
         c.Write(FileNameOf(name), Prefixed(0, bytes));
     }},
    {"fuzz_fog_ini", [](SeedContext& c) { c.Copy("fog.ini", "INI/fog.ini"); }},
    {"fuzz_material_tables",
     [](SeedContext& c) {
       Bytes kinds, desc;
       if (plat::fs::ReadWhole((c.game / "INI" / "Materials.").string(), kinds))
         c.Write("materials", Prefixed(1, kinds));
       if (plat::fs::ReadWhole((c.game / "INI" / "matdesc").string(), desc)) c.Write("matdesc", Prefixed(0, desc));
     }},
    {"fuzz_cplist",
     [](SeedContext& c) {
       c.Write("three_marks", Written(false, [](TextWriter& w) {
                 for (int id : {0, 1, 2}) w.WriteInt(id);
                 w.WriteKey("EndCPList");
               }));
       c.Write("timed", Written(false, [](TextWriter& w) {
                 for (int id : {2, 1, 0}) w.WriteInt(id), w.WriteInt(10 * id + 5);
                 w.WriteKey("EndCPList");
               }));
     }},
    {"fuzz_xfile_text",
     [](SeedContext& c) {
       c.Write("box_32", std::string(1, '\0') + kSmallXText);
       c.Write("box_64", std::string(1, '\1') + kSmallXText);
     }},
    {"fuzz_xfile_binary",
     [](SeedContext& c) {
       const std::string text = std::string("xof 0302txt 0032\n") + kSmallXText;
       plat::xfile::Document doc;
       if (!plat::xfile::Read(text.data(), text.size(), doc, nullptr)) return;
       for (bool doubles : {false, true}) {
         const Bytes bytes = plat::xfile::Write(doc, plat::xfile::WriteOptions{true, doubles, true});
         // The target writes the 16-byte header itself; the first byte picks it.
         if (bytes.size() > 16)
           c.Write(doubles ? "box_64" : "box_32", Prefixed(doubles ? 1 : 0, Bytes(bytes.begin() + 16, bytes.end())));
       }
     }},
    {"fuzz_font_maker",
     [](SeedContext& c) {
       Bytes bytes;
       std::ifstream f(stdfs::path(SQ_SOURCE_DIR) / "data" / "fonts" / "FontMaker.ini", std::ios::binary);
       bytes.assign(std::istreambuf_iterator<char>(f), {});
       c.Write("FontMaker.ini", bytes);
     }},
    {"fuzz_name_encoding",
     [](SeedContext& c) {
       c.Write(
           "cyrillic",
           std::string("Saves/\xD0\xA1\xD0\xBE\xD1\x85\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5.sav"));
       c.Write("mixed", std::string("INI\\Items\\\xE2\x82\xAC_\xF0\x9F\x98\x80_\xC3\xA9.ini"));
     }},
    // Pictures and packs of the demo folder, for their readers.
    {"fuzz_bmp", [](SeedContext& c) { c.CopyEntries("bmp1", ".bmp", 3, 1u << 16); }},
    {"fuzz_tga", [](SeedContext& c) { c.CopyEntries("bmp1", ".tga", 3, 1u << 16); }},
    {"fuzz_jpeg", [](SeedContext& c) { c.CopyEntries("bmp1", ".jpg", 3, 1u << 16); }},
    {"fuzz_pack_index",
     [](SeedContext& c) {
       c.Copy("media1.sqi", "media1.sqi");
       c.Copy("Fonts.sqi", "Fonts.sqi");
     }},
    // The quest program's files, its saved state and text conditions.
    {"fuzz_quest_gen", [](SeedContext& c) { QuestFileSeeds(c, ".gen", &QuestProgramFiles::gen); }},
    {"fuzz_quest_cht", [](SeedContext& c) { QuestFileSeeds(c, ".cht", &QuestProgramFiles::cht); }},
    {"fuzz_quest_pht", [](SeedContext& c) { QuestFileSeeds(c, ".pht", &QuestProgramFiles::pht); }},
    {"fuzz_quest_rht", [](SeedContext& c) { QuestFileSeeds(c, ".rht", &QuestProgramFiles::rht); }},
    {"fuzz_quest_txt", [](SeedContext& c) { QuestFileSeeds(c, ".txt", &QuestProgramFiles::txt); }},
    {"fuzz_quest_state",
     [](SeedContext& c) {
       for (const auto& [name, program] : QuestPrograms()) {
         questasm::RecordingHost host;
         QuestInterpreter q(&host);
         if (!q.LoadQuestProgramFiles(program.files, true, name)) continue;
         q.DisplayQuestRoom("Gate");
         q.RunQuestRules();
         Bytes bytes;
         q.SaveScriptState(bytes);
         c.Write(name + ".qst", bytes);
         c.Write(name + ".txt", Written(false, [&](TextWriter& w) { q.SaveScriptStateText(w); }));
       }
     }},
    {"fuzz_quest_parse",
     [](SeedContext& c) {
       c.Write("joined", std::string("Level > 3 && has Key || (Name == \"Rey\")"));
       c.Write("negated", std::string("!(A != 1) && B <= 2 && C => 3"));
     }},
};

}  // namespace

int CmdSeeds(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 3 || args.size() > 4) {
    err << "usage: sqtool seeds OUT GAMEDIR [TARGET]\n"
           "  writes seed inputs for the fuzz targets into OUT/<target>/, made by the game's\n"
           "  writers and taken from the built demo folder GAMEDIR\n";
    return 2;
  }
  SeedContext c;
  c.out = stdfs::absolute(args[1]);
  c.game = stdfs::absolute(args[2]);
  if (!stdfs::is_directory(c.game)) {
    err << "sqtool: no game folder '" << args[2] << "'\n";
    return 1;
  }
  // The key names and action names come from the folder's strings.
  LoadLocalStringsFrom((c.game / "local.txt").string());
  int targets = 0;
  for (const Seeder& s : kSeeders) {
    if (args.size() == 4 && args[3] != s.target) continue;
    c.target = s.target;
    int before = c.written;
    s.make(c);
    out << s.target << ": " << (c.written - before) << " seeds\n";
    ++targets;
  }
  FreeLocalStrings();
  if (targets == 0) {
    err << "sqtool: no seeds for '" << args[3] << "'\n";
    return 1;
  }
  return 0;
}

}  // namespace sqtool
