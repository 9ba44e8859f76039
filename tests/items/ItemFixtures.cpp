/*
 * Holds short texts for the item data files and feeds them to the real readers, so a test can fill
 * item tables from memory. For each file name, a caller's override is used if there is one and the
 * base text otherwise; the text is wrapped in a TextReader, handed to the matching reader method,
 * and the number that method returns is stored under the file name. One loader fills tables the
 * caller supplies. The other fills the shared tables first and then the shared definitions,
 * because several definition readers take the finished tables as an argument.
 */
#include "ItemFixtures.h"

#include <functional>

#include "core/TextReader.h"

namespace itemtest {

// The map is built on the first call and kept for the rest of the run, so references into it stay
// valid. Tests never change it; they pass an override for the file they want different.
const Files& BaseFiles() {
  // Entries refer to each other by name across files: clip "Mag" uses calibre "5.56" and magazine
  // type "Mag556", and the rifle plugs in "Mag". Renaming one means renaming its references. Order
  // matters as well, because tests index the results directly, for instance ammo[2] for "HE" and
  // mines[1] for "Wire Mine", so new entries belong at the end of a list. AmmoInfo, GrenadeInfo,
  // AddonInfo and ArmourInfo close with a quoted "END", the others with a bare one.
  static const Files files = {
      {"AttachTypes", R"(
PLUG Scope "Integral" "Rail"
PLUG Laser "Integral" "LaserRail"
PLUG Light "Integral" "LightRail"
PLUG Bipod "Integral" "BipodMount"
PLUG Silencer "Integral" "Thread"
PLUG ILauncher "Integral" "UnderBarrel"
PLUG Stock "Integral"
PLUG Bayonet "Integral" "Lug"
PLUG Magazines "None" "AmmoBox" "Mag556"
END)"},
      {"CaliberInfo", R"("None" "5.56" "40 mm" END)"},
      {"AmmoInfo", R"(
"Ball" "5.56" 4 940 1  1 1 1 0.3 1 1  1 1 1 "shot.wav" "Casing.act" "None" 1 ACTOR "Round.act" IMAGE "Round.sqb" WEIGHT 12
"AP" "5.56" 4 960 0.9  0.8 0.8 1.6 0.1 1 1  1 1 1 "shot.wav" "Casing.act" "None" 2 ACTOR "Round.act" IMAGE "RoundAP.sqb" WEIGHT 13
"HE" "40 mm" 230 76 0.2  1 1 0.5 0 1 1  1 2 1 "gl.wav" "None" "Case" 3 ACTOR "G40.act" IMAGE "G40.sqb" WEIGHT 230 GRENADE
"Case" "40 mm" 40 0 0  0 0 0 0 0 0  0 0 0 "" "None" "None" 4 ACTOR "Case.act" IMAGE "Case.sqb" WEIGHT 40
"Wave" "None" 1 0 0  1 1 1 0 1 1  0 0 0 "" "None" "None" 0 ACTOR "" IMAGE "" WEIGHT 0
"END")"},
      {"ClipInfo", R"(
CLIP "Double" "5.56" "Mag556" 60 480 "" ForceDouble 400 ACTOR "Double.act" IMAGE "Double.sqb"
CLIP "Mag" "5.56" "Mag556" 30 240 "Double" 400 ACTOR "Mag.act" IMAGE "Mag.sqb"
BOX "Box" "Ball" 60 "Box.act" "Box.sqb"
BOX "HE Box" "HE" 6 "Box.act" "Box.sqb"
END)"},
      {"WeaponInfo", R"(
ITEM "Rifle" Class Rifle Caliber "5.56" Weight 3400
  PrepareTime 0.9 SingleFireTime 0.2 BurstFireTime 0.09 SpeedModifier 1 Resource 8000
  DirtResource 3000 MisfireProb 0.003 HeatCapacity 400
  Single 1 Burst 1 CutOff 3 BurstHitStart 2 MaxRange 200 EffectiveRange 90 RangeCurvature 2.5 Balance 0.55
  ClipInSound "in.wav" ClipOutSound "out.wav" ReLockSound "lock.wav" ShootSound "shot.wav"
  ATT Laser 1 "LaserRail"
  ATT Light 1 "LightRail"
  ATT Scope 1 "Rail"
  ATT Bipod 1 "BipodMount"
  ATT Silencer 1 "Thread"
  ATT ILauncher 1 "UnderBarrel" blocks Bipod and Bayonet
  ATT Bayonet 1 "Lug"
  ATT Magazines 1 "Mag556"
  StdPlug "Mag"
  ACTOR "Rifle.act" USEPREFIX "_Alt" IMAGE "Rifle.sqb" HANDS ahtRifle
ITEM "MG" Class Machinegun Caliber "5.56" Weight 9800
  PrepareTime 1.8 SingleFireTime 0.3 BurstFireTime 0.075 SpeedModifier 1 Resource 12000
  Single 0 Burst 1 CutOff 0 BurstHitStart 3 MaxRange 200 EffectiveRange 120 RangeCurvature 2 Balance 0.4
  ClipInSound "" ClipOutSound "" ReLockSound "" ShootSound ""
  ATT Laser 0 ATT Light 0 ATT Scope 1 "Rail" ATT Bipod 1 "Integral" ATT Silencer 0 ATT ILauncher 0 ATT Bayonet 0
  ATT Magazines 1 "Mag556"
  StdPlug "Mag" StdPlug "Scope"
  ACTOR "MG.act" IMAGE "MG.sqb" HANDS ahtMachineGun
ITEM "Grenade" Class Grenade Caliber "None" Weight 450
  PrepareTime 1.2 SingleFireTime 1 BurstFireTime 0 SpeedModifier 1 Resource 0
  Single 1 Burst 0 CutOff 0 BurstHitStart 1 MaxRange 40 EffectiveRange 25 RangeCurvature 2 Balance 0.5
  ClipInSound "" ClipOutSound "" ReLockSound "" ShootSound ""
  ACTOR "Grenade.act" IMAGE "Grenade.sqb" HANDS ahtGrenade
END)"},
      {"GrenadeInfo", R"(
"Grenade" HStdDefense "boom.wav" "Explosion" 120 3.5 12  8 600 40 0 3 4 -1 -1 WaveAmmo "Wave"
"HE" LVHighExplosive "boom.wav" "Explosion" 80 0.1 8  6 500 35 0 0.1 0.1 -1 -1 WaveAmmo "Wave"
"END")"},
      {"MineInfo", R"(
Mine "Mine" Type Land Hidden 1 ActivationTime 5 ActionSound "click.wav" LayingSound "lay.wav"
  ClearingSound "clear.wav" ArmRadius 0.6 BurstAngle 360 ShiversCount 150 ShiversMass 0.004 ShiversDist 10
  ExplWaveDist 6 ExplForce 800 ACTOR "Mine.act" IMAGE "Mine.sqb" WEIGHT 1800
Mine "Wire Mine" Type String Hidden 1 ActivationTime 8 ActionSound "dropped.wav" LayingSound "" ClearingSound ""
  ArmRadius 0.3 MaxStringLength 6 BurstAngle 60 ShiversCount 200 ShiversMass 0.003 ShiversDist 15
  ExplWaveDist 5 ExplForce 600 ACTOR "WireMine.act" IMAGE "WireMine.sqb" WEIGHT 1200
Mine "Charge" Type Controlled Hidden 0 ActivationTime 3 ActionSound "" LayingSound "" ClearingSound ""
  ArmRadius 0 BurstAngle 360 ShiversCount 40 ShiversMass 0.01 ShiversDist 8 ExplWaveDist 9 ExplForce 1500
  ACTOR "Charge.act" IMAGE "Charge.sqb" WEIGHT 1500
END)"},
      {"AddonInfo", R"(
Addon "Scope" Scope "Rail" Sound "a.wav" "d.wav" Type DayScope ViewAngle 6 Distance 120 ShadowImpact 0.2
  ACTOR "Scope.act" IMAGE "Scope.sqb" WEIGHT 450 Resource 2000
Addon "Dot" Scope "Rail" Sound "a.wav" "d.wav" Type Collimator Distance 60
  ACTOR "Dot.act" IMAGE "Dot.sqb" WEIGHT 250 Resource 1500
Addon "Laser" Laser "LaserRail" Sound "a.wav" "d.wav" Distance 40 Visible 1
  ACTOR "Laser.act" IMAGE "Laser.sqb" WEIGHT 150 Resource 1000
Addon "Light" Light "LightRail" Sound "a.wav" "d.wav" Distance 25 Visible 1
  ACTOR "Light.act" IMAGE "Light.sqb" WEIGHT 200 Resource 1000
Addon "Silencer" Silencer "Thread" Sound "a.wav" "d.wav" SingleUse 0 SilencingValue 0.8
  ACTOR "Silencer.act" IMAGE "Silencer.sqb" WEIGHT 350 Resource 1500
Addon "GL" ILauncher "UnderBarrel" Sound "a.wav" "d.wav" ShootSound "gl.wav" GrenadeType "40 mm" GrenadeCount 1
  IsLauncher 1 ACTOR "GL.act" IMAGE "GL.sqb" WEIGHT 1400 Resource 3000
Addon "Bipod" Bipod "BipodMount" Sound "a.wav" "d.wav" ACTOR "Bipod.act" IMAGE "Bipod.sqb" WEIGHT 400
Addon "Bayonet" Bayonet "Lug" Sound "a.wav" "d.wav" ACTOR "Bayonet.act" IMAGE "Bayonet.sqb" WEIGHT 300
  Resource 3000
Addon "END")"},
      {"ArmourInfo", R"(
"Vest" Body 2
  0.9 Kevlar Covers Front Slots 1 900 250 0.3 0.6
  0.8 Kevlar Covers Back Slots 1 900 250 0.3 0.6
  ACTOR "Vest.act" IMAGE "Vest.sqb" WEIGHT 4200
"Plate" Slot 0.8 Ceramics 2600 600 0.2 0.4 ACTOR "Plate.act" IMAGE "Plate.sqb" WEIGHT 1600
"Helmet" Head 1 0.7 Kevlar 1200 300 0.4 0.7 ACTOR "Helmet.act" IMAGE "Helmet.sqb" WEIGHT 1400
"Goggles" Face 1 0.2 Glass 50 10 0.5 0.5 ACTOR "NV.act" IMAGE "NV.sqb" WEIGHT 0
"END")"},
      {"Items", R"(
"Medkit" Medikit None "Medkit.sqb" "Medkit.act" Speed 1 Energy 0.4 ADuration 6 Usages 10 HealsDamages 1200
"Stim" Medikit None "Stim.sqb" "Stim.act" Speed 0 Energy 0.5 ADuration 4 Usages 1 100
"Toolkit" Toolkit None "Toolkit.sqb" "Toolkit.act" FOR "Rifle" FOR "MG" 2200
"Cleaning Kit" CleaningKit None "Clean.sqb" "Clean.act" Usages 5 350
"Tape" Tape None "Tape.sqb" "Tape.act" Usages 3 150
"Barrel" Barrel None "Barrel.sqb" "Barrel.act" FOR "MG" 1800
"Vest Rig" 0 Vest "Rig.sqb" "Rig.act" 1600
"Wire Kit" StringTemplate None "Wire.sqb" "Wire.act" 300
"Detonator" MineController None "Det.sqb" "Det.act" 400
"Turtle" Turtle None "Turtle.sqb" "Turtle.act" 2500
END)"},
      {"KeyItems", R"("Key" None "Key.sqb" "Key.act" 40 END)"},
      {"ItemInfo", R"(
ITEM "Rifle" "English"
RealName "Assault Rifle"
A rifle.
Second line.
END
ITEM "Rifle" Russian
RealName "Vintovka"
Not this one.
END)"},
      {"ItemBones", R"(ITEM "Rifle" BONES "FLASH" "laser_tl" "OPTIC" "LAUNCHER" "BIPOD" "BAYONET" "MAG" END)"},
      {"ModelMap", R"(BodyArmour "Vest" HeadArmour "Helmet" Vest "Vest Rig" Belt BackPack PNV "Goggles" END)"},
      {"ItemsRotation", R"("Rifle" Y 90 END)"},
      {"FlashParam", R"("Rifle" 2 0.2 0.35 END)"},
  };
  return files;
}

namespace {

// An override wins even when its text is empty, which lets a test present an empty file. The
// result is a reference into one of the two maps, so the overrides must outlive its use.
const std::string& Text(const Files& overrides, const std::string& name) {
  auto it = overrides.find(name);
  // A name found in neither map makes at() throw std::out_of_range, so a new file needs a base
  // text before a loader can ask for it.
  return it != overrides.end() ? it->second : BaseFiles().at(name);
}

int ReadFixtureFile(const Files& overrides, const std::string& name, const std::function<int(TextReader&)>& read) {
  // Kept as a reference because the reader is given a bare pointer and length; the characters stay
  // owned by the map, which outlives this call.
  const std::string& text = Text(overrides, name);
  TextReader r(text.data(), text.size(), false);
  return read(r);
}

}  // namespace

// Override keys are looked up by exact name. A misspelled key, or one for a file outside these
// nine, is ignored without notice and the base text is read instead.
LoadResult LoadTables(ItemTables& t, const Files& o) {
  LoadResult res;
  // The tables may still be full from an earlier load, as Tables() is when one test follows
  // another.
  t.Clear();
  // The order of the readers matters, since names are turned into indexes while reading.
  // Attachment types come first because clips, weapons and add-ons name them: "Mag556" becomes
  // magazine type 2.
  res.problems["AttachTypes"] = ReadFixtureFile(o, "AttachTypes", [&](TextReader& r) { return t.ReadAttachTypes(r); });
  // Calibres go before ammunition, clips and weapons, which store a calibre as its position here:
  // "5.56" is 1 and "40 mm" is 2.
  res.problems["CaliberInfo"] = ReadFixtureFile(o, "CaliberInfo", [&](TextReader& r) { return t.ReadCalibres(r); });
  res.problems["AmmoInfo"] = ReadFixtureFile(o, "AmmoInfo", [&](TextReader& r) { return t.ReadAmmo(r); });
  // Clips need the ammunition: a BOX takes its calibre from the round it names, and a CLIP without
  // DEFAMMO gets a round of its own calibre.
  res.problems["ClipInfo"] = ReadFixtureFile(o, "ClipInfo", [&](TextReader& r) { return t.ReadClips(r); });
  res.problems["WeaponInfo"] = ReadFixtureFile(o, "WeaponInfo", [&](TextReader& r) { return t.ReadWeapons(r); });
  // Grenade entries create no items of their own. They fill in the weapon "Grenade" and the round
  // "HE", so both lists must already be there.
  res.problems["GrenadeInfo"] = ReadFixtureFile(o, "GrenadeInfo", [&](TextReader& r) { return t.ReadGrenades(r); });
  res.problems["MineInfo"] = ReadFixtureFile(o, "MineInfo", [&](TextReader& r) { return t.ReadMines(r); });
  res.problems["AddonInfo"] = ReadFixtureFile(o, "AddonInfo", [&](TextReader& r) { return t.ReadAddons(r); });
  res.problems["ArmourInfo"] = ReadFixtureFile(o, "ArmourInfo", [&](TextReader& r) { return t.ReadArmour(r); });
  return res;
}

// Works on the shared Tables() and ItemDefs(), so each call replaces what the previous test
// loaded. Seven more counts join the nine from LoadTables, and Total() on the result covers all
// sixteen files.
LoadResult LoadGameItems(const Files& o) {
  LoadResult res = LoadTables(Tables(), o);
  ItemDefTable& d = ItemDefs();
  d.Clear();
  res.problems["Items"] = ReadFixtureFile(o, "Items", [&](TextReader& r) { return d.ReadStuff(r, Tables(), false); });
  // Same reader as for Items, with the last argument set: a key entry has no kind word after its
  // name, as "Medkit" has with Medikit.
  res.problems["KeyItems"] =
      ReadFixtureFile(o, "KeyItems", [&](TextReader& r) { return d.ReadStuff(r, Tables(), true); });
  // Weapons, armour and the like are not listed in Items or KeyItems; their definitions come from
  // the tables here. It has to run before the files below, which refer to "Rifle", "Vest" and
  // "Helmet" by name.
  d.AddFamilyDefs(Tables());
  // The fixture describes "Rifle" twice, in English and in Russian, so the language argument
  // decides which text the definition receives.
  res.problems["ItemInfo"] =
      ReadFixtureFile(o, "ItemInfo", [&](TextReader& r) { return d.ReadItemInfo(r, "English"); });
  res.problems["ItemBones"] = ReadFixtureFile(o, "ItemBones", [&](TextReader& r) { return d.ReadItemBones(r); });
  res.problems["ModelMap"] = ReadFixtureFile(o, "ModelMap", [&](TextReader& r) { return d.ReadModelMap(r); });
  res.problems["ItemsRotation"] =
      ReadFixtureFile(o, "ItemsRotation", [&](TextReader& r) { return d.ReadRotations(r); });
  res.problems["FlashParam"] =
      ReadFixtureFile(o, "FlashParam", [&](TextReader& r) { return d.ReadFlashParams(r, Tables()); });
  return res;
}

}  // namespace itemtest
