// The demo level as "./run --level DEMO" shows it: the squad by the gate and
// the raiders out of its sight (Demo\Start\DEMO), then one line for each
// thing the game should do there, driven by the command files under
// Demo\Wiring\ and the console lines of the README. Each line is one entry
// of kDemoLines; the lines run in order on one game.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "E2eGame.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "Monster/senses/SightTable.h"
#include "MultiPlayer/Manager.h"
#include "app/CompositionRoot.h"
#include "app/GameApplication.h"
#include "app/TimeManager.h"
#include "audio/Phrases.h"
#include "audio/SoundManager.h"
#include "audio/SoundTables.h"
#include "collision/CollisionWorld.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "effects/DamageDigits.h"
#include "effects/EffectManager.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "models/MeshObject.h"
#include "objects/GroundItem.h"
#include "objects/WorldObject.h"
#include "packages/Package.h"
#include "platform/sound/Sound.h"
#include "platform/window/Window.h"
#include "quest/QuestGroups.h"
#include "quest/script/Interpreter.h"
#include "rules/Cheats.h"
#include "tactical/hud/NameLabels.h"
#include "ui/ScreenManager.h"
#include "world/Fog.h"
#include "world/Fragile.h"
#include "world/LightManager.h"
#include "world/LightSource.h"
#include "world/SceneObject.h"
#include "world/SectorZones.h"
#include "world/World.h"

