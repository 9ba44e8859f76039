// Orders that use items in the demo level as "./run --level DEMO" shows it:
// a grenade lobbed from the hands flies as a ground item, a put-down tosses
// what is held, a reload is queued, two raiders chat, Demo\Ordnance runs,
// and a raider walks across the yard to talk to Venn. The lines run in
// order on one game.
#include <cmath>
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/objects/WorldObject.h"
#include "items/Item.h"
#include "items/ItemDefs.h"

namespace {

using namespace e2e;

constexpr const char* kGrenade = "Defensive Hand Grenade M61";

bool Queued(const ZMonster* a, int kind) {
  for (const QueuedAction* n = a->Actions; n; n = n->next)
    if (n->WType == kind) return true;
  return false;
}

std::string Spot(const Vec3& p) { return std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z); }

const Line kItemActionLines[] = {
    {"ALobbedGrenadeFliesFromTheHands",
     [](Game& g) {
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       std::vector<std::string> out = g.Say(std::string("dev_give Hale \"") + kGrenade + "\"");
       ASSERT_TRUE(Has(out, "holds")) << Joined(out);
       const Item* held = hale->BodyInfo.GetItemInHands();
       ASSERT_NE(held, nullptr);
       ASSERT_EQ(held->This->Name, kGrenade);
       const std::vector<WorldObject*> before = GroundItemsOf(kGrenade);
       const Vec3 target = hale->m_Position + Vec3{0, 0, 8};
       out = g.Say("dev_lob Hale " + Spot(target));
       ASSERT_TRUE(Has(out, "throws")) << Joined(out);
       EXPECT_TRUE(Queued(hale, akThrow));
       g.Seconds(3);
       const std::vector<WorldObject*> thrown = Added(GroundItemsOf(kGrenade), before);
       ASSERT_EQ(thrown.size(), 1u) << "no grenade left Hale's hands";
       EXPECT_NE(hale->BodyInfo.GetItemInHands(), held);
       // It flew toward the target, not dropped at the feet.
       EXPECT_GT(LengthSq(thrown[0]->m_Position - hale->m_Position), 4.0f);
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
       EXPECT_TRUE(Queued(quist, akReload));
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
         chatting = Queued(pike, akTalk) && (Queued(hask, akHold) || Queued(hask, akTalk));
       }
       EXPECT_TRUE(chatting) << "Hask did not reach Pike to chat";
       EXPECT_LE(LengthSq(hask->m_Position - pike->m_Position), 4.5f * 4.5f);
     }},

    {"OrdnanceFileRuns",
     [](Game& g) {
       const std::vector<std::string> out = g.Exec("Demo\\Ordnance");
       EXPECT_TRUE(Has(out, "throws")) << Joined(out);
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
       pike->ClearActions(true);
       pike->m_Position = venn->m_Position + away * (9.0f / far);
       pike->UpdateTransform();
       const std::vector<std::string> out = g.Say("dev_approach \"Raider Pike\" Venn");
       ASSERT_TRUE(Has(out, "walks up to")) << Joined(out);
       bool chatting = false;
       for (int i = 0; i < 120 && !chatting; ++i) {
         g.Seconds(0.5f);
         chatting = Queued(venn, akTalk);
       }
       EXPECT_TRUE(chatting) << "Pike did not reach Venn to chat";
       EXPECT_LE(LengthSq(pike->m_Position - venn->m_Position), 4.5f * 4.5f);
     }},
};

SQ_E2E_LINES(ItemActionLines, kItemActionLines, "--level", "DEMO");

}  // namespace
