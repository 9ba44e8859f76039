// Scene objects: their object files, damaged looks, names kept under
// "objects\", and the save section written and read back.
#include <gtest/gtest.h>

#include <string>

#include "Monster/ObjectFixtures.h"
#include "collision/HeadlessWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "core/Maths.h"
#include "core/Scrambler.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "level/LevelBaker.h"
#include "level/LevelDesc.h"
#include "objects/ExplosionWave.h"
#include "platform/fs/FileSystem.h"
#include "support/DemoLevel.h"
#include "support/TestSupport.h"
#include "world/SceneObject.h"

namespace {

// Gives each test a temporary game folder with two object files. Crate starts at health 40 of 100,
// so its file already describes a damaged object; Barrel names no initial health and has a
// secondary part.
class SceneObjectTest : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    // The base goes first, so that the relative "objects" paths land in its temporary folder.
    sqtest::TempFolderTest::SetUp();
    plat::fs::MakeFolder("objects");
    Write("objects\\Crate",
          "Actor \"Crate\" \"CrateHit\" \"CrateWreck\"\nWeight 20\nHealth 40\nInitialHealth 100\n"
          "ArmourCoef 0.5\nPos\n");
    Write("objects\\Barrel",
          "Actor \"Barrel\" \"B1\" \"B2\" Weight 50 Health 80 ArmourCoef 1\n"
          "Secondary Actor \"Lid\" \"L1\" \"L2\"\n");
    // The id counter is global. From zero, the first object loaded with id -1 gets id 1.
    gSceneObjectMaxId = 0;
  }
  void TearDown() override {
    // The object list is global as well; objects left in it would reach the next test.
    DestroyAllSceneObjects();
    sqtest::TempFolderTest::TearDown();
  }
  // Object files are scrambled in the game folder.
  static void Write(const char* path, std::string text) {
    // The text is taken by value, so it can be scrambled in place without touching the caller's
    // string.
    ScrambleBytes(text.data(), text.size(), kDataFileScrambleState);
    ASSERT_TRUE(plat::fs::WriteAtomic(path, text.data(), text.size()));
    // Without this the file system could go on answering from what it cached before the write.
    plat::fs::InvalidateCache();
  }
  static Matrix4 At(float x, float y, float z) {
    Matrix4 m = Matrix4::Identity();
    // The translation sits in the fourth row, as Direct3D's row vectors expect.
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
  }
};

// The cases sit on both sides of each limit. For an initial health of 100, exactly 60 still looks
// whole and exactly 25 still has the first damaged look; the next look starts just below.
TEST(SceneObjectLooks, DamageStateByHealth) {
  struct Case {
    float health;
    int state;
  } cases[] = {{100, 0}, {60, 0}, {59.9f, 1}, {25, 1}, {24.9f, 2}, {0, 2}};
  for (const Case& c : cases) EXPECT_EQ(DamageStateFor(100, c.health), c.state) << c.health;
}

// Initial health falls back to Health when its key is absent. The second and third actor names may
// be empty but the first may not, and a weight that is not a number fails the whole file.
TEST(SceneObjectFiles, ReadAsTheirKeysSay) {
  struct Case {
    const char* text;
    bool ok;
    float health, initial;
    bool secondary;
  } cases[] = {
      {"Actor \"A\" \"B\" \"C\" Weight 1 Health 40 InitialHealth 100 ArmourCoef 2 Pos 1 2 3", true, 40, 100, false},
      {"Actor \"A\" \"B\" \"C\" Weight 1 Health 40 ArmourCoef 2", true, 40, 40, false},
      {"Actor \"A\" \"\" \"\" Weight 1 Health 5 ArmourCoef 1 Secondary Actor \"S\" \"T\" \"U\"", true, 5, 5, true},
      {"Actor \"\" \"B\" \"C\" Weight 1 Health 40 ArmourCoef 2", false, 0, 0, false},
      {"Actor \"A\" \"B\" \"C\" Weight nan Health 40 ArmourCoef 2", false, 0, 0, false},
      {"", false, 0, 0, false},
  };
  for (const Case& c : cases) {
    ObjectFile f;
    const std::string t = c.text;
    EXPECT_EQ(ReadObjectFile(reinterpret_cast<const std::uint8_t*>(t.data()), t.size(), f), c.ok) << c.text;
    // After a failed read the fields carry no promise, so they are not looked at.
    if (!c.ok) continue;
    EXPECT_EQ(f.health, c.health) << c.text;
    EXPECT_EQ(f.initialHealth, c.initial) << c.text;
    EXPECT_EQ(f.hasSecondary, c.secondary) << c.text;
  }
}

