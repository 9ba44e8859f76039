// The nine table readers: the base fixture read whole, then one small inline
// fixture per trap of the file formats.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ItemFixtures.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/TextReader.h"
#include "items/ItemTables.h"

using itemtest::Files;
using itemtest::LoadResult;
using itemtest::LoadTables;

namespace {

// Lets a test check fields straight off a lookup. A missing name is recorded as a failure, and the
// caller then goes on with a default entry instead of dereferencing null.
const WeaponInfo& WeaponOf(const ItemTables& t, const char* name) {
  const WeaponInfo* w = t.FindWeaponInfo(name);
  EXPECT_NE(w, nullptr) << name;
  // Static because a reference to it is returned and must outlive the call.
  static const WeaponInfo none;
  return w ? *w : none;
}

}  // namespace

TEST(ItemTables, BaseFixtureReadsCleanly) {
  ItemTables t;
  LoadResult res = LoadTables(t);
  EXPECT_EQ(res.Total(), 0);
  // The names "None", "AmmoBox" and "Mag556" take the indexes 0, 1 and 2. kAmmoBoxType has to
  // agree with the position of "AmmoBox", which the next check pins down.
  EXPECT_EQ(t.attachTypes[kMagazineList].size(), 3u);
  EXPECT_EQ(t.AttachTypeIndex(kMagazineList, "AmmoBox"), kAmmoBoxType);
  EXPECT_EQ(t.calibres.size(), 3u);
  EXPECT_EQ(t.ammo.size(), 5u);
  // Two CLIP and two BOX entries share one list.
  EXPECT_EQ(t.clips.size(), 4u);
  EXPECT_EQ(t.weapons.size(), 3u);
  EXPECT_EQ(t.mines.size(), 3u);
  EXPECT_EQ(t.addons.size(), 8u);
  EXPECT_EQ(t.armour.size(), 4u);

  const AmmoInfo& ball = *t.ammo[0];
  // The calibre is stored as a position in CaliberInfo: "None" 0, "5.56" 1, "40 mm" 2.
  EXPECT_EQ(ball.Calibre, 1);
  EXPECT_FLOAT_EQ(ball.MuzzleSpeed, 940);
  // The factors begin after 4, 940 and 1, so 0.3 is the fourth of them, index 3.
  EXPECT_FLOAT_EQ(ball.DamageFactors[3], 0.3f);
  // Model names gain the "Items\" folder, while "None" and an empty name are left alone and
  // picture names stay bare.
  EXPECT_EQ(ball.ExtraModel1, "Items\\Casing.act");
  EXPECT_EQ(ball.ExtraModel2, "None");
  EXPECT_EQ(ball.Model, "Items\\Round.act");
  EXPECT_EQ(ball.Picture, "Round.sqb");
  // The entry has no SHOTGUN key, and one pellet is the default.
  EXPECT_EQ(ball.Pellets, 1);
  EXPECT_EQ(ball.Grenade, nullptr);
  // The GRENADE word at the end of the "HE" entry creates this object; GrenadeInfo fills it later.
  EXPECT_NE(t.ammo[2]->Grenade, nullptr);
  EXPECT_EQ(t.ammo[4]->Model, "");  // an empty model stays empty

  const WeaponInfo& rifle = WeaponOf(t, "Rifle");
  EXPECT_EQ(rifle.Class, wcRifle);
  EXPECT_EQ(rifle.HANDS, ahtRifle);
  EXPECT_FLOAT_EQ(rifle.DirtResource, 3000);
  // Bits follow the order in AttachTypes: for the scope place "Integral" is 0 and "Rail" is 1. Bit
  // 0 therefore means built in, and the rifle's scope place does not have it.
  EXPECT_TRUE(rifle.AllowedTypes[apScope].Test(1));
  EXPECT_FALSE(rifle.AllowedTypes[apScope].Test(0));
  EXPECT_TRUE(rifle.AllowedMagazines.Test(2));
  // The launcher cannot share the weapon with a bipod or a bayonet, both ways.
  EXPECT_TRUE(rifle.IsPlaceBlocked(apILauncher, apBipod));
  EXPECT_TRUE(rifle.IsPlaceBlocked(apBipod, apILauncher));
  EXPECT_TRUE(rifle.IsPlaceBlocked(apBayonet, apILauncher));
  EXPECT_FALSE(rifle.IsPlaceBlocked(apScope, apLaser));
  EXPECT_EQ(rifle.StdPlug, std::vector<std::string>{"Mag"});
  EXPECT_EQ(rifle.PictureSuffix, "_Alt");
  EXPECT_TRUE(WeaponOf(t, "MG").AllowedTypes[apBipod].Test(0));  // built in
  EXPECT_FLOAT_EQ(WeaponOf(t, "MG").DirtResource, 0);            // optional, absent
  // Fatal on failure, because the next line dereferences the pointer.
  ASSERT_NE(WeaponOf(t, "Grenade").Grenade, nullptr);

  const GrenadeInfo& g = *WeaponOf(t, "Grenade").Grenade;
  EXPECT_EQ(g.GrenadeType, gtHStdDefense);
  EXPECT_EQ(g.GrenadeInt, 120);
  // Written as 3.5 in the file and stored multiplied by 1000.
  EXPECT_FLOAT_EQ(g.GrenadeValue1, 3500);
  // The parameters start at 8 in "8 600 40 0 3 4", which puts 4 at index 5.
  EXPECT_FLOAT_EQ(g.GrenadeParams[5], 4);
  // The name "Wave" has been resolved to the table's own entry, so the two pointers are equal.
  EXPECT_EQ(g.WaveAmmo, t.FindAmmoInfo("Wave"));
  EXPECT_EQ(t.ammo[2]->Grenade->GrenadeType, gtLVHighExplosive);

  const MineInfo& wire = *t.mines[1];
  EXPECT_EQ(wire.Type, mtString);
  EXPECT_EQ(wire.ActionSound, "");  // read and dropped for trip wires
  EXPECT_FLOAT_EQ(wire.MaxStringLength, 6);
  // Angles are written in degrees and stored in radians: 60 becomes pi / 3.
  EXPECT_NEAR(wire.BurstAngle, kPi / 3, 1e-5);
  // Another value scaled by 1000, from 0.003 to 3.
  EXPECT_FLOAT_EQ(wire.ShiversMass, 3);
  EXPECT_FLOAT_EQ(t.mines[0]->MaxStringLength, 0);

  const AddonInfo& dot = *t.addons[1];
  EXPECT_EQ(dot.ScopeKind, skCollimator);
  // A collimator's Distance lands in the same field as a laser's. The entry has no Visible key,
  // which reads as false.
  EXPECT_FLOAT_EQ(dot.LaserDistance, 60);
  EXPECT_FALSE(dot.LaserVisible);
  EXPECT_EQ(dot.AttachType, 1);
  const AddonInfo& gl = *t.addons[5];
  // The launcher's "40 mm" is a calibre name, stored as calibre index 2.
  EXPECT_EQ(gl.GrenadeType, 2);
  EXPECT_EQ(gl.LauncherSound, "gl.wav");
  EXPECT_FLOAT_EQ(t.addons[4]->SilencingValue, 0.8f);

  const ArmourInfo& vest = *t.armour[0];
  EXPECT_EQ(vest.ZoneCount, 2);
  EXPECT_EQ(vest.Zones[1].Covers, acBack);
  EXPECT_EQ(vest.Zones[1].Slots, 1);
  EXPECT_FLOAT_EQ(vest.Zones[1].MaxValue, 0.8f);
  EXPECT_EQ(t.armour[1]->Kind, armSlot);
  // A Slot entry has no zone count in its text, unlike Body or Head, and reads as a single zone.
  EXPECT_EQ(t.armour[1]->ZoneCount, 1);
  EXPECT_FLOAT_EQ(t.armour[1]->Zones[0].ZoneParams[0], 2600);
}

