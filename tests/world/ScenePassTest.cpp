// The frame's scene on small worlds built in place and drawn to the
// recording device: LOD and the flat pieces that sort behind, the
// always-last objects at the very end, the walk through portals (narrowed,
// edge-on, through an open door, in a loop), the buildings of the viewer's
// floor and its cut-away, the viewer itself, and the models drawn with the
// building their owner stands in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "collision/Portal.h"
#include "models/MeshObject.h"
#include "models/PreviewActor.h"
#include "models/SceneModel.h"
#include "platform/d3d/Mesh.h"
#include "render/RenderBatch.h"
#include "world/SceneFakes.h"
#include "world/World.h"
#include "world/WorldTestSupport.h"
#include "world/WorldTextures.h"

namespace d3d = plat::d3d;

namespace {

LevelGroup* Group(World& w, int b) {
  if (w.m_Groups.size() <= std::size_t(b)) w.m_Groups.resize(std::size_t(b) + 1);
  if (!w.m_Groups[std::size_t(b)]) w.m_Groups[std::size_t(b)] = std::make_unique<LevelGroup>();
  return w.m_Groups[std::size_t(b)].get();
}

// A level object of a box with one triangle at its centre, so that drawing
// it draws; its z bias marks it in the device's calls.
MeshObject* AddBox(World& w, int building, const Vec3& mn, const Vec3& mx, const char* name, int mark = 0) {
  auto* m = new MeshObject;
  m->name = name;
  m->m_BoxMin = mn;
  m->m_BoxMax = mx;
  m->UpdateBoxDerived();
  m->m_Group = building;
  m->zBias = mark;
  d3d::Mesh* mesh = nullptr;
  EXPECT_TRUE(d3d::Succeeded(d3d::Mesh::Create(1, 3, d3d::D3DXMESH_MANAGED, d3d::D3DFVF_XYZ, gRender.device, &mesh)));
  if (mesh) {
    const Vec3 c = (mn + mx) * 0.5f;
    float* v = nullptr;
    mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
    const float corners[9] = {c.x, c.y, c.z, c.x + 0.1f, c.y, c.z, c.x, c.y + 0.1f, c.z};
    std::memcpy(v, corners, sizeof corners);
    mesh->UnlockVertexBuffer();
    std::uint16_t* idx = nullptr;
    mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&idx));
    idx[0] = 0, idx[1] = 1, idx[2] = 2;
    mesh->UnlockIndexBuffer();
    std::uint32_t* attr = nullptr;
    mesh->LockAttributeBuffer(0, &attr);
    attr[0] = 0;
    mesh->UnlockAttributeBuffer();
    const d3d::AttributeRange range{0, 0, 1, 0, 3};
    mesh->SetAttributeTable(&range, 1);
  }
  m->mesh = mesh;
  m->subsetCount = 1;
  m->textures.assign(1, nullptr);
  m->texturePaths.assign(1, "");
  m->maskPaths.assign(1, "");
  m->materials.resize(1);
  m->subsetWords.assign(1, 0);
  Group(w, building)->AddObject(m);
  return m;
}

// A box of half size h around a point.
MeshObject* AddCube(World& w, int building, const Vec3& at, float h, const char* name, int mark = 0) {
  return AddBox(w, building, at - Vec3(h, h, h), at + Vec3(h, h, h), name, mark);
}

// A portal of a building: the square of half size h around `centre` across
// the view along z, facing -z (toward a camera in front of it).
PortalPlane* AddPortal(World& w, int building, int target, const Vec3& centre, float h,
                       const Vec3& normal = {0, 0, -1}) {
  auto* p = new PortalPlane;
  LevelGroup* g = Group(w, building);
  p->Init(g->portals);
  // Its sides: up, and across the normal in the ground plane.
  const Vec3 across = Vec3Normalize(Cross(Vec3(0, 1, 0), normal)) * h, up(0, h, 0);
  p->corners[0] = centre - across - up;
  p->corners[1] = centre + across - up;
  p->corners[2] = centre + across + up;
  p->corners[3] = centre - across + up;
  p->centre = centre;
  p->normal = normal;
  p->target = target;
  p->Update();
  g->portals = p;
  return p;
}

std::vector<std::string> Names(const std::vector<World::DrawItem>& list) {
  std::vector<std::string> out;
  for (const World::DrawItem& i : list)
    if (i.kind == 0 && i.mesh) out.push_back(i.mesh->name);
  return out;
}