// A bare name gets the folder put in front, and a name that has it already, in either case, is
// kept as typed. Parent steps, drives, a leading backslash and other folders give an empty path,
// even when "objects" comes later in the name.
TEST(SceneObjectFiles, NamesStayUnderTheObjectsFolder) {
  struct Case {
    const char* name;
    const char* path;
  } cases[] = {{"Crate", "objects\\Crate"},
               {"objects\\Crate", "objects\\Crate"},
               {"OBJECTS\\Crate", "OBJECTS\\Crate"},
               {"..\\Config.sqc", ""},
               {"objects\\..\\x", ""},
               {"C:\\x", ""},
               {"\\x", ""},
               {"Actors\\objects\\x", ""},
               {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(ObjectFilePath(c.name), c.path) << c.name;
}

TEST_F(SceneObjectTest, MadeFromTheirFilesWithIdsAndLooks) {
  SceneObject* crate = LoadWorldObject(-1, "Crate", At(1, 0, 2), false, true);
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->m_Id, 1);
  EXPECT_EQ(crate->health, 40.0f);
  EXPECT_EQ(crate->initialHealth, 100.0f);
  EXPECT_EQ(crate->damageState, 0);  // no look change at creation
  // 20 of 100 lies below the limit of 25, so the look jumps from 0 straight to 2 once it is
  // updated.
  crate->health = 20;
  crate->UpdateDamageState();
  EXPECT_EQ(crate->damageState, 2);
  SceneObject* given = LoadWorldObject(42, "objects\\Barrel", At(0, 0, 0), false, true);
  ASSERT_NE(given, nullptr);
  EXPECT_EQ(given->secondaryName, "Lid");
  SceneObject* loose = LoadWorldObject(-1, "Crate", At(0, 0, 0), false, false);
  ASSERT_NE(loose, nullptr);
  // The given id 42 raised the counter, so the next automatic id is 43. An unregistered object
  // uses up an id too.
  EXPECT_EQ(loose->m_Id, 43);
  EXPECT_EQ(LoadWorldObject(-1, "Missing", At(0, 0, 0), false, true), nullptr);
  EXPECT_EQ(LoadWorldObject(-1, "..\\Crate", At(0, 0, 0), false, true), nullptr);
  EXPECT_EQ(SceneObjects().size(), 2u);
  EXPECT_EQ(FindSceneObject(43), nullptr);  // not registered: not in the list
  // It is not in the list, so DestroyAllSceneObjects in TearDown would not reach it.
  delete loose;
}

TEST_F(SceneObjectTest, SaveSectionRoundTripsAndStopsAtTheNextSection) {
  SceneObject* a = LoadWorldObject(-1, "Crate", At(1, 0, 2), false, true);
  SceneObject* b = LoadWorldObject(1234567, "Barrel", At(-3, 0, 4), false, true);
  SceneObject* strategic = LoadWorldObject(10500, "Crate", At(0, 0, 0), false, true);
  ASSERT_TRUE(a && b && strategic);
  ASSERT_EQ(a->m_Id, 1);
  // This type keeps the object out of the save; its id 10500 was picked so that the text can be
  // searched for it.
  strategic->scType = 2;
  a->health = 50;
  std::string text;
  {
    TextWriter w(&text);
    SaveSceneObjects(w);
    w.Close();
  }
  EXPECT_NE(text.find("1234567"), std::string::npos);  // an integer, not 1.23457e+06
  EXPECT_EQ(text.find("10500"), std::string::npos);    // the strategic map's own are not saved
  // With the list emptied and the counter at zero, whatever is found afterwards must come from the
  // text.
  DestroyAllSceneObjects();
  gSceneObjectMaxId = 0;
  {
    TextReader r(text.data(), text.size(), false);
    SerializeSceneObjects(r);
  }
  ASSERT_EQ(SceneObjects().size(), 2u);
  SceneObject* back = FindSceneObject(1);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->health, 50.0f);
  // Unlike creation, loading brings the look up to date: 50 lies between 25 and 60 of the crate's
  // 100.
  EXPECT_EQ(back->damageState, 1);
  EXPECT_EQ(back->m_Position.z, 2.0f);
  EXPECT_EQ(back->fileName, "Crate");
  EXPECT_NE(FindSceneObject(1234567), nullptr);
  EXPECT_EQ(gSceneObjectMaxId, 1234567);

  // A count larger than the records stops at the next section, the counter still read.
  DestroyAllSceneObjects();
  // Count says 3 but only two records follow, and the second lacks the type and file name needed
  // to make an object.
  const std::string shortSection =
      "MaxID 77 Count 3 UID 5 SCType 0 \"Crate\" Health 90 XForm 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 Pos 0 0 0 "
      "UID 9 Health 10 XForm 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 Pos 0 0 0 m_Objects 0";
  TextReader r(shortSection.data(), shortSection.size(), false);
  SerializeSceneObjects(r);
  EXPECT_EQ(SceneObjects().size(), 1u);  // record 9 had no object to go onto: read and dropped
  // Taken from MaxID as written, although the highest id restored is 5.
  EXPECT_EQ(gSceneObjectMaxId, 77);
  // The next section's name must still be unread, or whoever reads that section would start one
  // token too late.
  EXPECT_EQ(r.ReadToken(), "m_Objects");

  // An id no integer holds restores nothing, and the records after it still read.
  DestroyAllSceneObjects();
  // 1e30 is far beyond int, and C++ leaves such a conversion undefined, so the id has to be
  // refused before it is converted. The rest of its record is still consumed, which keeps the
  // reader in step for record 2.
  const std::string hugeId =
      "MaxID 3 Count 2 UID 1e30 SCType 0 \"Crate\" Health 90 XForm 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 Pos 0 0 0 "
      "UID 2 SCType 0 \"Crate\" Health 30 XForm 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 Pos 0 0 0";
  TextReader huge(hugeId.data(), hugeId.size(), false);
  SerializeSceneObjects(huge);
  ASSERT_EQ(SceneObjects().size(), 1u);
  EXPECT_EQ(SceneObjects()[0]->m_Id, 2);
}

