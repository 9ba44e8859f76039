// sqtool level shot: one view of a level package of a game folder, drawn as
// the game draws it (sky, fog, lamps and beams, the scene) on the OpenGL
// device of an off-screen window, after a fixed number of fixed steps with
// seeded looks, at a time of day and with doors and panes as asked.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Monster/actors/ShadowCasters.h"
#include "app/LevelEntry.h"
#include "app/WorldServices.h"
#include "core/Maths.h"
#include "core/Options.h"
#include "core/Random.h"
#include "demo/Image.h"
#include "models/MeshObject.h"
#include "models/ModelNames.h"
#include "models/ModelRef.h"
#include "models/SceneModel.h"
#include "packages/Package.h"
#include "platform/d3d/Device.h"
#include "platform/fs/FileSystem.h"
#include "platform/window/Window.h"
#include "render/MaterialShaders.h"
#include "render/RenderBatch.h"
#include "render/RenderContext.h"
#include "render/RenderStates.h"
#include "render/Texture.h"
#include "sqtool/ArgNumbers.h"
#include "sqtool/Commands.h"
#include "sqtool/LevelLoad.h"
#include "sqtool/Offscreen.h"
#include "sqtool/ShotObjects.h"
#include "world/Fog.h"
#include "world/Fragile.h"
#include "world/LightManager.h"
#include "world/ShadowMap.h"
#include "world/SkyManager.h"
#include "world/SunModel.h"
#include "world/World.h"
#include "world/WorldEnv.h"

namespace d3d = plat::d3d;

