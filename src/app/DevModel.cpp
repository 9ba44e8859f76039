/*
 * Shows one animated model, with or without a weapon in its hands, in the lower right corner of
 * the screen. The console command builds the whole set-up and stores it in gShown; DrawDevModel
 * then turns, steps and draws it on each call until it is replaced, switched off or freed. With
 * nothing stored or no render device, drawing does nothing.
 */
#include "app/DevModel.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "console/Console.h"
#include "core/Maths.h"
#include "models/AnimInfo.h"
#include "models/ChooseMotions.h"
#include "models/ModelNames.h"
#include "models/ModelRef.h"
#include "models/MotionData.h"
#include "models/PreviewActor.h"
#include "models/PreviewScene.h"
#include "platform/d3d/Device.h"
#include "render/RenderContext.h"

namespace d3d = plat::d3d;

namespace {

// Members are destroyed in reverse order, the weapon before the actor. The destructor therefore
// makes the actor let go of the weapon first, so that it never points at a destroyed model.
struct Shown {
  PreviewActor actor;
  ModelRef weapon;
  int state = 69;
  ~Shown() { actor.HoldWeapon(nullptr); }
};
std::unique_ptr<Shown> gShown;

// Builds the new model in a local and stores it only at the end, so a wrong state or model name
// leaves the one on show untouched.
void DevModel(int argc, char** argv) {
  if (argc < 2 || argc > 4)
    return ConsolePrint(
        "Usage: dev_model <model|off> [state] [weapon model]   (models as the definitions name them: "
        "Monsters\\soldier.act or soldier, Items\\AssaultRifle.act)");
  if (std::string(argv[1]) == "off") {
    gShown.reset();
    return ConsolePrint("dev_model: off.");
  }
  int state = 69;  // IDLE_STAND
  if (argc >= 3) {
    // The word is tried as a state name first. Only an unknown name is read as a number, which
    // must fill the whole word and lie below kAnimStateCount.
    state = FindAnimState(argv[2]);
    char* end = nullptr;
    long n = std::strtol(argv[2], &end, 10);
    if (state < 0 && end && !*end && n >= 0 && n < kAnimStateCount) state = int(n);
    if (state < 0) return ConsolePrintf("dev_model: no animation state %s.", argv[2]);
  }
  auto shown = std::make_unique<Shown>();
  const FoundModel model = FindModelName(argv[1]);
  if (!model.found || !shown->actor.Load(ModelPathOf(model.name)))
    return ConsolePrintf("dev_model: no actor model %s.", model.name.c_str());
  shown->actor.equipment = {{2, 1}, {3, 1}, {5, 1}};
  std::string held;
  if (argc == 4) {
    const FoundModel weapon = FindModelName(argv[3]);
    if (weapon.found) shown->weapon.Load(weapon.name, 1, 0, false, false);
    if (!weapon.found || shown->weapon.IsMissing())
      return ConsolePrintf("dev_model: no weapon model %s.", weapon.name.c_str());
    held = weapon.name;
    shown->actor.HoldWeapon(shown->weapon.Model());
    shown->actor.handsItem = held;
    // The kind is judged by the name alone, and case matters: Items\AssaultRifle.act has no
    // "Pistol" in it and is held like a rifle.
    const bool pistol = held.find("Pistol") != std::string::npos;
    shown->actor.weaponKind = pistol ? AimWeaponKind::kPistol : AimWeaponKind::kRifleLike;
    shown->actor.handsType = pistol ? 3 : 4;
  }
  shown->state = state;
  shown->actor.Play(state);
  // Frees the model shown before, if there was one.
  gShown = std::move(shown);
  if (held.empty())
    ConsolePrintf("dev_model: %s playing %s.", model.name.c_str(), AnimStateNames[state]);
  else
    ConsolePrintf("dev_model: %s playing %s with %s.", model.name.c_str(), AnimStateNames[state], held.c_str());
}

}  // namespace

void RegisterModelDevCommands(Console& console) { console.RegisterCommand(DevModel, "dev_model", true); }

void DrawDevModel(float real) {
  d3d::Device* dev = gRender.device;
  if (!gShown || !dev) return;
  PreviewActor& a = gShown->actor;
  // The turn follows the time step, not the frame count: a step of 0.5 adds 0.3 to the yaw.
  a.yaw += real * 0.6f;
  // A state that ran out starts again.
  if (a.Motion() && a.Motion()->ItemCount() == 0) a.Play(gShown->state);
  a.Step(real);
  d3d::D3DVIEWPORT8 old{};
  dev->GetViewport(&old);
  // A 1000 by 800 screen gives a view of 400 by 640 with its corner at (600, 160).
  const int w = gRender.screenWidth * 2 / 5, h = gRender.screenHeight * 4 / 5;
  d3d::D3DVIEWPORT8 vp{std::uint32_t(gRender.screenWidth - w),
                       std::uint32_t(gRender.screenHeight - h),
                       std::uint32_t(w),
                       std::uint32_t(h),
                       0,
                       1};
  dev->SetViewport(&vp);
  // Clears depth only, and only inside the small viewport: the scene stays visible behind the
  // model but cannot hide it.
  dev->Clear(0, nullptr, d3d::D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  DrawPreviewActor(a, PreviewCamera{}, w, h);
  // Without this, later drawing would stay confined to the corner.
  dev->SetViewport(&old);
}

// Does the same as "dev_model off", without the message; with nothing shown it has no effect.
void FreeDevModel() { gShown.reset(); }
