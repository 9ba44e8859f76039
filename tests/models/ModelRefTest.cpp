// Model handles, the model cache and the model packs.
#include <gtest/gtest.h>

#include "models/ActorArchiveFixture.h"
#include "models/ModelRef.h"
#include "models/SceneModel.h"
#include "models/StaticModelFixture.h"
#include "platform/d3d/Mesh.h"

using namespace modeltest;

namespace {

// Gives each test a temporary folder for its packs and a recorder for what the models tell the
// level. Packs have to be written before OpenModelPacks is called.
class ModelRefTest : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    sqtest::TempFolderTest::SetUp();
    SetModelHooks(&hooks_);
  }
  // The order matters: closing the packs deletes cached models, which report their removal through
  // the hooks, so the hooks are taken out after that and before hooks_ itself is destroyed.
  void TearDown() override {
    CloseModelPacks();
    FreeDefaultActorModel();
    SetModelHooks(nullptr);
    sqtest::TempFolderTest::TearDown();
  }
  // Pack "actorsN" holding one box model of half size `half`.
  void Pack(int n, const std::string& member, float half) {
    WriteArchive("actors" + std::to_string(n), {{member, Text(BoxX("fid.tga", -half, half))}});
  }
  RecordingModelHooks hooks_;
  int level_ = 0;
  // Just an address to compare with. It points at an int, so nothing may read a World through it.
  World* Level() { return reinterpret_cast<World*>(&level_); }
};

}  // namespace

TEST_F(ModelRefTest, TheHighestPackHoldingAModelGivesIt) {
  Pack(3, "Actors\\Items\\Fid.act", 0.1f);
  Pack(12, "Actors\\Items\\Fid.act", 0.3f);
  OpenModelPacks();
  EXPECT_NE(ModelPack(3), nullptr);
  EXPECT_EQ(ModelPack(4), nullptr);
  ModelRef ref;
  ref.Load("Items\\Fid.act", 1, 0, false, false);
  ASSERT_TRUE(ref.IsLoaded());
  EXPECT_FALSE(ref.IsMissing());
  EXPECT_FLOAT_EQ(ref->m_BoxMax.x, 0.3f);
  EXPECT_TRUE(ref->IsVisible());
}

// A released model is kept under its name, and the next unshared Load takes the same object out of
// the cache, so the count goes from 1 to 0. The flags of that new Load are applied to it afresh.
TEST_F(ModelRefTest, ReleasedModelsWaitInTheCacheForTheNextHandleOfTheirName) {
  Pack(0, "Actors\\Items\\X.act", 0.5f);
  OpenModelPacks();
  hooks_.level = Level();
  ModelRef a;
  a.Load("Items\\X.act", 1, 0, false, false);
  SceneModel* first = a.Model();
  EXPECT_EQ(hooks_.added, std::vector<SceneModel*>{first});
  a.Release();
  EXPECT_EQ(CachedModelCount("Items\\X.act"), 1);
  EXPECT_FALSE(first->IsVisible());  // reset while cached
  ModelRef b;
  b.Load("Items\\X.act", 1 | 8, 5, false, false);
  EXPECT_EQ(b.Model(), first);
  EXPECT_TRUE(first->IsVisible());
  EXPECT_TRUE(first->HitTestFlag());
  EXPECT_EQ(first->modelFlags, 5);
  EXPECT_EQ(CachedModelCount("Items\\X.act"), 0);
  // Two unshared handles without a release: two models.
  ModelRef c;
  // The model is in use by b and no longer in the cache, so c has to get one of its own.
  c.Load("Items\\X.act", 1, 0, true, false);
  EXPECT_NE(c.Model(), b.Model());
  EXPECT_FALSE(c->IsVisible());  // asked hidden
  // The cache is case-sensitive: another spelling is another name.
  ModelRef d;
  d.Load("ITEMS\\X.act", 1, 0, false, false);
  EXPECT_NE(d.Model(), first);
}

