// Item definitions: one ItemDef per kind of item (weapons, armour, ammunition,
// magazines, add-ons, mines, general items and quest keys), built once at
// start-up from the tables in a fixed order that gives each its Index (what
// saves and network messages carry), with their texts, model points, ground
// rotations, muzzle flashes, the body-model map and the shared pictures.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/MathTypes.h"
#include "items/ItemTables.h"

class Texture;
class TextReader;
class ModelRef;

// The family record of general items (family 10) and key items (family 12).
enum StuffKind : int {
  skNone = 0,
  skMineController = 1,
  skStringTemplate = 2,
  skBarrel = 3,
  skToolkit = 4,
  skMedikit = 5,
  skCleaningKit = 6,
  skCamoKit = 7,
  skTape = 8,
  skTurtle = 9,
};

struct StuffInfo {
  std::string Name;
  int StuffKind = skNone;
  std::vector<const WeaponInfo*> ForWeapons;  // newest first
  float Speed = 1.0f, Energy = 0, ADuration = 0, Usages = 1.0f;
  bool HealsDamages = false;
  std::string Model, Picture;
  int Weight = 0;
};

// The medikit record is a general item of kind Medikit.
using MedikitInfo = StuffInfo;

// Points of item models (bits of ItemDef::ModelPoints).
enum ModelPointIndex : int {
  mpFlash = 0,
  mpLauncher = 1,
  mpOptic = 2,
  mpLaser = 3,
  mpBayonet = 4,
  mpBipod = 5,
  mpTL = 6,
  mpLaserTL = 7,
  mpBuck = 8,
};
inline constexpr int kModelPointCount = 9;
// 0..8 for the names above (exact, case-sensitive), -1 for others.
int GetAddonPointIndex(std::string_view name);

class ItemDef {
 public:
  std::string DisplayName;
  std::string Name;
  std::vector<std::string> Description;  // each line with six spaces in front
  int Index = 0;
  int Family = 0;
  std::string ModelName, AltModelName;      // AltModelName empty: no alternative
  std::string PictureName, AltPictureName;  // game paths under "bmp\Items\"
  Texture* Picture = nullptr;
  Texture* AltPicture = nullptr;
  int HandsType = ahtItem, AltHandsType = ahtNone;
  std::uint8_t CreateFlag = 0;
  int PocketKind = 0;
  int CellsX = 0, CellsY = 0;
  int CellOffsetX = 0, CellOffsetY = 0;
  int Weight = 0;
  Vec3 GroundRotation;
  BitSet ModelPoints{16};

  // The family record; the typed forms answer null for other families.
  const void* Info = nullptr;
  const WeaponInfo* Weapon() const { return Family == ifWeapon ? static_cast<const WeaponInfo*>(Info) : nullptr; }
  const ArmourInfo* Armour() const {
    return Family >= ifBodyArmour && Family <= ifArmourPlate ? static_cast<const ArmourInfo*>(Info) : nullptr;
  }
  const AmmoInfo* Ammo() const { return Family == ifAmmo ? static_cast<const AmmoInfo*>(Info) : nullptr; }
  const ClipInfo* Clip() const { return Family == ifClip ? static_cast<const ClipInfo*>(Info) : nullptr; }
  const AddonInfo* Addon() const { return Family == ifAddon ? static_cast<const AddonInfo*>(Info) : nullptr; }
  const MineInfo* Mine() const { return Family == ifMine ? static_cast<const MineInfo*>(Info) : nullptr; }
  const StuffInfo* Stuff() const {
    return Family == ifStuff || Family == ifKeyItem ? static_cast<const StuffInfo*>(Info) : nullptr;
  }
  // The grenade record of a grenade weapon or grenade ammunition, else null.
  const GrenadeInfo* Grenade() const;

  Texture* GetPicture(bool alt) const { return alt && AltPicture ? AltPicture : Picture; }
  const std::string& GetModelName(bool alt) const { return alt && !AltModelName.empty() ? AltModelName : ModelName; }
  int GetHandsType(bool alt) const { return alt && AltHandsType != ahtNone ? AltHandsType : HandsType; }
  // Cells and centring offsets from the picture's display size.
  void ComputeCellSize(bool alt);
  // Point name of an add-on place on this model, or null when it lacks it.
  const char* GetAddonPointName(int place) const;