TEST(ItemTables, LookupsOfNamesThatAreNotThere) {
  ItemTables t;
  // The groups count by position and not by the word after PLUG: a is the scope group, h the
  // eighth, and m the ninth, which is the magazine list.
  LoadTables(t, {{"AttachTypes", R"(PLUG a "X" "Y" "X" PLUG b PLUG c PLUG d PLUG e PLUG f PLUG g PLUG h
                                     PLUG m "None" "AmmoBox" END)"}});
  // A repeated name: the later one wins.
  EXPECT_EQ(t.AttachTypeIndex(apScope, "X"), 2);
  // An unknown name gives 0, which is also the index of the first real entry, so the result alone
  // cannot tell the two apart. GetCalibreId behaves the same way, with "None" at 0 in the base
  // file.
  EXPECT_EQ(t.AttachTypeIndex(apScope, "Z"), 0);
  EXPECT_EQ(t.GetCalibreId("no such calibre"), 0);
  // Three calibres are loaded, so 3 is the first index past the end.
  EXPECT_EQ(t.GetCalibreName(3), nullptr);
  EXPECT_EQ(t.GetCalibreName(-1), nullptr);
  EXPECT_STREQ(t.GetCalibreName(2), "40 mm");
  EXPECT_EQ(t.FindAmmoInfoByCalibre(7), nullptr);
  EXPECT_EQ(t.FindWeaponIndex("nothing"), -1);
}

// One inline fixture per trap: the text of one file (the others from the base
// fixture), whether the reader must log a problem, and what it must have read.
struct Trap {
  const char* name;
  // Used as the key of the override, so it must be one of the nine names LoadTables reads.
  const char* file;
  std::string text;
  // Compared with whether the file's count is above zero; the exact count is not checked.
  bool problem;
  // Runs after the whole load. An ASSERT inside it leaves this function only, not the test that
  // called it.
  std::function<void(const ItemTables&)> check;
};

// GoogleTest finds this by argument type and prints the trap's name in its messages instead of the
// bytes of the struct.
void PrintTo(const Trap& trap, std::ostream* os) { *os << trap.name; }

class ItemTableTraps : public ::testing::TestWithParam<Trap> {};

TEST_P(ItemTableTraps, ReadAsTheFormatSays) {
  const Trap& trap = GetParam();
  ItemTables t;
  LoadResult res = LoadTables(t, {{trap.file, trap.text}});
  // operator[] adds a zero for an unknown key. A misspelled file name would therefore satisfy a
  // trap that expects no problem, with its text never read.
  EXPECT_EQ(res.problems[trap.file] > 0, trap.problem) << trap.name;
  trap.check(t);
}

// A weapon entry: `unfold` goes where the optional Unfold key stands, `middle`
// after the sounds (ATT blocks, StdPlug), `tail` at the end.
std::string Weapon(const std::string& name, const std::string& unfold = "", const std::string& middle = "",
                   const std::string& tail = R"(ACTOR "R.act" IMAGE "R.sqb")") {
  // The text carries no END, so entries can be joined and the caller closes the list.
  // DirtResource, MisfireProb, HeatCapacity and HANDS are left out on purpose of the format's
  // optional keys, and a trap below checks the defaults for two of them.
  return "ITEM \"" + name + R"(" Class Rifle Caliber "5.56" Weight 3000
  PrepareTime 1 SingleFireTime 0.2 BurstFireTime 0.1 SpeedModifier 1 Resource 100
  Single 1 Burst 1 CutOff 3 BurstHitStart 2 MaxRange 200 EffectiveRange 90 RangeCurvature 2 Balance 0.5
  )" + unfold +
         R"(
  ClipInSound "" ClipOutSound "" ReLockSound "" ShootSound "")" +
         "\n" + middle + "\n" + tail + "\n";
}
// A complete file with one weapon "R", for traps that vary just the part after the sounds.
std::string Rifle(const std::string& middle) { return Weapon("R", "", middle) + "END"; }

