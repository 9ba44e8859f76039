/*
 * Checks how object lists are stepped, ticked, purged, saved and reloaded, and how the ring of
 * transient objects reuses its slots. The fixture installs its own lists as the level's, and
 * objects added to the ring turn up in its objects list. Removal takes two stages: a flag on the
 * object first, then a purge that deletes it, so the tests purge before they count.
 */
#include "objects/ObjectLists.h"

#include <string>
#include <vector>

#include "Monster/ObjectFixtures.h"
#include "core/SafeList.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "objects/ObjectList.h"
#include "objects/TransientObjects.h"
#include "objects/WorldObject.h"
#include "support/TestSupport.h"

namespace {

// Records its calls; flags itself removed from inside its own step when asked.
struct Probe : WorldObject {
  Probe(int id, std::vector<std::string>* log) : WorldObject(id, Vec3(), nullptr, true, 0, true), log(log) {}
  // The log has to outlive the probe, since its deletion is recorded there too.
  ~Probe() override { log->push_back("delete " + std::to_string(m_Id)); }
  bool Step(float) override {
    log->push_back("step " + std::to_string(m_Id));
    if (removeOnStep) m_Removed = 1;
    return true;
  }
  void Tick(float) override { log->push_back("tick " + std::to_string(m_Id)); }
  std::vector<std::string>* log;
  bool removeOnStep = false;
};

class ObjectListTest : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    SetLevelObjectLists(&objects, &ground, &mines);
  }
  void TearDown() override {
    // Runs while the log and the services still exist, because the probes write to the log as they
    // are deleted.
    DeleteAllObjects(objects);
    SetLevelObjectLists(nullptr, nullptr, nullptr);
    TempFolderTest::TearDown();
  }
  objtest::RecordingServices services;
  SafeList objects, ground, mines;
  std::vector<std::string> log;
};

TEST_F(ObjectListTest, WalksSkipFlaggedObjectsAndThePurgeDestroysThem) {
  auto* a = new Probe(1, &log);
  auto* b = new Probe(2, &log);
  auto* c = new Probe(3, &log);
  b->removeOnStep = true;
  objects.PushBack(a);
  objects.PushBack(nullptr);  // a placeholder of the loader
  objects.PushBack(b);
  objects.PushBack(c);
  ObjectList::StepAll(objects, 0.1f);
  ObjectList::TickAll(objects, 0.1f);
  PurgeRemovedObjects(objects);
  // Probe 2 flags itself during its step, so it is in the step pass but no longer in the tick
  // pass.
  EXPECT_EQ(log, (std::vector<std::string>{"step 1", "step 2", "step 3", "tick 1", "tick 3", "delete 2"}));
  // The null placeholder counts as an entry: probe 1, null and probe 3.
  EXPECT_EQ(objects.Count(), 3);
  EXPECT_EQ(FindObjectById(objects, 3), c);
  EXPECT_EQ(FindObjectById(objects, 2), nullptr);
  // Removing an object that is not listed changes nothing.
  Probe stray(9, &log);
  EXPECT_FALSE(objects.Remove(&stray));
  // The last node removed leaves the previous one as the tail.
  c->m_Removed = 1;
  PurgeRemovedObjects(objects);
  // With probe 3 gone the list is probe 1 and then the placeholder, so the tail is a node whose
  // value is null.
  EXPECT_EQ(objects.Tail()->value, nullptr);
  a->m_Removed = 1;
  PurgeRemovedObjects(objects);
  // The purge leaves the placeholder alone; it has to be taken out by value before the list is
  // empty.
  objects.Remove(nullptr);
  EXPECT_EQ(objects.Head(), nullptr);
  EXPECT_EQ(objects.Tail(), nullptr);
}

TEST_F(ObjectListTest, TransientRingReusesTheOldestSlot) {
  std::vector<WorldObject*> made;
  for (int i = 0; i < kTransientSlots + 2; ++i) {
    made.push_back(new WorldObject(-1, Vec3(), nullptr, true, 0, true));
    AddTransientObject(nullptr, made.back(), false);
  }
  // The last two of kTransientSlots + 2 additions wrap round into slots 0 and 1, which leaves the
  // cursor at 2 and flags the objects that were there.
  EXPECT_EQ(TransientCursor(), 2);
  EXPECT_EQ(TransientSlot(0), made[kTransientSlots]);
  EXPECT_TRUE(made[0]->m_Removed);
  EXPECT_TRUE(made[1]->m_Removed);
  EXPECT_FALSE(made[2]->m_Removed);
  // Losing its slot only flags an object, so the two replaced ones go with this purge.
  PurgeRemovedObjects(objects);
  EXPECT_EQ(objects.Count(), kTransientSlots);
  // An object purged on its own leaves its slot empty, never dangling.
  made[5]->m_Removed = 1;
  PurgeRemovedObjects(objects);
  EXPECT_EQ(TransientSlot(5), nullptr);
  // While orders are planned nothing stays: the purge frees it.
  services.planning = true;
  auto* planned = new WorldObject(-1, Vec3(), nullptr, true, 0, true);
  AddTransientObject(nullptr, planned, false);
  EXPECT_TRUE(planned->m_Removed);
  // The planned object took no slot, so the cursor has not moved.
  EXPECT_EQ(TransientCursor(), 2);
}

TEST_F(ObjectListTest, WorldObjectListSaveLoadSave) {
  objtest::WriteBoxModel("Shell.act", {-0.1f, 0, -0.1f}, {0.1f, 0.1f, 0.1f});
  for (int i = 0; i < 3; ++i) {
    auto* o = new WorldObject(i, Vec3(float(i), 1, 0), "Shell.act", false, 0, false);
    o->InitPhysics(0.1f, true);
    o->m_Velocity = {0, float(-i), 0};
    AddTransientObject(nullptr, o, false);
  }
  // The middle one of three, so the objects with ids 0 and 2 remain to be saved.
  static_cast<WorldObject*>(objects.Head()->next->value)->m_Removed = 1;  // not written
  auto save = [&](const char* file) {
    TextWriter w(file, false);
    SaveObjectList(w, objects, false);
    EXPECT_TRUE(w.Close());
    return sqtest::ReadFile(file);
  };
  std::string first = save("a.txt");
  EXPECT_NE(first.find("Count  2"), std::string::npos);
  PurgeRemovedObjects(objects);
  DeleteAllObjects(objects);
  // With the ring emptied the cursor starts from 0 again, and the two loaded objects bring it to
  // 2.
  ClearTransientRing();
  TextReader r("a.txt", false);
  ASSERT_TRUE(LoadWorldObjects(r, objects));
  EXPECT_EQ(objects.Count(), 2);
  EXPECT_EQ(TransientCursor(), 2);
  // The loaded objects take their index as id.
  EXPECT_NE(FindObjectById(objects, 1), nullptr);
  // Ids 0 and 2 have become 0 and 1 by now, yet the text must still be the same.
  EXPECT_EQ(save("b.txt"), first);

  // A damaged count or a short section: what was read stays, logged.
  for (const char* text : {"Objects Count -1", "Objects Count 5 \"Shell.act\" 1", "Count 1"}) {
    sqtest::WriteFile("bad.txt", text);
    TextReader bad("bad.txt", false);
    SafeList list;
    EXPECT_FALSE(LoadWorldObjects(bad, list)) << text;
    // Objects read before the failure belong to this list and have to be deleted here.
    DeleteAllObjects(list);
  }
}

}  // namespace