// ---- damage ----

// Objects whose models are boxes 0.9 wide and high, standing on their base.
class SceneObjectBoxTest : public SceneObjectTest {
 protected:
  static constexpr float kHalf = 0.45f;
  void SetUp() override {
    // The base must run first: it makes the temporary folder that the models are written to. All
    // three looks get a model, since a change of damage state moves from one to the next.
    SceneObjectTest::SetUp();
    for (const char* name : {"Crate", "CrateHit", "CrateWreck"})
      objtest::WriteBoxModel(name, {-kHalf, 0, -kHalf}, {kHalf, 2 * kHalf, kHalf});
    plat::fs::InvalidateCache();
  }
};

TEST_F(SceneObjectBoxTest, ImpactsDamageChangeLooksAndDestroy) {
  // Crate: initial health 100, armour 0.5. With mass 1000 g and coefficients
  // 1 + 1 the damage is v^2 / 4 times a random 0.6 .. 1.
  struct Case {
    // The impact speed is speed - loss x distance. In the fourth case 30 - 2 x (15 - sqrt(70)) = 2
    // x sqrt(70) = sqrt(280), the same hit as in the third. In the second it is 20 - 30 = -10,
    // which must count as zero, as its square would do damage.
    float health, speed, loss, distance;
    int state;  // -1: destroyed
    // Bounds on the health left, since the damage is random. 280 / 4 = 70 times 0.6 .. 1 takes 42
    // to 70 from 100 and leaves 30 to 58; 120 / 4 = 30 takes 18 to 30 from 40 and leaves 10 to 22.
    // Each range stays within one look, so the expected state does not depend on the draw.
    float lo, hi;
  } cases[] = {
      {100, 20, 1, 20, 0, 100, 100},              // spent on the way: no damage
      {100, 20, 1, 30, 0, 100, 100},              // below nothing is still nothing
      {100, std::sqrt(280.0f), 0, 0, 1, 30, 58},  // 70 at most: the first damaged look
      {100, 30, 2, 15 - std::sqrt(70.0f), 1, 30, 58},
      {40, std::sqrt(120.0f), 0, 0, 2, 10, 22},  // 30 at most: the second look
      {40, 100, 0, 0, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SceneObject* o = LoadWorldObject(-1, "Crate", At(0, 0, 0), false, true);
    ASSERT_NE(o, nullptr);
    // Replaces the 40 from the file; the initial health of 100 stays and remains the measure for
    // the looks.
    o->health = c.health;
    ImpactFacts f;
    f.speedFactor = 1;
    f.speedLoss = c.loss;
    f.mass = 1000;
    f.coef[0] = f.coef[1] = 1;
    // Copied before the hit, because a destroyed object is gone when TakeImpact returns. From then
    // on it may only be looked up by id.
    const int id = o->m_Id;
    const bool destroyed = o->TakeImpact(nullptr, c.speed, f, c.distance);
    EXPECT_EQ(destroyed, c.state < 0) << c.speed;
    EXPECT_EQ(FindSceneObject(id) == nullptr, c.state < 0) << c.speed;
    // The pointer must not be used after a destroying hit.
    if (destroyed) continue;
    EXPECT_EQ(o->damageState, c.state) << c.speed;
    EXPECT_GE(o->health, c.lo) << c.speed;
    EXPECT_LE(o->health, c.hi) << c.speed;
    DestroySceneObject(o);
  }
}

TEST_F(SceneObjectBoxTest, ABlastOfASourceThatDoesNoHarmOnlyPushes) {
  SceneObject* o = LoadWorldObject(-1, "Crate", At(0, 0, 0), false, true);
  ASSERT_NE(o, nullptr);
  ExplosionWave wave;
  // One unit along x from the crate's middle, so outside the box, whose side is at 0.45.
  wave.Center = {1, 0.2f, 0};
  const float b = o->OnBlast(wave, 200);
  EXPECT_GT(b, 0);
  EXPECT_LT(b, 1000000.0f);
  // Still the health from the file, while the active physics below shows that the push did arrive.
  EXPECT_EQ(o->health, 40.0f);
  EXPECT_TRUE(o->m_PhysicsActive);
}

// ---- navigation marks on the demo level ----

class SceneObjectMarksTest : public SceneObjectBoxTest {
 protected:
  void SetUp() override {
    const LevelMembers& demo = DemoMembers();  // baked before the fixture leaves the source tree
    SceneObjectBoxTest::SetUp();
    // The world must be loaded and current before a test loads an object, since the object's marks
    // go into this world's graph.
    ASSERT_TRUE(world_.Load(demo));
    SetCurrentCollisionWorld(&world_);
  }
  void TearDown() override {
    // Objects go while the world is still current, because destroying them takes their marks out
    // of its graph. The pointer is cleared next, as the world is a member of this fixture.
    DestroyAllSceneObjects();
    SetCurrentCollisionWorld(nullptr);
    SceneObjectBoxTest::TearDown();
  }
  // The edge between the level marks nearest to two points.
  NavEdge* LinkBetween(const Vec3& a, const Vec3& b) {
    NavMark* ma = world_.FindNearestMark(a, 1, 1.0f);
    NavMark* mb = world_.FindNearestMark(b, 1, 1.0f);
    // Two points that resolve to the same mark have no edge between them.
    if (!ma || !mb || ma == mb) return nullptr;
    return world_.m_Graph->FindEdge(world_.m_Graph->FindNodeOfMark(ma), world_.m_Graph->FindNodeOfMark(mb));
  }
  // An edge counts as closed only when all bits of the slot mask are set; some of them alone leave
  // it open.
  static bool Closed(const NavEdge* e) { return (e->flags & neSlotMask) == neSlotMask; }
  // The four marks stand half a unit out from the box's bottom corners.
  void ExpectMarksAround(const SceneObject& o, const Vec3& centre) {
    // 0.45 + 0.5 = 0.95 from the centre along both x and z. Absolute differences let one check
    // serve all four corners.
    const float d = kHalf + 0.5f;
    int found = 0;
    for (NavMark* m : o.marks) {
      ASSERT_NE(m, nullptr);
      const Vec3 c = m->Centre(world_.m_MarkScale);
      EXPECT_NEAR(std::fabs(c.x - centre.x), d, 1e-4f);
      EXPECT_NEAR(std::fabs(c.z - centre.z), d, 1e-4f);
      EXPECT_NEAR(c.y, centre.y, 1e-4f);
      NavNode* n = world_.m_Graph->FindNodeOfMark(m);
      ASSERT_NE(n, nullptr);
      // The last two places of the graph are kept apart, here and in the loop after destruction
      // below; an object's marks must come before them.
      EXPECT_LT(n->index, world_.m_Graph->m_Count - 2);
      // The search at a mark's own place must return that mark. Two marks on one corner would
      // yield the same answer twice, so a total of four also shows that the corners differ.
      found += world_.FindNearestMark(c, 1, 0.01f) == m;
      int levelLinks = 0;
      for (NavEdge* e = n->edges; e; e = e->next) {
        const bool own = std::find(std::begin(o.marks), std::end(o.marks), e->target->mark) != std::end(o.marks);
        levelLinks += !own;
        // Only the corners beside it: the way to the far corner crosses the box.
        if (own) {
          // Neighbouring corners are 2 x 0.95 = 1.9 apart and opposite ones about 2.69, so the
          // limit of 1.91 rejects the diagonal.
          EXPECT_LT(Vec3Distance(e->target->mark->Centre(), c), 2 * d + 0.01f);
        }
      }
      // A mark linked only to its own object's marks would be cut off from the level's paths.
      EXPECT_GT(levelLinks, 0);
    }
    EXPECT_EQ(found, 4);
  }
  HeadlessWorld world_;
};

TEST_F(SceneObjectMarksTest, MarksStandAroundTheObjectAndLinksThroughItCloseUntilItIsGone) {
  const Vec3 at{-10, 0, 0};
  const int count = world_.m_Graph->m_Count;
  // The points lie 0.6 to either side of the centre, beyond the box's 0.45, so the edge between
  // them runs through the crate. The other pair is the same one shifted 6 units along z, clear of
  // it.
  NavEdge* through = LinkBetween(at + Vec3(-0.6f, 0.2f, 0), at + Vec3(0.6f, 0.2f, 0));
  NavEdge* away = LinkBetween(at + Vec3(-0.6f, 0.2f, 6), at + Vec3(0.6f, 0.2f, 6));
  ASSERT_TRUE(through && away);
  ASSERT_FALSE(Closed(through));

  SceneObject* o = LoadWorldObject(-1, "Crate", At(at.x, at.y, at.z), true, true);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(world_.m_Graph->m_Count, count + 4);
  ExpectMarksAround(*o, at);
  EXPECT_TRUE(Closed(through));
  EXPECT_FALSE(Closed(away));
  EXPECT_EQ(o->building, 0);

  DestroySceneObject(o);
  EXPECT_EQ(world_.m_Graph->m_Count, count);
  EXPECT_FALSE(Closed(through));
  // Removal must leave no holes among the level's own nodes.
  for (int i = 0; i < count - 2; ++i) ASSERT_NE(world_.m_Graph->m_Nodes[i], nullptr);
}

TEST_F(SceneObjectMarksTest, MarksFollowAnObjectThatABlastMoved) {
  const Vec3 at{-10, 0, 0}, moved{-7, 0, 0};
  const int count = world_.m_Graph->m_Count;
  SceneObject* o = LoadWorldObject(-1, "Crate", At(at.x, at.y, at.z), true, true);
  ASSERT_NE(o, nullptr);
  NavEdge* before = LinkBetween(at + Vec3(-0.6f, 0.2f, 0), at + Vec3(0.6f, 0.2f, 0));
  NavEdge* after = LinkBetween(moved + Vec3(-0.6f, 0.2f, 0), moved + Vec3(0.6f, 0.2f, 0));
  ASSERT_TRUE(before && after);
  ASSERT_TRUE(Closed(before));
  ASSERT_FALSE(Closed(after));
  ASSERT_GE(o->ApplyBlast(at - Vec3(1, -0.2f, 0), 100), 0);
  // Where the push brought it to rest.
  o->Translate(moved - at, moved - at, moved - at);
  // Coming to rest is what moves the marks. The count must stay at four extra: the old marks
  // leave, their closed edge opens again, and the new ones close the edge at the new place.
  o->Stop(false);
  EXPECT_EQ(world_.m_Graph->m_Count, count + 4);
  ExpectMarksAround(*o, moved);
  EXPECT_FALSE(Closed(before));
  EXPECT_TRUE(Closed(after));
}

TEST_F(SceneObjectMarksTest, ASavedObjectGetsItsMarksWhereItWasSaved) {
  const Vec3 at{-10, 0, 0};
  const int count = world_.m_Graph->m_Count;
  ASSERT_NE(LoadWorldObject(-1, "Crate", At(at.x, at.y, at.z), true, true), nullptr);
  std::string text;
  {
    TextWriter w(&text);
    SaveSceneObjects(w);
    w.Close();
  }
  DestroyAllSceneObjects();
  // The object's marks are gone with it, so the four counted after loading were made anew from the
  // saved position.
  EXPECT_EQ(world_.m_Graph->m_Count, count);
  TextReader r(text.data(), text.size(), false);
  SerializeSceneObjects(r);
  ASSERT_EQ(SceneObjects().size(), 1u);
  EXPECT_EQ(world_.m_Graph->m_Count, count + 4);
  ExpectMarksAround(*SceneObjects()[0], at);
}

}  // namespace

