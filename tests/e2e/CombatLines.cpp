// The fire code in the demo level as "./run --level DEMO --exec Demo\Firefight"
// shows it: the actors hold their weapons in their hands, a burst fired
// through the real game's queue, bullets and hits wounds or kills a raider.
// The lines run in order on one game.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/Casings.h"
#include "Monster/actions/HandToHand.h"
#include "Monster/actions/Shots.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/BodyInfo.h"
#include "Monster/actors/StatsInfo.h"
#include "Monster/actors/ZMonster.h"
#include "app/TimeManager.h"
#include "core/HookTable.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "items/Item.h"
#include "items/ItemTables.h"
#include "models/ActMesh.h"
#include "models/ActorModel.h"
#include "models/ActorModelInstance.h"

namespace {

using namespace e2e;

const char* const kCombatHooks[] = {"AttachHandModel",   "AttachWeaponModel", "IsAiming",          "CancelAiming",
                                    "CanUseAimKind",     "TakeBlastHit",      "TakeImpact",        "DeviationDraw",
                                    "RebuildHandModel",  "FireRound",         "ReleaseHandToHand", "RefreshPocket",
                                    "EjectLauncherCase", "VestVariant",       "IsVoiceBusy",       "PostKilledEnemy",
                                    "Steadiness",        "TestAnimCondition"};

const Line kCombatLines[] = {
    {"EveryoneHoldsHisWeaponModel",
     [](Game& g) {
       g.Frames(2);
       for (const char* name : {"Hale", "Quist", "Venn", "Raider Hask", "Raider Pike"}) {
         ZMonster* a = Actor(name);
         ASSERT_NE(a, nullptr) << name;
         EXPECT_NE(a->InHandsModel, nullptr) << name << " shows nothing in his hands";
       }
     }},

    {"ABurstThroughTheGameWoundsARaider",
     [](Game& g) {
       // A seed under which the short burst reaches Hask (under others it
       // misses, or Hask's return fire stops Hale first).
       SeedRandom(2);
       ZMonster* hask = Actor("Raider Hask");
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hask, nullptr);
       ASSERT_NE(hale, nullptr);
       ASSERT_NE(hale->StatsInfo, nullptr);
       const float before = hask->BodyInfo.HP;
       const int shots = hale->StatsInfo->shots;
       const std::vector<std::string> out = g.Exec("Demo\\Firefight");
       EXPECT_TRUE(Has(out, "Hale fires")) << Joined(out);
       // As his first round leaves, Hale faces Hask and the rifle's muzzle is
       // ahead of him, not behind his back.
       const int sixSeconds = int(6 / kFrameSeconds + 0.5f);
       int frames = 0;
       for (; frames < sixSeconds && hale->StatsInfo->shots == shots; ++frames) g.Frames(1);
       ASSERT_GT(hale->StatsInfo->shots, shots) << "Hale never fired";
       const Vec3 ahead = HeadingDirection(hale->m_Angles.y);
       Vec3 muzzle;
       ASSERT_TRUE(hale->m_Aim.GetMuzzlePosition(muzzle, false));
       EXPECT_GT(Dot(muzzle - hale->m_Position, ahead), 0.2f) << "the muzzle is not ahead of him";
       const Vec3 toHask = hask->m_Position - hale->m_Position;
       EXPECT_GT(Dot(Vec3Normalize(Vec3(toHask.x, 0, toHask.z)), ahead), 0.99f) << "he does not face Hask";
       g.Frames(sixSeconds - frames);
       const RoundRecord& r = LastRound();
       EXPECT_GT(r.distance, 0) << "no round was fired";
       EXPECT_TRUE(hask->BodyInfo.HP < before || hask->IsDead() || hask->BodyInfo.PH < hask->BodyInfo.InitPH)
           << "Hask is untouched; the last round " << (r.actor ? "met an actor" : "met no actor");
       // Casings fly from the rifle's ejection point; the rounds scored luck.
       Vec3 origin, axis;
       float length = 0;
       EXPECT_TRUE(EjectionPoint(*hale, "EXTRACT", &origin, &axis, &length));
       ASSERT_NE(hale->StatsInfo, nullptr);
       EXPECT_NE(hale->StatsInfo->luck, 0.0f);
       // A round that met Hask while he stood counts as Hale's hit.
       if (r.actor == hask && hask->BodyInfo.HP > 0) EXPECT_GT(hale->StatsInfo->hits, 0);
       const std::string log = g.RunLog();
       EXPECT_EQ(log.find("aiming skips a step: the weapon's \"LEFTHAND\" is missing"), std::string::npos);
     }},

