// Smoke, trap tests and the explosion pictures in the running game:
// "./run --level DEMO" with a smoke grenade thrown, a cloud made from the
// console between two points, and a land mine under a raider. The lines run
// in order on one game.
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseHooks.h"
#include "MultiPlayer/Manager.h"
#include "audio/SoundManager.h"
#include "core/SafeList.h"
#include "effects/EffectManager.h"
#include "effects/Explosions.h"
#include "effects/Particles.h"
#include "effects/PlacedExplosives.h"
#include "effects/Smoke.h"
#include "effects/StringModels.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"

namespace {

using namespace e2e;

// The entries share one running game, so clouds, mines and elapsed time from an earlier entry are
// still there for the later ones. That is why they compare with a count taken beforehand or search
// for their own object. A failed ASSERT leaves only its own lambda.
const Line kSmokeLines[] = {
    {"TheDebrisFramesAreLoadedAtStartAndTheHooksFilled",
     [](Game& g) {
       g.Frames(2);
       EXPECT_NE(FireFrames()[0], nullptr) << "the painted fire frames";
       EXPECT_NE(FireFrames()[19], nullptr);
       EXPECT_NE(LevelLists().mines, nullptr) << "the mines list";
       const std::vector<std::string> out = g.Say("dev_hooks");
       ASSERT_FALSE(out.empty());
       for (const char* hook : {"LoadExplosionTextures", "LoadSmokeTextures", "CreateSmokeRenderer", "DrawSmoke",
                                "TripWireTest", "RegisterReleasedExplosive", "SmokePuffBlocks", "FindBlockingSmoke"})
         EXPECT_FALSE(AnswersDefault(out, hook)) << hook << " answers its default";
     }},

    {"AThrownSmokeGrenadeTrailsACloudThatIsDrawn",
     [](Game& g) {
       ItemDef* def = FindItemDef("Smoke Grenade");
       ASSERT_NE(def, nullptr);
       Item* item = (new Item(0, 0, def, nullptr, 0))->InitSpecificData(0);
       GroundItem* grenade = DropItemInto(nullptr, LevelLists().ground, item, Vec3(-4, 0.5f, 8), true);
       ASSERT_NE(grenade, nullptr);
       // ArmExplosive is handed the item, not the object lying in the world, so this link is made
       // first. The cloud is then expected to follow that object's id.
       item->Grenade->Grenade = grenade;
       // Counted before arming, so clouds already in the game do not matter. Taking back() below
       // relies on the new cloud being added at the end.
       const std::size_t before = SmokeClouds().size();
       ArmExplosive(item, nullptr);
       ASSERT_EQ(SmokeClouds().size(), before + 1);
       const SmokeCloud* cloud = SmokeClouds().back();
       EXPECT_EQ(cloud->FollowId(), grenade->m_Id);
       const int drawn = SmokeCloudsDrawn();
       g.Seconds(3);
       EXPECT_EQ(cloud->EmitterCount(), kSmokeEmitters) << "one more each second of smoke time";
       EXPECT_GT(cloud->LiveClusters(), 20);
       EXPECT_GT(SmokeCloudsDrawn(), drawn) << "drawn after the fog";
     }},

    {"ACloudBetweenTwoPointsBlocksTheSensesSight",
     [](Game& g) {
       const auto out = g.Say("dev_smoke 6 at 8 0 -8");
       ASSERT_TRUE(Has(out, "dev_smoke: cloud")) << (out.empty() ? "" : out.back());
       // The sight line runs along x from -2 to 18, so its middle is at x 8, level with the
       // cloud's centre. At z -7.5 it passes half a unit beside the centre at z -8.
       const Vec3 a(-2, 1.6f, -7.5f), b(18, 1.6f, -7.5f);
       int effect = -1, puff = -1;
       g.Seconds(4);
       // Fills effect and puff, which start at -1. The same pair and the same two points then go
       // to SmokePuffBlocks, so the search and the single-puff test must agree.
       ASSERT_TRUE(SenseNeighbours().FindBlockingSmoke(a, b, &effect, &puff));
       EXPECT_TRUE(SenseNeighbours().SmokePuffBlocks(effect, puff, a, b));
       EXPECT_TRUE(Has(g.Say("dev_smoke list"), "spheres"));
     }},

    {"AShellsTrailIsHeardWhereTheShellFlies",
     [](Game& g) {
       // The demo has no airburst or rocket round: a 40 mm shell's object
       // carries the trail they start when armed.
       Item* item = (new Item(0, 0, FindItemDef("40mm HE"), nullptr, 0))->InitSpecificData(0);
       GroundItem* shell = DropItemInto(nullptr, LevelLists().ground, item, Vec3(0, 6, 10), true);
       ASSERT_NE(shell, nullptr);
       EffItem* trail = StartProjectileTrail(shell);
       ASSERT_NE(trail, nullptr);
       // Heard when this run plays world sounds at all.
       const SoundHandle probe =
           gSoundManager ? gSoundManager->PlayAt("World\\Arm.wav", Vec3(0, 6, 10), 10, 2000, 0, nullptr, 0, false, true)
                         : SoundHandle{};
       // The probe is a control: a plain sound at the shell's position. If it gets no handle, or
       // there is no sound manager, the trail's loop cannot be expected either and its check is
       // skipped.
       if (!probe.IsEmpty()) {
         EXPECT_GE(static_cast<ParticleSystem*>(trail->data)->loopSound, 0) << "the \"RPG\" list's loop";
         gSoundManager->StopHandle(probe);
       }
       g.Frames(3);
       // Marking only requests the end, and the frames after it let the manager drop the effect.
       // From here on trail is used only as an address to look up, never read through.
       trail->MarkDone();
       g.Frames(2);
       EXPECT_FALSE(gEffectManager->Contains(trail)) << "the trail and its sound end";
       const std::vector<std::string> out = g.Say("dev_hooks");
       for (const char* hook : {"StartLoopSound", "MoveLoopSound", "StopLoopSound"})
         EXPECT_FALSE(AnswersDefault(out, hook)) << hook << " answers its default";
     }},

    {"ALaidTripWireShowsItsPegs",
     [](Game& g) {
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       ASSERT_TRUE(Has(g.Say("dev_give Hale \"Tripwire Mine\""), "holds"));
       // The string runs 2.5 units along x at one height, so the command below sends y for the
       // first point only.
       const Vec3 a = hale->m_Position + Vec3(1, 0, 0.5f), b = a + Vec3(2.5f, 0, 0);
       const std::string line = "dev_mine Hale " + std::to_string(a.x) + " " + std::to_string(a.y) + " " +
                                std::to_string(a.z) + " " + std::to_string(b.x) + " " + std::to_string(b.z);
       const std::vector<std::string> out = g.Say(line);
       ASSERT_TRUE(Has(out, "lays the mine")) << Joined(out);
       WorldObject* wire = nullptr;
       // Laying takes game time, so this polls in half-second steps for up to 20 seconds. A
       // negative ShownStringModels means the object is no string mine, which passes over other
       // mines in the list.
       for (int i = 0; i < 40 && !wire; ++i) {
         g.Seconds(0.5f);
         for (SafeListIter it(*LevelLists().mines); it.Next();)
           if (ShownStringModels(static_cast<WorldObject*>(it.Value())) >= 0)
             wire = static_cast<WorldObject*>(it.Value());
       }
       ASSERT_NE(wire, nullptr) << "no string mine's models";
       EXPECT_GE(ShownStringModels(wire), 1) << "the first peg stands";
       // Up to 30 more seconds for the string to be completed, ending early once the second model
       // shows.
       for (int i = 0; i < 60 && ShownStringModels(wire) < 2; ++i) g.Seconds(0.5f);
       EXPECT_GE(ShownStringModels(wire), 2) << "the string completed shows the grenade peg";
     }},

    {"AnArmedLandMineGoesOffUnderARaider",
     [](Game& g) {
       // Takes a living actor from the first side, other than the local one, that has any. The
       // inner loop runs on to the end, so the last one listed wins.
       ZMonster* raider = nullptr;
       const int local = gMultiPlayer->LocalSideIndex();
       for (int s = 0; s < gMultiPlayer->SideCount() && !raider; ++s) {
         if (s == local || !gMultiPlayer->Side(s)) continue;
         for (SafeListIter it(gMultiPlayer->Side(s)->m_Members); it.Next();)
           if (ZMonster* a = AsActor(static_cast<WorldObject*>(it.Value())); a && !a->IsDead()) raider = a;
       }
       ASSERT_NE(raider, nullptr);
       Item* item = (new Item(0, 0, FindItemDef("Land Mine"), nullptr, 0))->InitSpecificData(0);
       WorldObject* mine = PlaceExplosive(item, nullptr, raider->m_Position, true);
       ASSERT_NE(mine, nullptr);
       // Set directly, so the mine is live at once without a soldier laying it. It already lies at
       // the raider's own position, so the next frames' trap test should find him.
       item->Mine()->State = psArmed;
       g.Frames(3);
       // Gone from the list or flagged as removed both count as gone off. The address is compared
       // first, so m_Removed is read only while the list still holds the mine, which may have been
       // freed otherwise.
       bool listed = false;
       for (SafeListIter it(*LevelLists().mines); it.Next();)
         listed = listed || (it.Value() == mine && !mine->m_Removed);
       EXPECT_FALSE(listed) << "the trap test set it off";
     }},
};

SQ_E2E_LINES(SmokeLines, kSmokeLines, "--level", "DEMO", "--time", "12:00");

}  // namespace