namespace {

using namespace e2e;

// The level's switch table: 0 the gate, 1 the house's front door, 2 the shed's door.
constexpr int kHouseDoor = 1;
// Where Demo\Wiring\Blast sets off its blast, between the two crates.
const Vec3 kBlastPoint{-9.0f, 0.3f, 4.0f};
// Inside the house, just behind its front door: where the door swings open
// (hinged at x 8, a metre into the room).
const Vec3 kBehindDoor{8.5f, 0.15f, 5.9f};

// The squad (local) or the others the console placed (the quest program's
// teams, Kade at the gate, are not counted).
std::vector<ZMonster*> DemoSideActors(bool local) {
  std::vector<ZMonster*> out;
  const int own = senses::LocalSide();
  senses::ForEachActor([&](ZMonster* a) {
    if ((a->SideIndex == own) == local && !a->IsDead() && (local || !FindGroupOfActor(a->GUMID))) out.push_back(a);
  });
  return out;
}

// Shuts (or opens) the house door with dev_door unless it is so already; it
// starts shut (state 0).
void SetHouseDoor(Game& g, bool shut) {
  World* w = CurrentWorld();
  ASSERT_NE(w, nullptr);
  if ((w->m_TwoStates[kHouseDoor].state == 0) != shut) {
    const std::vector<std::string> out = g.Say("dev_door 1");
    ASSERT_TRUE(Has(out, shut ? "shut" : "open")) << Joined(out);
  }
}

// A sound of the folder itself (a missing one would play the placeholder)
// that reads as a wave.
bool IsGameSound(const std::string& name) {
  return ResourceExists("Sounds\\" + name) && GetSoundLength(name.c_str()) > 0.0f;
}

// Frames until `done` holds, for at most that many seconds of game time,
// run three times as fast (the squad's walks from the gate are long). The
// hard pause of a long quiet is ended: the walks go on.
template <class Done>
bool FramesUntil(Game& g, float seconds, Done done) {
  g.Say("dev_timescale 3");
  for (int i = 0; i < int(seconds / 3 / kFrameSeconds) && !done(); ++i) {
    if (g.App().m_Pauser.m_HardPause) g.Say("dev_pause off");
    g.Frames(1);
  }
  g.Say("dev_timescale 1");
  return done();
}

long TimesAnswered(const char* hook) {
  for (const UnconnectedHook& h : UnconnectedHooks())
    if (h.hook == hook) return h.count;
  return 0;
}

const Line kDemoLines[] = {
    // Demo\Start\DEMO ran Demo\Actors: dev_squad, dev_group ... line hostile, dev_select Hale.
    {"StartFilePlacesTheSquadAndTheRaiders",
     [](Game&) {
       const std::vector<ZMonster*> squad = DemoSideActors(true), raiders = DemoSideActors(false);
       ASSERT_EQ(squad.size(), 6u);
       ASSERT_EQ(raiders.size(), 6u);
       EXPECT_EQ(MainSelected(), Actor("Hale"));
       for (ZMonster* r : raiders) EXPECT_TRUE(gMultiPlayer->IsHostileToLocal(r->SideIndex)) << r->Name;
     }},

    // The start file's developer commands are the demo setting itself up:
    // the main character keeps his name until the player cheats.
    {"StartFileLeavesTheGameUncheated",
     [](Game&) {
       ASSERT_NE(gApp, nullptr);
       EXPECT_FALSE(Cheats().used);
       ZMonster* main = nullptr;
       for (ZMonster* a : DemoSideActors(true))
         if (a->GUMID == 0) main = a;
       ASSERT_NE(main, nullptr);
       EXPECT_STREQ(NameLabels::LabelText(*main), main->Name);
     }},

    {"RaidersStandOutOfTheSquadsSight",
     [](Game&) {
       for (ZMonster* s : DemoSideActors(true))
         for (ZMonster* r : DemoSideActors(false))
           EXPECT_FALSE(s->m_Perception.CanSee(r, false)) << s->Name << " sees " << r->Name;
     }},

    {"ThrownBandageRestsOnTheYard",
     [](Game& g) {
       const std::vector<WorldObject*> before = GroundItemsOf("Bandage");
       const std::vector<std::string> out = g.Exec("Demo\\Wiring\\Throw");
       ASSERT_TRUE(Has(out, "Quist threw Bandage")) << Joined(out);
       g.Seconds(12);
       const std::vector<WorldObject*> thrown = Added(GroundItemsOf("Bandage"), before);
       ASSERT_EQ(thrown.size(), 1u);
       EXPECT_EQ(RestingOnGround(thrown[0]), "");
     }},

    // dev_drop KEY [n] [at x y z].
    {"DroppedItemRestsOnTheYard",
     [](Game& g) {
       const std::vector<WorldObject*> before = GroundItemsOf("Toolkit");
       const std::vector<std::string> out = g.Exec("Demo\\Wiring\\Drop");
       ASSERT_TRUE(Has(out, "1 x Toolkit dropped over (3.00 0.00 -12.00)")) << Joined(out);
       g.Seconds(4);
       const std::vector<WorldObject*> dropped = Added(GroundItemsOf("Toolkit"), before);
       ASSERT_EQ(dropped.size(), 1u);
       EXPECT_EQ(RestingOnGround(dropped[0]), "");
     }},

    // dev_drop, dev_toss and dev_blast without a point act under the view.
    // The mouse rests over the middle of the view, on the yard inside the gate.
    {"BareDropTossAndBlastActUnderTheCursor",
     [](Game& g) {
       g.Say("dev_camera 0 9 -33 0 -22");
       plat::window::SetCursorPos(g.App().m_BackBufferWidth / 2, g.App().m_BackBufferHeight / 2);
       g.Frames(1);
       const std::vector<WorldObject*> before = GroundItemsOf("Bandage");
       for (const char* line : {"dev_drop Bandage", "dev_toss Bandage", "dev_blast"}) {
         const std::vector<std::string> out = g.Say(line);
         EXPECT_FALSE(Has(out, "nothing is under the cursor") || Has(out, "no camera view")) << Joined(out);
       }
       g.Seconds(4);
       const std::vector<WorldObject*> bandages = Added(GroundItemsOf("Bandage"), before);
       EXPECT_EQ(bandages.size(), 2u);
       for (WorldObject* o : bandages) EXPECT_EQ(RestingOnGround(o), "");
     }},

    {"DoorsOpenAndShut",
     [](Game& g) {
       World* w = CurrentWorld();
       ASSERT_NE(w, nullptr);
       ASSERT_EQ(w->m_TwoStates.size(), 3u);
       const int shed = 2;
       ASSERT_EQ(w->m_TwoStates[shed].state, 0);
       EXPECT_TRUE(Has(g.Say("dev_door 2"), "dev_door 2: open"));
       EXPECT_EQ(w->m_TwoStates[shed].state, 1);
       g.Frames(1);
       EXPECT_TRUE(Has(g.Say("dev_door 2"), "dev_door 2: shut"));
       EXPECT_EQ(w->m_TwoStates[shed].state, 0);
     }},

    // Venn stands just inside the shut house door, where it swings open.
    {"DoorOpenedOnAnActorMovesItAndSightIsCastAgain",
     [](Game& g) {
       World* w = CurrentWorld();
       ASSERT_NE(w, nullptr);
       SetHouseDoor(g, true);
       ZMonster* venn = Actor("Venn");
       ASSERT_NE(venn, nullptr);
       const Vec3 behind(kBehindDoor.x, GroundBelow(kBehindDoor + Vec3(0, 1, 0)), kBehindDoor.z);
       PutActorAt(venn, behind);
       ASSERT_TRUE(venn->CanStandAt(behind)) << "Venn cannot stand behind the door";
       g.Say("dev_sight 1");
       g.Frames(2);
       SightTable& table = TheSightTable();
       ASSERT_GT(table.Size(), 1);
       const long long rays = table.rays;

       const std::vector<std::string> out = g.Exec("Demo\\Wiring\\Door");
       ASSERT_TRUE(Has(out, "dev_door 1: open")) << Joined(out);
       EXPECT_GT(Vec3Distance(venn->m_Position, behind), 0.1f) << "Venn stays where the door swung open";
       EXPECT_TRUE(venn->CanStandAt(venn->m_Position))
           << "Venn stands in the way at " << venn->m_Position.x << " " << venn->m_Position.z;
       // Every pair's cached ray went stale with the door ...
       int cached = 0;
       for (int a = 0; a < table.Size(); ++a)
         for (int b = 0; b < table.Size(); ++b)
           if (a != b && table.Record(a, b)->eye.x != kSightStale) ++cached;
       EXPECT_EQ(cached, 0) << "pairs whose sight ray was not cast again after the door opened";
       // ... and the next frame casts them again.
       g.Frames(1);
       EXPECT_GT(table.rays, rays);
       g.Say("dev_sight 0");
       // Out of the way of the lines that follow.
       PutActorAt(venn, Vec3(3, 0, -6));
     }},

    {"ActorPathIntoTheHouseOpensItsDoor",
     [](Game& g) {
       SetHouseDoor(g, true);
       const std::vector<std::string> out = g.Exec("Demo\\Wiring\\HousePath");
       ASSERT_TRUE(Has(out, "actions for Hale")) << Joined(out);
       EXPECT_TRUE(Has(out, "door 1")) << "no door action on the way in:\n" << Joined(out);
     }},

    {"OnePaneBreaks",
     [](Game& g) {
       World* w = CurrentWorld();
       ASSERT_NE(w, nullptr);
       ASSERT_FALSE(w->m_Fragile.empty());
       EXPECT_EQ(w->m_Fragile[0]->BrokenCount(), 0);
       EXPECT_TRUE(Has(g.Say("dev_break 0"), "dev_break: broken."));
       EXPECT_GT(w->m_Fragile[0]->BrokenCount(), 0);
       g.Frames(1);
     }},

    // Before the panes break. Demo\Effects: bullets with their streaks into the house wall, its
    // window, a crate and a lamp post; the effect manager steps them every
    // frame and they end once their streaks have passed.
    {"BulletsFlyAndEndInTheEffectManager",
     [](Game& g) {
       ASSERT_NE(gEffectManager, nullptr);
       const int before = gEffectManager->Count(etShootData);
       const std::vector<std::string> out = g.Exec("Demo\\Effects");
       int hits = 0;
       for (const std::string& l : out)
         hits += l.find("dev_shoot: ") != std::string::npos && l.find("hits nothing") == std::string::npos;
       EXPECT_EQ(hits, 4) << Joined(out);
       // Stone, the window's pane, wood and metal.
       for (const char* material : {"material 3;", "material 9;", "material 2;", "material 1;"})
         EXPECT_TRUE(Has(out, material)) << material << "\n" << Joined(out);
       EXPECT_TRUE(Has(out, "bullets (type 6): 4")) << Joined(out);
       ASSERT_EQ(gEffectManager->Count(etShootData), before + 4);
       g.Frames(1);
       EXPECT_TRUE(gEffectManager->steppedThisFrame);
       g.Say("dev_timescale 1");
       g.Seconds(1);
       EXPECT_EQ(gEffectManager->Count(etShootData), before) << "bullets still fly";
       for (const char* hook : {"CurrentGameState", "IsGamePaused", "RequestBulletTime"})
         EXPECT_EQ(TimesAnswered(hook), 0) << hook << " answered its default";
     }},

    {"BrokenPanesLeaveSplintersOnTheFloor",
     [](Game& g) {
       // Nobody stands under the windows: Kade, who may have wandered off
       // while calm, goes back to his post at the gate.
       RestComputerSides(g);
       g.Say("dev_place Kade 3 0 -26");
       const std::vector<WorldObject*> before = ObjectsWithModel("Shivers\\");
       const std::vector<std::string> out = g.Exec("Demo\\Wiring\\Break");
       ASSERT_TRUE(Has(out, "dev_break: broken.")) << Joined(out);
       for (FragileObject* f : CurrentWorld()->m_Fragile) EXPECT_GT(f->BrokenCount(), 0);
       g.Frames(1);
       const std::vector<WorldObject*> splinters = Added(ObjectsWithModel("Shivers\\"), before);
       EXPECT_GE(splinters.size(), 10u) << "splinters of " << CurrentWorld()->m_Fragile.size() << " panes";
       // The pane Demo\Effects shot out fell earlier: the rest may lie on its splinters.
       g.UntilAtRest(splinters, 12);
       for (WorldObject* s : Added(ObjectsWithModel("Shivers\\"), before)) EXPECT_EQ(RestingOnGround(s), "");
       g.Say("dev_ai 0");
     }},

    // Demo\Crates (dev_spawn) and dev_blast.
    {"BlastPushesTheCrates",
     [](Game& g) {
       // The squad stands where the demo placed it at random: whoever stands
       // by the crates steps aside, so that only the crates take the blast.
       float x = -4;
       senses::ForEachActor([&](ZMonster* a) {
         if (Vec3Distance(a->m_Position, kBlastPoint) < 6) PutActorAt(a, Vec3(x += 1.5f, 0, -16));
       });
       // The crates' fall and the blast's draws do not hang on what the lines
       // before used of the generators.
       SeedRandom(1);
       SeedLooksRandom(1);
       const std::vector<SceneObject*> before = SceneObjects();
       const std::vector<std::string> out = g.Exec("Demo\\Wiring\\Blast");
       ASSERT_TRUE(Has(out, "dev_spawn: object")) << Joined(out);
       ASSERT_TRUE(Has(out, "pushed from (-9.00 0.30 4.00)")) << Joined(out);
       const std::vector<SceneObject*> crates = Added(SceneObjects(), before);
       ASSERT_EQ(crates.size(), 2u);
       const Vec3 placed[2] = {{-9.5f, 0, 3.5f}, {-8.2f, 0, 4.3f}};
       EXPECT_TRUE(g.UntilAtRest({crates[0], crates[1]}, 12))
           << "the crates still move: " << RestingOnGround(crates[0]) << "; " << RestingOnGround(crates[1]) << "; v "
           << Vec3Length(crates[0]->m_Velocity) << " " << Vec3Length(crates[1]->m_Velocity);
       // Pushed aside, or over: a crate may come to rest on its side or its lid.
       for (std::size_t i = 0; i < 2; ++i)
         EXPECT_GT(Vec3Distance(crates[i]->m_Position, placed[i]), 0.05f) << "crate " << i << " was not pushed";
     }},

    // A box swept across the first crate, square to the line between the
    // two, is blocked; the same sweep three metres aside is not.
    {"CratesBlockASweep",
     [](Game&) {
       const std::vector<SceneObject*>& crates = SceneObjects();
       ASSERT_GE(crates.size(), 2u) << "BlastPushesTheCrates places them";
       CollisionWorld* world = CurrentCollisionWorld();
       ASSERT_NE(world, nullptr);
       // Through the middle of the crate's box, whichever way up it lies.
       const Vec3 a = crates[crates.size() - 2]->m_Centre, b = crates.back()->m_Centre;
       const Vec3 across = Vec3Normalize(Vec3(b.z - a.z, 0, a.x - b.x));
       const Vec3 lo(-0.2f, -0.2f, -0.2f), hi(0.2f, 0.2f, 0.2f);
       auto blocked = [&](const Vec3& centre) {
         Vec3 from = centre - across * 1.5f, to = centre + across * 1.5f;
         CollideTri* blocker = nullptr;
         DoorNode* doors = nullptr;
         return world->TestSweptBox(from, to, lo, hi, &blocker, &doors);
       };
       const Vec3 along = Vec3Normalize(Vec3(a.x - b.x, 0, a.z - b.z));
       EXPECT_TRUE(blocked(a)) << "a sweep passes through the crate";
       EXPECT_FALSE(blocked(a + along * 3.0f));
     }},

    {"ShotLinesPassTheWireFenceWhereItsPictureIsClear",
     [](Game& g) {
       const std::vector<std::string> out = g.Exec("Demo\\Wiring\\Fence");
       int passed = 0, stopped = 0;
       for (const std::string& l : out) {
         passed += l.find("dev_ray: miss.") != std::string::npos;
         stopped += l.find("dev_ray: t ") != std::string::npos;
       }
       EXPECT_EQ(passed + stopped, 10) << Joined(out);
       EXPECT_GT(passed, 0) << "every shot line stops on the fence:\n" << Joined(out);
       // Without the texel test the fence stops them all.
       EXPECT_TRUE(Has(g.Say("dev_ray 10 1 -31 10 1 -29 0xD0BF"), "(see-through)"));
     }},

    {"AddonModelsHangOnTheRifle",
     [](Game& g) {
       const std::vector<WorldObject*> before = GroundItemsOf("Longbow SR");
       const std::vector<std::string> out = g.Exec("Demo\\Wiring\\Rifle");
       ASSERT_TRUE(Has(out, "Longbow SR dropped over")) << Joined(out);
       g.Seconds(2);
       const std::vector<WorldObject*> rifles = Added(GroundItemsOf("Longbow SR"), before);
       ASSERT_EQ(rifles.size(), 1u);
       EXPECT_EQ(RestingOnGround(rifles[0]), "");
       const Item* rifle = static_cast<GroundItem*>(rifles[0])->GetItem();
       ASSERT_TRUE(rifle && rifle->Weapon());
       int addons = 0;
       for (Item* a = rifle->Weapon()->Addons; a; a = a->next, ++addons)
         EXPECT_NE(a->Addon() ? a->Addon()->Model : nullptr, nullptr) << a->This->Name << " has no model";
       EXPECT_GT(addons, 0) << "the rifle comes with its scope";
     }},

    // dev_zones outlines the demo's three entry zones (across the gate, in
    // the yard by the west wall, outside the north-east corner) with dots that run along their borders;
    // dev_zones off takes them away.
    {"EntryZonesAreOutlinedAndTakenAway",
     [](Game& g) {
       World* w = CurrentWorld();
       ASSERT_NE(w, nullptr);
       const std::vector<std::string> out = g.Say("dev_zones");
       ASSERT_TRUE(Has(out, "3 entry zones of DEMO outlined")) << Joined(out);
       auto& zones = SectorZonesOf(w->m_Sector);
       ASSERT_EQ(zones.size(), 3u);
       g.Say("dev_camera 0 7 -42 0 -30");
       g.Frames(2);
       for (const auto& z : zones) EXPECT_FALSE(z->starts.empty()) << "a zone's border was never drawn";
       EXPECT_TRUE(Has(g.Say("dev_zones off"), "the zones are taken away")) << Joined(out);
       EXPECT_TRUE(zones.empty());
       g.Frames(1);
     }},

    // ---- orders through the action queues ----

    // Hale is sent into the shut house: his walk opens the door on the way.
    {"OrderedWalkOpensTheHouseDoorAndArrives",
     [](Game& g) {
       World* w = CurrentWorld();
       ASSERT_NE(w, nullptr);
       SetHouseDoor(g, true);
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       const Vec3 inside(10, 0.15f, 9);
       const std::vector<std::string> out = g.Say("dev_move Hale 10 0.15 9 walk");
       ASSERT_TRUE(Has(out, "Hale goes")) << Joined(out);
       bool opened = false;
       const bool there = FramesUntil(g, 120, [&] {
         opened |= w->m_TwoStates[kHouseDoor].state != 0;
         return !hale->m_Queue.Actions && Vec3Distance(hale->m_Position, inside) < 0.3f;
       });
       EXPECT_TRUE(opened) << "the house door never opened";
       EXPECT_TRUE(there) << "Hale stands at " << hale->m_Position.x << " " << hale->m_Position.y << " "
                          << hale->m_Position.z;
     }},

    // Venn runs to the shed's ladder and climbs onto its roof.
    {"OrderedClimbReachesTheShedRoof",
     [](Game& g) {
       ZMonster* venn = Actor("Venn");
       ASSERT_NE(venn, nullptr);
       const Vec3 roof(-15, 3.2f, 13);
       const std::vector<std::string> out = g.Say("dev_move Venn -15 3.2 13 run");
       ASSERT_TRUE(Has(out, "Venn goes")) << Joined(out);
       bool climbed = false;
       const bool there = FramesUntil(g, 120, [&] {
         climbed |= venn->m_Path.OnLadderID >= 0;
         return !venn->m_Queue.Actions && Vec3Distance(venn->m_Position, roof) < 0.3f;
       });
       EXPECT_TRUE(climbed) << "Venn was never on the ladder";
       EXPECT_TRUE(there) << "Venn stands at " << venn->m_Position.x << " " << venn->m_Position.y << " "
                          << venn->m_Position.z;
     }},

    // On his way down again Venn finds Rey standing at the ladder's foot:
    // he stops above him on the rungs, and climbs on once Rey steps away.
    {"ADescendingClimberStopsAboveTheManAtTheFoot",
     [](Game& g) {
       ZMonster* venn = Actor("Venn");
       ZMonster* rey = Actor("Rey");
       ASSERT_TRUE(venn && rey);
       ASSERT_GT(venn->m_Position.y, 3.0f) << "Venn is not on the shed roof";
       const std::vector<std::string> out = g.Say("dev_move Venn -12.6 0 13.4 walk");
       ASSERT_TRUE(Has(out, "Venn goes")) << Joined(out);
       ASSERT_TRUE(FramesUntil(g, 60, [&] { return venn->m_Path.OnLadderID >= 0 && venn->m_Position.y < 2.8f; }))
           << "Venn never started down the ladder";
       g.Say("dev_place Rey -13.4 0 13.4");
       ASSERT_LT(Vec3Distance(rey->m_Position, Vec3(-13.4f, 0, 13.4f)), 0.5f) << "Rey is not at the foot";
       g.Seconds(4);
       EXPECT_GE(venn->m_Path.OnLadderID, 0) << "Venn left the ladder through Rey";
       EXPECT_GT(venn->m_Position.y, rey->m_Position.y + 0.3f) << "Venn climbed down into Rey";
       g.Say("dev_place Rey -11 0 11");
       const bool down = FramesUntil(g, 30, [&] { return venn->m_Path.OnLadderID < 0 && venn->m_Position.y < 0.5f; });
       EXPECT_TRUE(down) << "Venn never came down; he is at height " << venn->m_Position.y;
     }},

    // Raider Dunn waits in the shut shed; Quist's walk opens its door and
    // he sights him from the doorway. Out of everyone's sight again, Dunn
    // is no longer seen.
    {"SightingAfterAWalk",
     [](Game& g) {
       ZMonster* quist = Actor("Quist");
       ZMonster* dunn = Actor("Raider Dunn");
       ASSERT_TRUE(quist && dunn);
       const int own = senses::LocalSide();
       World* w = CurrentWorld();
       ASSERT_NE(w, nullptr);
       const int shed = 2;
       if (w->m_TwoStates[shed].state != 0) g.Say("dev_door 2");
       const Vec3 dunnWas = dunn->m_Position;
       PutActorAt(dunn, Vec3(-17.5f, 0.15f, 14.5f));
       g.Frames(2);
       ASSERT_FALSE(dunn->m_Perception.SeenBySide[own]) << "Dunn is seen inside the shut shed";
       const std::vector<std::string> out = g.Say("dev_move Quist -17.5 0.15 11 walk");
       ASSERT_TRUE(Has(out, "Quist goes")) << Joined(out);
       const bool sighted = FramesUntil(g, 120, [&] { return dunn->m_Perception.SeenBySide[own] != 0; });
       EXPECT_TRUE(sighted) << "Quist stands at " << quist->m_Position.x << " " << quist->m_Position.z
                            << " and does not see Dunn";
       EXPECT_NE(w->m_TwoStates[shed].state, 0) << "the shed door is shut";
       EXPECT_EQ(dunn->m_Perception.GetLocalSideSpotter(), quist);
       // Back out of sight: lost at once when every line is blocked.
       PutActorAt(dunn, dunnWas);
       g.Say("dev_stop Quist");
       g.Frames(2);
       EXPECT_FALSE(dunn->m_Perception.SeenBySide[own]);
     }},

    // A stun puts a pause at the head of Lorne's queue; a hit's adrenaline
    // swings back down with time.
    {"StunPausesAndAdrenalineSwingsBack",
     [](Game& g) {
       ZMonster* lorne = Actor("Lorne");
       ASSERT_NE(lorne, nullptr);
       std::vector<std::string> out = g.Say("dev_stun Lorne 2");
       ASSERT_TRUE(Has(out, "Lorne stunned")) << Joined(out);
       ASSERT_NE(lorne->m_Queue.Actions, nullptr);
       EXPECT_EQ(lorne->m_Queue.Actions->WType, ActionKind::akHitReaction);
       g.Seconds(2.5f);
       EXPECT_EQ(lorne->m_Queue.Actions, nullptr) << "the pause did not end";
       out = g.Say("dev_adrenaline Lorne 3 2");
       ASSERT_TRUE(Has(out, "Lorne adrenaline")) << Joined(out);
       const float level = lorne->m_Vitals.Adrenaline[0];
       EXPECT_GT(level, 0);
       g.Seconds(2);
       EXPECT_LT(lorne->m_Vitals.Adrenaline[0], level);
     }},

    // ---- the README's examples ----

    {"ModelPlaysAStateAndGoesAway",
     [](Game& g) {
       std::vector<std::string> out = g.Say("dev_model soldier WALK_STAND Items\\AssaultRifle.act");
       EXPECT_TRUE(Has(out, "soldier.act playing WALK_STAND")) << Joined(out);
       g.Frames(3);
       EXPECT_TRUE(Has(g.Say("dev_model off"), "dev_model: off."));
     }},

    {"DuskLightsTheLampsAndNoonPutsThemOut",
     [](Game& g) {
       World* w = CurrentWorld();
       ASSERT_NE(w, nullptr);
       ASSERT_GT(w->m_Lights.Count(), 0);
       LightSource* pole = w->m_Lights.At(0);  // "Pole lamp 1"
       EXPECT_TRUE(Has(g.Say("dev_time 19 45"), "Time: 19 45"));
       g.Frames(2);
       EXPECT_TRUE(pole->on);
       EXPECT_TRUE(Has(g.Say("dev_time 12 0"), "Time: 12 0"));
       g.Frames(2);
       EXPECT_FALSE(pole->on);
     }},

    // The lights step with the simulation, not with the drawing: a lit
    // lamp and the beams of the lit lights stay on frame after frame.
    {"ALampsLightHoldsOverFrames",
     [](Game& g) {
       World* w = CurrentWorld();
       ASSERT_NE(w, nullptr);
       ASSERT_NE(gLightManager, nullptr);
       LightSource* pole = w->m_Lights.At(0);  // "Pole lamp 1"
       g.Say("dev_time 19 45");
       g.Frames(2);
       ASSERT_TRUE(pole->on);
       for (int i = 0; i < 20; ++i) {
         g.Frames(1);
         EXPECT_TRUE(pole->on) << "frame " << i;
         for (const auto& beam : gLightManager->Beams())
           if (beam->light->on) EXPECT_TRUE(beam->on) << "frame " << i;
       }
       g.Say("dev_time 12 0");
       g.Frames(2);
     }},

    {"TimeScaleSpeedsTheGameStep",
     [](Game& g) {
       EXPECT_TRUE(Has(g.Say("dev_timescale 3"), "Time scale: 3"));
       g.Frames(1);
       EXPECT_NEAR(gTimeManager->m_GameStep, kFrameSeconds * 3, 0.001f);
       EXPECT_TRUE(Has(g.Say("dev_timescale 1"), "Time scale: 1"));
       g.Frames(1);
       EXPECT_NEAR(gTimeManager->m_GameStep, kFrameSeconds, 0.001f);
     }},

    // The sky, the sun and the lamps follow the game clock.
    {"TheClockRunsInTheLevel",
     [](Game& g) {
       g.Say("dev_time 12 0");
       const float start = gTimeManager->m_GlobalTime;
       g.Seconds(2);
       EXPECT_NEAR(gTimeManager->m_GlobalTime - start, 2.0f, 0.05f) << "the time of day stands still";
     }},

    // The demo keeps the raiders out of sight: after 45 s of game time the
    // game waits in hard pause, says so, and dev_pause off goes on.
    {"UnseenEnemyHardPauseIsShownAndEnds",
     [](Game& g) {
       GameApplication& app = g.App();
       g.Say("dev_timescale 10");
       g.Seconds(4.7f);  // 47 s of game time
       g.Say("dev_timescale 1");
       EXPECT_TRUE(app.m_Pauser.m_HardPause) << "no hard pause after 47 s without an enemy in sight";
       EXPECT_NE(g.RunLog().find("No enemy seen for 45 s"), std::string::npos) << "the run log does not say why";
       g.Frames(1);
       EXPECT_EQ(gTimeManager->m_GameStep, 0.0f);
       EXPECT_TRUE(Has(g.Say("dev_pause off"), "hard pause off"));
       g.Frames(1);
       EXPECT_FALSE(app.m_Pauser.m_HardPause);
       EXPECT_GT(gTimeManager->m_GameStep, 0.0f);
     }},

    {"CameraGoesWhereItIsSent",
     [](Game& g) {
       EXPECT_TRUE(Has(g.Say("dev_camera 1 2 3 90 -10"), "Camera: 1.00 2.00 3.00 90.0 -10.0"));
       g.Frames(1);
       EXPECT_TRUE(Has(g.Say("dev_camera"), "Camera: 1.00 2.00 3.00 90.0 -10.0"));
       g.Say("dev_camera 0 9 -33 0 -22");
     }},

    {"SwitchTurnsTheCeilingLamp",
     [](Game& g) {
       World* w = CurrentWorld();
       ASSERT_NE(w, nullptr);
       ASSERT_EQ(w->m_SwitchLights.size(), 1u);
       ASSERT_FALSE(w->m_SwitchLights[0].empty());
       LightSource* lamp = w->m_SwitchLights[0][0];
       const bool was = lamp->on;
       EXPECT_TRUE(Has(g.Say("dev_switch 0"), "dev_switch 0: switched."));
       g.Frames(1);
       EXPECT_NE(bool(lamp->on), was);
       g.Say("dev_switch 0");
       g.Frames(1);
       EXPECT_EQ(bool(lamp->on), was);
     }},

    {"LampGroupsGoOnOffAndBreak",
     [](Game& g) {
       World* w = CurrentWorld();
       ASSERT_NE(w, nullptr);
       LightSource* lamp = w->m_Lights.At(1);  // "Pole lamp 2", group 3
       ASSERT_EQ(lamp->group, 3);
       EXPECT_TRUE(Has(g.Say("dev_light 3 on"), "dev_light 3: on"));
       EXPECT_TRUE(lamp->on);
       EXPECT_TRUE(Has(g.Say("dev_light 3 off"), "dev_light 3: off"));
       EXPECT_FALSE(lamp->on);
       EXPECT_TRUE(Has(g.Say("dev_light 3 break"), "dev_light 3: broken"));
       EXPECT_TRUE(lamp->IsBroken());
       g.Frames(1);
     }},

    {"FogGoesOffAndOn",
     [](Game& g) {
       ASSERT_NE(gFog, nullptr);
       EXPECT_TRUE(Has(g.Say("dev_fog off"), "Fog enabled: 0"));
       EXPECT_FALSE(gFog->enabled);
       g.Frames(1);
       EXPECT_TRUE(Has(g.Say("dev_fog on"), "Fog enabled: 1"));
       EXPECT_TRUE(gFog->enabled);
     }},

    {"ItemIsDescribed",
     [](Game& g) {
       const std::vector<std::string> out = g.Say("dev_item \"Falcon AR\"");
       EXPECT_TRUE(Has(out, "Falcon")) << Joined(out);
       EXPECT_GT(out.size(), 2u) << Joined(out);
     }},

    {"RayAndPathAnswerOnTheLevel",
     [](Game& g) {
       // Straight down onto the yard.
       EXPECT_TRUE(Has(g.Say("dev_ray 0 5 -10 0 -5 -10"), "at (0.00 0.00 -10.00)"));
       // From the gate into the house: through its door.
       const std::vector<std::string> out = g.Say("dev_path 0 0 -25 11 0.15 9");
       EXPECT_TRUE(Has(out, "through a door")) << Joined(out);
     }},

    {"SquadIsPlacedOnceAndActorsAreListed",
     [](Game& g) {
       EXPECT_TRUE(Has(g.Say("dev_squad Rey"), "Rey is already here"));
       const std::vector<std::string> all = g.Say("dev_actor");
       EXPECT_TRUE(Has(all, "Hale")) << Joined(all);
       EXPECT_TRUE(Has(all, "Raider")) << Joined(all);
       const std::vector<std::string> rey = g.Say("dev_actor Rey");
       EXPECT_TRUE(Has(rey, "GUMID")) << Joined(rey);
       g.Say("dev_select Venn");
       EXPECT_EQ(MainSelected(), Actor("Venn"));
       g.Say("dev_select Hale");
       EXPECT_EQ(MainSelected(), Actor("Hale"));
       g.Say("dev_boxes 1");
       g.Frames(1);
       g.Say("dev_boxes 0");
     }},

    // dev_wound Rey 4 30 5: he bleeds every 10 s.
    {"WoundBleedsEveryTenSeconds",
     [](Game& g) {
       ZMonster* rey = Actor("Rey");
       ASSERT_NE(rey, nullptr);
       const std::vector<std::string> out = g.Say("dev_wound Rey 4 30 5");
       ASSERT_TRUE(Has(out, "Rey takes 30.0 and bleeds")) << Joined(out);
       g.Seconds(1);
       const float hp = rey->BodyInfo.HP;
       g.Seconds(10.5f);
       EXPECT_LT(rey->BodyInfo.HP, hp) << "no bleeding in 10.5 s";
     }},

    {"SightSpotAndLightAnswerForTheActors",
     [](Game& g) {
       EXPECT_TRUE(Has(g.Say("dev_sight 1"), "sight lines on"));
       g.Frames(2);
       const std::vector<std::string> spot = g.Say("dev_spot Hale");
       EXPECT_TRUE(Has(spot, "Hale: light ")) << Joined(spot);
       const std::vector<std::string> light = g.Say("dev_light");
       int listed = 0;
       for (const std::string& l : light) listed += l.find("concealment") != std::string::npos;
       EXPECT_GE(listed, 12) << Joined(light);
       // At noon an actor in the yard stands in daylight.
       EXPECT_GT(Actor("Hale")->m_Perception.GetLightLevel(), 0.2f);
       EXPECT_TRUE(Has(g.Say("dev_sight 0"), "sight lines off"));
     }},

    {"KilledActorDies",
     [](Game& g) {
       ZMonster* brandt = Actor("Brandt");
       ASSERT_NE(brandt, nullptr);
       g.Say("dev_kill Brandt");
       g.Frames(2);
       EXPECT_TRUE(brandt->IsDead());
       EXPECT_TRUE(Has(g.Say("dev_kill Brandt"), "Brandt is dead already"));
     }},

    // A team-mate that sees another one die speaks.
    {"DeathHasAWitnessThatSpeaks",
     [](Game& g) {
       ZMonster* victim = nullptr;
       for (ZMonster* w : DemoSideActors(true))
         for (ZMonster* v : DemoSideActors(true))
           if (!victim && w != v && v != Actor("Quist") && v != Actor("Hale") && w->m_Perception.CanSee(v, false))
             victim = v;
       ASSERT_NE(victim, nullptr) << "no one of the squad sees another";
       g.Say(std::string("dev_kill ") + victim->Name);
       g.Frames(2);
       EXPECT_TRUE(victim->IsDead());
       ASSERT_NE(gPhraseManager, nullptr);
       EXPECT_EQ(gPhraseManager->LastSpoken(), gPhraseManager->Find("Sees brutal death of a team member "))
           << "no witness of " << victim->Name << "'s death spoke";
     }},

    {"ActorConsoleCommands",
     [](Game& g) {
       const std::size_t actors = DemoSideActors(false).size();
       std::vector<std::string> out = g.Say("lg Groups\\Raiders.ini");
       EXPECT_EQ(DemoSideActors(false).size(), actors + 6) << Joined(out);
       g.Frames(1);
       out = g.Say("ulg");
       g.Frames(1);
       EXPECT_EQ(DemoSideActors(false).size(), actors) << Joined(out);
       EXPECT_TRUE(Has(g.Say("getskill skSapper"), "<skSapper:60")) << "Hale's sapper skill";
       EXPECT_TRUE(Has(g.Say("CheatSkill skSapper 75"), "<skSapper:75"));
       EXPECT_TRUE(Has(g.Say("getskill skSapper"), "<skSapper:75"));
       ZMonster* main = MainSelected();
       ASSERT_NE(main, nullptr);
       // ca: the main actor's model, a file of Actors\Monsters\.
       g.Say("ca soldier_b.act");
       g.Frames(1);
       EXPECT_NE(std::string(main->ModelName()).find("soldier_b"), std::string::npos) << main->ModelName();
       // UnconMe: the main actor's stamina to -1, which knocks him out.
       out = g.Say("UnconMe");
       g.Frames(1);
       EXPECT_TRUE(main->IsStunned()) << main->Name << " is still up:\n" << Joined(out);
     }},

    // "sky": the dome's sizes; the device is made again with them.
    {"SkySizesChange",
     [](Game& g) {
       const std::vector<std::string> out = g.Say("sky size 1.2");
       EXPECT_TRUE(out.size() <= 1) << Joined(out);
       g.Frames(3);
       EXPECT_TRUE(g.App().m_Running);
     }},

    // A level mesh marked PASSABLE (a hedge) lets a falling body through nine
    // times in ten: most of a handful dropped over it end under it.
    {"BodiesFallThroughAPassableMesh",
     [](Game& g) {
       World* w = CurrentWorld();
       ASSERT_NE(w, nullptr);
       const auto it =
           std::find_if(w->m_Objects.begin(), w->m_Objects.end(), [](const MeshObject* m) { return m && m->passable; });
       ASSERT_TRUE(it != w->m_Objects.end()) << "the level has no PASSABLE mesh";
       const MeshObject& hedge = **it;
       const Vec3 middle = (hedge.m_BoxMin + hedge.m_BoxMax) * 0.5f;
       const std::vector<WorldObject*> before = GroundItemsOf("Bandage");
       char line[128];
       std::snprintf(line, sizeof line, "dev_drop Bandage 8 at %.2f %.2f %.2f", double(middle.x),
                     double(hedge.m_BoxMax.y), double(middle.z));
       ASSERT_TRUE(Has(g.Say(line), "8 x Bandage dropped over"));
       const std::vector<WorldObject*> dropped = Added(GroundItemsOf("Bandage"), before);
       ASSERT_EQ(dropped.size(), 8u);
       EXPECT_TRUE(g.UntilAtRest(dropped, 8)) << "the bandages still move";
       int under = 0;
       for (const WorldObject* o : dropped) under += o->m_Position.y < middle.y;
       EXPECT_GT(under, 4) << "of 8 bandages dropped over " << hedge.name << ", " << under << " went through";
     }},

    // dev_screen opens a numbered screen over the level; dev_msgbox asks a
    // question that Escape answers No.
    {"ScreenOpensAndAMessageBoxIsAnswered",
     [](Game& g) {
       const ScreenId level = ScreenManager::OpenScreen();
       std::vector<std::string> out = g.Say("dev_screen 18");
       EXPECT_TRUE(Has(out, "dev_screen: screen 18 (")) << Joined(out);
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::Credits);
       g.Frames(2);
       for (bool down : {true, false}) {
         SDL_Event e{};
         e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
         e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
         e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
         e.key.keysym.sym = SDLK_ESCAPE;
         SDL_PushEvent(&e);
       }
       out = g.Say("dev_msgbox Leave the sector?");
       EXPECT_TRUE(Has(out, "dev_msgbox: answered No.")) << Joined(out);
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::Credits);
       g.Say("dev_screen " + std::to_string(int(level)));
       g.Frames(1);
       EXPECT_EQ(ScreenManager::OpenScreen(), level);
     }},

    // The demo's quest program loads into the game's interpreter and walks
    // its stages: the gate's event, half a minute on its timer, a rule pass.
    {"QuestProgramRunsInTheGame",
     [](Game& g) {
       const std::vector<std::string> out = g.Exec("Demo\\Quest");
       ASSERT_TRUE(Has(out, "Quests\\QST\\QAll_Demo loaded")) << Joined(out);
       EXPECT_TRUE(Has(out, "int 30: 3 -> 4")) << Joined(out);
       EXPECT_EQ(GameQuestScript().IntVariable(30), 4);
     }},

    // The sound manager runs in the game: dev_sound plays an interface sound
    // through it, the frame's step ends it, and the pause's chime goes the
    // same way. Without a device (no sound card) every play is refused.
    {"SoundManagerPlaysAndEndsSounds",
     [](Game& g) {
       ASSERT_NE(gSoundManager, nullptr);
       std::vector<std::string> out = g.Say("dev_sound");
       ASSERT_TRUE(Has(out, "dev_sound: device ")) << Joined(out);
       if (!plat::sound::IsDeviceOpen()) {
         out = g.Say("dev_sound GUI\\Click.wav");
         EXPECT_TRUE(Has(out, "was not played (no sound device)")) << Joined(out);
         return;
       }
       out = g.Say("dev_sound GUI\\Click.wav");
       ASSERT_TRUE(Has(out, "dev_sound: playing Sounds\\GUI\\Click.wav (0.05 s, 22050 Hz mono 16-bit)")) << Joined(out);
       EXPECT_EQ(gSoundManager->PlayingCount(kGroupInterface), 1);
       // The device plays in real time; the frames' step sees the end.
       for (int i = 0; i < 100 && gSoundManager->PlayingCount(kGroupInterface) > 0; ++i) {
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
         g.Frames(1);
       }
       EXPECT_EQ(gSoundManager->PlayingCount(kGroupInterface), 0);
       g.Say("dev_pause on");
       EXPECT_EQ(gSoundManager->PlayingCount(kGroupInterface), 1);
       EXPECT_TRUE(gSoundManager->Group(kGroupWorld).stopped);
       g.Say("dev_pause off");
       EXPECT_FALSE(gSoundManager->Group(kGroupWorld).stopped);
       out = g.Say("dev_sound list");
       EXPECT_TRUE(Has(out, "Sounds\\GUI\\Pause1.wav: 0.")) << Joined(out);
     }},

    // A lamp switched in the level is heard: its LIGHT_ON or LIGHT_OFF sound
    // plays at the lamp as a sound item of the effect list, which ends it.
    // dev_phrase queues a phrase that the next frame speaks.
    {"LevelSoundsLiveInTheEffectListAndPhrasesAreSpoken",
     [](Game& g) {
       ASSERT_NE(gEffectManager, nullptr);
       if (plat::sound::IsDeviceOpen()) {
         const int before = gEffectManager->Count(etSound);
         EXPECT_TRUE(Has(g.Say("dev_switch 0"), "dev_switch 0: switched."));
         EXPECT_EQ(gEffectManager->Count(etSound), before + 1);
         for (int i = 0; i < 100 && gEffectManager->Count(etSound) > before; ++i) {
           std::this_thread::sleep_for(std::chrono::milliseconds(20));
           g.Frames(1);
         }
         EXPECT_EQ(gEffectManager->Count(etSound), before);
         g.Say("dev_switch 0");
       }
       // A raider's death cry plays where he falls.
       const std::vector<ZMonster*> raiders = DemoSideActors(false);
       ASSERT_FALSE(raiders.empty());
       ZMonster* raider = raiders.back();
       if (plat::sound::IsDeviceOpen()) {
         const int before = gSoundManager->PlayingCount(kGroupWorld);
         raider->PostDeath(nullptr, 0);  // as dev_kill does
         // Counted after the frame that starts it: the cry plays in real
         // time and may be over after a few slow frames.
         int playing = before;
         for (int i = 0; i < 2 && playing == before; ++i) {
           g.Frames(1);
           playing = gSoundManager->PlayingCount(kGroupWorld);
         }
         EXPECT_TRUE(raider->IsDead());
         EXPECT_EQ(playing, before + 1);
       }
       ASSERT_NE(gPhraseManager, nullptr);
       // Whoever of the squad still stands after the lines before.
       const std::vector<ZMonster*> squad = DemoSideActors(true);
       ASSERT_FALSE(squad.empty());
       const std::string who = squad.front()->Name;
       const std::vector<std::string> out = g.Say("dev_phrase " + who + " Slightly Wounded");
       ASSERT_TRUE(Has(out, "dev_phrase: " + who + " says \"Slightly Wounded \"")) << Joined(out);
       g.Frames(2);
       EXPECT_EQ(gPhraseManager->LastSpoken(), gPhraseManager->Find("Slightly Wounded "));
       EXPECT_EQ(gPhraseManager->Queued(), 0);
       for (const char* hook : {"TickSoundManager", "OpenSoundDevice"})
         EXPECT_EQ(TimesAnswered(hook), 0) << hook << " answered its default";
     }},

    // The sound tables of INI\Sounds are read at the set-up, and every name
    // in them is a sound of the game folder.
    {"SoundTablesNameSoundsOfTheFolder",
     [](Game&) {
       EXPECT_EQ(EventSoundList(kManDeath).size(), 2u);
       EXPECT_FALSE(FallSoundList(8).empty());
       for (int e = 1; e < kSoundEvents; ++e)
         for (const SoundChoice& c : EventSoundList(e)) EXPECT_TRUE(IsGameSound(c.file)) << c.file;
       for (int m = 0; m < kMaterialCount; ++m)
         for (const SoundChoice& c : FallSoundList(m)) EXPECT_TRUE(IsGameSound(c.file)) << c.file;
       // The environment sounds the tactical screen picks from.
       const struct {
         const char* stem;  // the number and ".wav" follow
         int count;
       } environment[] = {{"Environment\\Bugs\\", 4},
                          {"Environment\\Day\\bird", 3},
                          {"Environment\\Day\\dog", 5},
                          {"Environment\\Night\\", 9}};
       for (const auto& e : environment)
         for (int i = 1; i <= e.count; ++i) {
           const std::string name = e.stem + std::to_string(i) + ".wav";
           EXPECT_TRUE(IsGameSound(name)) << name;
         }
     }},

    // The selected mercenary's name floats over him as a sprite of the
    // effect manager, running while he is selected and the level's game runs.
    {"SelectedActorsNameLabelIsARunningSprite",
     [](Game& g) {
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       ASSERT_EQ(MainSelected(), hale);
       g.Frames(2);
       ASSERT_NE(TheNameLabels().LabelEffect(*hale), nullptr);
       EXPECT_TRUE(gEffectManager->Contains(TheNameLabels().LabelEffect(*hale)));
       EXPECT_EQ(TheNameLabels().LabelEffect(*hale)->type, etSprite);
       EXPECT_EQ(TheNameLabels().LabelEffect(*hale)->List(), 0) << "the label of the selected actor is suspended";
       for (const char* hook : {"SpawnLabelEffect", "IsEffectAlive", "SetEffectRunning", "SetEffectPosition"})
         EXPECT_EQ(TimesAnswered(hook), 0) << hook << " answered its default";
     }},

    // dev_digits: a number rises over the selected mercenary as the damage
    // digits of a hit do, for 2.5 s of game time.
    {"DamageDigitsRiseAndGo",
     [](Game& g) {
       const int before = LiveDamageDigits();
       const std::vector<std::string> out = g.Say("dev_digits 42");
       ASSERT_TRUE(Has(out, "dev_digits: \"42\" over Hale")) << Joined(out);
       EXPECT_EQ(LiveDamageDigits(), before + 1);
       // Game time: they stand while the game is paused.
       if (g.App().m_Pauser.IsPaused()) g.Say("dev_pause off");
       const float start = gTimeManager->m_GlobalTime;
       for (int frame = 0; frame < 300 && LiveDamageDigits() > 0; ++frame) g.Frames(1);
       EXPECT_EQ(LiveDamageDigits(), 0);
       EXPECT_GE(gTimeManager->m_GlobalTime - start, 2.4f);
     }},

    // dev_hooks after the scenario: only hooks of subsystems not built yet.
    {"HooksWaitOnlyForLaterSubsystems",
     [](Game& g) {
       const std::vector<std::string> out = g.Say("dev_hooks");
       ASSERT_FALSE(out.empty());
       EXPECT_TRUE(Has(out, "seams, every one filled by the game.")) << Joined(out);
       // (Or none waits at all: every hook the run asked has its filler.)
       EXPECT_TRUE(Has(out, "; 0 of a built subsystem.") || Has(out, "every hook asked this run was connected."))
           << Joined(out);
       std::vector<std::string> later;
       for (int s = int(Subsystem::Shell); s <= int(kLastSubsystem); ++s)
         if (!IsBuiltSubsystem(Subsystem(s))) later.emplace_back(SubsystemName(Subsystem(s)));
       for (const std::string& l : out) {
         EXPECT_EQ(l.find("NOT CONNECTED"), std::string::npos) << l;
         const auto open = l.find(": waits for ");
         if (open == std::string::npos) continue;
         const auto end = l.find(';', open);
         ASSERT_NE(end, std::string::npos) << l;
         const std::string name = l.substr(open + 12, end - open - 12);
         EXPECT_NE(std::find(later.begin(), later.end(), name), later.end()) << l;
       }
     }},
};

SQ_E2E_LINES(DemoLines, kDemoLines, "--level", "DEMO");

}  // namespace