class ScenePass : public wtest::WorldTest {
 protected:
  void SetUp() override {
    wtest::WorldTest::SetUp();
    World::CreateStateBlocks();
    wtest::LookFrom({0, 0, 0}, {0, 0, 1});
    gRender.realTimeStep = 0;
  }
  void TearDown() override {
    world_.Free();
    World::ReleaseStateBlocks();
    wtest::WorldTest::TearDown();
  }
  // Every level object the last frame drew, by name.
  std::vector<std::string> Drawn() const {
    std::vector<std::string> all = Names(world_.LastOpaque());
    for (const auto* l : {&world_.LastTrees(), &world_.LastTransparent()}) {
      const auto n = Names(*l);
      all.insert(all.end(), n.begin(), n.end());
    }
    return all;
  }
  bool WasDrawn(const std::string& name) const {
    const auto d = Drawn();
    return std::find(d.begin(), d.end(), name) != d.end();
  }
  float DistanceOf(const std::vector<World::DrawItem>& list, const std::string& name) const {
    for (const World::DrawItem& i : list)
      if (i.kind == 0 && i.mesh && i.mesh->name == name) return i.distance;
    ADD_FAILURE() << name << " is not in the list";
    return -1;
  }
  // The z biases the meshes were drawn with, in order (marks only).
  std::vector<int> MarksDrawn() const {
    std::vector<int> out;
    const std::string key = "SetRenderState ZBIAS ";
    for (const std::string& c : device_->calls)
      if (c.compare(0, key.size(), key) == 0 && c != key + "0") out.push_back(std::stoi(c.substr(key.size())));
    return out;
  }

  wtest::FakeScene scene_;
  World world_;
};

TEST_F(ScenePass, FlatPiecesSortBehindWhatStandsOnThemAndLodDropsFarObjects) {
  AddBox(world_, 0, {-50, -0.1f, 20}, {50, 0.1f, 120}, "floor");
  AddBox(world_, 0, {-50, -1, 20}, {50, 1, 120}, "slab");
  AddBox(world_, 0, {-50, -0.1f, 20}, {50, 0.1f, 120}, "glass floor")->alpha = 1;
  MeshObject* near = AddCube(world_, 0, {0, 0, 49.9f + 0.5f}, 0.5f, "inside its LOD");
  MeshObject* far = AddCube(world_, 0, {0, 0, 50.1f + 0.5f}, 0.5f, "beyond its LOD");
  near->lodDistanceSq = far->lodDistanceSq = 50.0f * 50.0f;
  world_.Render();
  EXPECT_FLOAT_EQ(DistanceOf(world_.LastOpaque(), "floor"), 50);
  EXPECT_FLOAT_EQ(DistanceOf(world_.LastOpaque(), "slab"), 20);
  EXPECT_FLOAT_EQ(DistanceOf(world_.LastTransparent(), "glass floor"), 20);
  EXPECT_TRUE(WasDrawn("inside its LOD"));
  EXPECT_FALSE(WasDrawn("beyond its LOD"));
  // Near to far: the slab at 20 before the floor at 50.
  const auto opaque = Names(world_.LastOpaque());
  EXPECT_LT(std::find(opaque.begin(), opaque.end(), "slab"), std::find(opaque.begin(), opaque.end(), "floor"));
}

