// The fire code in the demo level as "./run --level DEMO --exec Demo\Firefight"
// shows it: the actors hold their weapons in their hands, a burst fired
// through the real game's queue, bullets and hits wounds or kills a raider.
// The lines run in order on one game.
#include <cstdio>
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actions/Casings.h"
#include "Monster/actions/HandToHand.h"
#include "Monster/actions/Shots.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/BodyInfo.h"
#include "Monster/actors/StatsInfo.h"
#include "Monster/actors/ZMonster.h"
#include "core/HookTable.h"
#include "core/Maths.h"
#include "core/Random.h"

namespace {

using namespace e2e;

const char* const kCombatHooks[] = {"AttachHandModel",   "AttachWeaponModel", "IsAiming",          "CancelAiming",
                                    "CanUseAimKind",     "TakeBlastHit",      "TakeImpact",        "DeviationDraw",
                                    "RebuildHandModel",  "FireRound",         "ReleaseHandToHand", "RefreshPocket",
                                    "EjectLauncherCase", "VestVariant",       "IsVoiceBusy",       "PostKilledEnemy",
                                    "Steadiness"};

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
       SeedRandom(7);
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
       const std::vector<std::string> out = g.Say("dev_h2h Brandt \"Raider Pike\"");
       EXPECT_TRUE(Has(out, "Brandt goes for")) << Joined(out);
       g.Seconds(10);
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

    {"CombatHooksAreConnected",
     [](Game&) {
       for (const UnconnectedHook& h : UnconnectedHooks())
         for (const char* name : kCombatHooks) EXPECT_NE(h.hook, name) << h.table << " answered its default";
     }},
};

SQ_E2E_LINES(CombatLines, kCombatLines, "--level", "DEMO");

}  // namespace
