#include "objects/GroundItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Monster/GroundItemTestHooks.h"
#include "Monster/ObjectFixtures.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemFixtures.h"
#include "objects/ObjectLists.h"
#include "support/TestSupport.h"

namespace {

Item* NewGroundTestItem(const char* key) {
  ItemDef* def = FindItemDef(key);
  EXPECT_NE(def, nullptr) << key;
  return (new Item(0, 0, def, nullptr, 0))->InitSpecificData(0);
}

class GroundItemTest : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    ASSERT_EQ(itemtest::LoadGameItems().Total(), 0);
    SetItemHooks(&hooks);
    SetLevelObjectLists(&objects, &ground, &mines);
    SetNextGroundObjectId(100);
    objtest::WriteBoxModel("Items\\Rifle.act", {-0.05f, 0, -0.5f}, {0.05f, 0.1f, 0.5f});
    objtest::WriteBoxModel(kFallbackGroundModel, {-0.1f, 0, -0.1f}, {0.1f, 0.1f, 0.1f});
    objtest::WriteBoxModel("Items\\Turtle.act", {-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f});
  }
  void TearDown() override {
    DeleteAllObjects(objects);
    DeleteAllObjects(ground);
    DeleteAllObjects(mines);
    SetLevelObjectLists(nullptr, nullptr, nullptr);
    SetItemHooks(nullptr);
    FreeItemDefs();
    TempFolderTest::TearDown();
  }
  // What the writer puts in a file.
  template <class F>
  static std::string Written(const char* file, F&& write) {
    TextWriter w(file, false);
    write(w);
    EXPECT_TRUE(w.Close());
    return sqtest::ReadFile(file);
  }
  objtest::RecordingServices services;
  objtest::GroundItemHooks hooks;
  SafeList objects, ground, mines;
};

TEST_F(GroundItemTest, DroppedItemsLieInTheGroundListWithTheirModel) {
  struct Case {
    const char* key;
    const char* model;  // an item whose model is missing lies as the bundle
    float mass;
  } cases[] = {
      {"Rifle", "Items\\Rifle.act", -1},  // with its magazine
      {"Turtle", "Items\\Turtle.act", 2.5f},
      {"Medkit", kFallbackGroundModel, -1},
      {"Goggles", kFallbackGroundModel, 0},  // weightless: pushes still finite
  };
  int id = PeekNextGroundObjectId();
  for (const Case& c : cases) {
    Item* item = NewGroundTestItem(c.key);
    GroundItem* g = DropItemAt(nullptr, item, Vec3(1, 2, 3), true);
    ASSERT_NE(g, nullptr) << c.key;
    EXPECT_EQ(g->GetItem(), item) << c.key;
    EXPECT_STREQ(g->ModelName(), c.model) << c.key;
    EXPECT_EQ(g->m_Id, id++) << c.key;
    EXPECT_TRUE(ground.Contains(g)) << c.key;
    EXPECT_EQ(objtest::Scene(g->m_Model)->groundItem, g) << c.key;
    EXPECT_FLOAT_EQ(g->m_Mass, c.mass >= 0 ? c.mass : item->GetWeight() * 0.001f) << c.key;
    EXPECT_EQ(g->m_WeightFactor, 0) << c.key;
    EXPECT_EQ(FindGroundItemByItem(ground, item), g) << c.key;
    g->ApplyBlast(Vec3(1, 1, 3), 500);
    EXPECT_TRUE(IsHoldable(g->m_Velocity)) << c.key;
  }
  // A null model name stays deferred and the item works without a model.
  GroundItem deferred(Vec3(), nullptr, nullptr, false);
  EXPECT_EQ(deferred.m_Model, nullptr);
  EXPECT_FALSE(deferred.OnStep(0.1f));
}

