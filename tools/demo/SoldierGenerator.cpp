/*
 * Registers two build targets under one source hash: the first packs and checks the two soldier
 * archives, the second paints their textures. The work sits in lambdas that run later, each with
 * its own copy of the data path. For the models, the rig is loaded first, the animations are built
 * on it, and the results gather in a map from member name to bytes. That map goes through a pack
 * writer in a scratch folder and comes back as built files. Last, both archives are loaded through
 * the actor model code, and a reported problem fails the target.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "core/Maths.h"
#include "demo/BuildSupport.h"
#include "demo/Builder.h"
#include "demo/Recipes.h"
#include "demo/Soldier.h"
#include "demo/SoldierMesh.h"
#include "demo/SoldierPaint.h"
#include "models/ActorModel.h"
#include "models/AnimationWriter.h"
#include "models/ModelInfo.h"
#include "packages/PackWriter.h"
#include "platform/fs/FileSystem.h"

namespace demo {

namespace {

bool ReadSource(const std::filesystem::path& p, std::string& out, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!ReadHost(p, bytes)) {
    error = "cannot read " + p.string();
    return false;
  }
  out.assign(bytes.begin(), bytes.end());
  return true;
}

}  // namespace

// The order of steps matters: the poses are parsed against the rig, and FLASH can be placed only
// once both are there. Whatever FLASH pivot the skeleton text gives is overwritten at the end.
bool LoadSoldierRig(const std::filesystem::path& dataDir, SoldierMotionSources& out, std::string& error) {
  const std::filesystem::path dir = dataDir / "models" / "soldier";
  std::string skeleton, poses, speeds;
  if (!ReadSource(dir / "Skeleton.txt", skeleton, error) || !ReadSource(dir / "Poses.txt", poses, error) ||
      !ReadSource(dir / "Speeds.txt", speeds, error))
    return false;
  if (!ParseRig(skeleton, out.rig, error) || !ParseSpeeds(speeds, out.speeds, error)) return false;
  // Checked here so that a skeleton without one of these bones fails with the bone's name in the
  // message, before the At lookups below rely on CENTER, RHAND and FLASH.
  for (const char* name : {"CENTER", "RHAND", "LHAND", "FLASH", "BACKPOINT_H", "Bip01 HeadNub"})
    if (out.rig.Find(name) < 0) {
      error = std::string("Skeleton: the soldier needs the bone \"") + name + "\"";
      return false;
    }
  if (!ParsePoses(poses, out.rig, out.poses, error)) return false;
  if (!out.poses.Has("aim_rifle")) {
    error = "Poses: the soldier needs the pose \"aim_rifle\"";
    return false;
  }
  // FLASH rides on the right fist where CENTER's line along the shouldered
  // barrel (+z in the aim pose) ends.
  std::vector<Matrix4> f = PoseFrames(out.rig, out.poses.poses["aim_rifle"]);
  const int centre = out.rig.At("CENTER"), hand = out.rig.At("RHAND"), flash = out.rig.At("FLASH");
  // The translation of a frame stands in row 3 of its matrix, so this is CENTER's place in the aim
  // pose.
  Vec3 c(f[std::size_t(centre)].m[3][0], f[std::size_t(centre)].m[3][1], f[std::size_t(centre)].m[3][2]);
  // With kFlashReach at 1, a CENTER at (0.1, 1.4, 0.3) puts the target at (0.1, 1.4, 1.3).
  Vec3 target = c + Vec3(0, 0, kFlashReach), local;
  Matrix4 inv;
  // The inverse of the hand's posed frame turns the target into an offset as the hand sees it,
  // which stays right when the hand moves in other poses.
  MatrixInverse(inv, nullptr, f[std::size_t(hand)]);
  Vec3TransformCoord(local, target, inv);
  // Pivots are positions in the model's rest pose, not offsets from the parent, so the hand's own
  // pivot has to be added to the local offset.
  out.rig.bones[std::size_t(flash)].pivot = out.rig.bones[std::size_t(hand)].pivot + local;
  return true;
}

namespace {

// Raise when the soldier's output changes for unchanged sources.
constexpr const char* kSoldierVersion = "soldier-2";

// AddSoldierTargets hashes the name and bytes of each file here. A source that is read but not
// listed could change without changing the hash.
const char* const kSources[] = {"models/soldier/Skeleton.txt", "models/soldier/Poses.txt",
                                "models/soldier/Speeds.txt",   "models/soldier/Animations.txt",
                                "models/AnimInfo.txt",         "pictures/Palette.txt"};

std::vector<std::uint8_t> StringBytes(const std::string& s) { return {s.begin(), s.end()}; }

// Writes an archive through a scratch folder and hands back its two files.
bool PackArchiveFiles(const std::string& gameBase, const std::map<std::string, std::vector<std::uint8_t>>& members,
                      std::vector<BuiltFile>& out, std::string& error) {
  std::error_code ec;
  // The process id keeps two builds running side by side out of each other's folder. Within one
  // process both archives use the same path, so they have to be packed one after the other.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path(ec) / ("sqdemo-soldier-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir, ec);
  const std::string base = (dir / "archive").string();
  PackWriter w(base);
  // The map hands out its members sorted by name, so the order in the archive does not depend on
  // the order in which they were made.
  for (const auto& [name, bytes] : members)
    if (!w.Add(name, bytes.data(), bytes.size(), 4, 0)) {
      error = gameBase + ": " + w.Error();
      return false;
    }
  // Finish has to succeed before the two files are read back below.
  if (!w.Finish()) {
    error = gameBase + ": " + w.Error();
    return false;
  }
  for (const char* ext : {".sqp", ".sqi"}) {
    BuiltFile f;
    f.gamePath = gameBase + ext;
    if (!ReadHost(base + ext, f.bytes)) {
      error = "cannot read back " + base + ext;
      return false;
    }
    out.push_back(std::move(f));
  }
  std::filesystem::remove_all(dir, ec);
  return true;
}

// The mesh members of every part at every level.
void AddMeshes(const Rig& rig, const SoldierMeshNames& names, std::map<std::string, std::vector<std::uint8_t>>& m) {
  for (int part = 0; part < kSoldierPartCount; ++part)
    for (int level = 0; level < 3; ++level) {
      // The finest level keeps the plain name and the others get a suffix: body.act,
      // body.act.LOD1, body.act.LOD2. Five parts at three levels make 15 members.
      std::string member = SoldierPartMember(part);
      if (level > 0) member += ".LOD" + std::to_string(level);
      // Both forms of .x data: the finest body and vest binary, the rest text.
      bool binary = level == 0 && (part == kPartBody || part == kPartVest);
      m[member] = WriteXMesh(MakeSoldierPart(rig, part, level, names), binary);
    }
  m["actor.act.descr"] = StringBytes(SoldierDescrText());
}

// Loads the archives as the game does and refuses them when the model check
// finds a trap.
bool CheckSoldierModels(const std::vector<BuiltFile>& files, std::string& error) {
  std::error_code ec;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path(ec) / ("sqdemo-soldier-check-" + std::to_string(::getpid()));
  // The list has to hold both archives by now, since the animation table of soldier_b.act refers
  // to soldier.act.
  if (!WriteBuiltFiles(dir, files, error)) return false;
  const std::string old = plat::fs::CurrentFolder();
  // The model paths below are relative, so they are looked up from the scratch folder. The old
  // folder is put back further down.
  plat::fs::ChangeFolder(dir.string());
  bool ok = true;
  for (const char* path : {"Actors\\Monsters\\soldier.act", "Actors\\Monsters\\soldier_b.act"}) {
    ActorModel* model = GetActorModel(path);
    if (!model) {
      error = std::string(path) + ": the built archive does not load";
      // Leaves the loop instead of returning, so that the cache, the current folder and the
      // scratch files are still dealt with below.
      ok = false;
      break;
    }
    ModelReport r = DescribeActorModel(*model, true);
    if (!r.problems.empty()) {
      error = std::string(path) + ": " + r.problems.front();
      ok = false;
      break;
    }
  }
  // Drops the models loaded from the scratch files, so that later code does not get them from the
  // cache after the folder is gone.
  FreeActorModelCache();
  plat::fs::ChangeFolder(old);
  std::filesystem::remove_all(dir, ec);
  return ok;
}

// Fills `out` in order: the first archive, the fallback table, the second archive. The check comes
// last because it loads both archives from that list.
bool MakeSoldier(const std::filesystem::path& data, std::vector<BuiltFile>& out, std::string& error) {
  SoldierMotionSources src;
  if (!LoadSoldierRig(data, src, error)) return false;
  std::vector<std::uint8_t> animText, table;
  if (!ReadHost(data / "models/soldier/Animations.txt", animText) || !ReadHost(data / "models/AnimInfo.txt", table)) {
    error = "cannot read the soldier's animation sources";
    return false;
  }
  std::vector<SoldierAnimation> anims;
  if (!BuildSoldierAnimations(std::string(animText.begin(), animText.end()), src, anims, error)) return false;

  std::map<std::string, std::vector<std::uint8_t>> m;
  m["actor.act.hi"] = StringBytes(src.rig.HierarchyText());
  m["Attach"] = StringBytes("RotateX 0\nRotateY 0\nRotateZ 0\nScale 1\nInvert false\n");
  m["Speed"] = StringBytes(SoldierSpeedText(src.speeds));
  m["Info"] = StringBytes(SoldierInfoText(anims));
  m["AnimInfo"] = table;
  for (const SoldierAnimation& a : anims) {
    // An animation without keys gets no data members, though it was still passed to
    // SoldierInfoText above.
    if (a.keys.empty()) continue;
    AnimationWriteOptions o;
    o.compact = !a.full;
    // An animation named "walk" without a file name of its own gives walk.act.def for the data and
    // walk.act.deflz for the header.
    std::string file = a.file.empty() ? a.name + ".act.def" : a.file;
    m[file] = WriteAnimationData(a.keys, o);
    // The header takes the same options as the data, so both describe one format, and its bone
    // count comes from the rig the keys were built on.
    m[file + "lz"] = WriteAnimationHeader(int(a.keys.size()), int(src.rig.bones.size()), o);
  }
  AddMeshes(src.rig, SoldierMeshNames{}, m);
  if (!PackArchiveFiles("Actors\\Monsters\\soldier.act", m, out, error)) return false;

  // The same motion for models without a table of their own.
  BuiltFile fallback;
  fallback.gamePath = "Actors\\Monsters\\AnimInfo.";
  fallback.bytes = PlainText(std::string(table.begin(), table.end()));
  out.push_back(std::move(fallback));

  // A second soldier in another uniform: his own meshes, everything else copied.
  std::map<std::string, std::vector<std::uint8_t>> b;
  b["AnimInfo"] = StringBytes("COPY \"soldier.act\"\nEND\n");
  SoldierMeshNames desert;
  // These names have to match what MakeSoldierTextures builds from its prefix: "soldier_b" +
  // "_BODY" + ".tga".
  desert.body = "soldier_b_BODY.tga";
  desert.gear = "soldier_b_gear.tga";
  AddMeshes(src.rig, desert, b);
  if (!PackArchiveFiles("Actors\\Monsters\\soldier_b.act", b, out, error)) return false;
  return CheckSoldierModels(out, error);
}

// Makes 11 pictures: four bodies and one gear sheet for each of the two uniforms, and one head
// that both share.
bool MakeSoldierTextures(const std::filesystem::path& data, std::vector<BuiltFile>& out, std::string& error) {
  Palette pal;
  if (!LoadPalette((data / "pictures/Palette.txt").string(), pal, error)) return false;
  auto add = [&](const std::string& name, const Image& img) {
    BuiltFile f;
    f.gamePath = "MEDIA\\Actors\\" + name;
    f.pack = "media1";
    f.bytes = EncodeTga(img);
    out.push_back(std::move(f));
  };
  // The index of a suffix is also the variant number given to PaintSoldierBody, so the order here
  // decides which picture gets which name.
  const char* const variants[4] = {"", "_armour", "_razgr", "_razgr2"};
  struct Kit {
    const char* prefix;
    Uniform uniform;
  };
  const Kit kits[] = {{"soldier", WoodlandUniform(pal)}, {"soldier_b", DesertUniform(pal)}};
  for (const Kit& k : kits) {
    for (int v = 0; v < 4; ++v)
      add(std::string(k.prefix) + "_BODY" + variants[v] + ".tga", PaintSoldierBody(pal, k.uniform, v));
    add(std::string(k.prefix) + "_gear.tga", PaintSoldierGear(pal, k.uniform));
  }
  add("soldier_head.tga", PaintSoldierHead(pal, 5));
  return true;
}

}  // namespace

bool AddSoldierTargets(GeneratorContext& ctx, std::string& error) {
  // A data folder without the soldier (a test's, a mod's) makes none.
  std::error_code ec;
  if (!std::filesystem::exists(ctx.dataDir / "models" / "soldier", ec)) return true;
  // The textures go into the pack media1. A layout without that pack gets neither target, models
  // included, and this counts as success. With no layout at all, both are made.
  if (ctx.layout && std::find(ctx.layout->packs.begin(), ctx.layout->packs.end(), "media1") == ctx.layout->packs.end())
    return true;
  Hasher h;
  h.Add(kBuilderVersion);
  h.Add(kSoldierVersion);
  for (const char* s : kSources) {
    std::vector<std::uint8_t> bytes;
    if (!ReadHost(ctx.dataDir / s, bytes)) {
      error = std::string("cannot read data/") + s;
      return false;
    }
    // The name goes in next to the bytes, so the hash also tells which file held which content.
    h.Add(s);
    h.Add(bytes);
  }
  const std::string hash = h.Hex();
  // Copied into a local so that the lambdas capture the path by value and do not depend on `ctx`
  // when they run.
  const std::filesystem::path data = ctx.dataDir;
  ctx.targets.push_back({"model:soldier", hash, [data](std::vector<BuiltFile>& out, std::string& err) {
                           return MakeSoldier(data, out, err);
                         }});
  ctx.targets.push_back({"model:soldier-textures", hash, [data](std::vector<BuiltFile>& out, std::string& err) {
                           return MakeSoldierTextures(data, out, err);
                         }});
  return true;
}

}  // namespace demo