TEST_F(ScenePass, AlwaysLastObjectsAreDrawnAfterEveryTransparentObjectQuadAndBatch) {
  AddCube(world_, 0, {0, 0, 10}, 0.5f, "near glass", 1)->alpha = 1;
  AddCube(world_, 0, {1, 0, 40}, 0.5f, "far glass", 2)->alpha = 1;
  AddCube(world_, 0, {-1, 0, 5}, 0.5f, "last", 3)->alwaysLast = 1;
  AddCube(world_, 0, {0, -1, 30}, 0.5f, "wall", 4);
  WorldQuadQueue::AddScaled(LoadWorldTexture("bmp\\MissingTexture.bmp"), {0, 0, 60}, 1, false);
  const LineVertex3D line[2] = {{0, 0, 2, 0xFFFFFFFFu}, {0, 1, 2, 0xFFFFFFFFu}};
  QueueLineBatch3D(line, 2, d3d::D3DPT_LINELIST, false, false);
  device_->ClearLog();
  world_.Render();
  const auto& t = world_.LastTransparent();
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t.back().mesh ? t.back().mesh->name : "", "last");
  EXPECT_FLOAT_EQ(t.back().distance, -1.0f);
  // Far to near before it: the quad at 60, the far glass, the near glass, the batch at 2.
  EXPECT_EQ(t[0].kind, 2);
  EXPECT_EQ(Names({t[1], t[2]}), (std::vector<std::string>{"far glass", "near glass"}));
  EXPECT_EQ(t[3].kind, 3);
  // On the device: the opaque wall first, the always-last object at the very end.
  EXPECT_EQ(MarksDrawn(), (std::vector<int>{4, 2, 1, 3}));
  ASSERT_FALSE(device_->draws.empty());
  const auto& lastDraw = device_->draws.back();
  ASSERT_GE(lastDraw.vertices.size(), 12u);
  float x = 0;
  std::memcpy(&x, lastDraw.vertices.data(), 4);
  EXPECT_FLOAT_EQ(x, -1.0f);  // the always-last object's triangle
}

TEST_F(ScenePass, ABuildingIsSeenOnlyThroughItsPortalAndWithinThirtyUnitsOfIt) {
  AddCube(world_, 0, {0, -2, 5}, 0.5f, "yard");
  PortalPlane* window = AddPortal(world_, 0, 1, {0, 0, 10}, 1);
  AddCube(world_, 1, {0, 0, 20}, 0.25f, "through");
  AddCube(world_, 1, {8, 0, 20}, 0.25f, "beside");
  AddCube(world_, 1, {0, 0, 45}, 0.25f, "far");
  world_.Render();
  EXPECT_TRUE(WasDrawn("yard"));
  EXPECT_TRUE(WasDrawn("through"));
  EXPECT_FALSE(WasDrawn("beside"));  // in the camera's view, not in the window's
  EXPECT_FALSE(WasDrawn("far"));

  // A door linked to the window that stands open: the portal counts as at
  // the camera and reaches 500 units.
  world_.m_TwoStates.push_back(TwoStateEntry{});
  window->link = 0;
  world_.Render();
  EXPECT_FALSE(WasDrawn("far"));
  world_.m_TwoStates[0].state = 1;
  world_.Render();
  EXPECT_TRUE(WasDrawn("far"));
  EXPECT_FALSE(WasDrawn("beside"));

  // Turned away from the camera, the window shows nothing behind it.
  window->normal = {0, 0, 1};
  world_.Render();
  EXPECT_TRUE(WasDrawn("yard"));
  EXPECT_FALSE(WasDrawn("through"));
}

TEST_F(ScenePass, APortalSeenNearlyEdgeOnAddsOnlyTheAlwaysVisibleObjectsBehindIt) {
  // c = d . n = -0.1 at 10 units: between -(10 x 0.02 x 0.91 + 0.09) and 0.09.
  AddPortal(world_, 0, 1, {0, 0, 10}, 1, Vec3Normalize({0.995f, 0, -0.1f}));
  AddCube(world_, 1, {0, 0, 20}, 0.25f, "plain");
  AddCube(world_, 1, {0, 0, -20}, 0.25f, "always, behind the camera")->alwaysVisible = 1;
  world_.Render();
  EXPECT_FALSE(WasDrawn("plain"));
  EXPECT_TRUE(WasDrawn("always, behind the camera"));
}

TEST_F(ScenePass, APortalLoopEndsAndDrawsEachObjectOnce) {
  AddPortal(world_, 0, 1, {0, 0, 10}, 1);
  AddPortal(world_, 1, 2, {0, 0, 12}, 1);
  AddPortal(world_, 2, 1, {0, 0, 13}, 1);
  AddCube(world_, 1, {0, 0, 14}, 0.25f, "one");
  AddCube(world_, 2, {0.2f, 0, 15}, 0.25f, "two");
  world_.Render();
  const auto d = Drawn();
  EXPECT_EQ(std::count(d.begin(), d.end(), "one"), 1);
  EXPECT_EQ(std::count(d.begin(), d.end(), "two"), 1);
}