// A crate by a gap in the ground: its marks link the marks around it on its
// own side only (the swept box would pass over the gap; the step rule of the
// baker refuses it).
class SceneObjectGapTest : public SceneObjectBoxTest {
 protected:
  void SetUp() override {
    SceneObjectBoxTest::SetUp();
    // The ground stops at x 0 and starts again at 1.2. Marks about 1 apart stand on both sides,
    // near enough that only the missing ground keeps them from being linked.
    const std::string text = R"(
Name "Gap"
Dim 64
Building 0
  Storey 0
  Floor  Name "West"  Min -10 -10  Max 0 10  Material "Ground"  End
  Floor  Name "East"  Min 1.2 -10  Max 10 10  Material "Ground"  End
End
Marks  Spacing 1.0  Area -9 -9 9 9  End
)";
    level::LevelDesc desc;
    std::string error;
    ASSERT_TRUE(level::ParseLevelDesc({text.begin(), text.end()}, "gap.txt", desc, error)) << error;
    level::BakeOptions options;
    options.lighting = false;
    options.scene = false;
    LevelMembers members;
    ASSERT_TRUE(level::BakeLevel(desc, options, members, error)) << error;
    ASSERT_TRUE(world_.Load(members));
    SetCurrentCollisionWorld(&world_);
  }
  void TearDown() override {
    DestroyAllSceneObjects();
    SetCurrentCollisionWorld(nullptr);
    SceneObjectBoxTest::TearDown();
  }
  HeadlessWorld world_;
};