TEST_F(GroundItemTest, ThinItemsGetPickableBoundsAfterTheirFirstStep) {
  GroundItem* rifle = DropItemAt(nullptr, NewGroundTestItem("Rifle"), Vec3(0, 1, 0), true);
  GroundItem* crate = DropItemAt(nullptr, NewGroundTestItem("Turtle"), Vec3(5, 1, 0), true);
  for (GroundItem* g : {rifle, crate}) {
    g->StartFalling();
    EXPECT_TRUE(g->Step(0.05f));
    EXPECT_EQ(g->BoundBoxSet, 1);
  }
  EXPECT_NEAR(rifle->m_Bounds.max.x - rifle->m_Bounds.min.x, 0.3f, 1e-4f);
  EXPECT_NEAR(rifle->m_Bounds.max.z - rifle->m_Bounds.min.z, 1.0f, 1e-4f);
  EXPECT_NEAR(crate->m_Bounds.max.x - crate->m_Bounds.min.x, 1.0f, 1e-4f);
  // Hidden items neither move nor report a stop.
  rifle->Hide();
  const Vec3 at = rifle->m_Position;
  EXPECT_TRUE(rifle->Step(0.1f));
  EXPECT_EQ(rifle->m_Position.y, at.y);
}

TEST_F(GroundItemTest, DiscoveryBySightAndItsWaits) {
  struct Case {
    const char* name;
    bool shown, hidden, armed, planning;
    int sees;
    bool discovered;
    float timerMin, timerMax;
  } cases[] = {
      {"shown already", true, false, false, false, 0, true, 0, 0},
      {"hidden", true, true, false, false, 2, false, 0, 0},
      {"seen", false, false, false, false, 2, true, 0, 0},
      {"close, unseen", false, false, false, false, 1, false, 1, 2},
      {"nobody within 20", false, false, false, false, 0, false, 3, 6},
      {"armed: never by sight", false, false, true, false, 2, false, 0.1f, 0.1f},
      {"armed while planning", false, false, true, true, 2, true, 0, 0},
  };
  for (const Case& c : cases) {
    Item* item = NewGroundTestItem("Grenade");
    item->Grenade->Armed = c.armed;
    GroundItem* g = DropItemAt(nullptr, item, Vec3(), c.shown);
    if (c.hidden) g->Hide();
    services.localSees = c.sees;
    services.planning = c.planning;
    const std::uint32_t before = RandomState();
    EXPECT_EQ(g->IsDiscovered(), c.discovered) << c.name;
    EXPECT_EQ(RandomState(), before) << c.name;  // the game's own draws stay put
    if (c.timerMax > 0) {
      EXPECT_GE(g->m_DiscoveryTimer, c.timerMin) << c.name;
      EXPECT_LE(g->m_DiscoveryTimer, c.timerMax) << c.name;
      // Until the wait is over nothing is asked again.
      services.localSees = 2;
      EXPECT_FALSE(g->IsDiscovered()) << c.name;
      g->Tick(c.timerMax + 0.01f);
      EXPECT_EQ(g->IsDiscovered(), !c.armed) << c.name;
    }
  }
}

TEST_F(GroundItemTest, TakingItemsAndDestroyingThem) {
  // An unarmed grenade is let go and the ground item goes at the purge.
  Item* loose = NewGroundTestItem("Grenade");
  GroundItem* g1 = DropItemAt(nullptr, loose, Vec3(), true);
  RemoveGroundItem(g1);
  EXPECT_EQ(g1->GetItem(), nullptr);
  // An armed one stays with its hidden ground item, which its fuse still needs.
  Item* armed = NewGroundTestItem("Grenade");
  armed->Grenade->Armed = true;
  GroundItem* g2 = DropItemAt(nullptr, armed, Vec3(), true);
  EXPECT_EQ(armed->Grenade->Grenade, g2);
  RemoveGroundItem(g2);
  EXPECT_EQ(g2->GetItem(), armed);
  PurgeRemovedObjects(ground);
  EXPECT_EQ(ground.Count(), 0);
  EXPECT_EQ(g2->Hidden, 1);
  EXPECT_FALSE(objtest::Scene(g2->m_Model)->IsVisible());
  // The grenade dropped again reuses its object.
  EXPECT_EQ(DropItemAt(nullptr, armed, Vec3(2, 0, 0), true), g2);
  EXPECT_EQ(g2->Hidden, 0);
  EXPECT_TRUE(ground.Contains(g2));
  // Destroying the item ends its object, which leaves the list first.
  delete armed;
  EXPECT_EQ(ground.Count(), 0);
  delete loose;
  // An item destroyed while lying: the ground item lets go and is removed.
  Item* rifle = NewGroundTestItem("Rifle");
  GroundItem* g3 = DropItemAt(nullptr, rifle, Vec3(), true);
  delete rifle;
  EXPECT_EQ(g3->GetItem(), nullptr);
  EXPECT_EQ(g3->m_Removed, 1);
  PurgeRemovedObjects(ground);
  EXPECT_EQ(ground.Count(), 0);
}