// A two-floor building that no portal shows: the camera sees it only when
// the viewer stands inside, and then not the floor above the viewer's.
class ViewerComplex : public ScenePass {
 protected:
  void SetUp() override {
    ScenePass::SetUp();
    MeshObject* ground = AddCube(world_, 1, {0, 0.5f, 20}, 0.5f, "ground floor");
    ground->complex = 0;
    ground->complexLevel = 0;
    MeshObject* upper = AddBox(world_, 1, {-0.5f, 3, 19.5f}, {0.5f, 4, 20.5f}, "upper floor");
    upper->complex = 0;
    upper->complexLevel = 1;
    CompLevels c;
    c.levelCount = 2;
    c.buildings = {{1}, {1}};
    world_.m_Complexes.push_back(c);
    wtest::LookFrom({0, 2, 0}, {0, 2, 1});
    SceneActorFacts f;
    f.complex = 0, f.level = 0, f.building = 1, f.alive = true, f.playerSide = true;
    f.position = {0, 0, 20};
    scene_.facts[&viewer_] = f;
  }
  PreviewActor viewer_;
};

TEST_F(ViewerComplex, WithoutAViewerNothingOfTheBuildingIsDrawn) {
  world_.Render();
  EXPECT_FALSE(WasDrawn("ground floor"));
  EXPECT_FALSE(WasDrawn("upper floor"));
}

TEST_F(ViewerComplex, TheViewersFloorIsDrawnAndTheOneAboveCutAway) {
  scene_.main = &viewer_;
  world_.Render();
  EXPECT_EQ(world_.Viewer(), &viewer_);
  EXPECT_EQ(scene_.refreshedExcept, &viewer_);  // the others read their floors; the viewer does so itself
  EXPECT_EQ(scene_.refreshes, 1);
  EXPECT_TRUE(WasDrawn("ground floor"));
  EXPECT_FALSE(WasDrawn("upper floor"));
}

TEST_F(ViewerComplex, AHeadThatReachesTheNextFloorShowsItToo) {
  scene_.main = &viewer_;
  struct Case {
    float y;
    bool upper;
  };
  // The upper floor's bottom is at 3: shown from y 1.5 up.
  for (const Case& c : {Case{1.4f, false}, Case{1.5f, true}, Case{2.0f, true}, Case{0, false}}) {
    SCOPED_TRACE(c.y);
    scene_.facts[&viewer_].position.y = c.y;
    world_.Render();
    EXPECT_TRUE(WasDrawn("ground floor"));
    EXPECT_EQ(WasDrawn("upper floor"), c.upper);
  }
}

TEST(SceneViewer, AnotherActorTakesOverOnlyAfterItWasNamedFor1Point5Seconds) {
  wtest::FakeScene scene;
  PreviewActor a, b;
  scene.main = &a;
  World w;
  gRender.realTimeStep = 0.35f;
  w.SetViewerActor(&a);
  EXPECT_EQ(w.Viewer(), &a);
  // Named for 1.4 s (four frames), then the old viewer again: unchanged.
  for (int i = 0; i < 5; ++i) w.SetViewerActor(&b);
  EXPECT_EQ(w.Viewer(), &a);
  w.SetViewerActor(&a);
  EXPECT_EQ(w.Viewer(), &a);
  // The sixth frame of naming it passes 1.5 s.
  w.SetViewerActor(&b);
  EXPECT_EQ(w.Viewer(), &b);
  // An actor that goes away is no viewer any more.
  w.ForgetActor(&b);
  EXPECT_EQ(w.Viewer(), nullptr);
  gRender.realTimeStep = 0;
}

TEST_F(ScenePass, WithoutNamingTheMainSelectedActorTakesOverAfterFiveSeconds) {
  PreviewActor a, b;
  scene_.main = &a;
  gRender.realTimeStep = 0.5f;
  world_.SetViewerActor(&a);
  for (int i = 0; i < 6; ++i) world_.SetViewerActor(&b);
  ASSERT_EQ(world_.Viewer(), &b);
  // Nine steps of half a second keep it; the tenth reaches five seconds.
  // Drawing alone moves no clock.
  for (int i = 0; i < 9; ++i) world_.StepScene(0.5f);
  for (int i = 0; i < 12; ++i) world_.Render();
  EXPECT_EQ(world_.Viewer(), &b);
  world_.StepScene(0.5f);
  EXPECT_EQ(world_.Viewer(), &a);
}