 private:
  friend class ItemDefTable;
  std::unique_ptr<StuffInfo> ownStuff_;
};

// Raised whenever an item's size in cells may have changed: an item's
// definition or picture choice, or the definitions' pictures, cells or cell
// size. Pockets keep the cells their items take only while it stays put.
// Items change under the game lock, as the searches that read it.
namespace item_sizes {
extern std::uint32_t epoch;
}
inline std::uint32_t ItemSizesEpoch() { return item_sizes::epoch; }
inline void ItemSizesChanged() { ++item_sizes::epoch; }

// Cells and centring offsets of a picture of display size w x h in cells of
// cw x ch pixels (a size exactly on a multiple keeps its count).
struct CellLayout {
  int cellsX = 0, cellsY = 0, offsetX = 0, offsetY = 0;
};
CellLayout ComputeCellLayout(float displayWidth, float displayHeight, float cellWidth, float cellHeight);

// The body-model map: six lists (BodyArmour, HeadArmour, Vest, Belt,
// BackPack, PNV) of up to 31 definitions; slot 0 means nothing worn.
inline constexpr int kModelMapLists = 6;
inline constexpr int kModelMapSlots = 32;

inline constexpr int kMaxItemDefs = 2048;

// The table of definitions and everything built with it.
class ItemDefTable {
 public:
  ItemDefTable();
  ~ItemDefTable();

  // Index 0 stays empty; every definition gets the next index.
  std::vector<std::unique_ptr<ItemDef>> defs;
  const ItemDef* modelMap[kModelMapLists][kModelMapSlots] = {};
  int stringMineDef = 0;
  // Raised whenever the table is emptied, so that caches of it know.
  int generation = 0;
  float cellWidth = 23, cellHeight = 23;
  // Loaded pictures of the status bars and the weapon classes (slot 0 empty).
  Texture* healthColPicture = nullptr;
  Texture* energyColPicture = nullptr;
  Texture* woundColPicture = nullptr;
  Texture* classPictures[10] = {};

  void Clear();
  // The steps of BuildItemDefs that read item files; each returns the count
  // of problems it logged.
  int ReadStuff(TextReader& r, const ItemTables& t, bool keyItems);
  void AddFamilyDefs(const ItemTables& t);
  int ReadItemInfo(TextReader& r, std::string_view language);
  int ReadItemBones(TextReader& r);
  int ReadModelMap(TextReader& r);
  int ReadRotations(TextReader& r);
  int ReadFlashParams(TextReader& r, ItemTables& t);
  // Loads every definition's pictures (needs the texture cache) and computes
  // the cells for the current cell size.
  void LoadPictures();
  void ComputeCells();

  ItemDef* Find(std::string_view name) const;
  ItemDef* FindByInfo(const void* info) const;
  ItemDef* ByIndex(int index) const {
    return index > 0 && std::size_t(index) < defs.size() ? defs[std::size_t(index)].get() : nullptr;
  }
  int Count() const { return int(defs.size()); }  // including the empty index 0
  // A hash of every definition's index, family and key: saves and peers
  // made with other item tables can be told apart.
  std::uint64_t Hash() const;

 private:
  ItemDef* Add(int family, std::string name, const void* info);
  void IndexName(const ItemDef* def);
  bool full_ = false;
  // The first definition of each name; the keys view the definitions' own names.
  std::unordered_map<std::string_view, ItemDef*> byName_;
};

// The game's definitions.
ItemDefTable& ItemDefs();

// Cell size for the current screen (23 x the screen scale).
void UpdateCellSize();
// Any other cell size (a grid drawn at its own scale) goes through here.
void SetItemCellSize(float width, float height);
// Builds the definitions from Tables() and the files of the game folder;
// returns the count of problems logged.
int BuildItemDefs();
void FreeItemDefs();
// The muzzle flashes of "INI\Items\FlashParam.ini" (a step of BuildItemDefs).
int LoadFlashParams();
ItemDef* FindItemDef(std::string_view name);
ItemDef* FindItemDefByInfo(const void* info);
ItemDef* GetItemDef(int index);
