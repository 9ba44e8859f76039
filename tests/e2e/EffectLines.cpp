// The effects in the running game: "./run --level DEMO" with shots fired
// from the console (dev_shoot) into the level's surfaces and a wounded
// mercenary bleeding. The lines run in order on one game.
#include <cstdio>
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "collision/CollideTri.h"
#include "core/Maths.h"
#include "core/SafeList.h"
#include "core/TextReader.h"
#include "effects/Decals.h"
#include "effects/EffectManager.h"
#include "effects/EffectsSection.h"
#include "effects/Explosions.h"
#include "effects/MuzzleFlash.h"
#include "effects/Particles.h"
#include "effects/PlacedExplosives.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "models/MeshObject.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "world/Fragile.h"
#include "world/SceneObject.h"
#include "world/World.h"

namespace {

using namespace e2e;

// Counts slots whose decal is both visible and alive, so a hidden one is left out. A negative type
// counts every kind, which is how the lines below compare totals before and after a shot. Without
// a decal manager the result is -1, which no real count can equal.
int LiveDecals(int type) {
  DecalManager* d = Decals();
  if (!d) return -1;
  int n = 0;
  for (int i = 0; i < kDecalSlots; ++i)
    if (d->Slot(i).visible && d->Slot(i).Alive() && (type < 0 || d->Slot(i).type == type)) ++n;
  return n;
}

// Matches a substring of any reply line, so a check depends on a few fixed words and not on the
// numbers around them. An empty reply gives false, which is why the callers test out.empty()
// before they print out.back().
bool Printed(const std::vector<std::string>& lines, const char* what) {
  for (const std::string& l : lines)
    if (l.find(what) != std::string::npos) return true;
  return false;
}

// What one entry leaves in the level (holes, a placed charge, broken glass) is still there for the
// next, so the entries mostly compare with a count taken at their own start, or wait until their
// effects have run out. Adding or moving an entry can change what later ones find.
const Line kEffectLines[] = {
    {"AShotIntoTheHouseWallLeavesAHoleAndSparks",
     [](Game& g) {
       ASSERT_NE(gEffectManager, nullptr);
       const int before = LiveDecals(-1);
       const auto out = g.Say("dev_shoot \"5.56 Ball\" from 2 1.5 -6 to 8 1.5 6");
       ASSERT_TRUE(Printed(out, "hits triangle")) << (out.empty() ? "" : out.back());
       int sparks = 0;
       // The bullet needs time to arrive and the sparks are short-lived, so each frame is checked
       // and the loop stops at the first sighting, or after six frames.
       for (int f = 0; f < 6 && sparks == 0; ++f) {
         g.Frames(1);
         sparks = gEffectManager->Count(etSpark);
       }
       EXPECT_GT(sparks, 0);
       EXPECT_EQ(LiveDecals(-1), before + 1);
       g.Seconds(3);
       EXPECT_EQ(gEffectManager->Count(etSpark), 0) << "sparks live at most about two seconds";
       EXPECT_EQ(gEffectManager->Count(etShootData), 0);
     }},

    {"AShotThroughTheGroundFloorWindowBreaksIt",
     [](Game& g) {
       int before = 0;
       // Adds one for each fragile object with any broken part, not the number of parts. A pane
       // broken in several places still raises the sum by one, and an object already broken before
       // the shot would not raise it at all.
       for (FragileObject* f : CurrentWorld()->m_Fragile) before += f->BrokenCount() > 0;
       g.Say("dev_shoot \"5.56 Ball\" from 12.6 1.5 -6 to 12.6 1.5 8");
       g.Seconds(1);
       int after = 0;
       for (FragileObject* f : CurrentWorld()->m_Fragile) after += f->BrokenCount() > 0;
       EXPECT_EQ(after, before + 1);
     }},

    {"AWoundedMercenaryLeavesBloodUnderHim",
     [](Game& g) {
       ZMonster* rey = Actor("Rey");
       ASSERT_NE(rey, nullptr);
       g.Say("dev_wound Rey 4 30 5");
       int drops = 0;
       // Ninety frames make the three seconds named in the message, at 30 frames a second.
       // Stopping at the first drop keeps a short-lived drop from being missed.
       for (int f = 0; f < 90 && drops == 0; ++f) {
         g.Frames(1);
         drops = gEffectManager->Count(etBloodDrop);
       }
       EXPECT_GT(drops, 0) << "blood drops within 3 s of the wound";
       g.Seconds(5);
       EXPECT_GT(LiveDecals(kDecalBlood), 0) << "a drop's spot becomes a stain";
     }},

    {"ReysRifleFlashesAtItsMuzzleForATenthOfASecond",
     [](Game& g) {
       ZMonster* rey = Actor("Rey");
       ASSERT_NE(rey, nullptr);
       ASSERT_NE(gWeaponFireFx, nullptr) << "the flash meshes are made at start-up";
       const auto out = g.Say("dev_flash Rey");
       ASSERT_TRUE(Printed(out, "a flash of kind")) << (out.empty() ? "" : out.back());
       // No frame has run since the command, so the effect and its mesh must both exist as soon as
       // the flash is started.
       EXPECT_EQ(gEffectManager->Count(etShotEffect), 1);
       EXPECT_EQ(EffectMeshes().Meshes().size(), 1u);
       // Combat's seam starts the same flash.
       Item* weapon = rey->BodyInfo.GetItemInHands();
       ASSERT_NE(weapon, nullptr);
       EXPECT_TRUE(ActorNeighbours().CreateShotEffect(rey, weapon, rey->m_Position));
       // Half a second is well past the tenth a flash lasts, so it covers both the console's flash
       // and the one started through the hook. The mesh list must empty together with the effects.
       g.Seconds(0.5f);
       EXPECT_EQ(gEffectManager->Count(etShotEffect), 0);
       EXPECT_TRUE(EffectMeshes().Meshes().empty());
     }},

    {"AnM61ByTheCratesThrowsFragmentsAndAWaveThatEnds",
     [](Game& g) {
       // Fragments are counted under the same effect type as bullets, so only the growth over this
       // number belongs to the grenade. The lower bound further down is 120 * 0.8 = 96.
       const int bullets = gEffectManager->Count(etShootData);
       const auto out = g.Say("dev_explode \"Defensive Hand Grenade M61\" at 6 0.3 2");
       ASSERT_TRUE(Printed(out, "fragments")) << (out.empty() ? "" : out.back());
       // 120 fragments, 0.8 to 1.2 times.
       EXPECT_GE(gEffectManager->Count(etShootData) - bullets, 96);
       EXPECT_EQ(gEffectManager->Count(etExplosionWave), 1);
       g.Seconds(1);
       EXPECT_EQ(gEffectManager->Count(etExplosionWave), 0) << "a wave of 8 units lives about half a second";
       EXPECT_EQ(gEffectManager->Count(etShootData), bullets);
     }},

    {"ARemoteChargeCountsDownThenIsArmedAndALandMineGoesOff",
     [](Game& g) {
       auto out = g.Say("dev_place \"Remote Charge\" at 4 0 -2");
       ASSERT_TRUE(Printed(out, "counting down")) << (out.empty() ? "" : out.back());
       EXPECT_EQ(gEffectManager->Count(etPlacedExplosive), 1);
       MineData* charge = nullptr;
       // The loop has no break, so the last item in the list that carries mine data wins. The
       // pointer is into the item's own data, and the state is read through it again after the
       // countdown.
       for (SafeListIter it(*LevelLists().mines); it.Next();)
         if (GroundItem* m = AsGroundItem(static_cast<WorldObject*>(it.Value())); m && m->m_Item && m->m_Item->Mine())
           charge = m->m_Item->Mine();
       ASSERT_NE(charge, nullptr);
       EXPECT_EQ(charge->State, psCounting);
       g.Seconds(4);
       EXPECT_EQ(charge->State, psArmed);
       out = g.Say("dev_explode \"Land Mine\" at 3 0 -4");
       ASSERT_TRUE(Printed(out, "fragments")) << (out.empty() ? "" : out.back());
       // Read before any frame runs, so this is the wave the land mine has just started.
       EXPECT_EQ(gEffectManager->Count(etExplosionWave), 1);
       g.Seconds(1);
       EXPECT_EQ(gEffectManager->Count(etExplosionWave), 0);
     }},

    {"ASensorMineCountsDownAndFiresOnASoldierWithinItsRing",
     [](Game& g) {
       // West of the house, away from the squad and the charge.
       const Vec3 at(-4, 0, -10);
       // Nobody may stand within 4 units of the spot, or the mine could go off before Venn is
       // moved to it. Empty side slots are skipped, and members that are not actors are passed
       // over.
       for (int s = 0; s < gMultiPlayer->SideCount(); ++s) {
         if (!gMultiPlayer->Side(s)) continue;
         for (SafeListIter it(gMultiPlayer->Side(s)->m_Members); it.Next();)
           if (ZMonster* a = AsActor(it.As<WorldObject>())) {
             ASSERT_GT(Vec3Distance(a->m_Position, at), 4.0f) << "someone stands by the mine";
           }
       }
       auto out = g.Say("dev_place \"Sensor Mine\" at -4 0 -10");
       ASSERT_TRUE(Printed(out, "counting down 5 s")) << (out.empty() ? "" : out.back());
       GroundItem* mine = nullptr;
       // The charge placed by the entry before may still be in this list, so the mine is picked by
       // its name, and objects already marked as removed are ignored.
       for (SafeListIter it(*LevelLists().mines); it.Next();)
         if (GroundItem* m = AsGroundItem(it.As<WorldObject>());
             m && !m->m_Removed && m->m_Item && m->m_Item->This->Name == "Sensor Mine")
           mine = m;
       ASSERT_NE(mine, nullptr);
       MineData* state = mine->m_Item->Mine();
       const std::vector<Vec3>* ring = ArmRingOf(mine);
       ASSERT_NE(ring, nullptr);
       // The corner of the wall north-east of it hides a quarter of its ring.
       EXPECT_GT(ring->size(), 300u) << "its ring on the open ground";
       // Of the 5 s countdown 3 s must be left after these two, give or take 0.2. The next 3.5 s
       // bring the total to 5.5 s, past the end, so the mine must then be armed.
       g.Seconds(2);
       EXPECT_EQ(state->State, psCounting);
       EXPECT_NEAR(state->ActivationTimeLeft, 3, 0.2f);
       g.Seconds(3.5f);
       ASSERT_EQ(state->State, psArmed);
       g.Seconds(1);
       ASSERT_TRUE(LevelLists().mines->Contains(mine)) << "nobody came near: it waits";
       const int waves = gEffectManager->Count(etExplosionWave);
       // Venn lands 1.5 units west and 1 unit south of the mine, about 1.8 away.
       g.Say("dev_place Venn -5.5 0 -11");
       // The wave is looked for after every frame because it soon ends; one long wait could run
       // past its whole life and find the count back at its old value.
       for (int f = 0; f < 30 && gEffectManager->Count(etExplosionWave) == waves; ++f) g.Frames(1);
       EXPECT_EQ(gEffectManager->Count(etExplosionWave), waves + 1) << "it went off";
       // The list is asked first and only compares the pointer; m_Removed is read only while the
       // mine is still listed. Swapping the two would read an object that may already be gone.
       EXPECT_FALSE(LevelLists().mines->Contains(mine) && !mine->m_Removed);
       g.Seconds(1);
     }},

    {"AnM61BurnsDebrisAndSplintersTheCrates",
     [](Game& g) {
       g.Say("dev_spawn Crate -9.5 0 3.5 15");
       g.Say("dev_spawn Crate -8.2 0 4.3 -30");
       const Vec3 at(-9, 0.3f, 4);
       // Sums the health of everything within 8 units of the blast. The exact count of two shows
       // that only the new crates are in the sum, so a later drop can come only from them.
       float before = 0;
       int crates = 0;
       for (SceneObject* o : SceneObjects())
         if (Vec3Distance(o->m_Centre, at) < 8) before += o->health, ++crates;
       ASSERT_EQ(crates, 2);
       g.Say("dev_explode \"Defensive Hand Grenade M61\" at -9 0.3 4");
       EXPECT_EQ(gEffectManager->Count(etParticleSystem), 1);
       g.Frames(10);
       EXPECT_GT(gEffectManager->Count(etParticle), 0) << "burning debris";
       g.Seconds(2);
       EXPECT_EQ(gEffectManager->Count(etParticle), 0);
       // A crate that is destroyed and leaves the list adds nothing here, so the sum falls whether
       // the crates are damaged or gone.
       float after = 0;
       for (SceneObject* o : SceneObjects())
         if (Vec3Distance(o->m_Centre, at) < 8) after += o->health;
       EXPECT_LT(after, before) << "the wave reached the crates";
     }},

    {"AFlashGrenadeBlindsAndDeafensARaiderBesideIt",
     [](Game& g) {
       ZMonster* raider = Actor("Raider Dunn");
       ASSERT_NE(raider, nullptr);
       // One unit beside the raider and 0.3 up, about 1.04 away, taken from where he stands now
       // because earlier entries may have moved him.
       const Vec3 at = raider->m_Position + Vec3(1, 0.3f, 0);
       char line[128];
       std::snprintf(line, sizeof line, "dev_explode \"Flash Grenade\" at %.2f %.2f %.2f", double(at.x), double(at.y),
                     double(at.z));
       const auto out = g.Say(line);
       ASSERT_TRUE(Printed(out, "dev_explode")) << (out.empty() ? "" : out.back());
       EXPECT_EQ(gEffectManager->Count(etFlashLight), 1);
       EXPECT_LT(raider->m_Perception.HearVisCam[1], 0.01f) << "deafened within half the radius";
       g.Seconds(1.5f);
       EXPECT_EQ(gEffectManager->Count(etFlashLight), 0) << "the flash burns a second";
     }},

    {"QuistsLaserIsDrawnAndAPlacedChargeShowsItsMarker",
     [](Game& g) {
       // Only growth over these two numbers counts, so beams or markers drawn before this entry
       // cannot satisfy the checks.
       const int lasers = LaserSightsDrawn(), markers = PlacedMarkersDrawn();
       g.Say("dev_give Quist \"Falcon AR\" Plugged \"Tactical Light\" AND \"Laser Pointer\"");
       const auto out = g.Say("dev_laser Quist 1");
       ASSERT_TRUE(Printed(out, "laser on")) << (out.empty() ? "" : out.back());
       ZMonster* quist = Actor("Quist");
       ASSERT_NE(quist, nullptr);
       const Vec3 ahead = quist->m_Position + Vec3(0, 1.2f, -8);
       char line[128];
       std::snprintf(line, sizeof line, "dev_aim Quist %.2f %.2f %.2f", double(ahead.x), double(ahead.y),
                     double(ahead.z));
       g.Say(line);
       g.Say("dev_place \"Remote Charge\" at 2 0 -3");
       // The beam and the marker are counted when drawn, so frames must run before the counts are
       // compared.
       g.Seconds(1);
       EXPECT_GT(LaserSightsDrawn(), lasers) << "the beam while Quist aims";
       EXPECT_GT(PlacedMarkersDrawn(), markers);
       // The game goes on to the next entry, so the laser is not left burning.
       g.Say("dev_laser Quist 0");
     }},

    {"TheEffectsSectionReadsBackWhatItWrote",
     [](Game& g) {
       g.Say("dev_shoot \"5.56 Ball\" from 2 1.5 -6 to 8 1.5 6");
       // Taken with no frame since the shot: the bullet is still in flight and its hole is not yet
       // among the decals.
       const int decals = LiveDecals(-1), bullets = gEffectManager->Count(etShootData);
       ASSERT_EQ(bullets, 1);
       const auto out = g.Say("dev_effects save e2e_effects.txt");
       ASSERT_TRUE(Printed(out, "the section is in")) << (out.empty() ? "" : out.back());
       // The first bullet lands meanwhile and leaves its hole. The load must therefore bring the
       // decals back to the saved number, and the one bullet counted afterwards is the loaded one.
       g.Seconds(1);
       TextReader r("e2e_effects.txt", false);
       ASSERT_TRUE(r.IsKeyword("EffectManager", true));
       EXPECT_EQ(LoadEffectsSection(r), 1) << "the bullet in flight";
       EXPECT_EQ(LiveDecals(-1), decals);
       EXPECT_EQ(gEffectManager->Count(etShootData), 1);
       std::remove("e2e_effects.txt");
       g.Seconds(1);
       // A ricochet may leave a second hole.
       EXPECT_GE(LiveDecals(-1), decals + 1) << "the loaded bullet arrives and leaves its hole";
       // Burning debris half thrown: the emitter and its pieces come back.
       g.Say("dev_explode \"Defensive Hand Grenade M61\" at -9 0.3 4");
       g.Frames(3);
       const int pieces = gEffectManager->Count(etParticle), emitters = gEffectManager->Count(etParticleSystem);
       ASSERT_GT(pieces, 0);
       g.Say("dev_effects save e2e_debris.txt");
       TextReader d("e2e_debris.txt", false);
       ASSERT_TRUE(d.IsKeyword("EffectManager", true));
       // At least, not exactly: the section may also hold other effects of the same blast.
       EXPECT_GE(LoadEffectsSection(d), pieces + emitters);
       std::remove("e2e_debris.txt");
       // No frame runs between saving and loading, and loaded effects join the live ones instead
       // of replacing them. Five pieces in the air would become ten.
       EXPECT_EQ(gEffectManager->Count(etParticle), 2 * pieces);
       EXPECT_EQ(gEffectManager->Count(etParticleSystem), 2 * emitters);
       g.Seconds(3);
       EXPECT_EQ(gEffectManager->Count(etParticle), 0) << "the loaded pieces run out too";
       EXPECT_EQ(gEffectManager->Count(etParticleSystem), 0);
     }},

    // The house's front door (switch 1) takes a bullet while shut; opened,
    // the hole goes with the shut door's mesh instead of hanging in the air;
    // shut again, it is back.
    {"AHoleInADoorGoesWithItsState",
     [](Game& g) {
       World* w = CurrentWorld();
       ASSERT_NE(w, nullptr);
       ASSERT_GT(w->m_TwoStateObjects.size(), 1u);
       // The command toggles the door, so it is sent only if the door is not shut (state 0)
       // already.
       if (w->m_TwoStates[1].state != 0) g.Say("dev_door 1");
       const MeshObject* shut = w->m_TwoStateObjects[1];
       const MeshObject* open = shut ? shut->secondState.get() : nullptr;
       ASSERT_NE(open, nullptr);
       const auto out = g.Say("dev_shoot \"5.56 Ball\" from 8.5 1.2 -3 to 8.5 1.2 12");
       ASSERT_TRUE(Printed(out, "hits triangle")) << (out.empty() ? "" : out.back());
       g.Seconds(0.5f);
       int slot = -1;
       // Looks for the hole by the mesh that owns its triangle. A decal without a triangle, or on
       // another kind of owner, gives null, which cannot match because shut is known to be
       // non-null here.
       for (int i = 0; i < kDecalSlots && slot < 0; ++i) {
         const Decal& d = Decals()->Slot(i);
         const auto* mesh = d.triangle ? dynamic_cast<const MeshObject*>(d.triangle->owner) : nullptr;
         if (d.visible && d.Alive() && mesh == shut) slot = i;
       }
       ASSERT_GE(slot, 0) << "the shot holed the shut door";
       g.Say("dev_door 1");
       g.Frames(2);
       EXPECT_EQ(w->m_TwoStates[1].state, 1);
       // The slot is kept and only hidden, so the same index can be checked again once the door is
       // shut.
       EXPECT_FALSE(Decals()->Slot(slot).visible) << "a hole in the air where the door was";
       g.Say("dev_door 1");
       g.Frames(2);
       EXPECT_TRUE(Decals()->Slot(slot).visible) << "the shut door shows its hole again";
     }},

    // A scout of a group the console loaded throws an armed grenade and
    // leaves the world (ulg) while it flies and while a blast wave of his
    // still runs: the grenade goes off for nobody, the wave runs out, and
    // nothing reads the freed actor (the sanitizers run this too).
    {"AThrowerRemovedWhileHisGrenadeFlies",
     [](Game& g) {
       g.Say("lg Groups\\Scouts.ini");
       ZMonster* scout = Actor("Scout Arlo");
       ASSERT_NE(scout, nullptr);
       ItemDef* def = FindItemDef("Defensive Hand Grenade M61");
       ASSERT_NE(def, nullptr);
       Item* item = (new Item(0, 0, def, nullptr, 0))->InitSpecificData(0);
       // Starts 2.5 units up, so the grenade is still falling when its thrower is removed.
       GroundItem* grenade = DropItemInto(nullptr, LevelLists().ground, item, Vec3(-9, 2.5f, 4), true);
       ASSERT_NE(grenade, nullptr);
       item->Grenade->Grenade = grenade;
       grenade->StartFalling();
       ArmExplosive(item, scout);
       // The grenade remembers its thrower by GUMID, not by pointer, while the wave below is
       // handed the actor himself. Both kinds of link have to outlast him.
       EXPECT_EQ(item->Grenade->OwnerGUMID, scout->GUMID);
       ASSERT_NE(CreateExplosionWave(Vec3(-9, 0.3f, 4), def, scout), nullptr);
       const std::vector<std::string> out = g.Say("ulg");
       ASSERT_TRUE(Printed(out, "actors removed")) << (out.empty() ? "" : out.back());
       EXPECT_EQ(Actor("Scout Arlo"), nullptr);
       g.Seconds(6);
       EXPECT_TRUE(GroundItemsOf("Defensive Hand Grenade M61").empty()) << "it went off";
       EXPECT_EQ(gEffectManager->Count(etExplosionWave), 0);
     }},

    // The demo grenade's own wave, with no grenade: it names who stands in
    // its reach, then spreads and throws him back.
    {"ABareBlastWaveThrowsBackTheRaiderItReaches",
     [](Game& g) {
       ZMonster* raider = Actor("Raider Dunn");
       ASSERT_NE(raider, nullptr);
       const Vec3 at = raider->m_Position + Vec3(1.5f, 0.3f, 0);
       // The offset of 1.5 and 0.3 gives about 1.53, which is why the reply reads 1.5. To pass,
       // the raider must end up more than about 2.03 from the centre.
       const float before = Vec3Distance(raider->m_Position, at);
       char line[128];
       std::snprintf(line, sizeof line, "dev_blast wave at %.2f %.2f %.2f", double(at.x), double(at.y), double(at.z));
       const auto out = g.Say(line);
       ASSERT_TRUE(Printed(out, "the wave of Defensive Hand Grenade M61")) << (out.empty() ? "" : out.back());
       EXPECT_TRUE(Printed(out, "it reaches Raider Dunn at 1.5")) << (out.empty() ? "" : out.back());
       EXPECT_EQ(gEffectManager->Count(etExplosionWave), 1);
       g.Seconds(1);
       EXPECT_EQ(gEffectManager->Count(etExplosionWave), 0);
       EXPECT_GT(Vec3Distance(raider->m_Position, at), before + 0.5f) << "the wave threw him back";
     }},
};

// The coordinates in the entries are places in this level, so they hold only while the game is
// started with it.
SQ_E2E_LINES(EffectLines, kEffectLines, "--level", "DEMO", "--time", "12:00");

}  // namespace
