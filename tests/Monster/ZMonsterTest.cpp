/*
 * Checks an actor on its own and the give-way dealings between two actors, reading back public
 * fields after each call. A test builds an ActorWorld first, which stands in for the level, the
 * multiplayer sides and the dead list, and then makes actors inside it, by hand or through Make.
 * Pictures, models and deaths are checked through what the fakes recorded rather than on screen.
 * The blocking tests follow one pair of records: the walker's HandlingBlocker entry and the wait
 * queued on the blocker. The last of them adds a loopback transport to see which side is told.
 */
#include "Monster/actors/ZMonster.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actions/ActionMessages.h"
#include "Monster/actors/ActorBlocking.h"
#include "Monster/actors/ActorDefs.h"
#include "Monster/actors/ActorPictures.h"
#include "Monster/actors/ActorRegistry.h"
#include "MultiPlayer/Loopback.h"
#include "MultiPlayer/Manager.h"
#include "core/Maths.h"
#include "core/SmallBlockPool.h"
#include "game/GameModes.h"
#include "models/SceneModel.h"
#include "render/Texture.h"
#include "support/TestSupport.h"
#include "ui/FacePictures.h"

namespace {

using actortest::ActorWorld;

// The path a cached picture was made from (the cache keys it upper-cased).
using actortest::PicturePath;

TEST(ZMonster, ConstructionGivesTheRecordItsStartingValues) {
  ActorWorld world;
  // The picture has to be on disk before it is first looked up: a miss is remembered until
  // ForgetFacePictures, so a file written later would not be found.
  sqtest::WriteFile("bmp/hud/Monsters/soldier.act_Corpse.sqb", "x");
  // Read before construction, because the constructor takes this number for the actor and moves
  // the counter on by one.
  const int first = NextGUMID;
  auto* a = new ZMonster(7, {1, 2, 3}, "soldier.act", false);
  world.actors.push_back(a);
  EXPECT_EQ(a->GUMID, first);
  EXPECT_EQ(NextGUMID, first + 1);
  EXPECT_EQ(a->m_Id, 7);
  EXPECT_STREQ(a->ModelName(), "Monsters\\soldier.act");
  EXPECT_NE(a->MotionData, nullptr);
  EXPECT_EQ(PicturePath(CorpsePicture(a->m_Identity.Face)), "BMP\\HUD\\MONSTERS\\SOLDIER.ACT_CORPSE.SQB");
  // The soldier is a man's body: the doll is no woman's.
  EXPECT_EQ(a->GetSex(), 0);
  EXPECT_FALSE(actortest::AsFakeSet(a->Inventory)->female);
  EXPECT_EQ(a->SideIndex, 64);
  EXPECT_EQ(a->m_Identity.QuestSide, 1002);
  // The actor's own starting side, 1002, reads 3 like the rest. The 0 towards one's own side
  // appears after SetQuestSide.
  for (int q = 1001; q <= 1007; ++q) EXPECT_EQ(a->GetAttitude(q), 3);
  EXPECT_EQ(a->CurrentPose, 2);
  EXPECT_EQ(a->m_Aim.CursorAimingType, WeaponAim::Rough);
  EXPECT_FLOAT_EQ(a->m_Perception.LastTimeSinceIWasSeen[15], 20);
  EXPECT_FLOAT_EQ(a->m_Mass, 70);
  // The variant is held to a range, not to one value: both 1 and 10 are allowed.
  EXPECT_GE(a->m_Identity.FootstepVariant, 1);
  EXPECT_LE(a->m_Identity.FootstepVariant, 10);
  // Compares addresses: the box is the shared table entry for the current pose (2 here), not a
  // copy held by the actor.
  EXPECT_EQ(a->GetCollisionBox(), &ActorPoseBoxes[2]);
  // Writing the pose is enough to change the box. It is looked up at each call, so pose 0 gives
  // the low box, 0.5 high, with no update in between.
  a->CurrentPose = 0;
  EXPECT_FLOAT_EQ(a->GetCollisionBox()->max.y, 0.5f);
  EXPECT_NE(a->StatsInfo, nullptr);
  EXPECT_NE(a->SpeechState, nullptr);
  EXPECT_EQ(a->m_Vitals.PulseSampleCount, 78);
}

TEST(ZMonster, ModelNamesAndDeferredModels) {
  ActorWorld world;
  objtest::WriteBoxModel("Monsters\\b.act", {-0.3f, 0, -0.3f}, {0.3f, 1.7f, 0.3f});
  sqtest::WriteFile("bmp/hud/Monsters/late.act_Corpse.sqb", "x");
  // A name that already has the folder keeps it as it is, while "late.act" below gets "Monsters\\"
  // put in front.
  auto* prefixed = new ZMonster(0, {}, "Monsters\\b.act", false);
  // The last argument puts off loading: model and motion data stay null and the full name waits in
  // m_DeferredModelName.
  auto* deferred = new ZMonster(0, {}, "late.act", true);
  world.actors = {prefixed, deferred};
  EXPECT_STREQ(prefixed->ModelName(), "Monsters\\b.act");
  EXPECT_EQ(deferred->m_Model, nullptr);
  EXPECT_EQ(deferred->MotionData, nullptr);
  EXPECT_EQ(deferred->m_DeferredModelName, "Monsters\\late.act");
  EXPECT_NE(CorpsePicture(deferred->m_Identity.Face), nullptr);  // looked up under the deferred name
  EXPECT_TRUE(deferred->IsDead());                               // no model: not alive
  // A model name that climbs out of its folder is refused.
  auto* bad = new ZMonster(0, {}, "..\\..\\etc\\passwd", false);
  world.actors.push_back(bad);
  // A refused name does not stop the construction. The actor exists without a model, so code that
  // uses m_Model has to allow for null.
  EXPECT_EQ(bad->m_Model, nullptr);
}

TEST(ZMonster, QuestSidesAndAttitudes) {
  ActorWorld world;
  ZMonster* a = world.Make("Venn");
  EXPECT_TRUE(a->SetQuestSide(1003));
  EXPECT_EQ(a->m_Identity.QuestSide, 1003);
  // Joining 1003 sets the attitude towards that side to 0 and leaves the other six at 3.
  for (int q = 1001; q <= 1007; ++q) EXPECT_EQ(a->GetAttitude(q), q == 1003 ? 0 : 3);
  // 1008 lies just past the last side, 1007. A refused number returns false and changes nothing,
  // so the side is still 1003 below.
  EXPECT_FALSE(a->SetQuestSide(1008));
  EXPECT_FALSE(a->SetQuestSide(0));
  EXPECT_EQ(a->m_Identity.QuestSide, 1003);
  // A number outside 1001 to 1007 is answered with 3, the same as a side nobody has touched.
  EXPECT_EQ(a->GetAttitude(1000), 3);
  EXPECT_EQ(a->GetAttitude(5000), 3);
}

TEST(ZMonster, LabelAndMarkerSizes) {
  EXPECT_EQ(LabelTextureEdge(32), 32);
  EXPECT_EQ(LabelTextureEdge(16), 16);
  // Edges go up to a power of two, with 16 as the least: 33 becomes 64, and 3 becomes 16 rather
  // than 4.
  EXPECT_EQ(LabelTextureEdge(33), 64);
  EXPECT_EQ(LabelTextureEdge(3), 16);
  struct Case {
    float d, scale, lift;
  };
  // The scale is the distance over 13, held between 2/13 and 1, and the lift is 0.6 times the
  // scale: 6.5 gives 0.5 and 0.3. At 1.5 the distance counts as 2 and the lift is not written.
  const Case cases[] = {{1.5f, 2.0f / 13, -7}, {13, 1, 0.6f}, {14, 1, 0.6f}, {6.5f, 0.5f, 0.3f}};
  for (const Case& c : cases) {
    // The -7 is a mark: if it is still there after the call, the function left the lift alone.
    float scale = 0, lift = -7;
    OverheadMarkerScale(c.d, scale, lift);
    EXPECT_NEAR(scale, c.scale, 1e-4) << c.d;
    EXPECT_NEAR(lift, c.lift, 1e-4) << c.d;
  }
}

TEST(ZMonster, PortraitPaths) {
  ActorWorld world;
  ZMonster* a = world.Make("Brandt");
  NameActorFace(*a, "Brandt");
  NameActorLargeFace(*a, "Brandt");
  LoadActorDollPicture(*a, "Brandt");
  // A reference, so the renames further down show through it without fetching the face again.
  const ActorFace& face = a->m_Identity.Face;
  EXPECT_EQ(PicturePath(FacePicture(face, FaceKind::Face)), "BMP\\HUD\\FACES\\BRANDT.SQB");
  EXPECT_EQ(PicturePath(FacePicture(face, FaceKind::Disabled)), "BMP\\HUD\\FACES\\BRANDT_DISABLED.SQB");
  EXPECT_EQ(PicturePath(FacePicture(face, FaceKind::Large)), "BMP\\HUD\\LARGEFACES\\BRANDT_BIG.SQB");
  EXPECT_EQ(actortest::AsFakeSet(a->Inventory)->dollPicture, "bmp\\hud\\Dummies\\Brandt.sqb");
  EXPECT_EQ(face.SavedName, "Brandt");
  // Names from data that would leave their folder are refused.
  NameActorFace(*a, "..\\..\\Saves\\x");
  // A refused name also drops the picture named before: the face is null now, not still Brandt's.
  EXPECT_EQ(FacePicture(face, FaceKind::Face), nullptr);
  NameActorLargeFace(*a, "C:\\x");
  EXPECT_EQ(FacePicture(face, FaceKind::Large), nullptr);
  NameActorFace(*a, "\\abs");
  NameActorFace(*a, "bad\x01name");
  EXPECT_EQ(FacePicture(face, FaceKind::Face), nullptr);
  EXPECT_EQ(FacePicture(face, FaceKind::Disabled), nullptr);
}

TEST(ZMonster, AMissingCorpsePictureIsLookedForAgainOnTheNextLevel) {
  ActorWorld world;
  auto* a = new ZMonster(0, {}, "ghost.act", true);
  world.actors.push_back(a);
  // The corpse picture's key is kept apart from the model, so a deferred actor with no model can
  // still be looked up.
  EXPECT_EQ(a->m_Identity.Face.CorpseModel, "Monsters\\ghost.act");
  EXPECT_EQ(CorpsePicture(a->m_Identity.Face), nullptr);
  sqtest::WriteFile("bmp/hud/Monsters/ghost.act_Corpse.sqb", "x");
  EXPECT_EQ(CorpsePicture(a->m_Identity.Face), nullptr) << "a missing picture is tried once a level";
  // Drops the remembered miss. Without this call the file just written would stay unseen.
  ForgetFacePictures();
  EXPECT_EQ(PicturePath(CorpsePicture(a->m_Identity.Face)), "BMP\\HUD\\MONSTERS\\GHOST.ACT_CORPSE.SQB");
}

TEST(ZMonster, SafeNames) {
  struct Case {
    const char* name;
    bool ok;
  };
  // Two dots count only as a whole path part, so "a..b" passes and "x/../y" does not. Either slash
  // at the start, a drive colon, a control character, an empty name and null are all refused.
  const Case cases[] = {{"Hale", true},      {"Squad\\Hale", true}, {"a..b", true},    {"..", false},
                        {"x\\..\\y", false}, {"x/../y", false},     {"\\root", false}, {"/root", false},
                        {"C:x", false},      {"tab\there", false},  {"", false},       {nullptr, false}};
  // The message picks "null" itself, because streaming a null char pointer is undefined.
  for (const Case& c : cases) EXPECT_EQ(IsSafeDataName(c.name, "Test name"), c.ok) << (c.name ? c.name : "null");
}

TEST(ZMonster, LookUpsByGumidAndName) {
  ActorWorld world;
  ZMonster* a = world.Make("Lorne");
  ZMonster* gone = world.Make("Ghost");
  // Taken off its side and put on the dead list, the actor can be found through that list alone,
  // which is what the bool argument switches on.
  world.mp.RemoveMember(0, gone);
  world.neighbours.dead.PushBack(static_cast<WorldObject*>(gone));
  EXPECT_EQ(FindMonsterByGUMID(a->GUMID, false), a);
  EXPECT_EQ(FindMonsterByGUMID(gone->GUMID, false), nullptr);
  EXPECT_EQ(FindMonsterByGUMID(gone->GUMID, true), gone);
  a->GUMID = -1;
  // -1 means no actor: the search finds nobody even though an actor carries that number at this
  // moment.
  EXPECT_EQ(FindMonsterByGUMID(-1, true), nullptr);
  EXPECT_EQ(FindMonsterByName("Ghost"), gone);  // always searches the dead
  EXPECT_EQ(FindMonsterByName("lorne"), nullptr);
  EXPECT_EQ(FindMonsterByName("Lorne"), a);
  world.neighbours.hasDeadList = false;
  EXPECT_EQ(FindMonsterByName("Ghost"), nullptr);
}

// An actor of a class made from the actor's.
struct DerivedActor : ZMonster {
  DerivedActor() : ZMonster(0, {0, 0, 0}, "soldier.act", false) {}
};

// The actor behind a world object: the actor itself, an actor of a derived
// class too, nothing for other objects and for none.
TEST(ZMonster, AsActorFindsActorsOfEveryClassAndNothingElse) {
  ActorWorld world;
  ZMonster* plain = world.Make("Lorne");
  // Not entered in world.actors, so the test owns it. Declared after the world, it is destroyed
  // while the world still stands.
  auto derived = std::make_unique<DerivedActor>();
  WorldObject object;
  const struct {
    WorldObject* object;
    ZMonster* actor;
  } cases[] = {{plain, plain}, {derived.get(), derived.get()}, {&object, nullptr}, {nullptr, nullptr}};
  for (const auto& c : cases) {
    EXPECT_EQ(AsActor(c.object), c.actor);
    EXPECT_EQ(AsActor(static_cast<const WorldObject*>(c.object)), c.actor);
  }
}

TEST(ZMonster, ReleaseFreesWhatTheActorOwns) {
  int live = 0;
  for (int c = 0; c <= SmallBlockPool::kClassCount; ++c) live += SmallBlockPool::Program().LiveCount(c);
  {
    // The inner scope ends the world, and with it the actor left over, before the blocks are
    // counted again.
    ActorWorld world;
    ZMonster* a = world.Make("Rey");
    ZMonster* b = world.Make("Quist");
    a->BodyInfo.AddWound(b, 1, bpBody, 5, 3);
    a->m_Queue.Actions = NewQueuedAction(ActionKind::akWait);
    // This ties the two both ways: b goes into a's HandlingBlocker, and b's queue gets a wait that
    // names a. Deleting a has to undo both sides.
    SetBlockedBy(a, b, 2.0f);
    ListAddUnique(b->m_Path.BlockedBy, a);
    a->SetDeathEvent("Lorne died");
    a->SetRoomName("Barn");
    // Leaves the side before the delete, so that the member list does not keep a pointer to a
    // freed actor.
    world.mp.RemoveMember(0, a);
    delete a;
    // Compares the pointer's value without reading through it. The entry must go, or the world
    // would free the actor a second time.
    std::erase(world.actors, a);
    // Nothing of a stays with b.
    EXPECT_FALSE(ListContains(b->m_Path.BlockedBy, a));
    EXPECT_EQ(world.neighbours.Count("DestroyPocketSet"), 1);
  }
  int after = 0;
  for (int c = 0; c <= SmallBlockPool::kClassCount; ++c) after += SmallBlockPool::Program().LiveCount(c);
  EXPECT_EQ(after, live);
}

TEST(ZMonster, StateTests) {
  ActorWorld world;
  ZMonster* a = world.Make("Hale");
  BodyInfo& b = a->BodyInfo;
  struct Case {
    float hp, ph;
    bool legs, dead, incapacitated, stunned, wounded;
  };
  // The rows sit on the limits: HP 10 is incapacitated and 11 only wounded; PH 0 stuns and -100
  // incapacitates as well. Damaged legs count as stunned even with PH at 50, and HP 0 is dead
  // whatever PH says.
  const Case cases[] = {
      {100, 100, false, false, false, false, false}, {10, 100, false, false, true, false, true},
      {11, 100, false, false, false, false, true},   {50, 0, false, false, false, true, false},
      {50, -100, false, false, true, true, false},   {50, 50, true, false, false, true, false},
      {0, 50, false, true, true, false, true},
  };
  for (const Case& c : cases) {
    b.HP = c.hp;
    b.PH = c.ph;
    b.m_LegsDamaged = c.legs;
    EXPECT_EQ(a->IsDead(), c.dead) << c.hp << " " << c.ph;
    EXPECT_EQ(a->IsIncapacitated(), c.incapacitated) << c.hp << " " << c.ph;
    EXPECT_EQ(a->IsStunned(), c.stunned) << c.hp << " " << c.ph;
    EXPECT_EQ(a->IsWounded(), c.wounded) << c.hp << " " << c.ph;
  }
  b.HP = 50;
  // PH 50 and sound legs are left over from the last row, so health alone makes the difference:
  // 135 at 50, 136 at 30.
  EXPECT_EQ(a->SelectMoveAnimState(ActionKind::akStep, 0, 2, false), 135);
  b.HP = 30;
  EXPECT_EQ(a->SelectMoveAnimState(ActionKind::akStep, 0, 2, false), 136);
}

TEST(ZMonster, TheAimingFrameIsTheFrameTheBodyIsDrawnIn) {
  // The aiming controller takes the aim's target into the model's space
  // through this matrix: an actor away from the origin, turned any way,
  // finds a point ahead of him straight along the model's z axis.
  ActorWorld world;
  ZMonster* a = world.Make("Hale");
  for (float yaw : {0.0f, 1.0f, 2.5f, 4.0f, 5.5f}) {
    a->m_Position = {12, 0.5f, -7};
    a->SetAngles(0, yaw, 0);
    Matrix4 inverse;
    ASSERT_TRUE(MatrixInverse(inverse, nullptr, a->WorldMatrix()));
    Vec3 local;
    // The point is 2 ahead and 1 up in world space. The inverse takes off both place and turn, so
    // it must come out as (0, 1, 2) at each yaw.
    Vec3TransformCoord(local, a->m_Position + HeadingDirection(yaw) * 2 + Vec3(0, 1, 0), inverse);
    EXPECT_NEAR(local.x, 0, 1e-4f) << yaw;
    EXPECT_NEAR(local.y, 1, 1e-4f) << yaw;
    EXPECT_NEAR(local.z, 2, 1e-4f) << yaw;
    const SceneModel* body = a->BodyModel();
    ASSERT_NE(body, nullptr);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(a->WorldMatrix().m[r][c], body->WorldMatrix().m[r][c], 1e-5f) << yaw;
  }
}

TEST(ZMonster, DeathIsPostedOnce) {
  ActorWorld world;
  ZMonster* a = world.Make("Rey");
  ZMonster* killer = world.Make("Quist");
  a->PostDeath(killer, 4);
  // The second call is dropped whole: the record keeps the first killer and kind 4 instead of
  // taking null and 0.
  a->PostDeath(nullptr, 0);
  ASSERT_EQ(world.neighbours.deaths.size(), 1u);
  // The record names the killer by GUMID, not by pointer.
  EXPECT_EQ(world.neighbours.deaths[0].second.killer, killer->GUMID);
  EXPECT_EQ(world.neighbours.deaths[0].second.kind, 4);
  // An actor already in the dead list gets no second death.
  ZMonster* b = world.Make("Lorne");
  world.neighbours.dead.PushBack(static_cast<WorldObject*>(b));
  b->Kill();
  EXPECT_EQ(world.neighbours.deaths.size(), 1u);
}

// ---- blocking ----

TEST(Blocking, AGiveWayActionAndItsRelease) {
  ActorWorld world;
  ZMonster* walker = world.Make("Hale");
  ZMonster* blocker = world.Make("Venn");
  SetBlockedBy(walker, blocker, 1.5f);
  // Asking twice queues a second wait on the blocker, which is why two actions are counted below.
  SetBlockedBy(walker, blocker, 1.5f);
  EXPECT_TRUE(ListContains(walker->m_Path.HandlingBlocker, blocker));
  ASSERT_NE(blocker->m_Queue.Actions, nullptr);
  EXPECT_EQ(blocker->m_Queue.Actions->WType, ActionKind::akWait);
  EXPECT_EQ(blocker->m_Queue.Actions->Options1.AsActor(), walker);
  EXPECT_FLOAT_EQ(blocker->m_Queue.Actions->InitTime, 1.5f);
  // While the head runs and force is off, the give-way stays and so does the entry.
  EXPECT_TRUE(ClearBlockedBy(walker, blocker, true, false));
  EXPECT_TRUE(ListContains(walker->m_Path.HandlingBlocker, blocker));
  EXPECT_EQ(CountActions(blocker->m_Queue.Actions), 2);
  // Forced: both give-ways go, and the entry.
  EXPECT_TRUE(ClearBlockedBy(walker, blocker, true, true));
  EXPECT_EQ(blocker->m_Queue.Actions, nullptr);
  EXPECT_FALSE(ListContains(walker->m_Path.HandlingBlocker, blocker));
  // With no entry and no wait left there is nothing to release, and the call says so with false.
  EXPECT_FALSE(ClearBlockedBy(walker, blocker, true, true));
}

TEST(Blocking, ReleaseVisitsEachEntryOnce) {
  ActorWorld world;
  ZMonster* walker = world.Make("Hale");
  ZMonster* b1 = world.Make("Venn");
  ZMonster* b2 = world.Make("Rey");
  SetBlockedBy(walker, b1, 3);
  SetBlockedBy(walker, b2, 3);
  // Running give-ways keep their entries: the release still ends.
  NotifyActorReleased(walker, true, false, true);
  EXPECT_TRUE(ListContains(walker->m_Path.HandlingBlocker, b1));
  EXPECT_TRUE(ListContains(walker->m_Path.HandlingBlocker, b2));
  // (off, off) only empties the list.
  NotifyActorReleased(walker, false, false, true);
  EXPECT_EQ(walker->m_Path.HandlingBlocker, nullptr);
  // The waits already queued are left to run: emptying the walker's list does not reach into the
  // blockers' queues.
  EXPECT_NE(b1->m_Queue.Actions, nullptr);
}

TEST(Blocking, TheServerTellsThePlayersOfBothSides) {
  ActorWorld world;
  SetGameType(GameKind::Multiplayer);
  const int human = world.mp.AddSide(false);
  const int bot = world.mp.AddSide(true);
  ZMonster* walker = world.Make("W", human);
  ZMonster* blocker = world.Make("B", bot);
  auto transport = std::make_unique<LoopbackTransport>(0);
  // The manager takes the transport over below, so a plain pointer is kept for reading what was
  // sent.
  LoopbackTransport* wire = transport.get();
  world.mp.AttachTransport(std::move(transport), NetworkRole::Server);
  // The blocking messages and where they went.
  auto sent = [&] {
    std::vector<std::string> routes;
    for (const auto& s : wire->sent)
      if (s.message.type == WireType(GameMessageKind::kBlockedBySet)) routes.push_back(s.route);
    return routes;
  };
  SendBlockedBy(walker, blocker, 1);
  // The walker's side hears of it; a bot side gets nothing.
  EXPECT_EQ(sent(), std::vector<std::string>{"relay " + std::to_string(human)});
  // The blocker is a bot on the server: controlled here, so it gives way.
  EXPECT_NE(blocker->m_Queue.Actions, nullptr);
  // A client neither tells anybody nor queues for an actor it does not control.
  auto client = std::make_unique<LoopbackTransport>(1);
  // Taken before the move, after which client would be empty.
  wire = client.get();
  world.mp.AttachTransport(std::move(client), NetworkRole::Client);
  // Clears the wait queued in the server part, so anything found afterwards would come from the
  // client's call.
  FreeActionList(&blocker->m_Queue.Actions);
  SendBlockedBy(walker, blocker, 1);
  EXPECT_EQ(blocker->m_Queue.Actions, nullptr);
  EXPECT_TRUE(sent().empty());
  world.SetNetworkMode(NetworkRole::None);
}

}  // namespace