TEST_F(GroundItemTest, ClonesForPlanningKeepTheIdAndConsumeNone) {
  GroundItem* g = DropItemAt(nullptr, NewGroundTestItem("Rifle"), Vec3(3, 0, 4), true);
  g->SetAngles(0, 1.0f, 0);
  const int next = PeekNextGroundObjectId();
  SafeList copy;
  CloneObjectList(ground, copy, [](WorldObject* o) -> WorldObject* { return CloneGroundItem(AsGroundItem(o)); });
  ASSERT_EQ(copy.Count(), 1);
  auto* c = static_cast<GroundItem*>(copy.Head()->value);
  EXPECT_EQ(c->m_Id, g->m_Id);
  EXPECT_EQ(PeekNextGroundObjectId(), next);
  EXPECT_NEAR(c->m_Position.x, 3, 1e-5f);
  EXPECT_NEAR(c->m_Angles.y, g->m_Angles.y, 1e-5f);
  ASSERT_NE(c->GetItem(), nullptr);
  EXPECT_NE(c->GetItem(), g->GetItem());
  EXPECT_EQ(c->GetItem()->This, g->GetItem()->This);
  DeleteAllObjects(copy);
}

TEST_F(GroundItemTest, HandWrittenRecordLoadsIntoTheRightFields) {
  // The item block is the items' own; take it from their writer.
  Item* turtle = NewGroundTestItem("Turtle");
  const std::string block = Written("item.txt", [&](TextWriter& w) { turtle->Save(w); });
  delete turtle;
  // name, active, removed, position, angles, mass, weight factor, centre,
  // velocity, centre offset, three rows, spin axis, spin rate, pivot, box
  // start, end and centre, three axes, half sizes, radius, rest time, blast
  // ids, callback mode, collision class, shown; then the ground item's own.
  const std::string record = "Objects Count 1 ObjectData " + block +
                             " \"Items\\Turtle.act\" 0 0  1 2 3  0 0 0  2.5 0  1 2.5 3  0 0 0  0 0.5 0"
                             "  1 0 0  0 1 0  0 0 1  0 1 0 0  1 2.5 3  1 2.5 3  1 2.5 3  1 2.5 3"
                             "  1 0 0  0 1 0  0 0 1  0.5 0.5 0.5  0.866 4  IdList 7  0 2 1"
                             "  m_Id 42 Hidden 0 BoundBoxSet 1 Master 9 1.5 TakeFromGround 1 NextGOUID 77";
  sqtest::WriteFile("record.txt", record);
  TextReader r("record.txt", false);
  ASSERT_TRUE(LoadGroundObjects(r, ground));
  ASSERT_EQ(ground.Count(), 1);
  auto* g = static_cast<GroundItem*>(ground.Head()->value);
  EXPECT_EQ(g->m_Id, 42);
  EXPECT_EQ(g->GetItem()->This, FindItemDef("Turtle"));
  EXPECT_NEAR(g->m_Position.y, 2, 1e-5f);
  EXPECT_NEAR(g->m_Centre.y, 2.5f, 1e-5f);
  EXPECT_NEAR(g->m_Mass, 2.5f, 1e-5f);
  EXPECT_NEAR(g->m_RestTime, 4, 1e-5f);
  EXPECT_TRUE(g->HasBlastId(7));
  EXPECT_EQ(g->m_CollisionClass, 2);
  EXPECT_EQ(g->m_Shown, 1);
  EXPECT_EQ(g->BoundBoxSet, 1);
  EXPECT_EQ(g->Hidden, 0);
  EXPECT_NEAR(g->m_DiscoveryTimer, 1.5f, 1e-5f);
  EXPECT_EQ(g->TakeFromGround, 1);
  ASSERT_EQ(services.refs.size(), 1u);
  EXPECT_EQ(services.refs[0].id, 9);
  EXPECT_EQ(services.refs[0].kind, "MonsterGUMID");
  EXPECT_EQ(PeekNextGroundObjectId(), 77);
}

