// The demo level as the demo folder's build baked it from its description,
// loaded as the game loads it:
// what the description holds is what the world has, the triangles in the
// grid are the shown meshes', and a new visit finds doors and lamps as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "collision/CollideTri.h"
#include "collision/CollisionObject.h"
#include "core/Log.h"
#include "core/Scrambler.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "level/LevelDesc.h"
#include "models/MeshObject.h"
#include "objects/LevelPhysics.h"
#include "objects/WorldObject.h"
#include "packages/PackWriter.h"
#include "packages/Package.h"
#include "support/DemoFolder.h"
#include "world/Fragile.h"
#include "world/LightManager.h"
#include "world/LightmapCompose.h"
#include "world/World.h"
#include "world/WorldTestSupport.h"

namespace {

struct Expected {
  int twoStates = 0, panes = 0, lamps = 0, switches = 0;
  std::map<std::string, std::string> questEvents;  // object name -> the event its use raises
};

// Places the demo folder's baked data/levels/DEMO into the current folder as
// Media.pack\DEMO (baking it again with its lighting is dear under the
// sanitizers), with what its description says it holds.
Expected PlaceDemo() {
  level::LevelDesc desc;
  std::string error;
  EXPECT_TRUE(level::ReadLevelDesc((sqtest::SourceDir() / "data/levels/DEMO/level.txt").string(), desc, error))
      << error;
  Expected e;
  for (const level::Block& b : desc.blocks) {
    if (b.kind == level::Kind::Pane) ++e.panes;
    if (!b.event.empty()) e.questEvents[b.name] = b.event;
    for (const level::Opening& o : b.openings) {
      if (o.type != level::Opening::kWindow) ++e.twoStates;
      if (o.type == level::Opening::kWindow && o.glazed) ++e.panes;
    }
  }
  std::set<std::string> switches;
  for (const level::LampSpec& l : desc.lamps) {
    ++e.lamps;
    if (!l.switchObject.empty()) switches.insert(l.switchObject);
  }
  e.switches = int(switches.size());
  // Which materials are glass.
  std::filesystem::create_directories("INI");
  std::string matdesc = sqtest::ReadFile(sqtest::SourceDir() / "data/game/INI/matdesc");
  ScrambleBytes(matdesc.data(), matdesc.size(), kDataFileScrambleState);
  sqtest::WriteFile("INI/matdesc", matdesc);
  std::filesystem::create_directories("Media.pack");
  const auto& demo = sqtest::DemoFolder();
  EXPECT_TRUE(demo.ok) << demo.error;
  for (const char* part : {"DEMO.sqi", "DEMO.sqp"})
    std::filesystem::copy_file(demo.game / "Media.pack" / part, std::filesystem::path("Media.pack") / part);
  return e;
}

class WorldLoadTest : public wtest::WorldTest {
 protected:
  void SetUp() override {
    wtest::WorldTest::SetUp();
    expected_ = PlaceDemo();
    if (WithTextures()) {
      const auto& demo = sqtest::DemoFolder();
      for (const char* part : {"media1.sqi", "media1.sqp"}) std::filesystem::copy_file(demo.game / part, part);
      OpenMediaPackages();
    }
    gLightManager = new LightManager;
    world_ = World::Load("Media.pack\\DEMO", -1);
    ASSERT_NE(world_, nullptr);
  }
  void TearDown() override {
    SetCurrentWorld(nullptr);
    delete world_;
    delete gLightManager;
    gLightManager = nullptr;
    ForgetBrokenWindowTextures();
    if (WithTextures()) CloseMediaPackages();
    wtest::WorldTest::TearDown();
  }
  // The level's pictures from the demo folder's media package (their alpha).
  virtual bool WithTextures() const { return false; }

  // Every triangle of the grid's lists, once.
  std::set<CollideTri*> GridTriangles() const {
    std::set<CollideTri*> all;
    for (int x = 0; x < World::kGrid; ++x)
      for (int z = 0; z < World::kGrid; ++z)
        for (const World::TriList& l : world_->m_Grid[x][z].lists)
          for (int i = 0; i < l.count; ++i)
            if (l.slots[i]) all.insert(l.slots[i]);
    return all;
  }

