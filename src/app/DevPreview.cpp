/*
 * Keeps one 3D preview open at a time and redraws it over the finished screen each frame. The
 * console handler builds a complete Open object first and swaps it into gOpen only when nothing
 * failed. The per-frame draw checks that a previewed actor is still there, then steps the preview,
 * paints the backdrop and draws the model. Closing, from the console, at shutdown or because the
 * actor left, is a reset of gOpen.
 */
#include "app/DevPreview.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "console/Console.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "platform/d3d/Device.h"
#include "render/RenderContext.h"
#include "tactical/hud/ModelPreview.h"

namespace d3d = plat::d3d;

namespace {

constexpr d3d::D3DCOLOR kBackdrop = 0xFF23271Du;  // dark olive

// Either item is set and owned here, or actor and body are set and the body still belongs to the
// actor.
struct Open {
  std::unique_ptr<Item> item;  // an item preview's own item
  std::string actor;           // an actor preview's actor, found again each frame
  // Borrowed from the actor, and compared every frame to notice that it changed.
  SceneModel* body = nullptr;
  std::unique_ptr<ModelPreview> preview;
  ~Open() { preview.reset(); }  // the item's models go before the item
};
std::unique_ptr<Open> gOpen;
// Runs on over closing and reopening; it is not reset with the preview.
int gDraws = 0;

// Returned as left, right, top, bottom in whole pixels: 1920 x 1080 gives 1075, 1843, 86, 712.
PreviewRect FrameRect() {
  const float w = float(gRender.screenWidth), h = float(gRender.screenHeight);
  return {std::floor(w * 0.56f), std::floor(w * 0.96f), std::floor(h * 0.08f), std::floor(h * 0.66f)};
}

// Puts a name the console split at its blanks together again, so the words "5.56 and Ball" become
// 5.56 Ball without the quotes. A lone quote mark stays, as stripping needs two characters.
std::string Joined(int argc, char** argv, int from) {
  std::string s;
  for (int i = from; i < argc; ++i) s += (i > from ? " " : "") + std::string(argv[i]);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

void DevPreview(int argc, char** argv) {
  const std::string what = argc >= 2 ? argv[1] : "";
  const std::string name = Joined(argc, argv, 2);
  if (what == "off" && argc == 2) {
    gOpen.reset();
    return ConsolePrint("dev_preview: off.");
  }
  if (what == "heading" && argc == 3) {
    char* end = nullptr;
    const double degrees = std::strtod(argv[2], &end);
    // Text left after the number, as in 90x, is refused, and so are the inf and nan that strtod
    // accepts.
    if (!gOpen || !end || *end || !std::isfinite(degrees))
      return ConsolePrint("dev_preview: no preview open or no angle.");
    gOpen->preview->turnRate = 0;
    gOpen->preview->heading = StepPreviewHeading(float(degrees * 3.14159265358979 / 180), 0, 0);
    return ConsolePrintf("dev_preview: heading %.0f degrees.", degrees);
  }
  if ((what != "item" && what != "actor") || name.empty())
    return ConsolePrint("Usage: dev_preview item <item key> | actor <name> | heading <degrees> | off");
  const PreviewRect r = FrameRect();
  auto open = std::make_unique<Open>();
  if (what == "item") {
    ItemDef* def = FindItemDef(name);
    if (!def) return ConsolePrintf("dev_preview: no item \"%s\".", name.c_str());
    open->item = MakeItem(def);
    auto preview = std::make_unique<ItemPreview>(r.left, r.right, r.top, r.bottom, open->item.get());
    if (!preview->Model()) return ConsolePrintf("dev_preview: \"%s\" has no model.", name.c_str());
    open->preview = std::move(preview);
  } else {
    ZMonster* actor = FindMonsterByName(name.c_str());
    SceneModel* body = actor ? actor->BodyModel() : nullptr;
    if (!body) return ConsolePrintf("dev_preview: no actor \"%s\" with a body here.", name.c_str());
    open->actor = name;
    open->body = body;
    open->preview = std::make_unique<ActorPreview>(r, body);
  }
  // Every failing return lies above, so a mistyped name leaves the earlier preview showing.
  gOpen.reset();
  gOpen = std::move(open);
  ConsolePrintf("dev_preview: %s %s.", what.c_str(), name.c_str());
}

}  // namespace

void RegisterPreviewDevCommands(Console& console) { console.RegisterCommand(DevPreview, "dev_preview", true); }

void DrawDevPreview(float real) {
  d3d::Device* dev = gRender.device;
  if (!gOpen || !dev) return;
  if (!gOpen->actor.empty()) {
    // The actor may have left the level (or changed its body) since.
    ZMonster* actor = FindMonsterByName(gOpen->actor.c_str());
    // This has to come before Step and Draw, because the preview still refers to the body it was
    // opened with.
    if (!actor || actor->BodyModel() != gOpen->body) {
      ConsolePrintf("dev_preview: %s is gone; closed.", gOpen->actor.c_str());
      gOpen.reset();
      return;
    }
  }
  ModelPreview& p = *gOpen->preview;
  p.Step(real);
  const PreviewRect& r = p.Rect();
  const d3d::D3DRECT back{std::int32_t(r.left), std::int32_t(r.top), std::int32_t(r.right), std::int32_t(r.bottom)};
  // One rectangle is passed, so only the frame is painted and the screen around it stays.
  dev->Clear(1, &back, d3d::D3DCLEAR_TARGET, kBackdrop, 1.0f, 0);
  p.Draw();
  ++gDraws;
}

void FreeDevPreview() { gOpen.reset(); }

// The pointer is borrowed and ends with the preview, so ask again each frame.
const ModelPreview* DevPreviewShown() { return gOpen ? gOpen->preview.get() : nullptr; }

int DevPreviewDraws() { return gDraws; }
