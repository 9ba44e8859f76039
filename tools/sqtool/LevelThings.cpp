/*
 * Prints the numbers by which a level's doors, switches, panes and light groups are addressed,
 * then its ladders. The first four come from the game's own World, because their numbers are
 * positions or groups in its lists; the ladders come from the HeadlessWorld the caller has already
 * loaded. World::Load wants a package, so a description is first baked into a scratch folder.
 * RecordedWorld replaces the render context, the world environment and the current folder while it
 * lives, and puts them back in its destructor.
 */
#include "sqtool/LevelThings.h"

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <system_error>

#include <unistd.h>

#include "collision/NavMark.h"
#include "core/Log.h"
#include "core/Options.h"
#include "level/LevelBaker.h"
#include "level/LevelLighting.h"
#include "models/MeshObject.h"
#include "packages/Package.h"
#include "platform/d3d/RecordingDevice.h"
#include "platform/fs/FileSystem.h"
#include "render/RenderBatch.h"
#include "render/RenderContext.h"
#include "render/Texture.h"
#include "world/Fragile.h"
#include "world/LightSource.h"
#include "world/World.h"
#include "world/WorldEnv.h"

namespace sqtool {

namespace {

std::string At(const Vec3& v) {
  char b[80];
  std::snprintf(b, sizeof b, "(%.2f %.2f %.2f)", double(v.x), double(v.y), double(v.z));
  return b;
}

// The middle of the bounding box, used as the thing's place in the list.
Vec3 Middle(const CollisionObject* o) { return (o->m_BoxMin + o->m_BoxMax) * 0.5f; }

std::string Named(const std::string& name) { return name.empty() ? std::string("(unnamed)") : "\"" + name + "\""; }

// The game's world, loaded on a device that only records, in the game folder.
class RecordedWorld {
 public:
  // Expects Load to have run, since it puts back the render context and environment saved there.
  // It also works after a failed load: only the world's own part is skipped. gRender is restored
  // before the device is released, so it never points at a released device.
  ~RecordedWorld() {
    if (world_) {
      SetCurrentWorld(nullptr);
      delete world_;
    }
    FreeRenderBatches();
    ReleaseBatchStateBlocks();
    TextureCache::Free();
    CloseMediaPackages();
    SetWorldEnv(savedEnv_);
    gRender = savedRender_;
    if (device_) {
      device_->EndScene();
      device_->Release();
    }
    // Empty when Load could not enter the game folder, in which case there is nothing to return
    // from.
    if (!back_.empty()) plat::fs::ChangeFolder(back_);
    plat::fs::InvalidateCache();
  }

  // The folder is changed before the level is opened, so `base` must be absolute. The world
  // returned belongs to this object and dies with it.
  World* Load(const std::string& base, const std::string& gameFolder) {
    back_ = plat::fs::CurrentFolder();
    if (!plat::fs::ChangeFolder(gameFolder)) back_.clear();
    savedRender_ = gRender;
    savedEnv_ = &GetWorldEnv();
    device_ = plat::d3d::CreateRecordingDevice(800, 600);
    gRender = RenderContext{};
    gRender.device = device_;
    gRender.screenWidth = 800;
    gRender.screenHeight = 600;
    device_->BeginScene();
    gConfig.SetDefaults();
    // The level alone: no clock, no pause, no actors.
    SetWorldEnv(&bareEnv_);
    OpenMediaPackages();
    TextureCache::Init();
    CreateBatchStateBlocks();
    world_ = World::Load(base, -1);
    return world_;
  }