    {"ABlowLandsAfterTheWalkUp",
     [](Game& g) {
       ZMonster* brandt = Actor("Brandt");
       ZMonster* pike = Actor("Raider Pike");
       ASSERT_NE(brandt, nullptr);
       ASSERT_NE(pike, nullptr);
       if (pike->IsDead()) GTEST_SKIP() << "Pike fell in the firefight";
       // Brandt is brought three steps from Pike, so that the walk up is short.
       char place[96];
       std::snprintf(place, sizeof place, "dev_place Brandt %.2f %.2f %.2f", double(pike->m_Position.x),
                     double(pike->m_Position.y), double(pike->m_Position.z - 3));
       g.Say(place);
       const int before = BlowsLanded();
       // The computer sides rest meanwhile: struck, Pike would answer with a
       // burst at 3 m (FightLines shows that answer) and cut the walk short.
       g.Say("dev_ai off");
       const std::vector<std::string> out = g.Say("dev_h2h Brandt \"Raider Pike\"");
       EXPECT_TRUE(Has(out, "Brandt goes for")) << Joined(out);
       g.Seconds(10);
       g.Say("dev_ai 0");
       EXPECT_GT(BlowsLanded(), before) << "Brandt never struck; he stands "
                                        << Vec3Distance(brandt->m_Position, pike->m_Position) << " away";
     }},

    {"BrandtsVestPicksHisBodySkin",
     [](Game&) {
       ZMonster* brandt = Actor("Brandt");
       ASSERT_NE(brandt, nullptr);
       EXPECT_EQ(brandt->GetSkinVariant(), -1) << "a vest over the demo's body armour has no skin of its own";
       Item* armour = brandt->BodyInfo.GetBodyArmour();
       ASSERT_NE(armour, nullptr);
       ASSERT_TRUE(brandt->BodyInfo.RemoveItem(armour));
       EXPECT_EQ(brandt->GetSkinVariant(), 1) << "the assault vest alone: the first vest skin";
       EXPECT_EQ(ActorNeighbours().PlaceInPocket(brandt->Inventory, kBodyArmourPocket, armour, 0, 0), armour);
       EXPECT_EQ(brandt->GetSkinVariant(), -1);
     }},

    {"AnAutomaticBurstFiresAtTheWeaponsRate",
     [](Game& g) {
       // The first of the squad still up with a burst weapon fires a long
       // burst straight ahead; its rounds leave one every BurstFireTime.
       ZMonster* shooter = nullptr;
       for (const char* name : {"Quist", "Venn", "Hale", "Brandt"}) {
         ZMonster* a = Actor(name);
         const WeaponInfo* w = a && !a->IsDead() && !a->IsIncapacitated() ? GetHeldWeaponInfo(*a) : nullptr;
         if (w && w->Burst && w->BurstFireTime > 0 && a->BodyInfo.GetItemInHands()->GetRounds() >= 8) {
           shooter = a;
           break;
         }
       }
       if (!shooter) GTEST_SKIP() << "nobody of the squad holds a loaded burst weapon";
       ASSERT_NE(shooter->StatsInfo, nullptr);
       const float burstTime = GetHeldWeaponInfo(*shooter)->BurstFireTime;
       const Vec3 ahead = shooter->m_Position + HeadingDirection(shooter->m_Angles.y) * 12.0f + Vec3(0, 1.3f, 0);
       char order[128];
       std::snprintf(order, sizeof order, "dev_fire %s %.2f %.2f %.2f 2 3", shooter->Name, double(ahead.x),
                     double(ahead.y), double(ahead.z));
       const std::vector<std::string> out = g.Say(order);
       ASSERT_TRUE(Has(out, "fires")) << Joined(out);
       // Counted on the game's clock: bullet time slows the frames while
       // the burst lasts.
       // Rounds are seen once a frame, so each end of the burst is known to
       // within a frame's game time: the measured span may be off by that.
       std::vector<float> shotTimes;
       float frameStep = 0;
       int last = shooter->StatsInfo->shots;
       for (int frame = 0; frame < int(8 / kFrameSeconds); ++frame) {
         const float before = gTimeManager->m_GlobalTime;
         g.Frames(1);
         if (last < shooter->StatsInfo->shots) frameStep = std::max(frameStep, gTimeManager->m_GlobalTime - before);
         for (; last < shooter->StatsInfo->shots; ++last) shotTimes.push_back(gTimeManager->m_GlobalTime);
       }
       ASSERT_GE(shotTimes.size(), 6u) << "the burst fired " << shotTimes.size() << " rounds";
       const float seconds = shotTimes.back() - shotTimes.front();
       ASSERT_GT(seconds, 0.0f);
       const float expected = float(shotTimes.size() - 1) * burstTime;
       EXPECT_NEAR(seconds, expected, frameStep + 0.05f * expected)
           << shotTimes.size() << " rounds in " << seconds << " s, frames of " << frameStep << " s; BurstFireTime "
           << burstTime;
     }},

