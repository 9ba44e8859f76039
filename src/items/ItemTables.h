// The item definition tables read once at start-up from "INI\Items\": the
// attachment-type lists, the calibres, and one table each of ammunition,
// magazines, weapons, grenades, mines, weapon add-ons and armour. Every later
// item rule reads these records through a definition's family record. The
// tables are fixed after loading; an index is a position in file order.
//
// The files are hand-written, so every reader stops at the end of data (a
// missing terminator is logged), and an entry that breaks a limit (more than
// 256 entries, an over-long name, too many plugs, zones or blocks) is read
// and dropped with a log line rather than trusted.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TextReader;

// ---- Named constants of the item files ----
enum ItemFamily : int {
  ifWeapon = 0,
  ifBodyArmour = 1,
  ifHeadArmour = 2,
  ifFaceArmour = 3,
  ifArmourPlate = 4,
  ifField = 5,
  ifAmmo = 6,
  ifClip = 7,
  ifAddon = 8,
  ifMine = 9,
  ifStuff = 10,
  ifKeyItem = 12,
};

enum WeaponClass : int {
  wcPistol = 1,
  wcSMG = 2,
  wcSniper = 3,
  wcShotgun = 4,
  wcRifle = 5,
  wcMachinegun = 6,
  wcGrenade = 7,
  wcLauncher = 8,
  wcOther = 9,
};

enum HandsType : int {
  ahtFree = 0,
  ahtKnife = 1,
  ahtGrenade = 2,
  ahtPistol = 3,
  ahtRifle = 4,
  ahtShotgun = 5,
  ahtBullPup = 6,
  ahtMachineGun = 7,
  ahtILauncher = 8,
  ahtGrenadeLauncher = 9,
  ahtGrenadeLauncherUsed = 10,  // a weapon held as its grenade launcher
  ahtItem = 11,
  ahtMedikit = 12,
  ahtRG = 13,
  ahtBoltRifle = 14,
  ahtAutoShotgun = 15,
  ahtTurtle = 16,
  ahtNone = 17,
};

enum AddonPlace : int {
  apScope = 0,
  apLaser = 1,
  apLight = 2,
  apBipod = 3,
  apSilencer = 4,
  apILauncher = 5,
  apStock = 6,
  apBayonet = 7,
  apNone = 8,
};
inline constexpr int kAddonPlaceCount = 8;
// The ninth attachment-type list: magazine types ("None" 0, "AmmoBox" 1, ...).
inline constexpr int kMagazineList = 8;
inline constexpr int kAmmoBoxType = 1;

enum GrenadeType : int {
  gtHStdDefense = 0,
  gtHStdOffensive = 1,
  gtHSmoke = 2,
  gtHFlash = 3,
  gtLVHighExplosive = 4,
  gtLVAirBurst = 5,
  gtLVFlare = 6,
  gtLVSmoke = 7,
  gtRPG = 8,
};

enum MineType : int { mtLand = 0, mtRemoteActing = 1, mtString = 2, mtControlled = 3 };
enum ScopeKind : int { skDayScope = 0, skCollimator = 1, skNightScope = 2 };
enum ArmourKind : int { armBody = 1, armHead = 2, armFace = 3, armSlot = 4 };
enum ArmourMaterial : int { amSteel = 0, amTitanium = 1, amKevlar = 2, amCeramics = 3, amGlass = 4 };
enum ArmourCover : int { acFull = 0, acFront = 1, acBack = 2, acLeft = 3, acRight = 4 };

// Limits of the tables and of their text fields.
inline constexpr int kMaxTableEntries = 256;
inline constexpr std::size_t kMaxNameLength = 63;
inline constexpr std::size_t kMaxLongTextLength = 79;  // grenade texts, mine and add-on sounds
inline constexpr int kMaxStdPlugs = 6;
inline constexpr int kMaxArmourZones = 5;
inline constexpr int kGrenadeParamCount = 8;

// Defines every constant name of the item files in `reader` (classes, hands
// types, places, grenade, mine, scope and armour kinds, stuff kinds and the
// pocket kinds), so a file may write a name wherever it reads a number.
void DefineItemConstants(TextReader& reader);