  Expected expected_;
  World* world_ = nullptr;
};

TEST_F(WorldLoadTest, HoldsWhatItsDescriptionSays) {
  EXPECT_EQ(int(world_->m_TwoStates.size()), expected_.twoStates);
  EXPECT_EQ(int(world_->m_Fragile.size()), expected_.panes);
  EXPECT_EQ(int(world_->m_Lights.Items().size()), expected_.lamps);
  EXPECT_EQ(int(world_->m_SwitchLights.size()), expected_.switches);
  ASSERT_FALSE(expected_.questEvents.empty()) << "the demo level has no quest object";
  EXPECT_EQ(world_->m_QuestEventOf.size(), expected_.questEvents.size());
  for (const auto& [mesh, event] : world_->m_QuestEventOf) EXPECT_EQ(expected_.questEvents[mesh->name], event);
  EXPECT_FALSE(world_->m_Roots.empty());
  ASSERT_TRUE(world_->HasCollision());

  // The grid holds the shown state of each door only, and each triangle's
  // owner is a mesh of the level.
  const std::set<CollideTri*> grid = GridTriangles();
  const std::set<const void*> objects(world_->m_Objects.begin(), world_->m_Objects.end());
  std::set<const void*> owners;
  for (CollideTri* t : grid) {
    ASSERT_NE(t->owner, nullptr);
    EXPECT_TRUE(objects.count(t->owner)) << "a grid triangle belongs to no level mesh";
    owners.insert(t->owner);
  }
  for (std::size_t i = 0; i < world_->m_TwoStates.size(); ++i) {
    const MeshObject* first = world_->m_TwoStateObjects[i];
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->m_Twin, nullptr) << "door " << i << " has no second state";
    EXPECT_TRUE(owners.count(first)) << "door " << i;
    EXPECT_FALSE(owners.count(first->m_Twin)) << "door " << i << "'s open state is in the grid";
  }

  // Opening a door swaps the states in the grid.
  ASSERT_TRUE(world_->SwitchObjectState(0, false, false));
  const std::set<CollideTri*> opened = GridTriangles();
  bool openIn = false, shutIn = false;
  for (CollideTri* t : opened) {
    openIn |= t->owner == world_->m_TwoStateObjects[0]->m_Twin;
    shutIn |= t->owner == world_->m_TwoStateObjects[0];
  }
  EXPECT_TRUE(openIn);
  EXPECT_FALSE(shutIn);
}

TEST_F(WorldLoadTest, ANewVisitFindsDoorAndLampAsTheyWere) {
  ASSERT_FALSE(world_->m_TwoStates.empty());
  ASSERT_FALSE(world_->m_Lights.Items().empty());
  const int group = world_->m_Lights.Items()[0].light ? world_->m_Lights.Items()[0].light->group : -1;
  LightSource* lamp = gLightManager->FindByGroup(group);
  ASSERT_NE(lamp, nullptr);

  ASSERT_TRUE(world_->SwitchObjectState(0, false, false));
  gLightManager->BreakLight(lamp, true);
  EXPECT_TRUE(lamp->IsBroken());

  world_->Unload();
  EXPECT_EQ(world_->m_TwoStates[0].state, 0);
  LightSource* again = gLightManager->FindByGroup(group);
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->IsBroken());
}

// Every pane of the baked level holds glass that a hit breaks out of the
// grid, and a new visit puts it back.
TEST_F(WorldLoadTest, EveryPaneBreaksAndANewVisitMendsIt) {
  ASSERT_FALSE(world_->m_Fragile.empty());
  auto inGrid = [&](const FragileObject* f) {
    int n = 0;
    for (CollideTri* t : GridTriangles()) n += t->owner == f->object;
    return n;
  };
  std::vector<int> before;
  for (FragileObject* f : world_->m_Fragile) {
    ASSERT_FALSE(f->records.empty()) << f->object->name << " has no glass to break";
    before.push_back(inGrid(f));
    EXPECT_GT(before.back(), 0);
  }
  for (FragileObject* f : world_->m_Fragile) {
    f->HitAll(0.7f);
    EXPECT_EQ(f->BrokenCount(), int(f->records.size())) << f->object->name;
    EXPECT_EQ(inGrid(f), 0) << f->object->name << ": broken glass still stops bodies";
  }
  world_->Unload();
  for (std::size_t i = 0; i < world_->m_Fragile.size(); ++i) {
    EXPECT_EQ(world_->m_Fragile[i]->BrokenCount(), 0);
    EXPECT_EQ(inGrid(world_->m_Fragile[i]), before[i]);
  }
}

// The collision answers the level's meshes give: a door's lock and the box
// of the state shown, the hedge that lets bodies through, and the wire
// fence's texture that is clear between its wires.
class WorldLoadTexturedTest : public WorldLoadTest {
 protected:
  bool WithTextures() const override { return true; }
};

