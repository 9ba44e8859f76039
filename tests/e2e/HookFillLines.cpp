// End-to-end lines of seams the running game fills at its composition root:
// each shows the work done and that the seam no longer answers its default.
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "app/GameApplication.h"
#include "audio/Noise.h"
#include "collision/CollideTri.h"
#include "collision/CollisionWorld.h"
#include "core/HookTable.h"
#include "core/TextReader.h"
#include "effects/Decals.h"
#include "items/CombineItems.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "objects/LevelGlass.h"
#include "tactical/hud/HudPortraits.h"

namespace {

using namespace e2e;

// The actor's queued nodes of that kind, with their seconds.
std::vector<float> QueuedTimes(const ZMonster* actor, ActionKind kind) {
  std::vector<float> out;
  for (const QueuedAction* n = actor->m_Queue.Actions; n; n = n->next)
    if (n->WType == kind) out.push_back(n->Time);
  return out;
}

Item* NewItem(const std::string& spec) {
  TextReader r(spec.data(), spec.size(), false);
  return LoadItemSpec(r);
}

bool HasMarkerOf(const ZMonster* actor) {
  for (const HeardMarker& m : HeardMarkers())
    if (m.actor == actor->GUMID) return true;
  return false;
}

ZMonster* UnseenRaider() {
  ZMonster* unseen = nullptr;
  senses::ForEachActor([&](ZMonster* a) {
    if (!unseen && !a->IsDead() && gMultiPlayer->IsHostileToLocal(a->SideIndex) && !senses::IsSeenByLocalSide(*a))
      unseen = a;
  });
  return unseen;
}

const Line kHookFillLines[] = {
    // The glass asks the game's decal manager for a shot's hole: it lies
    // where the shot met the surface, on that triangle, and has its slot.
    {"AHitMarkIsTheDecalManagersHole",
     [](Game& g) {
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       CollisionWorld* world = CurrentCollisionWorld();
       ASSERT_NE(world, nullptr);
       SegmentHit hit;
       Vec3 from = hale->m_Position + Vec3(1, 0.5f, 1), to = from - Vec3(0, 50, 0);
       ASSERT_TRUE(world->TestSegment(from, to, 0xD0BF, 0xFFFFFFFFu, hit));
       ASSERT_NE(hit.m_Tri, nullptr);
       ASSERT_NE(Decals(), nullptr);
       const int id = GlassNeighbours().CreateHitMark(hit.m_Tri, hit.m_Point, Vec3(0, -1, 0), 0);
       ASSERT_GE(id, 0);
       const Decal& hole = Decals()->Slot(id);
       EXPECT_EQ(hole.triangle, hit.m_Tri);
       EXPECT_EQ(hole.vertex, hit.m_Point);
       EXPECT_TRUE(hole.visible);
       EXPECT_FALSE(AnsweredDefault("CreateHitMark"));
       g.Frames(1);
     }},

    // Raiders out of sight for 45 s: a marker stands over the first of them
    // while the game waits in hard pause.
    {"ALongUnseenEnemyIsMarked",
     [](Game& g) {
       Unpause(g);
       ClearHeardMarkers();
       g.App().m_NoEnemyTimer = 44.99f;
       g.Frames(2);
       ASSERT_TRUE(g.App().m_Pauser.m_HardPause) << "no hint after 45 s without an enemy in sight";
       ASSERT_FALSE(HeardMarkers().empty());
       const ZMonster* marked = FindMonsterByGUMID(HeardMarkers().front().actor, true);
       ASSERT_NE(marked, nullptr);
       EXPECT_TRUE(gMultiPlayer->IsHostileToLocal(marked->SideIndex));
       Unpause(g);
     }},

    // An actor taken off the level takes his markers with him; another's stay.
    // The automatic camera forgets him too: the hint above left an event of
    // his that the next frame looks at.
    {"ARemovedActorTakesHisMarkersAlong",
     [](Game& g) {
       Unpause(g);
       ClearHeardMarkers();
       ZMonster* gone = UnseenRaider();
       ASSERT_NE(gone, nullptr) << "every raider is in sight";
       ZMonster* other = Actor("Hale");
       ASSERT_NE(other, nullptr);
       AddHeardMarker(*other);
       AddHeardMarker(*gone);
       AddHeardMarker(*gone);
       const int gumid = gone->GUMID;
       // The HUD's button for him goes with him.
       hud::ShowPortraitAt(gone, 0, 0);
       ASSERT_NE(hud::EnemyPortrait(gone), nullptr);
       const ZMonster* goneKey = gone;
       g.App().PostCommand(acRemoveActor)->actor = gone;
       // The frame's own pass, without the markers' step (which also drops
       // markers of actors it no longer finds).
       g.App().ProcessCommands();
       EXPECT_EQ(FindMonsterByGUMID(gumid, true), nullptr) << "the actor is still on the level";
       for (const HeardMarker& m : HeardMarkers()) EXPECT_NE(m.actor, gumid);
       EXPECT_TRUE(HasMarkerOf(other));
       EXPECT_FALSE(AnsweredDefault("DropActorMarkers"));
       EXPECT_EQ(hud::EnemyPortrait(goneKey), nullptr);
       EXPECT_FALSE(AnsweredDefault("DropActorWidgets"));
       ClearHeardMarkers();
       g.Frames(1);
     }},

    // A cleaning kit dropped on Hale's dirty rifle: the rifle is clean at
    // once and Hale works at it for 3 s, then his queue is free again.
    {"CleaningAWeaponTakesTheActorThreeSeconds",
     [](Game& g) {
       Unpause(g);
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       Item* rifle = hale->BodyInfo.GetItemInHands();
       ASSERT_TRUE(rifle && rifle->Weapon() && rifle->WeaponInfoOf());
       rifle->Weapon()->Dirt = 0;
       Item* kit = NewItem("\"Cleaning Kit\"");
       ASSERT_NE(kit, nullptr);
       ASSERT_TRUE(QueuedTimes(hale, ActionKind::akUseKit).empty());
       bool done = false;
       CombineItems(hale, kit, rifle, done, false);
       EXPECT_TRUE(done);
       EXPECT_EQ(rifle->Weapon()->Dirt, rifle->WeaponInfoOf()->DirtResource);
       EXPECT_EQ(QueuedTimes(hale, ActionKind::akUseKit), std::vector<float>{3.0f});
       EXPECT_FALSE(AnsweredDefault("QueueItemWork"));
       g.Seconds(1);
       const std::vector<float> left = QueuedTimes(hale, ActionKind::akUseKit);
       ASSERT_EQ(left.size(), 1u) << "the work ended early";
       EXPECT_LT(left[0], 3.0f) << "the work's time does not run";
       g.Seconds(3);
       Unpause(g);
       g.Frames(2);
       EXPECT_TRUE(QueuedTimes(hale, ActionKind::akUseKit).empty()) << "Hale still works at it";
       delete kit;
     }},
};

}  // namespace

SQ_E2E_LINES(HookFillLines, kHookFillLines, "--level", "DEMO");