// ---- Records ----
// A bit per index; testing or setting beyond the array does nothing.
struct BitSet {
  std::vector<std::uint8_t> bytes;
  BitSet() = default;
  explicit BitSet(int bits, bool set = false) : bytes(std::size_t((bits + 7) / 8), set ? 0xFF : 0) {}
  bool Test(int bit) const {
    return bit >= 0 && std::size_t(bit / 8) < bytes.size() && (bytes[std::size_t(bit / 8)] >> (bit % 8)) & 1;
  }
  void Set(int bit) {
    if (bit >= 0 && std::size_t(bit / 8) < bytes.size()) bytes[std::size_t(bit / 8)] |= std::uint8_t(1u << (bit % 8));
  }
  void Clear(int bit) {
    if (bit >= 0 && std::size_t(bit / 8) < bytes.size())
      bytes[std::size_t(bit / 8)] &= std::uint8_t(~(1u << (bit % 8)));
  }
  int BitCount() const { return int(bytes.size() * 8); }
};

struct AmmoInfo;

struct GrenadeInfo {
  int GrenadeType = 0;
  std::string GrenadeText1, GrenadeText2;
  int GrenadeInt = 0;       // fragments
  float GrenadeValue1 = 0;  // fuse delay, milliseconds (file value x 1000)
  float GrenadeValue2 = 0;  // fragment reach
  const AmmoInfo* WaveAmmo = nullptr;
  float GrenadeParams[kGrenadeParamCount] = {};
};

struct AmmoInfo {
  std::string Name;
  int Calibre = 0;
  float BulletMass = 0, MuzzleSpeed = 0, SpeedLoss = 0;
  float DamageFactors[6] = {};
  float AmmoParamA = 0, ShotLoad = 0, AmmoParamB = 0;
  std::string AmmoSound;
  std::string ExtraModel1, ExtraModel2;  // casing model; spent shell item ("Items\" + its name)
  int AmmoCode = 0;
  std::string Model, PictureSuffix, Picture;
  int Weight = 0;
  int Pellets = 1;
  float Spread1 = 0, Spread2 = 0;  // radians
  std::unique_ptr<GrenadeInfo> Grenade;
};

struct ClipInfo {
  std::string Name;
  int Calibre = 0;
  int MagazineType = 0;
  int Capacity = 0;
  int Weight = 0;
  int PairedClip = -1;  // the taped pair two of these become
  int PairedBy = -1;    // the single magazine whose pair this is
  bool ForceDouble = false;
  std::string ChainName;
  float ClipParam = 0;  // durability maximum
  std::string Model, PictureSuffix, Picture;
  std::string DefaultAmmo;
  bool IsBox = false;
};

struct WeaponInfo {
  std::string Name;
  int Class = 0;
  int Caliber = 0;
  int Weight = 0;
  float PrepareTime = 0, SingleFireTime = 0, BurstFireTime = 0, SpeedModifier = 0, Resource = 0;
  float DirtResource = 0, MisfireProb = 0, HeatCapacity = 0;
  bool Single = false, Burst = false;
  int CutOff = 0, BurstHitStart = 0;
  float MaxRange = 0, EffectiveRange = 0, RangeCurvature = 0, Balance = 0;
  std::string ClipInSound, ClipOutSound, ReLockSound, ShootSound;
  std::string Model, PictureSuffix, Picture;
  int HANDS = ahtPistol;
  std::unique_ptr<GrenadeInfo> Grenade;  // class Grenade only
  int FoldedFrom = -1, UnfoldTo = -1;
  BitSet AllowedTypes[kAddonPlaceCount];
  BitSet PlaceMask[kAddonPlaceCount];
  BitSet AllowedMagazines;
  std::vector<std::string> StdPlug;  // at most six
  int FlashKind = 0;
  float FlashParam1 = 0, FlashParam2 = 0;
  // The hand-to-hand class the combat rules read; no item file gives one.
  int HandToHandClass = 0;

  // The other place cannot be filled together with `place`.
  bool IsPlaceBlocked(int place, int other) const;
};

