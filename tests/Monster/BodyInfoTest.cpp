/*
 * Drives an actor's body through wounds, stamina, pulse, held items, armour and the save record,
 * and checks the results against numbers worked out by hand. AddWound puts a wound at the head of
 * a list with its damage still pending; Update then walks the list, takes the damage from HP,
 * times the bleeding and regenerates, so HP shows a wound only after an Update. What the body
 * reports outward, such as deaths, HUD lines and stamina messages, is collected in
 * world.neighbours. Game type, network role and cheats change the outcome, so the tests that
 * depend on them set them first.
 */
#include "Monster/actors/BodyInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Monster/ActorFakes.h"
#include "MultiPlayer/Manager.h"
#include "core/LocalStrings.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "game/GameModes.h"
#include "rules/Cheats.h"
#include "support/TestSupport.h"

namespace {

// Runs in the actors' own temporary folder.
class BodyTest : public ::testing::Test {
 protected:
  void SetUp() override { actor = world.Make("Rey"); }
  BodyInfo& Body() { return actor->BodyInfo; }
  actortest::ActorWorld world;
  ZMonster* actor = nullptr;
};

// Starting from 100 HP, the 30 points come off in one Update. With no bleeding to follow, the
// wound leaves the list in that same call.
TEST_F(BodyTest, AHitThatDoesNotBleedAppliesOnceAndCloses) {
  Body().AddWound(nullptr, 1, bpBody, 30, kNoBleed);
  Body().Update(0.5f);
  EXPECT_FLOAT_EQ(Body().HP, 70);
  EXPECT_EQ(Body().wounds, nullptr);
  // The damage is shown once it makes a whole point, and only for characters.
  EXPECT_TRUE(world.neighbours.digits.empty());
  ASSERT_EQ(world.neighbours.blood.size(), 1u);
  EXPECT_FLOAT_EQ(world.neighbours.blood[0], 30);
  world.neighbours.characters[actor->GUMID] = 1;
  Body().AddWound(nullptr, 1, bpBody, 2.5f, kNoBleed);
  Body().Update(0.1f);
  // Of 2.5 points the whole 2 is shown and 0.5 is kept for the next hit. The 30 taken before the
  // actor counted as a character was not saved up, or the number would be larger.
  ASSERT_EQ(world.neighbours.digits.size(), 1u);
  EXPECT_EQ(world.neighbours.digits[0], "2");
  EXPECT_FLOAT_EQ(Body().m_DamageAccum, 0.5f);
}

TEST_F(BodyTest, BleedingTicksEveryTenSecondsAndDecays) {
  Body().AddWound(nullptr, 1, bpLegs, 10, 4);
  Body().Update(1);  // the hit
  EXPECT_FLOAT_EQ(Body().HP, 90);
  Body().Update(8.5f);
  EXPECT_FLOAT_EQ(Body().HP, 90);
  Body().Update(0.5f);  // 10 s after the hit: the first bleed
  EXPECT_FLOAT_EQ(Body().HP, 86);
  // A bleed weakens the wound after it has taken its points: 4 becomes about 2.96 for the next
  // tick.
  EXPECT_NEAR(Body().wounds->bleed, 4 * 0.740741f, 1e-5);
  EXPECT_EQ(Body().wounds->decayTicks, 9);
}

TEST_F(BodyTest, TwoWoundsRunningOutInOneFrame) {
  Wound* older = Body().AddWound(nullptr, 1, bpBody, 5, 3);
  Wound* newer = Body().AddWound(nullptr, 1, bpHead, 7, 3);
  // New wounds go to the head of the list, so the newer one is handled first in each Update.
  ASSERT_EQ(Body().wounds, newer);
  Body().Update(1);
  // The first tick took its 10 s out of the step: the second wound is pushed back.
  EXPECT_FLOAT_EQ(newer->timer, 9);
  EXPECT_FLOAT_EQ(older->timer, 9);
  EXPECT_FLOAT_EQ(Body().HP, 93);
  Body().Update(9);
  EXPECT_FLOAT_EQ(Body().HP, 93 - 3);
  // After 9 more seconds the newer wound is due first again, bleeds 3 and turns the step negative,
  // so the older wound is put off once more with its 5 points still pending.
  EXPECT_FLOAT_EQ(older->pendingDamage, 5);
}

TEST_F(BodyTest, SpentWoundsCloseOnCountedSidesOnly) {
  const int counted = world.AddSide(true, atHostile);
  ZMonster* soldier = world.Make("Raider", counted);
  for (ZMonster* a : {actor, soldier}) {
    Wound* w = a->BodyInfo.AddWound(nullptr, 1, bpBody, 0, 3);
    // Zero marks the bleed as spent. With no damage pending either, the first Update goes straight
    // to a bleed tick, which is why the uncounted actor drops from 100 to 97.
    w->decayTicks = 0;
    a->BodyInfo.Update(0.1f);
  }
  EXPECT_NE(Body().wounds, nullptr);  // keeps bleeding at 3 a tick
  EXPECT_FLOAT_EQ(Body().HP, 97);
  EXPECT_EQ(soldier->BodyInfo.wounds, nullptr);
  // A spent bleed of 1 or less closes on any side.
  Body().wounds->bleed = 1;
  Body().Update(10);
  EXPECT_EQ(Body().wounds, nullptr);
}

TEST_F(BodyTest, ADeathIsPostedOnceWithTheCauseOfTheWound) {
  ZMonster* killer = world.Make("Quist");
  Body().AddWound(killer, 3, bpHead, 200, 10);
  Body().Update(0.1f);
  // Twenty seconds is long enough for the open wound to tick again, so a second death would be
  // posted here if the first were not remembered.
  Body().Update(20);  // the wound bleeds on into a body already dying
  ASSERT_EQ(world.neighbours.deaths.size(), 1u);
  EXPECT_EQ(world.neighbours.deaths[0].first, actor->GUMID);
  EXPECT_EQ(world.neighbours.deaths[0].second.killer, killer->GUMID);
  // The kind is the second argument given to AddWound, carried by the wound until it kills.
  EXPECT_EQ(world.neighbours.deaths[0].second.kind, 3);
}

// A client works through the wound but does not keep the loss: 500 points would kill outright, yet
// HP stays at 100 and no death is posted.
TEST_F(BodyTest, AClientGivesTheDamageBackAndWaitsForTheServer) {
  world.SetNetworkMode(NetworkRole::Client);
  Body().AddWound(nullptr, 1, bpBody, 500, kNoBleed);
  Body().Update(0.1f);
  EXPECT_FLOAT_EQ(Body().HP, 100);
  EXPECT_TRUE(world.neighbours.deaths.empty());
  world.SetNetworkMode(NetworkRole::None);
}

TEST_F(BodyTest, AKnockOutByAHitThatDoesNotBleedStillClosesIt) {
  // Gives the actor something to do, so that the emptied queue further down proves he was stopped.
  QueuedAction* wait = NewQueuedAction(ActionKind::akWait);
  wait->Time = wait->InitTime = 5;
  actor->m_Queue.Actions = wait;
  // 95 of 100 points leaves him alive but incapacitated, the case in which the wound still has to
  // close.
  Body().AddWound(nullptr, 1, bpBody, 95, kNoBleed);
  Body().Update(0.1f);
  EXPECT_TRUE(actor->IsIncapacitated());
  EXPECT_EQ(Body().wounds, nullptr);
  // Longer than the 10 s between ticks: a wound left open with its 95 points would strike a second
  // time and kill him.
  Body().Update(15);  // nothing left to strike again
  EXPECT_TRUE(world.neighbours.deaths.empty());
  // Going down was announced and the actor stopped.
  EXPECT_EQ(actor->m_Queue.Actions, nullptr);
  ASSERT_FALSE(world.neighbours.hud.empty());
  EXPECT_EQ(world.neighbours.hud.back().second, 0xFFFF0000u);
}

TEST_F(BodyTest, RegenerationNeverTakesANegativeOrNonFiniteStep) {
  Body().HP = 50;
  // 50000 s x 100 HP x 0.000001 = 5, so 50 rises to 55. The NaN and infinite steps that follow
  // must leave that value alone, since one bad sum would spoil HP for good.
  Body().Update(50000);  // a millionth of full health a second
  EXPECT_NEAR(Body().HP, 55, 1e-3);
  Body().Update(std::numeric_limits<float>::quiet_NaN());
  Body().Update(std::numeric_limits<float>::infinity());
  EXPECT_NEAR(Body().HP, 55, 1e-3);
  // A tick can leave the step negative: regeneration then adds nothing.
  Body().AddWound(nullptr, 1, bpBody, 1, kNoBleed);
  Body().Update(1);
  EXPECT_NEAR(Body().HP, 54, 1e-3);
  // Legs heal once health is back above 99 %.
  Body().m_LegsDamaged = true;
  Body().HP = 99.5f;
  Body().Update(1);
  EXPECT_FALSE(Body().m_LegsDamaged);
}

// The cheat refills both HP and stamina in an Update, but not in a multiplayer game, where HP
// stays near 10; the bound of 11 leaves room for regeneration. The flag is shared, so it is
// cleared at the end.
TEST_F(BodyTest, ImmortalCheatKeepsTheLocalSideWhole) {
  Cheats().immortal = 1;
  Body().HP = 10;
  Body().PH = -5;
  Body().Update(0.1f);
  EXPECT_FLOAT_EQ(Body().HP, 100);
  EXPECT_FLOAT_EQ(Body().PH, 100);
  SetGameType(GameKind::Multiplayer);
  Body().HP = 10;
  Body().Update(0.1f);
  EXPECT_LT(Body().HP, 11);
  Cheats().immortal = 0;
}

TEST_F(BodyTest, WoundPhrasesSeverityAndLogLines) {
  struct Case {
    float hp, damage;
    const char* phrase;
    int severityString;
  };
  const Case cases[] = {
      {100, 100, "Severely Wounded ", 423},  // equal to HP: not the worst severity
      {20, 25, "Close to Death ", 424},     {100, 35, "Severely Wounded ", 422}, {100, 12, "Slightly Wounded ", 420},
      {100, 5, "Slightly Wounded ", 419},   {25, 5, "Close to Death ", 419},
  };
  for (const Case& c : cases) {
    world.neighbours.phrases.clear();
    world.neighbours.hud.clear();
    Body().ClearWounds();
    Body().HP = c.hp;
    // No Update is needed: the phrase and the HUD line come from AddWound itself, judged by the HP
    // before the damage is taken.
    Body().AddWound(nullptr, 1, bpBody, c.damage, kNoBleed);
    ASSERT_EQ(world.neighbours.phrases.size(), 1u);
    EXPECT_EQ(world.neighbours.phrases[0].second, c.phrase) << c.hp << " " << c.damage;
    ASSERT_EQ(world.neighbours.hud.size(), 1u);
    EXPECT_NE(world.neighbours.hud[0].first.find(GetLocalString(c.severityString, "wound")), std::string::npos);
  }
  world.neighbours.hud.clear();
  Body().AddWound(nullptr, 1, bpBody, 1, kNoBleed);  // 1 or less: no line
  EXPECT_TRUE(world.neighbours.hud.empty());
  // A neutral stranger's wound is not logged.
  const int neutral = world.AddSide(false, atNeutral);
  ZMonster* stranger = world.Make("Stranger", neutral);
  stranger->BodyInfo.AddWound(nullptr, 1, bpBody, 30, kNoBleed);
  EXPECT_TRUE(world.neighbours.hud.empty());
}

TEST_F(BodyTest, StaminaMarksInAMultiplayerGame) {
  SetGameType(GameKind::Multiplayer);
  Body().SetPHAll(100);
  world.SetNetworkMode(NetworkRole::Server);
  // Small changes are applied but not announced, so PH moves to 95 while the announced value stays
  // at 100.
  Body().SetPH(95, false);  // crosses nothing
  EXPECT_FLOAT_EQ(Body().PH, 95);
  EXPECT_FLOAT_EQ(Body().m_AnnouncedPH, 100);
  Body().SetPH(40, false);  // crosses 50 % (and the gait mark)
  EXPECT_FLOAT_EQ(Body().m_AnnouncedPH, 40);
  // One message is enough although the drop from 95 to 40 passes two marks.
  ASSERT_EQ(world.neighbours.staminaSent.size(), 1u);
  EXPECT_FLOAT_EQ(world.neighbours.staminaSent[0].second, 40);
  world.SetNetworkMode(NetworkRole::Client);
  // A client may not cross a mark on its own, so the whole change is refused and PH stays at 40.
  // With no network role in a campaign the same call goes through.
  Body().SetPH(-5, false);  // crosses 0: the server decides
  EXPECT_FLOAT_EQ(Body().PH, 40);
  world.SetNetworkMode(NetworkRole::None);
  SetGameType(GameKind::Campaign);
  Body().SetPH(-5, false);
  EXPECT_FLOAT_EQ(Body().PH, -5);
}

TEST_F(BodyTest, StaminaRecovery) {
  Body().SetPHAll(100);
  Body().PH = -100;
  Body().RecoverPH(10);
  EXPECT_FLOAT_EQ(Body().PH, -100);  // at minus full it does not recover
  Body().PH = 60;
  Body().MaxPH = 80;
  actor->m_Vitals.Exhausted = 1;
  Body().RecoverPH(30);
  // Recovery stops at MaxPH, here 80 and not 100, and lifts the exhaustion.
  EXPECT_FLOAT_EQ(Body().PH, 80);
  EXPECT_EQ(actor->m_Vitals.Exhausted, 0);
  Body().HP = 50;
  Body().RecoverPH(1);
  // Health limits stamina: at 50 of 100 HP the ceiling falls from 80 to 50 and pulls PH down with
  // it, even in a call meant to recover.
  EXPECT_FLOAT_EQ(Body().PH, 50);
  EXPECT_FLOAT_EQ(Body().MaxPH, 50);
}

TEST_F(BodyTest, PulseAndMarks) {
  EXPECT_FLOAT_EQ(Body().GetPulse(), 60);
  Body().PH = 20;  // tired: 60 + 32.8 x 0.6
  EXPECT_NEAR(Body().GetPulse(), 60 + 32.8f * 0.6f, 1e-4);
  actor->m_Vitals.Adrenaline[0] = 60;
  EXPECT_FLOAT_EQ(Body().GetPulse(), 142);
  // Near death a different, lower formula applies: 28 + 32 x 0.6 x 0.8 gives 43.36, against 79.68
  // for the same tiredness in full health.
  Body().HP = 5;
  actor->m_Vitals.Adrenaline[0] = 0;
  EXPECT_NEAR(Body().GetPulse(), 28 + 32 * 0.6f * 0.8f, 1e-4);
  Body().InitPH = 0;  // divides by at least 1
  EXPECT_TRUE(std::isfinite(Body().GetPulse()));
  Body().InitPH = 30;
  Body().MaxPH = 7.5f;
  // The limit itself counts as rested: with InitPH 30, a MaxPH of 7.5 passes and 7.4 does not.
  EXPECT_TRUE(Body().IsRested());
  Body().MaxPH = 7.4f;
  EXPECT_FALSE(Body().IsRested());
  EXPECT_FLOAT_EQ(MinRestValue(), 5);
}

TEST_F(BodyTest, HandsAndArmourThroughTheDoll) {
  auto& n = world.neighbours;
  auto* set = actortest::AsFakeSet(actor->Inventory);
  Item* rifle = actortest::NewItem("Rifle");
  Item* knife = actortest::NewItem("Bayonet");
  EXPECT_TRUE(Body().TakeInHands(rifle, true, 0, false));
  EXPECT_EQ(Body().GetItemInHands(), rifle);
  // Hands taken: the backpack takes it; full, force swaps the hands.
  set->backpackCapacity = 0;
  EXPECT_FALSE(Body().TakeInHands(knife, true, 0, false));
  EXPECT_TRUE(Body().TakeInHands(knife, true, 0, true));
  EXPECT_EQ(Body().GetItemInHands(), knife);
  ASSERT_EQ(n.dropped.size(), 1u);
  EXPECT_EQ(n.dropped[0], rifle);
  EXPECT_EQ(Body().GetHandsWeight(), 300);
  EXPECT_EQ(Body().GetLoad(), 300);
  // Each zone's strike chance times its current value: the vest's 0.9 and
  // 0.8 zones, the helmet's 0.7.
  Item* vest = actortest::NewItem("Vest");
  Item* helmet = actortest::NewItem("Helmet");
  set->pockets[7] = vest;
  set->pockets[1] = helmet;
  // Body zones weigh 0.7 and head zones 0.3. In these items a zone's chance equals its value,
  // hence the squares: 0.9 x 0.9 = 0.81, 0.8 x 0.8 = 0.64, 0.7 x 0.7 = 0.49, together 1.162.
  EXPECT_FLOAT_EQ(Body().GetArmourRating(), 0.7f * (0.81f + 0.64f) + 0.3f * 0.49f);
  vest->Armour()->ZoneValues[0] = 0;  // a worn-through zone protects nothing
  EXPECT_FLOAT_EQ(Body().GetArmourRating(), 0.7f * 0.64f + 0.3f * 0.49f);
  set->pockets[7] = helmet;  // not body armour in the body pocket
  EXPECT_EQ(Body().GetBodyArmour(), nullptr);
  // Puts the vest back, so the helmet does not stay in two pockets at once.
  set->pockets[7] = vest;
}

TEST_F(BodyTest, HandsModelFollowsTheItem) {
  // Written to the actors' temporary folder before the model is asked for, under the name the
  // rifle's definition gives.
  objtest::WriteBoxModel("Items\\Rifle.act", {-0.05f, -0.05f, -0.5f}, {0.05f, 0.05f, 0.5f});
  Item* rifle = actortest::NewItem("Rifle");  // its definition names "Rifle.act"
  actortest::AsFakeSet(actor->Inventory)->pockets[3] = rifle;
  actor->m_Aim.m_AimKind = WeaponAim::Rough;
  Body().UpdateHandsModel(rifle);  // a weapon keeps the aim
  EXPECT_EQ(actor->m_Aim.m_AimKind, WeaponAim::Rough);
  EXPECT_NE(actor->InHandsModel, nullptr);
  // Emptying the hands undoes all that the item brought: the model goes, the aim falls back to
  // none and the weight factor returns to 1.
  Body().UpdateHandsModel(nullptr);
  EXPECT_EQ(actor->m_Aim.m_AimKind, WeaponAim::None);
  EXPECT_EQ(actor->InHandsModel, nullptr);
  EXPECT_FLOAT_EQ(actor->m_Vitals.HandsWeightFactor, 1.0f);
}

TEST_F(BodyTest, SaveBlockRoundTripsWithOptionalKeysMissing) {
  ZMonster* attacker = world.Make("Quist");
  // SetHP sets the full value as well, so HP is lowered separately afterwards. The health and
  // stamina numbers all differ, which exposes a key read into the wrong field.
  Body().SetHP(120);
  Body().SetPHAll(90);
  Body().MaxPH = 80;
  Body().HP = 100;
  Body().PH = 70;
  Body().IsSleepingNow = true;
  Body().AddWound(attacker, 3, bpLegs, 12, 4)->KnifeGOID = 77;
  Body().AddWound(nullptr, 1, bpHead, 3, kNoBleed);
  Body().m_DamageAccum = 0.25f;
  Body().m_LegsDamaged = true;
  Body().m_RightArmDamaged = true;
  {
    TextWriter w("body.txt", false);
    Body().Save(w);
    // The file must be closed, and closed without error, before the reader opens it.
    ASSERT_TRUE(w.Close());
  }
  BodyInfo back(actor);
  {
    TextReader r("body.txt", false);
    ASSERT_TRUE(back.Load(r));
  }
  EXPECT_FLOAT_EQ(back.HP, 100);
  EXPECT_FLOAT_EQ(back.InitHP, 120);
  EXPECT_FLOAT_EQ(back.PH, 70);
  EXPECT_FLOAT_EQ(back.MaxPH, 80);
  EXPECT_TRUE(back.IsSleepingNow);
  ASSERT_EQ(back.WoundCount(), 2);
  // Loading has to keep the list order, because Update depends on the newest wound coming first.
  EXPECT_EQ(back.wounds->bodyPart, bpHead);  // the newest still first
  EXPECT_EQ(back.wounds->next->KnifeGOID, 77);
  EXPECT_FLOAT_EQ(back.m_DamageAccum, 0.25f);
  EXPECT_TRUE(back.m_LegsDamaged);
  EXPECT_TRUE(back.m_RightArmDamaged);
  // An attacker is saved as an id, and loading files a reference for it. The wound without an
  // attacker files none, so there is just one.
  ASSERT_EQ(world.services.refs.size(), 1u);
  EXPECT_EQ(world.services.refs[0].id, attacker->GUMID);
  EXPECT_EQ(world.services.refs[0].kind, "MonsterGUMID");

  // An old record without the stamina keys and the damage flags.
  const std::string old = "HP 50 InitHP 60 IsSleepingNow 0 0.5 1";
  TextReader r(old.data(), old.size(), false);
  ASSERT_TRUE(back.Load(r));
  EXPECT_FLOAT_EQ(back.PH, 50);
  EXPECT_FLOAT_EQ(back.InitPH, 60);
  EXPECT_TRUE(back.m_LegsDamaged);
  EXPECT_FALSE(back.m_RightArmDamaged);
  EXPECT_EQ(back.wounds, nullptr);
}

}  // namespace