// With the last argument true the model stays in the cache while handles point at it. The first
// Load leaves it hidden and outside the level; the second finds it and shows it, for both handles.
TEST_F(ModelRefTest, SharedHandlesUseOneCachedModel) {
  Pack(0, "Actors\\Items\\S.act", 0.5f);
  OpenModelPacks();
  hooks_.level = Level();
  ModelRef a, b;
  a.Load("Items\\S.act", 1, 0, false, true);
  EXPECT_TRUE(hooks_.added.empty());
  EXPECT_FALSE(a->IsVisible());
  EXPECT_EQ(CachedModelCount("Items\\S.act"), 1);
  b.Load("Items\\S.act", 1, 0, false, true);
  EXPECT_EQ(b.Model(), a.Model());
  EXPECT_TRUE(a->IsVisible());
  b.Release();
  EXPECT_EQ(CachedModelCount("Items\\S.act"), 1);
  EXPECT_TRUE(a->IsVisible());  // a shared release leaves the model alone
}

// No packs are open here, so there is no cache to return to. A model that cannot be found still
// gives an object without geometry, which lets callers use the handle without a null check.
TEST_F(ModelRefTest, WithoutACacheAReleaseDeletesAndMissingModelsStillExist) {
  ModelRef ref;
  hooks_.level = Level();
  ref.Load("Items\\Nothing.act", 1, 0, false, false);
  ASSERT_TRUE(ref.IsLoaded());
  EXPECT_TRUE(ref.IsMissing());
  EXPECT_FALSE(ref->HasGeometry());
  ref.Hide();
  EXPECT_FALSE(ref->IsVisible());
  EXPECT_EQ(ref->silhouette, 1);
  ref.Show(true);
  EXPECT_EQ(ref->silhouette, 0);
  // Release deletes this model, so the pointer may be compared afterwards but not followed.
  SceneModel* m = ref.Model();
  ref.Release();
  EXPECT_EQ(hooks_.removed, std::vector<SceneModel*>{m});
  EXPECT_EQ(ref.Model(), nullptr);
  EXPECT_TRUE(ref.Name().empty());
  ref.Release();  // nothing held: only the name goes
}

// Cached models outlive the level they were in: unlinking clears their scene, and relinking adds
// them to the current level.
TEST_F(ModelRefTest, LevelUnloadAndReturnMoveCachedModels) {
  Pack(0, "Actors\\Items\\X.act", 0.5f);
  OpenModelPacks();
  hooks_.level = Level();
  ModelRef a;
  a.Load("Items\\X.act", 1, 0, false, false);
  SceneModel* m = a.Model();
  a.Release();
  UnlinkCachedModels();
  EXPECT_EQ(m->scene, nullptr);
  // It left the level's list as it left the level.
  EXPECT_EQ(hooks_.removed, std::vector<SceneModel*>{m});
  // Cleared so that the next checks see just what relinking and closing report.
  hooks_.added.clear();
  hooks_.removed.clear();
  RelinkCachedModels();
  EXPECT_EQ(m->scene, Level());
  EXPECT_EQ(hooks_.added, std::vector<SceneModel*>{m});
  CloseModelPacks();
  EXPECT_FALSE(ModelCacheExists());
  EXPECT_EQ(hooks_.removed, std::vector<SceneModel*>{m});
}

// The 0.8 grey replaces the white a textured material would have. The 24 vertices are 4 for each
// of 6 sides.
TEST_F(ModelRefTest, DefaultActorModelComesFromTheHighestPackInGrey) {
  Pack(2, "Actors\\voprosik.act", 0.2f);
  Pack(7, "Actors\\voprosik.act", 0.4f);
  OpenModelPacks();
  LoadDefaultActorModel();
  MeshObject* m = DefaultActorModel();
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(m->HasGeometry());
  ASSERT_EQ(m->subsetCount, 1u);
  EXPECT_FLOAT_EQ(m->materials[0].Diffuse.r, 0.8f);
  EXPECT_FLOAT_EQ(m->materials[0].Diffuse.a, 1.0f);
  EXPECT_EQ(m->mesh->GetNumVertices(), 24u);
  // TearDown calls this again with nothing loaded, so a second call must do no harm.
  FreeDefaultActorModel();
  EXPECT_EQ(DefaultActorModel(), nullptr);
}