namespace sqtool {
namespace {

// Draws one still picture of a level with the game's own renderer and saves it as a PNG. LevelShot
// parses the options, enters the game folder, puts its own render context, hooks and world
// services in place of the current ones, loads the level, applies the doors, switches, panes,
// commands and models asked for, and draws a fixed number of frames of which the last is kept. The
// clock, frame number and caster list are file-level state that the hooks read during drawing.
// Once the device exists, a failure only sets the exit code and skips later steps, so that the
// shared teardown at the end still runs.
constexpr const char* kLevelShotUsage =
    "usage: sqtool level shot GAMEFOLDER PACKAGE OUT.png [--camera X Y Z YAW PITCH] --time HH:MM\n"
    "                         [--door N]... [--break N|all]... [--switch N]... [--size W H] [--frames N]\n"
    "                         [--exec FILE] [--model NAME X Y Z DEG SCALE]... [--shadows DETAIL]\n"
    "  draws a level package of a game folder (its name in Media.pack, DEMO, Media.pack\\DEMO, its .sqp or\n"
    "  .sqi file or a path to either) from a camera (degrees: yaw from north\n"
    "  towards east, pitch up; by default where the game's camera starts) at a time of day, after N fixed\n"
    "  steps of 1/30 s (default 8) with seeded looks; --door opens a door or gate (switch number), --break\n"
    "  breaks a pane, --switch flips a lamp switch;\n"
    "  --exec runs the world-object commands of a command file of the game folder first (Demo\\Showcase);\n"
    "  --model stands a model (named as the game's definitions name it: Items\\AmmoBox.act, with or without\n"
    "  Actors\\ in front) there, turned and scaled, casting a sun shadow at\n"
    "  shadow detail 1..3 (--shadows; 0, the default, draws no shadows)\n";

// The sky, fog and lights advance by this step whatever the real time taken, so the default 8
// frames make about 0.27 s of scene time.
constexpr float kShotStep = 1.0f / 30.0f;
ClockReading g_shotClock;
// The drawing loop counts with this variable itself, so the hook sees 1 during the first frame;
// after the loop it stands at one more than the frame count.
int g_frame = 0;

// Every call gets the same reading, so the time of day stands still while the frames go by.
bool ShotClock(ClockReading* out) {
  *out = g_shotClock;
  return true;
}
int FrameCount() { return g_frame; }

// One --model option; the parser fills all five numbers or refuses the command line.
struct ShotModel {
  std::string name;
  float place[5] = {0, 0, 0, 0, 1};  // x y z degrees scale
};

// What one command line asks for. The defaults stand for options left out. Doors, breaks, switches
// and models gather one entry per repeat, while repeating a single-valued option keeps the last
// value.
struct ShotArgs {
  std::string game, package, outPath;
  float camera[5] = {kLevelStartCamera[0], kLevelStartCamera[1], kLevelStartCamera[2], kLevelStartCamera[3],
                     kLevelStartCamera[4]};
  bool hasCamera = false;
  // Hour -1 means that --time was not given, since valid hours start at 0.
  int hour = -1, minute = 0;
  std::vector<int> doors, breaks, switches;
  bool breakAll = false;
  int width = 800, height = 600, frames = 8;
  std::string exec;
  std::vector<ShotModel> models;
  int shadows = 0;
};

// Plain pointers into models owned by the ModelRef list in LevelShot, so this list must be emptied
// before those are freed.
std::vector<SceneModel*> g_casters;

// What the game casts, and the models stood in the shot.
void ShotCasters(std::vector<ShadowCasterSource>& out, int detail) {
  CollectLevelShadowCasters(out, detail);
  // The detail level is passed on for the level's own casters; the models stood in the shot are
  // added at any detail.
  for (SceneModel* m : g_casters) out.push_back({m, nullptr, nullptr});
}

// Fills a from the command line. A false return with an empty why means too few arguments, and the
// caller prints just the usage; otherwise why holds the reason. The returns use the comma operator
// to set why and give false in one statement.
bool ParseShotArgs(const Args& args, ShotArgs& a, std::string& why) {
  if (args.size() < 5) return false;
  a.game = args[2];
  a.package = args[3];
  a.outPath = args[4];
  for (std::size_t i = 5; i < args.size(); ++i) {
    const std::string& k = args[i];
    // True when n more arguments follow the option. With 8 arguments and --camera at index 5,
    // need(5) asks for index 10 and fails, so the option drops to the last branch as incomplete.
    auto need = [&](std::size_t n) { return i + n < args.size(); };
    float v = 0;
    if (k == "--camera" && need(5)) {
      for (int j = 0; j < 5; ++j)
        if (!AnyFloat(args[i + 1 + std::size_t(j)], a.camera[j])) return why = "--camera takes five numbers", false;
      a.hasCamera = true;
      // Skips the five operands, and the loop's own step then moves to the next option. Operands
      // are never looked at as options, so negative numbers need no special care.
      i += 5;
    } else if (k == "--time" && need(1)) {
      // The limits keep the minute of the day that LevelShot works out within 0 to 1439.
      if (std::sscanf(args[++i].c_str(), "%d:%d", &a.hour, &a.minute) != 2 || a.hour < 0 || a.hour > 23 ||
          a.minute < 0 || a.minute > 59)
        return why = "--time takes HH:MM", false;
    } else if ((k == "--door" || k == "--switch") && need(1)) {
      // Only the number's range can be checked here; whether the level has such a door or switch
      // is found out once it is loaded.
      if (!AnyFloat(args[++i], v) || v < 0 || v > 65535) return why = k + " takes a number", false;
      (k == "--door" ? a.doors : a.switches).push_back(int(v));
    } else if (k == "--break" && need(1)) {
      if (args[++i] == "all")
        a.breakAll = true;
      else if (!AnyFloat(args[i], v) || v < 0 || v > 65535)
        return why = "--break takes a number or all", false;
      else
        a.breaks.push_back(int(v));
    } else if (k == "--size" && need(2)) {
      float w = 0, h = 0;
      if (!AnyFloat(args[i + 1], w) || !AnyFloat(args[i + 2], h) || w < 64 || h < 64 || w > 4096 || h > 4096)
        return why = "--size takes a width and a height between 64 and 4096", false;
      a.width = int(w), a.height = int(h);
      i += 2;
    } else if (k == "--exec" && need(1)) {
      a.exec = args[++i];
    } else if (k == "--model" && need(6)) {
      ShotModel m;
      m.name = args[i + 1];
      // The numbers go straight into the model's world matrix, so infinities and NaN are refused
      // along with text.
      for (int j = 0; j < 5; ++j)
        if (!AnyFloat(args[i + 2 + std::size_t(j)], m.place[j]) || !std::isfinite(m.place[j]))
          return why = "--model takes a name and five numbers", false;
      // A name with ".." could lead out of the model folders, and a scale of zero would flatten
      // the model to a point.
      if (m.name.find("..") != std::string::npos || m.place[4] <= 0 || m.place[4] > 100)
        return why = "--model takes a model name inside the packs and a scale in (0, 100]", false;
      a.models.push_back(m);
      i += 6;
    } else if (k == "--shadows" && need(1)) {
      if (!AnyFloat(args[++i], v) || v < 0 || v > 3) return why = "--shadows takes 0..3", false;
      a.shadows = int(v);
    } else if (k == "--frames" && need(1)) {
      if (!AnyFloat(args[++i], v) || v < 1 || v > 1000) return why = "--frames takes 1..1000", false;
      a.frames = int(v);
    } else {
      return why = "unknown or incomplete option " + k, false;
    }
  }
  // Tested after the loop because --time may stand anywhere among the options.
  if (a.hour < 0) return why = "--time HH:MM is required", false;
  return true;
}

// Needs gRender.device to be set already. Whatever is made here has its release in
// ReleaseDeviceObjects, in the reverse order, so a new entry belongs in both.
void CreateDeviceObjects() {
  WorldQuadQueue::CreateDeviceObjects();
  World::CreateStateBlocks();
  CreateBatchStateBlocks();
  CreateMeshStateBlock();
  MaterialShaders::CreateStateBlocks();
  SkyManager::CreateStateBlocks();
  ShadowMapRenderer::CreateStateBlocks();
}

// Also drops what CreateDeviceObjects does not make: the glass shader, and the shadow map that
// LevelShot creates only when shadows are asked for.
void ReleaseDeviceObjects() {
  ShadowMapRenderer::Destroy();
  ShadowMapRenderer::ReleaseStateBlocks();
  SkyManager::ReleaseStateBlocks();
  MaterialShaders::Release();
  ReleaseGlassShader();
  DeleteMeshStateBlock();
  ReleaseBatchStateBlocks();
  World::ReleaseStateBlocks();
  WorldQuadQueue::ReleaseDeviceObjects();
}

}  // namespace

int LevelShot(const Args& args, std::ostream& out, std::ostream& err) {
  ShotArgs a;
  std::string why;
  if (!ParseShotArgs(args, a, why)) {
    if (!why.empty()) err << "sqtool level shot: " << why << "\n";
    err << kLevelShotUsage;
    return 2;
  }
  // Taken before the folder changes below. The Back object returns to it on every later way out,
  // and being declared before the off-screen device it runs after the device is gone.
  const std::string before = std::filesystem::current_path().string();
  LevelArg level;
  if (!ResolveLevelArg(a.package, a.game, false, level, err, "sqtool level shot")) return 1;
  std::string outPath;
  if (int code = EnterScreenCommandFolder(a.game, a.outPath, "sqtool level shot", outPath, err)) return code;
  struct Back {
    std::string to;
    ~Back() { plat::fs::ChangeFolder(to); }
  } back{before};

  // Starting from the defaults keeps stored settings out of the picture. The texture format and,
  // further down, the shadow detail are set on top, so this call must stay ahead of both.
  gConfig.SetDefaults();
  gConfig.TextureFormat = d3d::D3DFMT_A8R8G8B8;
  plat::fs::InvalidateCache();
  OpenMediaPackages();
  // Fixed seeds give repeated runs of one command the same random sequence.
  SeedRandom(1);
  SeedLooksRandom(1);

  const RenderContext savedRender = gRender;
  OffscreenDevice screen;
  if (!screen.Create(a.width, a.height, "level shot", why)) {
    err << "sqtool level shot: " << why << "\n";
    // Only the packages and the render context need undoing this early; the hooks, world services
    // and device objects are not yet in place.
    gRender = savedRender;
    CloseMediaPackages();
    return 1;
  }
  d3d::Device* dev = screen.Device();
  WorldEnv* savedEnv = &GetWorldEnv();
  gRender = RenderContext{};
  gRender.device = dev;
  gRender.screenWidth = a.width;
  gRender.screenHeight = a.height;
  MatrixIdentity(gRender.identity);
  // The field of view is a quarter of pi, 45 degrees from bottom to top, so a wider --size shows
  // more at the sides and does not stretch the picture.
  MatrixPerspectiveFovLH(gRender.projection, 0.7853982f, float(a.width) / float(a.height), 0.3f, 2000.0f);
  // The shot's own frame counter.
  struct ShotFrames : RenderHooks {
    int FrameCounter() override { return FrameCount(); }
  } frames;
  RenderHooks* savedHooks = &GetRenderHooks();
  SetRenderHooks(&frames);
  gRender.realTimeStep = kShotStep;
  dev->SetTransform(d3d::D3DTS_PROJECTION, &gRender.projection);
  SetDefaultRenderStates(dev);
  TextureCache::Init();
  gConfig.ShadowDetails = a.shadows;
  CreateDeviceObjects();

  g_shotClock = ClockReading{};
  g_shotClock.hour = a.hour;
  g_shotClock.minute = a.minute;
  // 14:30 is passed as minute 870.
  g_shotClock.sunIndex = TimeSlotForMinute(a.hour * 60 + a.minute);
  g_shotClock.realStep = kShotStep;
  // The game's world services (the physics on the current level among them),
  // with the shot's fixed clock and casters.
  struct ShotWorldEnv : AppWorldEnv {
    bool Clock(ClockReading* out) override { return ShotClock(out); }
    void ShadowCasters(std::vector<ShadowCasterSource>& out, int detail) override { ShotCasters(out, detail); }
  } env;
  // env is a local of this function, as frames is, so both must be replaced by the saved ones
  // before it returns.
  SetWorldEnv(&env);
  gLightManager = new LightManager;
  gSkyManager = new SkyManager;
  gSkyManager->Init();
  LoadBrokenWindowTextures();

  int code = 0;
  std::unique_ptr<ShotObjects> objects;
  World* world = World::Load(level.path, -1);
  // A package that loads but holds no objects is refused like one that does not load.
  if (!world || world->m_Objects.empty()) {
    err << "sqtool level shot: the level package " << a.package << " has no scene\n";
    code = 1;
  } else {
    SetCurrentWorld(world);
    // A bad number does not end the loop, so each one gets its message; code 2 then keeps the
    // picture from being drawn. The bound is tested first, so SwitchObjectState is called only
    // with numbers below the switch count.
    for (int d : a.doors)
      if (d >= world->SwitchCount() || !world->SwitchObjectState(d, false, false)) {
        err << "sqtool level shot: no door " << d << " to open\n";
        code = 2;
      }
    for (int s : a.switches) {
      if (s >= int(world->m_SwitchLights.size())) {
        err << "sqtool level shot: no lamp switch " << s << "\n";
        code = 2;
        continue;
      }
      gLightManager->ToggleLights(world->m_SwitchLights[std::size_t(s)]);
    }
    // The loop goes over the panes and not over the requests, so a pane named twice, or named
    // along with all, is hit once.
    for (std::size_t i = 0; i < world->m_Fragile.size(); ++i) {
      bool wanted = a.breakAll;
      for (int b : a.breaks) wanted |= std::size_t(b) == i;
      if (wanted) world->m_Fragile[i]->HitAll(1.0f);
    }
    // A second pass finds the numbers that matched no pane: with 5 panes, 4 is good and 5 is
    // reported.
    for (int b : a.breaks)
      if (std::size_t(b) >= world->m_Fragile.size()) {
        err << "sqtool level shot: no pane " << b << "\n";
        code = 2;
      }
    if (code == 0 && !a.exec.empty()) {
      objects = std::make_unique<ShotObjects>();
      if (!objects->Run(a.exec, out, err)) code = 1;
    }
  }
  // Declared outside the block below because the models must live until the last frame is drawn.
  std::vector<std::unique_ptr<ModelRef>> models;
  if (code == 0 && !a.models.empty()) {
    OpenModelPacks();
    for (const ShotModel& m : a.models) {
      const FoundModel found = FindModelName(m.name);
      auto ref = std::make_unique<ModelRef>();
      if (found.found) ref->Load(found.name, 1, 0, false, false);
      if (!found.found || ref->IsMissing() || !ref->Model()) {
        err << "sqtool level shot: no model " << found.name << " (" << ModelPathOf(found.name)
            << " is neither a file nor in a model pack)\n";
        code = 2;
        break;
      }
      // This world is a matrix and hides the World pointer of the same name up to the end of the
      // loop body.
      Matrix4 scale, turn, at, tmp, world;
      MatrixScaling(scale, m.place[4], m.place[4], m.place[4]);
      MatrixRotationY(turn, m.place[3] * kPi / 180);
      MatrixTranslation(at, m.place[0], m.place[1], m.place[2]);
      // Scale, then turn, then move. At scale 2 and x 10, a point at 1 goes to 2 and then 12;
      // moved first, it would land at 22, and the turn would swing the model around the level's
      // origin.
      MatrixMultiply(tmp, scale, turn);
      MatrixMultiply(world, tmp, at);
      ref->Model()->SetWorldMatrix(&world);
      // The bounds depend on the matrix, so they are worked out again after it is set.
      ref->Model()->UpdateWorldBounds(true);
      g_casters.push_back(ref->Model());
      models.push_back(std::move(ref));
    }
  }
  if (code == 0 && a.shadows > 0) {
    // A failure shows as gShadowMap staying null; the frame loop tests the same pointer before
    // updating it.
    ShadowMapRenderer::Create();
    if (!gShadowMap) {
      err << "sqtool level shot: this device draws no sun shadows\n";
      code = 1;
    }
  }
  std::vector<std::uint8_t> rgb;
  if (code == 0) {
    const Vec3 eye(a.camera[0], a.camera[1], a.camera[2]);
    // The pitch stops at 89 degrees because a view straight up or down would be parallel to the up
    // vector and leave the look-at matrix without a side axis.
    const float yaw = a.camera[3] * kPi / 180, pitch = std::clamp(a.camera[4], -89.0f, 89.0f) * kPi / 180;
    // Yaw 0 with pitch 0 gives (0, 0, 1), so north is +z, and yaw 90 gives (1, 0, 0), so east is
    // +x.
    const Vec3 forward(std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw));
    MatrixLookAtLH(gRender.view, eye, eye + forward, Vec3(0, 1, 0));
    gRender.cameraPosition = eye;
    gSkyManager->Refresh();
    for (g_frame = 1; g_frame <= a.frames; ++g_frame) {
      dev->SetTransform(d3d::D3DTS_VIEW, &gRender.view);
      dev->Clear(0, nullptr, d3d::D3DCLEAR_TARGET | d3d::D3DCLEAR_ZBUFFER, gSkyManager->GetClearColour(), 1.0f, 0);
      if (gShadowMap) gShadowMap->Update();
      dev->BeginScene();
      gSkyManager->Render(kShotStep, false);
      if (gFog && gFog->enabled) gFog->Render(kShotStep);
      gLightManager->Update(kShotStep);
      world->Render();
      // Fog is switched off so that the state does not carry over into the next pass, which begins
      // with the sky.
      dev->SetRenderState(d3d::D3DRS_FOGENABLE, 0);
      dev->EndScene();
    }
    if (!screen.Read(rgb)) {
      err << "sqtool level shot: the frame could not be read back\n";
      code = 1;
    }
  }
  if (code == 0) {
    demo::Image img(a.width, a.height);
    // The read-back holds three bytes per pixel without gaps, so pixel 2 takes bytes 6, 7 and 8.
    // Alpha is fixed at 255 to make the picture opaque.
    for (std::size_t i = 0; i < img.pixels.size(); ++i)
      img.pixels[i] = demo::Argb(255, rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
    const std::vector<std::uint8_t> png = demo::EncodePng(img);
    // Uses the path that EnterScreenCommandFolder gave back, since a relative path as typed would
    // now be looked up from the game folder.
    if (!plat::fs::WriteAtomic(outPath, png.data(), png.size())) {
      err << "sqtool level shot: cannot write " << outPath << "\n";
      code = 1;
    } else {
      out << "wrote " << outPath << " (" << a.width << " x " << a.height << ", " << a.hour << ":"
          << (a.minute < 10 ? "0" : "") << a.minute << ")\n";
    }
  }
  // Success and failure both come through here. Users go before what they use: the objects and
  // caster pointers first, then the models, and the model packs after them.
  objects.reset();
  g_casters.clear();
  models.clear();
  if (!a.models.empty()) CloseModelPacks();
  // The current world is cleared before the delete so that it does not point at freed memory.
  SetCurrentWorld(nullptr);
  delete world;
  delete gSkyManager;
  gSkyManager = nullptr;
  delete gLightManager;
  gLightManager = nullptr;
  ForgetBrokenWindowTextures();
  // These need the device, so they go while gRender still names it; the saved context comes back
  // only afterwards, and the device itself ends with the function.
  ReleaseDeviceObjects();
  TextureCache::Free();
  gRender = savedRender;
  SetRenderHooks(savedHooks);
  SetWorldEnv(savedEnv);
  CloseMediaPackages();
  return code;
}

}  // namespace sqtool