 private:
  plat::d3d::RecordingDevice* device_ = nullptr;
  World* world_ = nullptr;
  RenderContext savedRender_;
  WorldEnv* savedEnv_ = nullptr;
  // A member, so that it outlives the world that uses it: the destructor's body deletes the world
  // and restores the old environment before the members go.
  WorldEnv bareEnv_;
  std::string back_;
};

}  // namespace

// `headless` must hold the same level as `level`, or the ladders will not belong to the rest. If a
// description cannot be baked, nothing is listed; if only the scene is missing, the ladders are
// still printed and the result is false.
bool ListLevelThings(const LevelArg& level, const std::string& gameFolder, const HeadlessWorld& headless,
                     std::ostream& out, std::ostream& err) {
  std::string base = level.path;
  std::filesystem::path scratch;
  if (level.description) {
    // A description is baked (without its lighting) into a scratch package.
    level::LevelDesc desc;
    LevelMembers members;
    std::string error;
    level::BakeOptions options;
    options.lighting = false;
    std::error_code ec;
    // The process number keeps two runs at the same time out of each other's folder.
    scratch = std::filesystem::temp_directory_path(ec) / ("sqtool-level-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch, ec);
    const bool baked = level::ReadLevelDesc(level.path, desc, error) && level::BakeLevel(desc, options, members, error);
    // The lamps as the lighting stage numbers them, without the dear layers.
    if (baked) members["Torch.ini"] = level::WriteTorchIni(level::CollectLights(desc));
    if (!baked || !level::WriteLevelPackage(members, (scratch / "LEVEL").string(), error)) {
      err << "sqtool: " << error << "\n";
      // This return leaves before the clean-up at the end, so it has to remove the folder itself.
      std::filesystem::remove_all(scratch, ec);
      return false;
    }
    base = (scratch / "LEVEL").string();
  }
  bool ok = true;
  {
    // The inner block ends this object's life before the scratch folder is removed, so the
    // packages are closed and the old current folder is back by then.
    RecordedWorld recorded;
    World* w = recorded.Load(base, gameFolder);
    if (!w || w->m_Objects.empty()) {
      err << "sqtool: the level has no scene (index.s3p) to number its doors, switches and panes by\n";
      ok = false;
    } else {
      out << "doors (dev_door N, level shot --door N, actorpath --lock N, path --open N):\n";
      for (std::size_t i = 0; i < w->m_TwoStateObjects.size(); ++i) {
        const MeshObject* m = w->m_TwoStateObjects[i];
        out << "  " << i << " " << Named(m->name) << " at " << At(Middle(m)) << "\n";
      }
      out << "switches (dev_switch N, level shot --switch N):\n";
      // The world maps a mesh to its switch number; this turns the map round so that the list
      // comes out in number order. A number with no mesh keeps its null and is printed as "?", and
      // numbers outside the list are passed over.
      std::vector<const MeshObject*> switches(w->m_SwitchLights.size(), nullptr);
      for (const auto& [mesh, index] : w->m_LightSwitchOf)
        if (index >= 0 && std::size_t(index) < switches.size()) switches[std::size_t(index)] = mesh;
      for (std::size_t i = 0; i < switches.size(); ++i) {
        out << "  " << i << " " << (switches[i] ? Named(switches[i]->name) + " at " + At(Middle(switches[i])) : "?")
            << ", lamp groups";
        for (const LightSource* l : w->m_SwitchLights[i]) out << " " << l->group;
        out << "\n";
      }
      out << "panes (dev_break N, level shot --break N):\n";
      for (std::size_t i = 0; i < w->m_Fragile.size(); ++i) {
        // A pane may have no object; it keeps its line, so the numbers after it do not shift.
        const MeshObject* m = w->m_Fragile[i]->object;
        out << "  " << i << " " << Named(m ? m->name : std::string()) << " at " << (m ? At(Middle(m)) : "?") << "\n";
      }
      out << "light groups (dev_light GROUP on|off|break):\n";
      // One line for each lamp, not for each group, so lamps that share a group repeat its number.
      for (const LevelLight& l : w->m_Lights.Items()) {
        const LightSource& s = *l.light;
        const char* kind = s.Type == 1 ? "omni" : s.Type == 2 ? "spot" : "directional";
        out << "  " << s.group << " " << kind << " at " << At(s.Position) << ", range "
            << w->m_LightGroups[s.group].range << (w->m_LightGroups[s.group].alwaysOn ? ", always on" : "")
            << (l.beamGroup >= 0 ? ", beam " + std::to_string(l.beamGroup) : std::string()) << "\n";
      }
    }
  }
  out << "ladders:\n";
  int n = 0;
  // The cast below is unchecked: it relies on the ladder objects of a HeadlessWorld being
  // StandInObjects.
  for (const CollisionWorld::Ladder& l : headless.m_Ladders) {
    const auto* o = static_cast<const StandInObject*>(l.object);
    out << "  " << n++ << " " << Named(o ? o->m_Name : std::string()) << " from " << (o ? At(o->m_LadderEnds[0]) : "?")
        << " to " << (o ? At(o->m_LadderEnds[1]) : "?")
        << (l.ends[0] && l.ends[1]
                ? ", attached to marks " + At(l.ends[0]->position) + " and " + At(l.ends[1]->position)
                : ", not attached to marks")
        << "\n";
  }
  // Set only for a description, so a package given by the user is never removed.
  if (!scratch.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
  }
  return ok;
}

}  // namespace sqtool
