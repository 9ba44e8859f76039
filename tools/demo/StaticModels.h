// Static demo models made by code: a model for every item model the item
// files name (weapons, add-ons, magazines, ammunition, grenades, mines,
// armour, kits, key items) with the named points the items and actions look
// up, the mine pegs and the grenade lever, the fallback ground model
// "Items\GroundBundle.act", the 17 glass splinters "Shivers\Shiver%d.act" and
// the default actor model "voprosik.act" (a question mark extruded from a
// glyph) and the three looks of the scene object crate. Models go into
// pack "actors1" under Actors\, their textures into "media1" under
// MEDIA\ (MEDIA\ITEMS\ for item models).
//
// Conventions (docs/models.md): 1 unit = 1 m; an item is built in the frame
// it is held in, grip at the origin, barrel along +z, top along +y. Add-ons,
// magazines and levers are built in the frame of the point they hang on.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/MathTypes.h"
#include "demo/Generators.h"
#include "demo/XMeshWriter.h"

namespace demo {

// A named point of a static model (".inf" entry).
struct ItemPoint {
  std::string name;
  Vec3 at;
  // Points that other models hang on: the game turns the third row of such a
  // point's matrix over, so it is stored turned over already.
  bool mount = false;
  // EXTRACT: the first row is the ejection direction scaled by the speed x 10.
  bool hasRow0 = false;
  Vec3 row0;
};

struct StaticModel {
  std::string path;  // game path under Actors\, e.g. "Actors\Items\Pistol.act"
  XMesh mesh;
  std::vector<ItemPoint> points;
  bool att = false;     // writes an ".att" file (rotation and offset 0)
  bool binary = false;  // .x form
};

// The model names the item files ask for ("Items\Pistol.act", ...), with the
// named points ItemBones.ini gives their items, read from data/game/INI/Items.
struct ItemModelNeeds {
  std::vector<std::string> models;
  std::map<std::string, std::vector<std::string>> points;  // model -> points
};
bool ReadItemModelNeeds(const std::filesystem::path& itemsDir, ItemModelNeeds& out, std::string& error);

// The model of one name (an unknown name gets a small generic crate).
StaticModel MakeItemModel(const std::string& name);
StaticModel MakeGroundBundle();
StaticModel MakeShiver(int number);  // 1 .. 17
StaticModel MakeQuestionMark();
// The stand of the hero's selection screen, "Actors\SelectCharHUD\small_new.act".
StaticModel MakeSelectionStand();
// The scene object "objects\Crate": whole (0), damaged (1), wrecked (2),
// under Actors\Objects\.
StaticModel MakeSceneCrate(int look);
// The muzzle flashes "Actors\flash_min.act", "flash_max.act" (kind 1: three
// crossed quads) and "flash2_min.act", "flash2_max.act" (kind 2: a cone):
// along +z from the muzzle over length 1 (the small ones shorter and
// narrower), width 1 across; both of a kind share one vertex order.
StaticModel MakeFlashModel(int kind, bool large);

// ".inf" text of a model's points.
std::string SceneBonesText(const std::vector<ItemPoint>& points);

// The generator of the list in Generators.cpp.
bool AddStaticModelTargets(GeneratorContext& ctx, std::string& error);
// Every model and texture file it makes (tools and tests).
bool MakeStaticModels(const std::filesystem::path& dataDir, std::vector<BuiltFile>& out, std::string& error);

}  // namespace demo