struct MineInfo {
  std::string Name;
  int Type = 0;
  bool Hidden = false;
  float MaxStringLength = 0, ActivationTime = 0;
  std::string ActionSound;
  float ArmRadius = 0, BurstAngle = 0;  // radians
  int ShiversCount = 0;
  float ShiversMass = 0;  // file value x 1000
  float ShiversDist = 0, ExplWaveDist = 0, ExplForce = 0;
  std::string LayingSound, ClearingSound;
  std::string Model, PictureSuffix, Picture;
  int Weight = 0;
};

struct AddonInfo {
  int Place = apNone;
  int AttachType = -1;
  std::string Name;
  std::string AddonSound1, AddonSound2;
  std::string Model, PictureSuffix, Picture;
  int Weight = 0;
  float Resource = 0;
  // Scope.
  int ScopeKind = 0;
  float ViewAngle = 0, Distance = 0, ShadowImpact = 0;
  bool BlocksAiming = false;
  // Laser (a collimator keeps its distance here too) and light.
  float LaserDistance = 0;
  bool LaserVisible = false;
  float LightDistance = 0;
  bool LightVisible = false;
  // Silencer.
  bool SingleUse = false;
  float SilencingValue = 0.8f;
  // Launcher.
  std::string LauncherSound;
  int GrenadeType = 0;  // a calibre id
  int GrenadeCount = 1;
  bool IsLauncher = true;
};

struct ArmourZone {
  float Value = 0, MaxValue = 0;
  int Material = 0;
  int Covers = acFull;
  int Slots = 0;
  float ZoneParams[4] = {};
};

struct ArmourInfo {
  std::string Name;
  int Kind = 0;
  int ZoneCount = 0;
  ArmourZone Zones[kMaxArmourZones];
  std::string Model, PictureSuffix, Picture;
  int Weight = 0;
};

// ---- The tables ----
class ItemTables {
 public:
  // Attachment types: eight place lists then the magazine types, names in
  // file order (an index is a position in its group).
  std::vector<std::string> attachTypes[kAddonPlaceCount + 1];
  std::vector<std::string> calibres;
  std::vector<std::unique_ptr<AmmoInfo>> ammo;
  std::vector<std::unique_ptr<ClipInfo>> clips;
  std::vector<std::unique_ptr<WeaponInfo>> weapons;
  std::vector<std::unique_ptr<MineInfo>> mines;
  std::vector<std::unique_ptr<AddonInfo>> addons;
  std::vector<std::unique_ptr<ArmourInfo>> armour;

  void Clear();

  // The nine readers, in the order LoadItemTables runs them. Each reads the
  // whole text of its file from `r` and returns the count of log lines it
  // wrote about bad data (0 for a clean file).
  int ReadAttachTypes(TextReader& r);
  int ReadCalibres(TextReader& r);
  int ReadAmmo(TextReader& r);
  int ReadClips(TextReader& r);
  int ReadWeapons(TextReader& r);
  int ReadGrenades(TextReader& r);
  int ReadMines(TextReader& r);
  int ReadAddons(TextReader& r);
  int ReadArmour(TextReader& r);

  // Index of a name in an attachment-type list (the later of two equal names
  // wins); 0 when it is not there.
  int AttachTypeIndex(int list, std::string_view name) const;
  int GetCalibreId(std::string_view name) const;
  // Null for an id that is not in the list.
  const char* GetCalibreName(int id) const;
  const AmmoInfo* FindAmmoInfoByCalibre(int calibre) const;
  const AmmoInfo* FindAmmoInfo(std::string_view name) const;
  int FindWeaponIndex(std::string_view name) const;
  const WeaponInfo* FindWeaponInfo(std::string_view name) const;
  int FindClipIndex(std::string_view name) const;
};

// The one set of tables of the game.
ItemTables& Tables();

// Reads the nine files under "INI\Items\" of the current game folder into
// Tables(); returns the count of problems logged.
int LoadItemTables();
// Frees every table (the program's end).
void FreeWeaponInfos();

// Free forms of the lookups on Tables().
int GetCalibreId(std::string_view name);
const char* GetCalibreName(int id);
const AmmoInfo* FindAmmoInfoByCalibre(int calibre);