TEST_F(GroundItemTest, GroundListSaveLoadSaveIsIdentical) {
  int actor = 0;  // any address stands for an actor
  services.gumids[&actor] = 9;
  GroundItem* rifle = DropItemAt(nullptr, NewGroundTestItem("Rifle"), Vec3(1, 0.2f, 2), true);
  rifle->Master = reinterpret_cast<ZMonster*>(&actor);
  rifle->TakeFromGround = 1;
  Item* lying = NewGroundTestItem("Grenade");
  lying->Grenade->Armed = true;
  DropItemAt(nullptr, lying, Vec3(3, 0.1f, 1), false)->m_DiscoveryTimer = 2.5f;
  // A carried armed grenade: its hidden object is listed by id only.
  Item* carried = NewGroundTestItem("Grenade");
  carried->Grenade->Armed = true;
  GroundItem* hidden = DropItemAt(nullptr, carried, Vec3(5, 0, 5), true);
  hidden->Hide();
  // A removed item and an itemless one are left out.
  Item* taken = NewGroundTestItem("Turtle");
  RemoveGroundItem(DropItemAt(nullptr, taken, Vec3(), true));
  delete taken;
  delete DropItemAt(nullptr, NewGroundTestItem("Medkit"), Vec3(), true)->TakeItem();
  // A hidden one whose item rides the cursor refers to nothing: left out too.
  GroundItem* emptied = DropItemAt(nullptr, NewGroundTestItem("Medkit"), Vec3(), true);
  delete emptied->TakeItem();
  emptied->Hide();

  auto saveAll = [&](const char* file, SafeList& list, Item* pocket) {
    return Written(file, [&](TextWriter& w) {
      SaveObjectList(w, list, true);
      w.WriteKey("Pocket");
      pocket->Save(w);
    });
  };
  const std::string first = saveAll("a.txt", ground, carried);
  EXPECT_NE(first.find("Count  3"), std::string::npos) << first;
  EXPECT_NE(first.find("GrenadeID  " + std::to_string(hidden->m_Id)), std::string::npos);
  EXPECT_NE(first.find("SetGrenade"), std::string::npos);
  EXPECT_NE(first.find("Master  9"), std::string::npos);
  EXPECT_EQ(lying->Grenade->Grenade, ground.Head()->next->value);  // the link survives the save

  SafeList loaded;
  TextReader r("a.txt", false);
  ASSERT_TRUE(LoadGroundObjects(r, loaded));
  ASSERT_TRUE(r.IsKeyword("Pocket", true));
  Item* carriedAgain = Item::Load(r);
  ASSERT_NE(carriedAgain, nullptr);
  ASSERT_NE(carriedAgain->Grenade->Grenade, nullptr);
  // What the save code resolves after the last section.
  for (const auto& ref : services.refs) {
    if (ref.kind == "GrenadeID") *ref.slot = carriedAgain->Grenade->Grenade;
    if (ref.kind == "MonsterGUMID") *ref.slot = &actor;
  }
  EXPECT_EQ(saveAll("b.txt", loaded, carriedAgain), first);
  // The carried grenade's object belongs to it; the rest to the list.
  loaded.Remove(carriedAgain->Grenade->Grenade);
  delete carriedAgain;
  DeleteAllObjects(loaded);
  delete carried;
  EXPECT_FALSE(ground.Contains(hidden));
}

TEST_F(GroundItemTest, DamagedGroundRecordsAreRefused) {
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"no header", "Count 1"},
      {"negative count", "Objects Count -1"},
      {"neither id nor data", "Objects Count 1 \"x\""},
      {"unreadable item", "Objects Count 1 ObjectData 0 0 999 999"},
  };
  for (const Case& c : cases) {
    sqtest::WriteFile("bad.txt", c.text);
    TextReader r("bad.txt", false);
    EXPECT_FALSE(LoadGroundObjects(r, ground)) << c.name;
    EXPECT_EQ(ground.Count(), 0) << c.name;
  }
}

}  // namespace