    {"HalesWornGearIsDrawn",
     [](Game&) {
       // Hale wears helmet, body armour (over his assault vest) and pack:
       // their parts draw, the vest under the armour does not.
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       ActorModelInstance* body = hale->BodyInstance();
       ASSERT_NE(body, nullptr);
       int drawn[kEquipPNV + 1] = {}, parts[kEquipPNV + 1] = {};
       for (int i = 0; i < body->Model().PartCount(); ++i) {
         const ActMesh* part = body->Model().Part(i);
         if (!part || part->equipmentKind < 0 || part->equipmentKind > kEquipPNV) continue;
         ++parts[part->equipmentKind];
         if (body->IsPartVisible(i)) ++drawn[part->equipmentKind];
       }
       for (int kind : {kEquipHeadArmour, kEquipBodyArmour, kEquipVest, kEquipBackPack})
         ASSERT_EQ(parts[kind], 1) << "the soldier model has no part of equipment kind " << kind;
       EXPECT_EQ(drawn[kEquipHeadArmour], 1) << "the helmet is not drawn";
       EXPECT_EQ(drawn[kEquipBodyArmour], 1) << "the body armour is not drawn";
       EXPECT_EQ(drawn[kEquipBackPack], 1) << "the pack is not drawn";
       EXPECT_EQ(drawn[kEquipVest], 0) << "the vest shows through the armour";
       // The conditions by entry: 0 is "nothing worn"; any pack matches
       // every other entry; a vest under armour matches none.
       struct Case {
         int kind, index;
         bool holds;
       } const cases[] = {{kEquipNone, 7, true},      {kEquipHeadArmour, 0, false}, {kEquipHeadArmour, 2, false},
                          {kEquipBackPack, 0, false}, {kEquipBackPack, 3, true},    {kEquipVest, 0, false},
                          {kEquipVest, 1, false},     {kEquipBelt, 1, true},        {kEquipPNV, 0, true},
                          {kEquipPNV, 1, false},      {kEquipBodyArmour, 0, false}, {9, 0, false}};
       for (const Case& c : cases)
         EXPECT_EQ(hale->TestAnimCondition(c.kind, c.index), c.holds) << "kind " << c.kind << " entry " << c.index;
     }},

    {"CombatHooksAreConnected",
     [](Game&) {
       for (const UnconnectedHook& h : UnconnectedHooks())
         for (const char* name : kCombatHooks) EXPECT_NE(h.hook, name) << h.table << " answered its default";
     }},

    // The console's two cheats of the actions: a ten-second shock on the
    // selected man, and a killing hit on every raider.
    {"ShockMeAndKillAllAct",
     [](Game& g) {
       ZMonster* venn = Actor("Venn");
       ASSERT_NE(venn, nullptr);
       g.Say("dev_select Venn");
       g.Say("ShockMe");
       ASSERT_NE(venn->m_Queue.Actions, nullptr) << "no shock was queued";
       EXPECT_EQ(venn->m_Queue.Actions->WType, ActionKind::akHitReaction);
       EXPECT_NEAR(venn->m_Queue.Actions->InitTime, 10.0f, 0.01f);
       const std::vector<std::string> out = g.Say("KillAll");
       EXPECT_TRUE(Has(out, "hostile actors struck")) << Joined(out);
       g.Frames(2);
       for (const char* name : {"Raider Hask", "Raider Pike"}) {
         ZMonster* raider = Actor(name);
         ASSERT_NE(raider, nullptr) << name;
         EXPECT_TRUE(raider->IsDead() || raider->IsIncapacitated()) << name << " stands after KillAll";
       }
     }},
};

SQ_E2E_LINES(CombatLines, kCombatLines, "--level", "DEMO");

}  // namespace
