// Actors' orders in the running demo: walkers that meet resolve it, and the
// squad's orders show as markers from the game's own pictures.
#include <cmath>
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/OrderMarkers.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "ai/EventIntake.h"
#include "core/Maths.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "platform/fs/FileSystem.h"
#include "world/World.h"

namespace {

using namespace e2e;

// A point `distance` ahead of the actor at chest height, turned in steps of
// 30 degrees from his heading until no other living actor stands within 3 m
// of the line to it (or of its 300 m continuation).
Vec3 ClearLineAhead(ZMonster* a, float distance) {
  const Vec3 from = a->m_Position + Vec3(0, 1.2f, 0);
  for (int step = 0; step < 12; ++step) {
    const Vec3 dir = HeadingDirection(a->m_Angles.y + float(step) * 0.5235988f);
    bool clear = true;
    for (int i = 0; clear && i < LiveActorCount(); ++i) {
      const ZMonster* m = LiveActor(i);
      if (!m || m == a || m->IsDead()) continue;
      const Vec3 off = m->m_Position - a->m_Position;
      const float along = off.x * dir.x + off.z * dir.z;
      const float across = std::fabs(off.x * dir.z - off.z * dir.x);
      clear = along < -1 || across > 3;
    }
    if (clear) return from + dir * distance;
  }
  return from + HeadingDirection(a->m_Angles.y) * distance + Vec3(0, 20, 0);
}

bool Arrived(const ZMonster* a, const Vec3& p) {
  return !a->m_Queue.Actions && std::hypot(a->m_Position.x - p.x, a->m_Position.z - p.z) < 0.3f;
}

std::string At(const ZMonster* a) { return std::to_string(a->m_Position.x) + " " + std::to_string(a->m_Position.z); }

std::string MoveLine(const char* who, const Vec3& p) {
  return std::string("dev_move ") + who + " " + std::to_string(p.x) + " " + std::to_string(p.y) + " " +
         std::to_string(p.z) + " walk";
}

const Line kActionLines[] = {
    // Brandt and Lorne are sent along one line toward each other's place
    // on the open ground by the gate: they meet and both get through.
    {"TwoSoldiersCrossingBothArrive",
     [](Game& g) {
       ZMonster* a = Actor("Brandt");
       ZMonster* b = Actor("Lorne");
       ASSERT_TRUE(a && b);
       const Vec3 west(-4, GroundBelow(Vec3(-4, 1, -3)), -3), east(4, GroundBelow(Vec3(4, 1, -3)), -3);
       PutActorAt(a, west);
       PutActorAt(b, east);
       g.Frames(1);
       ASSERT_TRUE(Has(g.Say(MoveLine("Brandt", east)), "Brandt goes"));
       ASSERT_TRUE(Has(g.Say(MoveLine("Lorne", west)), "Lorne goes"));
       bool aside = false;
       for (int i = 0; i < 30 * 40 && !(Arrived(a, east) && Arrived(b, west)); ++i) {
         g.Frames(1);
         aside = aside || std::fabs(a->m_Position.z + 3) > 0.3f || std::fabs(b->m_Position.z + 3) > 0.3f;
       }
       EXPECT_TRUE(aside) << "nobody stepped off the line";
       EXPECT_TRUE(Arrived(a, east)) << "Brandt stands at " << At(a);
       EXPECT_TRUE(Arrived(b, west)) << "Lorne stands at " << At(b);
     }},

    // Hale's walk shows footprints and its end; a stun shows its sign. The
    // pictures come from the game folder.
    {"OrdersShowAsMarkers",
     [](Game& g) {
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       const std::vector<std::string> signs = g.Say("dev_signs on");
       ASSERT_TRUE(Has(signs, "action signs on")) << Joined(signs);
       const Vec3 to = hale->m_Position + Vec3(3, 0, 3);
       ASSERT_TRUE(Has(g.Say(MoveLine("Hale", to)), "Hale goes"));
       g.Frames(1);
       std::vector<OrderMarker> markers;
       CollectOrderMarkers(*hale, MarkerView{}, markers);
       int steps = 0, ends = 0;
       for (const OrderMarker& m : markers) {
         steps += m.picture == mpPath;
         ends += m.picture == mpEndPath;
       }
       EXPECT_GT(steps, 2);
       EXPECT_EQ(ends, 1);
       for (int p = 0; p < kMarkerPictureCount; ++p) EXPECT_NE(MarkerTexture(p), nullptr) << MarkerPictureName(p);
       g.Say("dev_stop Hale");
       g.Say("dev_signs off");
       g.Frames(1);
     }},

    // A raider goes into the house through its locked front door (switch
    // 1): he opens it, walks on and shuts it behind him; the lock stays.
    {"ARaiderShutsALockedDoorBehindHim",
     [](Game& g) {
       World* w = CurrentWorld();
       ASSERT_NE(w, nullptr);
       ZMonster* pike = Actor("Raider Pike");
       ASSERT_NE(pike, nullptr);
       if (w->SwitchState(1)) g.Say("dev_door 1");
       ASSERT_EQ(w->SwitchState(1), 0);
       w->m_TwoStates[1].blocked = 1;
       Vec3 lo, hi;
       ASSERT_TRUE(w->SwitchObjectBox(1, lo, hi));
       const float doorZ = (lo.z + hi.z) / 2;
       const Vec3 yard((lo.x + hi.x) / 2, 0, doorZ - 4), room((lo.x + hi.x) / 2 + 0.5f, 0, doorZ + 2.5f);
       PutActorAt(pike, Vec3(yard.x, GroundBelow(yard + Vec3(0, 1, 0)), yard.z));
       g.Frames(1);
       ASSERT_TRUE(pike->m_Queue.MoveTo(Vec3(room.x, GroundBelow(room + Vec3(0, 1, 0)), room.z), 0, 1));
       // Orders from outside the AI, as a scene gives them: an enemy in
       // sight does not take them away.
       KeepOrdersGiven(pike);
       bool opened = false;
       for (int i = 0; i < 30 * 30 && !(opened && !w->SwitchState(1) && !pike->m_Queue.Actions); ++i) {
         g.Frames(1);
         opened = opened || w->SwitchState(1) != 0;
       }
       EXPECT_TRUE(opened) << "Pike never opened the door";
       EXPECT_EQ(w->SwitchState(1), 0) << "the door stays open behind Pike";
       EXPECT_GT(pike->m_Position.z, doorZ) << "Pike stands at " << At(pike);
       EXPECT_EQ(w->m_TwoStates[1].blocked, 1);
       w->m_TwoStates[1].blocked = 0;
     }},

    // Hale tries the same locked door: it stays shut and what he had
    // queued after it is dropped.
    {"ALockedDoorStopsTheSquadsOrders",
     [](Game& g) {
       World* w = CurrentWorld();
       ASSERT_NE(w, nullptr);
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       if (w->SwitchState(1)) g.Say("dev_door 1");
       w->m_TwoStates[1].blocked = 1;
       Vec3 lo, hi;
       ASSERT_TRUE(w->SwitchObjectBox(1, lo, hi));
       const Vec3 before((lo.x + hi.x) / 2, 0, (lo.z + hi.z) / 2 - 1.2f);
       PutActorAt(hale, Vec3(before.x, GroundBelow(before + Vec3(0, 1, 0)), before.z));
       g.Frames(1);
       g.Say("dev_use Hale 1");
       ASSERT_NE(hale->m_Queue.Actions, nullptr);
       QueuedAction* wait = NewQueuedAction(ActionKind::akWait);
       ASSERT_NE(wait, nullptr);
       wait->Time = wait->InitTime = 8.0f;
       wait->Origin = wait->Destination = hale->m_Position;
       hale->m_Queue.QueueActions(wait);
       float waited = 0;
       for (; waited < 6 && hale->m_Queue.Actions; waited += kFrameSeconds) g.Frames(1);
       EXPECT_EQ(hale->m_Queue.Actions, nullptr) << "the wait after the locked door was kept";
       EXPECT_LT(waited, 6.0f);
       EXPECT_EQ(w->SwitchState(1), 0) << "the locked door opened for the player's man";
       w->m_TwoStates[1].blocked = 0;
     }},

    // The console's hand-attachment tuning: each change attaches the model
    // in Hale's hands again, GEN writes the tuning to the model's .att file.
    {"TheAttachCommandTunesAndWritesTheHandModel",
     [](Game& g) {
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       g.Say("dev_select Hale");
       ASSERT_NE(hale->InHandsModel, nullptr) << "Hale holds nothing to attach";
       // Taken off here, the model comes back only by the command.
       AttachHandModel(*hale, nullptr);
       ASSERT_EQ(hale->InHandsModel, nullptr);
       const std::vector<std::string> tuned = g.Say("attach angle x 90");
       EXPECT_FALSE(Has(tuned, "not available")) << Joined(tuned);
       ASSERT_NE(hale->InHandsModel, nullptr) << "the hand model was not attached again";
       g.Say("attach pos yy 0.25");
       const std::vector<std::string> out = g.Say("attach gen");
       ASSERT_TRUE(Has(out, "written")) << Joined(out);
       const std::string line = out.back();
       const std::size_t at = line.find("ACTORS");
       ASSERT_NE(at, std::string::npos) << line;
       const std::string file = line.substr(at, line.find(" written") - at);
       std::vector<std::uint8_t> bytes;
       ASSERT_TRUE(plat::fs::ReadWhole(file, bytes)) << file;
       const std::string text(bytes.begin(), bytes.end());
       EXPECT_NE(text.find("1.5708"), std::string::npos) << text;
       EXPECT_NE(text.find("0.25"), std::string::npos) << text;
       EXPECT_LT(text.find("1.5708"), text.find("0.25")) << "rotation first, then the offset";
       plat::fs::Remove(file);
       g.Say("attach reset");
       EXPECT_NE(hale->InHandsModel, nullptr);
       EXPECT_TRUE(Has(g.Say("attach"), "Usage: attach"));
     }},

    // A taped double magazine of 32 rounds: a three-round burst stops after
    // two, where the first half (31 and up) runs dry, and the magazine is
    // flipped.
    {"ADoubleMagazineIsFlippedWhereItsFirstHalfRunsDry",
     [](Game& g) {
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       Item* rifle = hale->BodyInfo.GetItemInHands();
       ASSERT_TRUE(rifle && rifle->Weapon() && rifle->Weapon()->Clip) << "Hale holds no loaded rifle";
       ItemDef* doubled = FindItemDef("Falcon Double Magazine");
       ItemDef* ball = FindItemDef("5.56 Ball");
       ASSERT_TRUE(doubled && ball);
       Item* mag = (new Item(0, 0, doubled, nullptr, 0))->InitSpecificData(0);
       mag->SetRounds(0);
       mag->AddRound(ball);
       mag->SetRounds(32);
       ASSERT_EQ(mag->GetRounds(), 32);
       Item* old = rifle->Weapon()->Clip;
       rifle->Weapon()->Clip = mag;
       delete old;
       hale->m_Queue.ClearActions(true);
       hale->m_Aim.CursorBurstType = 1;
       hale->m_Aim.CursorAimingType = WeaponAim::Rough;
       // Fired where nobody stands: a round that kills the last raider ends
       // the burst before the magazine's half runs dry.
       const Vec3 ahead = ClearLineAhead(hale, 15.0f);
       hale->m_Queue.FireAt(nullptr, ahead, true, false, false);
       int shots = 0, flips = 0;
       for (const QueuedAction* n = hale->m_Queue.Actions; n; n = n->next) {
         shots += n->WType == ActionKind::akShot;
         flips += n->WType == ActionKind::akReload;
       }
       EXPECT_EQ(shots, 2);
       EXPECT_EQ(flips, 1);
       for (int i = 0; i < 30 * 10 && hale->m_Queue.Actions; ++i) g.Frames(1);
       EXPECT_EQ(hale->m_Queue.Actions, nullptr) << "the burst never ended";
       EXPECT_EQ(rifle->GetRounds(), 30) << "the burst ran past the first half";
     }},
};

SQ_E2E_LINES(ActionLines, kActionLines, "--level", "DEMO");

}  // namespace