// Exactly 64 characters, the length at which the trap below expects the entry to be refused with a
// problem logged.
const std::string kLongName(64, 'n');

INSTANTIATE_TEST_SUITE_P(
    Traps, ItemTableTraps,
    ::testing::Values(
        // AmmoInfo, GrenadeInfo and ArmourInfo end with a quoted "END": ReadQuoted
        // skips a bare one, which must not hang or invent an entry.
        Trap{"bare END after ammunition", "AmmoInfo",
             R"("A" "5.56" 1 1 1 1 1 1 1 1 1 1 1 1 "" "" "" 0 ACTOR "" IMAGE "" WEIGHT 1 END)", true,
             [](const ItemTables& t) { EXPECT_EQ(t.ammo.size(), 1u); }},
        Trap{"bare END in grenades", "GrenadeInfo", "END", true,
             [](const ItemTables& t) { EXPECT_EQ(t.FindWeaponInfo("Grenade")->Grenade->GrenadeInt, 0); }},
        Trap{"bare END in armour", "ArmourInfo", R"("P" Slot 1 Steel 1 2 3 4 END)", true,
             [](const ItemTables& t) { ASSERT_EQ(t.armour.size(), 1u); }},
        Trap{"no END in calibres", "CaliberInfo", R"("None" "5.56")", true,
             [](const ItemTables& t) { EXPECT_EQ(t.calibres.size(), 2u); }},
        Trap{"no END in weapons", "WeaponInfo", Weapon("R"), true,
             [](const ItemTables& t) { EXPECT_EQ(t.weapons.size(), 1u); }},
        Trap{"attachment groups cut short", "AttachTypes", R"(PLUG a "X" PLUG b "Y")", true,
             [](const ItemTables& t) {
               // The names read before the text ran out are kept, and the missing groups are
               // reported.
               EXPECT_EQ(t.attachTypes[apScope].size(), 1u);
               EXPECT_EQ(t.attachTypes[apLaser].size(), 1u);
             }},
        // An empty name field must be written as "": a missing one lets the
        // quoted read eat the numbers and the next name.
        Trap{"missing name field shifts the entry", "ClipInfo",
             R"(CLIP "M" "5.56" "Mag556" 30 240 400 ACTOR "M.act" IMAGE "M.sqb" END)", true,
             [](const ItemTables& t) {
               ASSERT_EQ(t.clips.size(), 1u);
               // The read for the paired clip's name passes over 400 and ACTOR and takes "M.act".
               // No clip has that name, so the pair stays -1, and the model is then read from the
               // wrong place.
               EXPECT_EQ(t.clips[0]->PairedClip, -1);
               EXPECT_NE(t.clips[0]->Model, "Items\\M.act");
             }},
        // Clip A names B, which comes later, and B names A.
        Trap{"taped pair named before it is read", "ClipInfo",
             R"(CLIP "A" "5.56" "Mag556" 30 1 "B" 1 ACTOR "" IMAGE ""
                CLIP "B" "5.56" "Mag556" 60 1 "A" 1 ACTOR "" IMAGE "" END)",
             false,
             [](const ItemTables& t) {
               // A name is matched against clips already read. When A is read, B is unknown, so A
               // keeps -1; when B is read, A is entry 0, which sets B's PairedClip to 0 and A's
               // PairedBy to 1.
               EXPECT_EQ(t.clips[0]->PairedClip, -1);
               EXPECT_EQ(t.clips[0]->PairedBy, 1);
               EXPECT_EQ(t.clips[1]->PairedClip, 0);
               EXPECT_EQ(t.clips[1]->PairedBy, -1);
             }},
        Trap{"default ammunition", "ClipInfo",
             R"(CLIP "A" "5.56" "Mag556" 30 1 "" 1 ACTOR "" IMAGE ""
                CLIP "B" "5.56" "Mag556" 30 1 "" CHAIN "Link.act" 1 ACTOR "" IMAGE "" DEFAMMO "AP"
                CLIP "C" "nothing" "Mag556" 30 1 "" 1 ACTOR "" IMAGE "" DEFAMMO "Missing"
                BOX "X" "AP" 10 "Box.act" "Box.sqb" END)",
             false,
             [](const ItemTables& t) {
               // No DEFAMMO is given, so the clip gets "Ball", which comes before "AP" among the
               // 5.56 rounds.
               EXPECT_EQ(t.clips[0]->DefaultAmmo, "Ball");
               EXPECT_EQ(t.clips[1]->DefaultAmmo, "AP");
               EXPECT_EQ(t.clips[1]->ChainName, "Link.act");
               // An unknown calibre becomes 0 without being counted as a problem.
               EXPECT_EQ(t.clips[2]->Calibre, 0);
               EXPECT_EQ(t.clips[2]->DefaultAmmo, "Missing");  // stored unchanged
               const ClipInfo& box = *t.clips[3];
               EXPECT_TRUE(box.IsBox);
               // A BOX line states no magazine type, calibre or weight. The type is fixed, the
               // calibre comes from its round "AP", and the weight stays 0.
               EXPECT_EQ(box.MagazineType, kAmmoBoxType);
               EXPECT_EQ(box.Calibre, 1);
               EXPECT_EQ(box.Weight, 0);
               EXPECT_EQ(box.Model, "Items\\Box.act");
             }},
        Trap{"entry neither CLIP nor BOX skips to the next", "ClipInfo",
             R"(MAG "Z" 1 2 3 CLIP "A" "5.56" "Mag556" 30 1 "" 1 ACTOR "" IMAGE "" END)", true,
             [](const ItemTables& t) {
               // The reader passes over MAG, "Z" and the numbers until it meets CLIP, so one
               // unknown entry does not cost the entries after it.
               ASSERT_EQ(t.clips.size(), 1u);
               EXPECT_EQ(t.clips[0]->Name, "A");
             }},
        // ATT blocks go by position: a lone block meant for the scope is the
        // laser block; an empty block is complete and the next one is Light.
        Trap{"lone ATT block is the laser's", "WeaponInfo", Rifle(R"(ATT Scope 1 "LaserRail")"), false,
             [](const ItemTables& t) {
               // "LaserRail" is index 1 in the laser's list, and the word Scope in the block has
               // no effect.
               EXPECT_TRUE(t.weapons[0]->AllowedTypes[apLaser].Test(1));
               EXPECT_FALSE(t.weapons[0]->AllowedTypes[apScope].Test(1));
             }},
        Trap{"empty ATT block", "WeaponInfo", Rifle(R"(ATT Laser 0 ATT Anything 1 "LightRail")"), false,
             [](const ItemTables& t) { EXPECT_TRUE(t.weapons[0]->AllowedTypes[apLight].Test(1)); }},
        Trap{"nine ATT blocks", "WeaponInfo",
             Rifle(R"(ATT a 0 ATT b 0 ATT c 0 ATT d 0 ATT e 0 ATT f 0 ATT g 0 ATT m 1 "Mag556" ATT x 1 "Rail")"), true,
             [](const ItemTables& t) {
               ASSERT_EQ(t.weapons.size(), 1u);
               // The eighth block is the magazine one, and "Mag556" is index 2. The ninth is
               // reported and skipped, and the model after it is still read properly.
               EXPECT_TRUE(t.weapons[0]->AllowedMagazines.Test(2));
               EXPECT_EQ(t.weapons[0]->Model, "Items\\R.act");
             }},
        Trap{"blocked place outside 0..7", "WeaponInfo", Rifle(R"(ATT Laser 1 "LaserRail" blocks 9 and 2)"), true,
             [](const ItemTables& t) {
               // Place 2 is the light. It is still blocked although the 9 written before it was
               // refused.
               EXPECT_TRUE(t.weapons[0]->IsPlaceBlocked(apLaser, apLight));
               EXPECT_FALSE(t.weapons[0]->IsPlaceBlocked(apLaser, apScope));
               EXPECT_TRUE(t.weapons[0]->IsPlaceBlocked(apLaser, 9));  // beyond the set
             }},
        Trap{"seven StdPlug names", "WeaponInfo",
             Rifle(R"(StdPlug "1" StdPlug "2" StdPlug "3" StdPlug "4" StdPlug "5" StdPlug "6" StdPlug "7")"), true,
             [](const ItemTables& t) {
               ASSERT_EQ(t.weapons.size(), 1u);
               // The first six names are kept and the seventh is dropped, without losing the
               // weapon.
               EXPECT_EQ(t.weapons[0]->StdPlug.size(), 6u);
             }},
        Trap{"optional keys, Unfold and default hands", "WeaponInfo",
             (Weapon("R") + Weapon("F", R"(Unfold "R")") + "END"), false,
             [](const ItemTables& t) {
               ASSERT_EQ(t.weapons.size(), 2u);
               EXPECT_EQ(t.weapons[1]->Name, "F");
               // "R" is entry 0 and "F" is entry 1. Unfold "R" on F sets the link in both
               // directions, and -1 means there is no link.
               EXPECT_EQ(t.weapons[1]->UnfoldTo, 0);
               EXPECT_EQ(t.weapons[0]->FoldedFrom, 1);
               EXPECT_EQ(t.weapons[0]->UnfoldTo, -1);
               // The default hands are the pistol's even though the entry's class is Rifle.
               EXPECT_EQ(t.weapons[0]->HANDS, ahtPistol);
               EXPECT_FLOAT_EQ(t.weapons[0]->MisfireProb, 0);
             }},
        Trap{"Unfold into itself", "WeaponInfo", (Weapon("R", R"(Unfold "R")") + "END"), false,
             [](const ItemTables& t) {
               // The entry can already find itself by name, so both links point back to it. Code
               // that follows UnfoldTo must not expect the chain to end.
               EXPECT_EQ(t.weapons[0]->UnfoldTo, 0);
               EXPECT_EQ(t.weapons[0]->FoldedFrom, 0);
             }},
        Trap{"64-character name", "WeaponInfo", (Weapon(kLongName) + "END"), true,
             [](const ItemTables& t) { EXPECT_TRUE(t.weapons.empty()); }},
        Trap{"shotgun pellets and spread", "AmmoInfo",
             R"("S" "5.56" 1 1 1 1 1 1 1 1 1 1 1 1 "" "" "" 0 ACTOR "none" IMAGE "" WEIGHT 1 SHOTGUN 9 2 3 "END")",
             false,
             [](const ItemTables& t) {
               const AmmoInfo& a = *t.ammo[0];
               EXPECT_EQ(a.Pellets, 9);
               // The two spreads are written in degrees: 2 becomes about 0.0349 radians and 3
               // about 0.0524.
               EXPECT_NEAR(a.Spread1, 2 * kPi / 180, 1e-6);
               EXPECT_NEAR(a.Spread2, 3 * kPi / 180, 1e-6);
               // A lower-case "none" is stored as "None" and gets no folder in front.
               EXPECT_EQ(a.Model, "None");
             }},
        Trap{"not-finite number", "AmmoInfo",
             R"("S" "5.56" nan 1 1 1 1 1 1 1 1 1 1 1 "" "" "" 0 ACTOR "" IMAGE "" WEIGHT 1 "END")", true,
             [](const ItemTables& t) { EXPECT_EQ(t.ammo[0]->BulletMass, 0); }},
        Trap{"grenade entry naming no grenade", "GrenadeInfo",
             R"("Rifle" 0 "" "" 5 1 1 1 1 1 1 1 1 1 1 "Grenade" 2 "a" "b" 7 1 1 1 1 1 1 1 1 1 1 "END")", true,
             [](const ItemTables& t) {
               // The rifle has no grenade data to fill, but the entry's values are still consumed.
               // That keeps the reader in step, and the next entry gives "Grenade" its 7.
               EXPECT_EQ(t.FindWeaponInfo("Rifle")->Grenade, nullptr);
               EXPECT_EQ(t.FindWeaponInfo("Grenade")->Grenade->GrenadeInt, 7);
             }},
        Trap{"80-character grenade text", "GrenadeInfo",
             (R"("Grenade" 0 ")" + std::string(80, 't') + R"(" "" 5 1 1 1 1 1 1 1 1 1 1 "END")"), true,
             [](const ItemTables& t) { EXPECT_EQ(t.FindWeaponInfo("Grenade")->Grenade->GrenadeInt, 0); }},
        Trap{"mines stop where Mine stops", "MineInfo",
             R"(Mine "M" Type Land Hidden 0 ActivationTime 1 ActionSound "" LayingSound "" ClearingSound ""
                ArmRadius 1 BurstAngle 90 ShiversCount 1 ShiversMass 1 ShiversDist 1 ExplWaveDist 1 ExplForce 1
                Nothing Mine "N")",
             false,
             [](const ItemTables& t) {
               // "Nothing" stands where a further key or Mine could come and ends the list, so "N"
               // is never read. The first mine is complete without ACTOR, IMAGE and WEIGHT, which
               // stay empty or 0.
               ASSERT_EQ(t.mines.size(), 1u);
               EXPECT_EQ(t.mines[0]->Weight, 0);
               EXPECT_EQ(t.mines[0]->Model, "");
             }},
        Trap{"add-on list without its END entry", "AddonInfo",
             R"(Addon "B" Bipod "BipodMount" Sound "" "" ACTOR "" IMAGE "" WEIGHT 1)", true,
             [](const ItemTables& t) {
               // The entry is whole and is kept; the problem counted is the missing end.
               ASSERT_EQ(t.addons.size(), 1u);
               EXPECT_EQ(t.addons[0]->AttachType, 1);
               EXPECT_FLOAT_EQ(t.addons[0]->Resource, 0);
             }},
        Trap{"add-on place outside 0..7", "AddonInfo",
             R"(Addon "Q" 9 "X" Sound "" "" ACTOR "" IMAGE "" WEIGHT 1 Addon "END")", true,
             [](const ItemTables& t) { EXPECT_TRUE(t.addons.empty()); }},
        Trap{"six armour zones", "ArmourInfo",
             R"("A" Body 6 1 0 1 1 1 1  2 0 1 1 1 1  3 0 1 1 1 1  4 0 1 1 1 1  5 0 1 1 1 1  6 0 1 1 1 1 WEIGHT 7
                "B" Head 1 1 Steel 1 1 1 1 "END")",
             true,
             [](const ItemTables& t) {
               ASSERT_EQ(t.armour.size(), 2u);
               // Five zones are stored. The sixth is read and dropped, which the weight of 7 and
               // the intact entry "B" after it show.
               EXPECT_EQ(t.armour[0]->ZoneCount, 5);
               EXPECT_FLOAT_EQ(t.armour[0]->Zones[4].Value, 5);
               EXPECT_EQ(t.armour[0]->Weight, 7);
               EXPECT_EQ(t.armour[1]->Kind, armHead);
             }},
        Trap{"armour kind that is no family", "ArmourInfo", R"("A" 7 1 1 0 1 1 1 1 "END")", true,
             [](const ItemTables& t) { EXPECT_TRUE(t.armour.empty()); }}),
    [](const ::testing::TestParamInfo<Trap>& info) {
      // GoogleTest accepts only letters, digits and underscores here, so "64-character name"
      // becomes "64_character_name". Names must still differ after this, or two tests would clash.
      std::string n = info.param.name;
      // isalnum is undefined for negative values, which a plain char can hold, hence the cast.
      for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

TEST(ItemTables, MoreThan256EntriesAreReadAndDropped) {
  std::string text;
  // The names run from C0 to C259, four more than the list takes.
  for (int i = 0; i < 260; ++i) text += "\"C" + std::to_string(i) + "\" ";
  ItemTables t;
  LoadResult res = LoadTables(t, {{"CaliberInfo", text + "END"}});
  EXPECT_EQ(t.calibres.size(), 256u);
  EXPECT_GT(res.problems["CaliberInfo"], 0);
  // The first 256 are the ones kept, so the last is C255 and C256 to C259 are dropped.
  EXPECT_EQ(t.calibres.back(), "C255");
}

namespace {
// Global because the log hook is a plain function pointer and cannot carry a captured vector.
std::vector<std::string> gMineLog;
// Stores a copy of the text, so nothing depends on how long the logger keeps its line.
void KeepMineLog(const char* line, std::uint32_t) { gMineLog.emplace_back(line); }
}  // namespace

// A lost quote pairs the wrong quotes and the mines vanish; the log must say where the list stopped.
TEST(ItemTables, MineListCutShortSaysWhereItStopped) {
  struct Case {
    // Points into the strings declared below, which have to live until the loop is done.
    const char* text;
    std::size_t mines;
    const char* logged;  // nullptr: nothing about the stop
  };
  // Ends with a space and without END, so a word can be appended directly and the text can also
  // serve as a list that is cut off.
  const std::string mine =
      R"(Mine "M" Type Land Hidden 0 ActivationTime 1 ActionSound "" LayingSound "" ClearingSound ""
         ArmRadius 1 BurstAngle 90 ShiversCount 1 ShiversMass 1 ShiversDist 1 ExplWaveDist 1 ExplForce 1 )";
  const std::string ended = mine + "END";
  const std::string junk = mine + "Nothing Mine \"N\"";
  // The letter g is no hex digit, so the second escape ends before it. The log is expected to show
  // each of the two control bytes as a question mark.
  const std::string garbled = "\x01\x02garbage " + mine;
  // The bare mine text appears twice: once to show that no stop is reported, and once to show that
  // the missing END is.
  const Case cases[] = {
      {ended.c_str(), 1, nullptr},
      {mine.c_str(), 1, nullptr},
      {junk.c_str(), 1, "stops at 'Nothing' after 1 mines"},
      {garbled.c_str(), 0, "stops at '??garbage' after 0 mines"},
      {mine.c_str(), 1, "END is missing after 1 mines"},
      {"// cut in its first lines\n", 0, "END is missing after 0 mines"},
  };
  for (const Case& c : cases) {
    // Emptied for each case, or a line logged for an earlier text could satisfy a later one.
    gMineLog.clear();
    // The hook is set just around the load. All nine files are read meanwhile, so the log may hold
    // other lines and the checks below search it.
    SetLogConsoleHook(&KeepMineLog);
    ItemTables t;
    LoadTables(t, {{"MineInfo", c.text}});
    SetLogConsoleHook(nullptr);
    EXPECT_EQ(t.mines.size(), c.mines) << c.text;
    bool said = false;
    for (const std::string& l : gMineLog) said |= l.find("the list stops at") != std::string::npos;
    // Nothing about a stop may appear here, though a missing END may be logged. The loop moves on
    // because find() must not be given a null pointer.
    if (!c.logged) {
      EXPECT_FALSE(said) << c.text;
      continue;
    }
    bool exact = false;
    for (const std::string& l : gMineLog) exact |= l.find(c.logged) != std::string::npos;
    EXPECT_TRUE(exact) << c.text;
  }
}