TEST_F(SceneObjectGapTest, MarksAreNotLinkedAcrossAGapInTheGround) {
  // Marks stand across the gap within a step of the crate's.
  int across = 0;
  // Makes sure that there are marks just beyond the gap to link to; without them the final check
  // for no eastern links would pass for nothing.
  for (CPList* l = world_.m_Marks; l; l = l->next) {
    const Vec3 c = l->mark->Centre(world_.m_MarkScale);
    across += c.x > 1.2f && c.x < 2.4f && std::fabs(c.z) < 1.0f;
  }
  ASSERT_GT(across, 0);
  // Its east corners' marks stand at the gap's edge (x 0).
  SceneObject* o = LoadWorldObject(-1, "Crate", At(-0.95f, 0, 0), true, true);
  ASSERT_NE(o, nullptr);
  ASSERT_TRUE(o->HasMarks());
  int west = 0, east = 0;
  for (NavMark* m : o->marks) {
    NavNode* n = world_.m_Graph->FindNodeOfMark(m);
    ASSERT_NE(n, nullptr);
    for (NavEdge* e = n->edges; e; e = e->next) {
      // The limit of 1.1 lies inside the gap, so a target on the east floor counts as east. The
      // crate's own marks, at x -1.9 and 0, count as west.
      const float x = e->target->mark->Centre(world_.m_MarkScale).x;
      (x > 1.1f ? east : west) += 1;
    }
  }
  EXPECT_GT(west, 0);
  EXPECT_EQ(east, 0);
}
