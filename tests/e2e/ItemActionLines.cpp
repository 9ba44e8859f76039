// Orders that use items in the demo level as "./run --level DEMO" shows it:
// a grenade lobbed from the hands flies as a ground item, a put-down tosses
// what is held, a reload is queued, two raiders chat, Demo\Ordnance runs,
// a raider walks across the yard to talk to Venn, the lever flies off a
// thrown grenade, a deferred reload takes the best magazine and a planned
// drop is carried out again. The lines run in order on one game.
#include <cmath>
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/GrenadeLever.h"
#include "Monster/actors/BodyInfo.h"
#include "Monster/actors/ZMonster.h"
#include "core/SafeList.h"
#include "inventory/pockets/PocketSet.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "models/ModelRef.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "objects/WorldObject.h"

namespace {

using namespace e2e;

constexpr const char* kHandGrenade = "Defensive Hand Grenade M61";

bool Queued(const ZMonster* a, ActionKind kind) {
  for (const QueuedAction* n = a->m_Queue.Actions; n; n = n->next)
    if (n->WType == kind) return true;
  return false;
}

int LeversLying() {
  int n = 0;
  SafeList* objects = LevelLists().objects;
  if (!objects) return 0;
  for (SafeListIter it(*objects); it.Next();)
    if (const WorldObject* o = it.As<WorldObject>();
        o && !o->m_Removed && o->m_Model && o->m_Model->Name() == "Items\\GrenadeLever.act")
      ++n;
  return n;
}

const Line kItemActionLines[] = {
    {"ALobbedGrenadeFliesFromTheHands",
     [](Game& g) {
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       std::vector<std::string> out = g.Say(std::string("dev_give Hale \"") + kHandGrenade + "\"");
       ASSERT_TRUE(Has(out, "holds")) << Joined(out);
       const Item* held = hale->BodyInfo.GetItemInHands();
       ASSERT_NE(held, nullptr);
       ASSERT_EQ(held->This->Name, kHandGrenade);
       EXPECT_TRUE(HasGrenadeLever(held)) << "a new grenade carries its lever";
       const int levers = LeversLying();
       const std::vector<WorldObject*> before = GroundItemsOf(kHandGrenade);
       const Vec3 target = hale->m_Position + Vec3{0, 0, 8};
       out = g.Say("dev_lob Hale " + PointWords(target));
       ASSERT_TRUE(Has(out, "throws")) << Joined(out);
       EXPECT_TRUE(Queued(hale, ActionKind::akThrow));
       g.Seconds(3);
       const std::vector<WorldObject*> thrown = Added(GroundItemsOf(kHandGrenade), before);
       ASSERT_EQ(thrown.size(), 1u) << "no grenade left Hale's hands";
       EXPECT_NE(hale->BodyInfo.GetItemInHands(), held);
       // It flew toward the target, not dropped at the feet.
       EXPECT_GT(LengthSq(thrown[0]->m_Position - hale->m_Position), 4.0f);
       // Its lever came off at the hand and lies near Hale.
       const GroundItem* flown = AsGroundItem(thrown[0]);
       ASSERT_NE(flown, nullptr);
       EXPECT_FALSE(HasGrenadeLever(flown->GetItem()));
       EXPECT_EQ(LeversLying(), levers + 1);
     }},

    {"AnArcIsPreviewed",
     [](Game& g) {
       const std::vector<std::string> out = g.Say("dev_arc Hale 0 0 0");
       EXPECT_TRUE(Has(out, "releases at") || Has(out, "no throw")) << Joined(out);
     }},

    {"AReloadIsQueued",
     [](Game& g) {
       ZMonster* quist = Actor("Quist");
       ASSERT_NE(quist, nullptr);
       const std::vector<std::string> out = g.Say("dev_reload Quist");
       ASSERT_TRUE(Has(out, "reloads")) << Joined(out);
       EXPECT_TRUE(Queued(quist, ActionKind::akReload));
       g.Seconds(3);
     }},

    {"TwoRaidersWalkUpAndChat",
     [](Game& g) {
       ZMonster* hask = Actor("Raider Hask");
       ZMonster* pike = Actor("Raider Pike");
       ASSERT_NE(hask, nullptr);
       ASSERT_NE(pike, nullptr);
       const std::vector<std::string> out = g.Say("dev_approach \"Raider Hask\" \"Raider Pike\"");
       ASSERT_TRUE(Has(out, "walks up to")) << Joined(out);
       // Pike only ever gets a talk node of its own from the chat.
       bool chatting = false;
       for (int i = 0; i < 60 && !chatting; ++i) {
         g.Seconds(0.5f);
         chatting =
             Queued(pike, ActionKind::akTalk) && (Queued(hask, ActionKind::akHold) || Queued(hask, ActionKind::akTalk));
       }
       EXPECT_TRUE(chatting) << "Hask did not reach Pike to chat";
       EXPECT_LE(LengthSq(hask->m_Position - pike->m_Position), 4.5f * 4.5f);
     }},

    {"OrdnanceFileRuns",
     [](Game& g) {
       // Its scene waits on the game's clock; OrdnanceLines plays it whole.
       const std::vector<std::string> out = g.Exec("Demo\\Ordnance");
       EXPECT_TRUE(Has(out, "Rey holds Defensive Hand Grenade M61")) << Joined(out);
       EXPECT_TRUE(Has(g.Say("dev_after clear"), "waiting lines dropped"));
       g.Say("dev_autopause on");
       // What the lines below take from the file as it was: Quist's rifle.
       EXPECT_TRUE(
           Has(g.Say("dev_give Quist \"Falcon AR\" Plugged \"Tactical Light\" AND \"Laser Pointer\""), "holds"));
       g.Seconds(4);
     }},

    {"ARaiderWalksUpToTalkFromAfar",
     [](Game& g) {
       ZMonster* pike = Actor("Raider Pike");
       ZMonster* venn = Actor("Venn");
       ASSERT_NE(pike, nullptr);
       ASSERT_NE(venn, nullptr);
       // Pike is put 9 away, on the line toward where he stood.
       const Vec3 away = pike->m_Position - venn->m_Position;
       const float far = std::sqrt(LengthSq(away));
       ASSERT_GT(far, 9.0f) << "Pike starts near Venn";
       pike->m_Queue.ClearActions(true);
       pike->m_Position = venn->m_Position + away * (9.0f / far);
       pike->UpdateTransform();
       const std::vector<std::string> out = g.Say("dev_approach \"Raider Pike\" Venn");
       ASSERT_TRUE(Has(out, "walks up to")) << Joined(out);
       bool chatting = false;
       for (int i = 0; i < 120 && !chatting; ++i) {
         g.Seconds(0.5f);
         chatting = Queued(venn, ActionKind::akTalk);
       }
       EXPECT_TRUE(chatting) << "Pike did not reach Venn to chat";
       EXPECT_LE(LengthSq(pike->m_Position - venn->m_Position), 4.5f * 4.5f);
     }},

    {"ADeferredReloadTakesTheBestMagazine",
     [](Game& g) {
       ZMonster* quist = Actor("Quist");
       ASSERT_NE(quist, nullptr);
       ASSERT_NE(quist->Inventory, nullptr);
       quist->m_Queue.ClearActions(true);
       Item* weapon = quist->BodyInfo.GetItemInHands();
       ASSERT_NE(weapon, nullptr);
       ASSERT_NE(weapon->Weapon(), nullptr);
       ASSERT_NE(weapon->Weapon()->Clip, nullptr);
       Item* clip = weapon->Weapon()->Clip;
       const int capacity = clip->GetCapacity();
       ASSERT_GT(capacity, 3);
       // A nearly empty magazine in the weapon, a half and a full one in the pockets.
       clip->SetRounds(2);
       Item* half = clip->Clone(0, true);
       half->SetRounds(capacity / 2);
       Item* full = clip->Clone(0, true);
       full->SetRounds(capacity);
       ASSERT_TRUE(quist->Inventory->AutoPlace(half));
       ASSERT_TRUE(quist->Inventory->AutoPlace(full));
       QueuedAction* reload = MakeQueuedAction(quist, ActionKind::akDeferred, quist->m_Position, quist->m_Position, 0);
       ASSERT_NE(reload, nullptr);
       reload->Options = 1;
       g.Seconds(3);
       EXPECT_EQ(weapon->Weapon()->Clip->GetRounds(), capacity);
       int twos = 0, halves = 0;
       for (Item* i : quist->Inventory->CollectItems(true, true)) {
         if (i->Family() != ifClip || i->This != clip->This) continue;
         twos += i->GetRounds() == 2;
         halves += i->GetRounds() == capacity / 2;
       }
       EXPECT_EQ(twos, 1) << "the magazine that came out is in the pockets";
       EXPECT_EQ(halves, 1) << "the half-full one stays";
     }},

    {"APlannedDropIsCarriedOutAgain",
     [](Game& g) {
       ZMonster* quist = Actor("Quist");
       ASSERT_NE(quist, nullptr);
       quist->m_Queue.ClearActions(true);
       Item* weapon = quist->BodyInfo.GetItemInHands();
       ASSERT_NE(weapon, nullptr);
       const std::string key = weapon->This->Name;
       const std::vector<WorldObject*> before = GroundItemsOf(key.c_str());
       QueuedAction* drop = MakeQueuedAction(quist, ActionKind::akDeferred, quist->m_Position, quist->m_Position, 0);
       ASSERT_NE(drop, nullptr);
       drop->Options = 2;
       auto* order = NewPayload<ContextActionOrder>();
       ASSERT_NE(order, nullptr);
       order->Action = 50;
       order->PocketType = kHandsPocketType;
       order->CellX = weapon->CellX;
       order->CellY = weapon->CellY;
       drop->Options1 = OwnedWord(order);
       g.Seconds(2);
       EXPECT_EQ(quist->BodyInfo.GetItemInHands(), nullptr);
       EXPECT_EQ(Added(GroundItemsOf(key.c_str()), before).size(), 1u) << "the rifle is not on the ground";

       // The item of the next planned action is gone: the plan is cancelled.
       QueuedAction* gone = MakeQueuedAction(quist, ActionKind::akDeferred, quist->m_Position, quist->m_Position, 0);
       ASSERT_NE(gone, nullptr);
       gone->Options = 2;
       auto* missing = NewPayload<ContextActionOrder>();
       ASSERT_NE(missing, nullptr);
       missing->Action = 50;
       missing->PocketType = kHandsPocketType;
       gone->Options1 = OwnedWord(missing);
       MakeQueuedAction(quist, ActionKind::akWait, quist->m_Position, quist->m_Position, 5.0f);
       g.Seconds(0.5f);
       EXPECT_EQ(quist->m_Queue.Actions, nullptr);
       // The hooks of these orders are connected.
       const std::string log = g.RunLog();
       for (const char* hook :
            {"AutoReloadBestClip is not", "ContextAction is not", "RegisterReleasedExplosive is not"})
         EXPECT_EQ(log.find(hook), std::string::npos) << hook;
     }},
};

SQ_E2E_LINES(ItemActionLines, kItemActionLines, "--level", "DEMO");

}  // namespace