TEST_F(ScenePass, ModelsOfTheBuildingFlagAreDrawnWithTheirOwnersBuilding) {
  PreviewActor outside, inside;
  SceneActorFacts f;
  f.building = 0;
  scene_.facts[&outside] = f;
  f.building = 1;
  scene_.facts[&inside] = f;
  struct Case {
    const char* name;
    int flags;
    ModelActor* owner;
    bool drawn;
  };
  // Behind the camera: only the walk of the owner's building adds them.
  const Case cases[] = {{"flagged, owner outside", 2, &outside, true},
                        {"flagged, owner in the house", 2, &inside, false},
                        {"flagged, no owner", 2, nullptr, false},
                        {"not flagged", 0, &outside, false}};
  AddCube(world_, 0, {0, 0, 10}, 0.5f, "yard");
  std::vector<SceneModel*> models;
  for (const Case& c : cases) {
    auto* m = new SceneModel(nullptr, c.name, &world_);
    m->name = c.name;
    wtest::PlaceModel(*m, {0, 0, -10}, {0.5f, 0.5f, 0.5f});
    m->modelFlags = c.flags;
    m->owner = c.owner;
    world_.AddDynamicObject(m);
    models.push_back(m);
  }
  world_.Render();
  for (const Case& c : cases) EXPECT_EQ(WasDrawn(c.name), c.drawn) << c.name;
  for (SceneModel* m : models) {
    world_.RemoveDynamicObject(m);
    m->owner = nullptr;
    delete m;
  }
}

TEST_F(ScenePass, EffectMeshesAreDrawnOnceAFrameAndLeaveWhenRemoved) {
  MeshObject* flash = AddCube(world_, 2, {0, 0, 5}, 0.5f, "flash");  // owned by a building nobody walks
  EffectMeshes().Push(flash);
  world_.Render();
  const auto d = Drawn();
  EXPECT_EQ(std::count(d.begin(), d.end(), "flash"), 1);
  EffectMeshes().Remove(flash, false);
  EffectMeshes().Remove(flash, false);  // not there any more: nothing happens
  world_.Render();
  EXPECT_FALSE(WasDrawn("flash"));
  EXPECT_TRUE(EffectMeshes().Meshes().empty());
}

TEST(EffectMeshList, CopiesGoInFrontInTheListsOrder) {
  MeshObject a, b, c;
  EffectMeshList list;
  list.Push(&b);
  list.Push(&a);
  std::vector<VisibleNode> visible{{&c, 3}};
  list.CopyTo(visible);
  ASSERT_EQ(visible.size(), 3u);
  EXPECT_EQ(visible[0].object, &a);
  EXPECT_EQ(visible[1].object, &b);
  EXPECT_EQ(visible[2].object, &c);
  auto* owned = new MeshObject;
  list.Push(owned);
  list.Remove(owned, true);  // deleted with it (the sanitizers would see a leak)
  EXPECT_EQ(list.Meshes().size(), 2u);
}

TEST_F(ScenePass, AHangingQuadIsAFourVertexStripDownFromItsTopEdge) {
  QueueHangingQuad({1, 2, 3}, {4, 2, 3}, 1.5f, 0xFF00FF00u);
  const RenderBatch* b = BatchList(kBatchColoured);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->vertexCount, 4);
  EXPECT_EQ(b->primType, int(d3d::D3DPT_TRIANGLESTRIP));
  LineVertex3D v[4];
  ASSERT_EQ(b->vertices.size(), sizeof v);
  std::memcpy(v, b->vertices.data(), sizeof v);
  const float expected[4][3] = {{1, 2, 3}, {1, 0.5f, 3}, {4, 2, 3}, {4, 0.5f, 3}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, expected[i][0]);
    EXPECT_FLOAT_EQ(v[i].y, expected[i][1]);
    EXPECT_FLOAT_EQ(v[i].z, expected[i][2]);
    EXPECT_EQ(v[i].colour, 0xFF00FF00u);
  }
  FreeRenderBatches();
}

TEST(FloorPlace, ALevelObjectGivesItsBuildingLevelAndComplex) {
  MeshObject m;
  m.m_Group = 3;
  m.complex = 1;
  m.complexLevel = 2;
  int building = -1, storey = -1, room = -1;
  ASSERT_TRUE(FloorPlaceOf(&m, &building, &storey, &room));
  EXPECT_EQ(building, 3);
  EXPECT_EQ(storey, 2);
  EXPECT_EQ(room, 1);
  EXPECT_FALSE(FloorPlaceOf(nullptr, &building, &storey, &room));
}

}  // namespace