TEST_F(WorldLoadTexturedTest, MeshesAnswerTheCollisionQueries) {
  ASSERT_FALSE(world_->m_TwoStates.empty());
  const MeshObject* shut = world_->m_TwoStateObjects[0];
  Vec3 mn, mx;
  ASSERT_TRUE(world_->SwitchObjectBox(0, mn, mx));
  EXPECT_EQ(mn, shut->m_BoxMin);
  EXPECT_EQ(mx, shut->m_BoxMax);
  ASSERT_TRUE(world_->SwitchObjectState(0, false, false));
  ASSERT_TRUE(world_->SwitchObjectBox(0, mn, mx));
  EXPECT_EQ(mn, shut->m_Twin->m_BoxMin);
  EXPECT_FALSE(world_->SwitchObjectBox(-1, mn, mx));
  EXPECT_FALSE(world_->SwitchObjectBox(world_->SwitchCount(), mn, mx));
  EXPECT_EQ(world_->SwitchLocked(0), world_->m_TwoStates[0].blocked);
  EXPECT_EQ(world_->SwitchLocked(world_->SwitchCount()), 0);

  const MeshObject* hedge = nullptr;
  const MeshObject* fence = nullptr;
  for (const MeshObject* m : world_->m_Objects) {
    if (m && m->name.find("Hedge") != std::string::npos) hedge = m;
    if (m && m->name.find("South fence") != std::string::npos) fence = m;
  }
  ASSERT_NE(hedge, nullptr);
  EXPECT_TRUE(hedge->passable);
  ASSERT_NE(fence, nullptr);

  // Points spread over every fence triangle: the wires stop a line, the
  // gaps let it through.
  int clear = 0, solid = 0;
  for (CollideTri* t : GridTriangles()) {
    if (t->owner != fence) continue;
    Point2 uv[3];
    AlphaPlane alpha;
    ASSERT_TRUE(fence->GetFaceTexture(t->face, uv, alpha));
    ASSERT_NE(alpha.alpha, nullptr) << "the fence's texture has no alpha";
    for (int i = 1; i < 16; ++i)
      for (int j = 1; i + j < 16; ++j) {
        const float a = float(i) / 16, b = float(j) / 16;
        const Vec3 p = *t->c0 + (*t->c1 - *t->c0) * a + (*t->c2 - *t->c0) * b;
        (t->IsSeeThroughAt(p) ? clear : solid) += 1;
      }
  }
  EXPECT_GT(clear, 0);
  EXPECT_GT(solid, 0);
  // A face the mesh does not have gives nothing.
  Point2 uv[3];
  AlphaPlane alpha;
  EXPECT_FALSE(fence->GetFaceTexture(-1, uv, alpha));
  EXPECT_FALSE(fence->GetFaceTexture(1 << 20, uv, alpha));
}

// The physics step on the level with its scene meets the level's fragile
// objects: a body's hits gather on all the glass of its object.
TEST_F(WorldLoadTest, BodiesAndShotsBreakTheLevelsGlassByItsDamage) {
  LevelPhysics physics(*world_);
  ASSERT_EQ(&physics.Glass(), world_->Glass());
  FragileObject* pane = world_->m_Fragile.front();
  ASSERT_FALSE(pane->records.empty());
  const CollideTri* tri = pane->records.front().tri;
  WorldObject body(1, (pane->object->m_BoxMin + pane->object->m_BoxMax) * 0.5f, nullptr, false, 0, false);
  body.InitPhysics(0.1f, true);  // 0.3 a hit
  for (int hit = 1; hit <= 3; ++hit) {
    EXPECT_EQ(physics.BreakOnImpact(tri, &body, tri->c0 ? *tri->c0 : Vec3(), 4), hit == 3) << hit;
    EXPECT_EQ(pane->BrokenCount(), hit == 3 ? int(pane->records.size()) : 0) << hit;
  }
  EXPECT_TRUE(physics.IsBroken(tri));
  EXPECT_EQ(physics.BrokenPaneCount(), 1);
  // Another pane: one shot.
  ASSERT_GE(world_->m_Fragile.size(), 2u);
  FragileObject* other = world_->m_Fragile[1];
  EXPECT_TRUE(physics.BulletHitsGlass(other->records.front().tri, ShotLine{}));
  EXPECT_EQ(other->BrokenCount(), int(other->records.size()));
  // A shot's mark stays with the triangle it hit.
  WorldGlass& glass = *world_->Glass();
  FragileObject* third = world_->m_Fragile.back();
  glass.AttachDecal(third->records.front().tri, 12);
  EXPECT_EQ(third->records.front().decals, std::vector<int>{12});
  world_->Unload();
  EXPECT_EQ(pane->BrokenCount(), 0);
  EXPECT_FALSE(physics.IsBroken(tri));
}

