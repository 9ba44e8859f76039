// sqtool modelshot: plays an animation state of an actor model through its
// motion data (aiming too, with a weapon and a target) in 1/60 s steps and
// draws it off-screen into a PNG picture, one frame or a strip of frames.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/Maths.h"
#include "core/Options.h"
#include "demo/Image.h"
#include "models/ActorModel.h"
#include "models/ActorModelInstance.h"
#include "models/AnimInfo.h"
#include "models/ChooseMotions.h"
#include "models/ModelNames.h"
#include "models/ModelRef.h"
#include "models/PreviewActor.h"
#include "models/PreviewScene.h"
#include "models/SceneModel.h"
#include "packages/Package.h"
#include "platform/d3d/Device.h"
#include "platform/fs/FileSystem.h"
#include "render/RenderContext.h"
#include "render/Texture.h"
#include "sqtool/Commands.h"
#include "sqtool/Offscreen.h"

namespace d3d = plat::d3d;

namespace sqtool {
namespace {

// The options as parsed, with defaults that stand for "not given": -1 in time, lod and hands
// leaves the choice to the state, the distance or the weapon.
struct ShotOptions {
  float time = -1;  // seconds played; -1: the state's duration
  std::string weapon;
  bool aim = false;
  Vec3 target;
  float yaw = 0;  // degrees
  int lod = -1;
  int frames = 1;
  bool points = false;
  // Size of a single frame; the picture is this width times the number of frames.
  int width = 200, height = 240;
  int hands = -1;
  bool bare = false;  // no helmet, vest or pack
  bool eye = false;
  Vec3 eyeAt;
};

const char* const kModelShotUsage =
    "usage: modelshot GAMEFOLDER MODEL STATE OUT.png [--time S] [--weapon NAME] [--target X Y Z] [--yaw DEG]\n"
    "                 [--lod 0..2] [--frames N] [--points] [--size W H] [--hands TYPE] [--bare]\n"
    "                 [--eye X Y Z]\n"
    "  MODEL and NAME as the game's definitions name models, relative to Actors\\ (Monsters\\soldier.act,\n"
    "  Items\\AssaultRifle.act), with or without Actors\\ in front, in any case; STATE a name (IDLE_STAND)\n"
    "  or number; the actor stands at the origin facing +z, the camera looks from\n"
    "  the front right; --frames N draws N frames across the time side by side.\n";

// A few named points, marked on the picture.
void MarkPoints(PreviewActor& actor, const PreviewCamera& cam, int w, int h, int x0, demo::Image& img) {
  // Draws on the finished image and not in the scene, so the body cannot hide a mark.
  SceneModel* body = actor.BodyModel();
  struct Mark {
    const char* name;
    std::uint32_t colour;
  };
  const Mark marks[] = {{"CENTER", 0xFFFF3030u}, {"RHAND", 0xFF30FF30u},       {"LHAND", 0xFF3080FFu},
                        {"FLASH", 0xFFFFFF30u},  {"BACKPOINT_H", 0xFFFF30FFu}, {"Bip01 Head", 0xFF30FFFFu}};
  for (const Mark& m : marks) {
    int b = body->FindBone(m.name);
    Matrix4 world;
    // A model without one of these bones, or a point the camera cannot project, just gets no mark.
    if (b < 0 || !body->GetBoneWorldMatrix(b, &world)) continue;
    float x, y;
    // The bone's position is the last row of its world matrix.
    if (!ProjectPreviewPoint(cam, w, h, Vec3(world.m[3][0], world.m[3][1], world.m[3][2]), x, y)) continue;
    // A cross seven pixels long each way. It is clipped to the frame before x0 is added, so at x =
    // 199 in a 200 wide frame the right arm is cut off and does not run into the next frame of the
    // strip.
    for (int d = -3; d <= 3; ++d)
      for (auto [px, py] : {std::pair<int, int>{int(x) + d, int(y)}, std::pair<int, int>{int(x), int(y) + d}})
        if (px >= 0 && py >= 0 && px < w && py < h) img.At(x0 + px, py) = m.colour;
  }
}

}  // namespace

// Parses and checks everything first, then enters the game folder, opens the device and packs,
// steps the actor and copies frames into a strip. Bad options or an unknown state return 2, later
// failures 1. Past the change of folder, each way out has to go through the restore.
int CmdModelShot(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 5) {
    err << kModelShotUsage;
    return 2;
  }
  ShotOptions o;
  for (std::size_t i = 5; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the value and moves i past it. A missing value or an infinite or
    // NaN one makes the option bad.
    auto number = [&](float& v) {
      if (i + 1 >= args.size()) return false;
      v = std::strtof(args[++i].c_str(), nullptr);
      return std::isfinite(v);
    };
    float v = 0;
    bool ok = true;
    if (a == "--time") {
      // A negative time acts as if none was given, and the state's own duration is used.
      ok = number(o.time);
    } else if (a == "--weapon" && i + 1 < args.size()) {
      o.weapon = args[++i];
    } else if (a == "--target") {
      // The && runs left to right and stops at the first failure, so the three values are taken in
      // the order x, y, z.
      ok = number(o.target.x) && number(o.target.y) && number(o.target.z);
      o.aim = true;
    } else if (a == "--yaw") {
      ok = number(o.yaw);
    } else if (a == "--lod") {
      ok = number(v) && v >= 0 && v <= 2;
      o.lod = int(v);
    } else if (a == "--frames") {
      ok = number(v) && v >= 1 && v <= 32;
      o.frames = int(v);
    } else if (a == "--points") {
      o.points = true;
    } else if (a == "--eye") {
      ok = number(o.eyeAt.x) && number(o.eyeAt.y) && number(o.eyeAt.z);
      o.eye = true;
    } else if (a == "--bare") {
      o.bare = true;
    } else if (a == "--size") {
      float w = 0, h = 0;
      ok = number(w) && number(h) && w >= 32 && h >= 32 && w <= 2048 && h <= 2048;
      o.width = int(w), o.height = int(h);
    } else if (a == "--hands") {
      ok = number(v) && v >= 0 && v <= 20;
      o.hands = int(v);
    } else {
      ok = false;
    }
    // a still refers to the option's name although i may have moved on to its values, so the
    // message names the option.
    if (!ok) {
      err << "modelshot: bad option " << a << "\n" << kModelShotUsage;
      return 2;
    }
  }
  // A state name is tried first. Otherwise the whole text must be a number in range: "12x" leaves
  // text behind and is refused.
  int state = FindAnimState(args[3]);
  if (state < 0) {
    char* end = nullptr;
    long n = std::strtol(args[3].c_str(), &end, 10);
    if (end && *end == 0 && n >= 0 && n < kAnimStateCount) state = int(n);
  }
  if (state < 0) {
    err << "modelshot: no animation state " << args[3] << "\n";
    return 2;
  }
  // Made absolute before the folder changes; a relative path would otherwise put the picture
  // inside the game folder.
  const std::string outPath = std::filesystem::absolute(args[4]).string();
  const std::string old = plat::fs::CurrentFolder();
  if (!plat::fs::ChangeFolder(args[1])) {
    err << "modelshot: no game folder " << args[1] << "\n";
    return 1;
  }
  gConfig.SetDefaults();
  const int stripWidth = o.width * o.frames;
  int code = 0;
  {
    // The device is declared first in this block so that it is destroyed last, after the textures,
    // packs and models have been freed at the block's end.
    OffscreenDevice screen;
    std::string why;
    if (!screen.Create(stripWidth, o.height, "modelshot", why)) {
      err << "modelshot: " << why << "\n";
      // This early return skips the clean-up below. Nothing but the folder has been changed yet,
      // so only that is put back.
      plat::fs::ChangeFolder(old);
      return 1;
    }
    OpenMediaPackages();
    OpenModelPacks();
    TextureCache::Init();
    {
      // The inner block ends the actor and the weapon before the texture cache and the packs are
      // closed.
      PreviewActor actor;
      ModelRef weapon;
      const FoundModel model = FindModelName(args[2]);
      const FoundModel held = o.weapon.empty() ? FoundModel{} : FindModelName(o.weapon);
      if (!model.found || !actor.Load(ModelPathOf(model.name))) {
        err << "modelshot: no actor model " << model.name << " (" << ModelPathOf(model.name) << ".sqp and .sqi)\n";
        code = 1;
      } else if (!o.weapon.empty() && !held.found) {
        err << "modelshot: no weapon model " << held.name << " (" << ModelPathOf(held.name)
            << " is neither a file nor in a model pack)\n";
        code = 1;
      } else {
        actor.yaw = o.yaw * kPi / 180;
        // Helmet, vest and pack worn (the first entry of each list), unless bare.
        if (!o.bare) actor.equipment = {{2, 1}, {3, 1}, {5, 1}};
        if (!o.weapon.empty()) {
          weapon.Load(held.name, 1, 0, false, false);
          // A name that was found can still belong to a file that does not load, so this is a
          // second check with its own message.
          if (weapon.IsMissing()) {
            err << "modelshot: the weapon model " << held.name << " cannot be read (see above)\n";
            code = 1;
          } else {
            actor.HoldWeapon(weapon.Model());
            // The weapon's name alone picks the grip: "Pistol" in it, in exactly that case, gives
            // hands type 3, and other names give 4.
            actor.handsItem = held.name;
            actor.weaponKind =
                held.name.find("Pistol") != std::string::npos ? AimWeaponKind::kPistol : AimWeaponKind::kRifleLike;
            actor.handsType = actor.weaponKind == AimWeaponKind::kPistol ? 3 : 4;
          }
        }
        // After the weapon's choice, so that --hands overrides it.
        if (o.hands >= 0) actor.handsType = o.hands;
        if (o.aim) {
          actor.aimPoint = o.target;
          actor.aimKind = 3;
        }
        actor.Place();
        actor.Play(state);
        // A step of zero length lets the actor take up the state before the first picture, which
        // in a strip is drawn with no time played.
        actor.Step(0);
        // 1.5 s is 90 steps. With 4 frames, per is 90 / 3 = 30 and the pictures fall on steps 0,
        // 30, 60 and 90. The division drops the rest: 100 steps give 0, 33, 66 and 99. A single
        // frame is taken at the end of the time.
        const float total = o.time >= 0 ? o.time : GetAnimStateDuration(actor, state);
        const int steps = std::max(1, int(std::lround(total * 60)));
        const int per = o.frames > 1 ? std::max(1, steps / (o.frames - 1)) : steps;
        PreviewCamera cam;
        if (o.eye) cam.eye = o.eyeAt;
        // The level of detail as seen from a distance that picks it.
        const float lodDistance[3] = {2, 20, 45};
        // Passed on only when --lod was given; index 0 otherwise just keeps the lookup inside the
        // array.
        Vec3 lodEye(0, 1, lodDistance[o.lod < 0 ? 0 : o.lod]);
        d3d::Device* dev = screen.Device();
        demo::Image strip(stripWidth, o.height, 0);
        int taken = 0, step = 0;
        // Each pass either takes a picture or plays one step, never both. If the strip wants more
        // frames than there are steps, the remaining ones repeat the final pose: 5 frames over 2
        // steps show steps 0, 1, 2, 2, 2.
        while (code == 0 && taken < o.frames) {
          if (o.frames > 1 ? step == taken * per || step >= steps : step >= steps) {
            // Each frame is drawn in the left corner of the back buffer, which is as wide as the
            // whole strip, and copied from there to its own column.
            d3d::D3DVIEWPORT8 vp{0, 0, std::uint32_t(o.width), std::uint32_t(o.height), 0, 1};
            dev->SetViewport(&vp);
            dev->Clear(0, nullptr, d3d::D3DCLEAR_TARGET | d3d::D3DCLEAR_ZBUFFER, 0xFF5B6A6Fu, 1.0f, 0);
            dev->BeginScene();
            DrawPreviewActor(actor, cam, o.width, o.height, o.lod >= 0 ? &lodEye : nullptr);
            dev->EndScene();
            std::vector<std::uint8_t> rgb;
            if (!screen.Read(rgb)) {
              err << "modelshot: the frame could not be read back\n";
              code = 1;
              break;
            }
            for (int y = 0; y < o.height; ++y)
              for (int x = 0; x < o.width; ++x) {
                // Rows in the buffer are a strip wide, not a frame wide: with 4 frames of 200
                // pixels a row is 800 * 3 = 2400 bytes.
                const std::uint8_t* p = &rgb[(std::size_t(y) * std::size_t(stripWidth) + std::size_t(x)) * 3];
                strip.At(taken * o.width + x, y) = demo::Argb(255, p[0], p[1], p[2]);
              }
            if (o.points) MarkPoints(actor, cam, o.width, o.height, taken * o.width, strip);
            ++taken;
            continue;
          }
          actor.Step(1.0f / 60);
          ++step;
        }
        // Nothing is written after a failed read, so a half-filled strip does not reach the disk.
        if (code == 0) {
          std::vector<std::uint8_t> png = demo::EncodePng(strip);
          if (!plat::fs::WriteAtomic(outPath, png.data(), png.size())) {
            err << "modelshot: cannot write " << outPath << "\n";
            code = 1;
          } else {
            out << "wrote " << outPath << " (" << model.name << ", " << AnimStateNames[state] << ", " << steps
                << " steps of 1/60 s)\n";
          }
        }
        // The weapon is declared after the actor and so is destroyed before it. The actor lets go
        // of the model here, or it would be left holding a pointer to a model that is gone.
        actor.HoldWeapon(nullptr);
      }
    }
    TextureCache::Free();
    CloseModelPacks();
    CloseMediaPackages();
    FreeActorModelCache();
  }
  plat::fs::ChangeFolder(old);
  return code;
}

}  // namespace sqtool