// The save game's two-state bytes: states, then "BlockedDoorsInfo" and the
// blocked bytes; a damaged list changes nothing.
TEST_F(WorldLoadTest, DoorStatesAndBlocksAreSavedAndReadBack) {
  const std::size_t n = world_->m_TwoStates.size();
  ASSERT_GE(n, 2u);
  ASSERT_TRUE(world_->SwitchObjectState(1, false, false));
  world_->m_TwoStates[0].blocked = 1;
  std::string saved;
  {
    TextWriter w(&saved);
    world_->SaveTwoStates(w);
    w.Close();
  }
  EXPECT_NE(saved.find("BlockedDoorsInfo"), std::string::npos);
  world_->Unload();
  world_->m_TwoStates[0].blocked = 0;
  // A level already played in: door 0 open, which the save has shut.
  ASSERT_TRUE(world_->SwitchObjectState(0, false, false));
  TextReader r(saved.data(), saved.size(), false);
  world_->LoadTwoStates(r);
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_EQ(world_->m_TwoStates[i].state, i == 1 ? 1 : 0) << i;
    EXPECT_EQ(world_->m_TwoStates[i].blocked, i == 0 ? 1 : 0) << i;
  }
  // The shown mesh of the switched door owns its triangles in the grid.
  EXPECT_EQ(world_->m_TwoStates[1].shown, world_->m_TwoStateObjects[1]->secondState.get());
}

TEST(TwoStateBytes, ReadAsTheSaveWritesThem) {
  struct Case {
    const char* text;
    bool ok, hasBlocked;
    std::vector<std::uint8_t> states, blocked;
  };
  const Case cases[] = {
      {"0 1 0 BlockedDoorsInfo 1 0 0", true, true, {0, 1, 0}, {1, 0, 0}},
      {"0 1 1", true, false, {0, 1, 1}, {}},                               // an older save: no blocks
      {"0 7 0 BlockedDoorsInfo 0 0 0", true, true, {0, 1, 0}, {0, 0, 0}},  // any other than 0 is set
      {"0 1", false, false, {}, {}},                                       // too few
      {"0 1 BlockedDoorsInfo 0 0 0", false, false, {}, {}},                // the key where a state belongs
      {"0 x 1", false, false, {}, {}},
      {"0 1 0 BlockedDoorsInfo 1 -1 0", true, false, {0, 1, 0}, {}},  // blocks damaged: kept
      {"0 1 0 BlockedDoorsInfo 1", true, false, {0, 1, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TextReader r(c.text, std::strlen(c.text), false);
    TwoStateBytes b;
    EXPECT_EQ(ReadTwoStateBytes(r, 3, b), c.ok);
    EXPECT_EQ(b.states, c.states);
    EXPECT_EQ(b.hasBlocked, c.hasBlocked);
    EXPECT_EQ(b.blocked, c.blocked);
  }
}

}  // namespace

namespace {

std::vector<std::string> gLogged;
void KeepLine(const char* line, std::uint32_t) { gLogged.emplace_back(line); }

class DamagedMembersTest : public wtest::WorldTest {};

// A level whose Torch.ini promises more lamps than it holds and whose sun
// layer is cut to one byte: each says so once, naming the member, however
// often its page is composed.
TEST_F(DamagedMembersTest, EachCutMemberIsLoggedOnceWithWhatTheGameDoesInstead) {
  std::filesystem::create_directories("Media.pack");
  {
    PackWriter w("Media.pack\\CUT");
    const std::string torch = "Count 3\r\nOmni 1 2 3\r\n";
    w.Add("Torch.ini", reinterpret_cast<const std::uint8_t*>(torch.data()), torch.size(), 0);
    const std::uint8_t one = 2;
    w.Add(SunLayerName(0, 0), &one, 1, 0);
    ASSERT_TRUE(w.Finish()) << w.Error();
  }
  gLogged.clear();
  SetLogConsoleHook(KeepLine);
  World* world = World::Load("Media.pack\\CUT", -1);
  ASSERT_NE(world, nullptr);
  std::vector<std::uint8_t> texels(16 * 16 * 4);
  std::uint8_t states[kLightGroupCount] = {kGroupOn};
  const float ambient[3] = {};
  for (int round = 0; round < 3; ++round) {
    ComposeJob job;
    job.dim = 16;
    job.states = states;
    job.records = world->m_LightGroups;
    job.ambient = ambient;
    job.layers = world->m_Layers.get();
    ComposeLightmap(job, texels.data(), 16 * 4);
  }
  SetLogConsoleHook(nullptr);
  SetCurrentWorld(nullptr);
  delete world;
  int torchLines = 0, sunLines = 0;
  for (const std::string& l : gLogged) {
    if (l.find("Torch.ini") != std::string::npos) {
      ++torchLines;
      EXPECT_NE(l.find("Media.pack\\CUT: Torch.ini: Count 3 but the text ends after 1 records"), std::string::npos)
          << l;
    }
    if (l.find(SunLayerName(0, 0)) != std::string::npos) {
      ++sunLines;
      EXPECT_NE(l.find("is cut short; the rest of the page has no sunlight"), std::string::npos) << l;
    }
  }
  EXPECT_EQ(torchLines, 1);
  EXPECT_EQ(sunLines, 1);
}

}  // namespace
