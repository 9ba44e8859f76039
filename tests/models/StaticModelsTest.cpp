// The builder's static models as the game loads them: every item model the
// item files name, with its points; the pegs, lever, splinters, ground bundle
// and question mark; both .x forms; textures that exist.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "core/Maths.h"
#include "demo/StaticModels.h"
#include "models/ActorArchiveFixture.h"
#include "models/ModelRef.h"
#include "models/SceneModel.h"
#include "packages/PackArchive.h"
#include "platform/d3d/Mesh.h"

using namespace modeltest;

namespace {

class StaticModelsTest : public sqtest::TempFolderTest {
 protected:
  static void SetUpTestSuite() {
    files_ = new std::vector<demo::BuiltFile>;
    std::string error;
    ok_ = demo::MakeStaticModels(sqtest::SourceDir() / "data", *files_, error);
    error_ = new std::string(error);
    needs_ = new demo::ItemModelNeeds;
    demo::ReadItemModelNeeds(sqtest::SourceDir() / "data" / "game" / "INI" / "Items", *needs_, error);
  }
  static void TearDownTestSuite() {
    delete files_;
    delete error_;
    delete needs_;
  }
  void SetUp() override {
    sqtest::TempFolderTest::SetUp();
    ASSERT_TRUE(ok_) << *error_;
    Members actors, media;
    for (const demo::BuiltFile& f : *files_) (f.pack == "actors1" ? actors : media)[f.gamePath] = f.bytes;
    WriteArchive("actors1", actors);
    WriteArchive("media1", media);
    OpenModelPacks();
    media_.Open("media1");
  }
  void TearDown() override {
    CloseModelPacks();
    sqtest::TempFolderTest::TearDown();
  }
  const demo::BuiltFile* File(const std::string& path) const {
    for (const demo::BuiltFile& f : *files_)
      if (f.gamePath == path) return &f;
    return nullptr;
  }

  static std::vector<demo::BuiltFile>* files_;
  static std::string* error_;
  static demo::ItemModelNeeds* needs_;
  static bool ok_;
  PackArchive media_;
};

std::vector<demo::BuiltFile>* StaticModelsTest::files_ = nullptr;
std::string* StaticModelsTest::error_ = nullptr;
demo::ItemModelNeeds* StaticModelsTest::needs_ = nullptr;
bool StaticModelsTest::ok_ = false;

Vec3 RowOf(const Matrix4& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }

}  // namespace

TEST_F(StaticModelsTest, EveryItemModelLoadsWithItsPointsAndTextures) {
  ASSERT_GT(needs_->models.size(), 50u);
  std::set<std::string> forms;
  for (const std::string& name : needs_->models) {
    SCOPED_TRACE(name);
    ModelRef ref;
    ref.Load(name, 1, 0, false, false);
    ASSERT_FALSE(ref.IsMissing());
    SceneModel* m = ref.Model();
    ASSERT_GT(m->subsetCount, 0u);  // a mesh without a material list would be invisible
    auto it = needs_->points.find(name);
    if (it != needs_->points.end()) {
      for (const std::string& p : it->second) EXPECT_GE(m->FindBone(p), 0) << p;
    }
    for (const std::string& t : m->texturePaths) {
      EXPECT_EQ(t.rfind("MEDIA\\ITEMS\\", 0), 0u) << t;
      EXPECT_TRUE(media_.Contains(t)) << t;
    }
    forms.insert(std::string(File("Actors\\" + name)->bytes.begin() + 8, File("Actors\\" + name)->bytes.begin() + 12));
  }
  EXPECT_EQ(forms, (std::set<std::string>{"txt ", "bin "}));
}

TEST_F(StaticModelsTest, AddOnsHangStraightOnTheirMounts) {
  ModelRef rifle, scope, magazine;
  rifle.Load("Items\\AssaultRifle.act", 1, 0, false, false);
  scope.Load("Items\\Scope.act", 1, 0, false, false);
  magazine.Load("Items\\RifleMagazine.act", 1, 0, false, false);
  Matrix4 world;
  MatrixRotationY(world, 0.7f);
  world.m[3][0] = 3;
  rifle->SetWorldMatrix(&world);
  ASSERT_TRUE(rifle->Attach(scope.Model(), rifle->FindAddonPoint(0)));
  ASSERT_TRUE(rifle->Attach(magazine.Model(), rifle->Point(kPointMagazine)));
  // The child's axes are the rifle's: the stored third row was turned over for the game.
  for (SceneModel* child : {scope.Model(), magazine.Model()})
    for (int r = 0; r < 3; ++r) {
      const Vec3 a = RowOf(child->WorldMatrix(), r), b = RowOf(world, r);
      EXPECT_NEAR(Vec3Length(a - b), 0.0f, 1e-5f) << r;
    }
  // The scope sits on top of the receiver, ahead of the grip.
  Vec3 local;
  Matrix4 inv;
  MatrixInverse(inv, nullptr, world);
  Vec3TransformCoord(
      local, Vec3(scope->WorldMatrix().m[3][0], scope->WorldMatrix().m[3][1], scope->WorldMatrix().m[3][2]), inv);
  EXPECT_GT(local.y, 0.08f);
  EXPECT_GT(local.z, 0.0f);
}

TEST_F(StaticModelsTest, PointsTheActionsReadKeepTheirMeaning) {
  ModelRef rifle, laser, launcher, peg, grenade, lever;
  rifle.Load("Items\\AssaultRifle.act", 1, 0, false, false);
  laser.Load("Items\\Laser.act", 1, 0, false, false);
  launcher.Load("Items\\GrenadeLauncher.act", 1, 0, false, false);
  peg.Load("Items\\GrenadeFid.act", 1, 0, false, false);
  grenade.Load("Items\\GrenadeM61.act", 1, 0, false, false);
  lever.Load("Items\\GrenadeLever.act", 1, 0, false, false);
  // Casings fly from EXTRACT along its first row at |row| x 0.1 metres a second.
  Matrix4 extract;
  ASSERT_TRUE(rifle->GetPointWorldMatrix(rifle->FindBone("EXTRACT"), &extract, true));
  const Vec3 row = RowOf(extract, 0);
  EXPECT_NEAR(Vec3Length(row) * 0.1f, 2.0f, 1e-4f);
  EXPECT_GT(row.x, 0.0f);  // to the right
  EXPECT_GT(row.y, 0.0f);  // and up
  // The laser's beam leaves ahead of its mount.
  Matrix4 target;
  ASSERT_TRUE(laser->GetPointWorldMatrix(laser->FindBone("FLASH_TARGET"), &target, true));
  EXPECT_GT(target.m[3][2], 0.05f);
  EXPECT_GE(launcher->FindBone("GRENADE"), 0);
  EXPECT_GE(peg->FindBone("GRENADE"), 0);
  EXPECT_GE(grenade->FindAddonPoint(6), 0);  // BUCK: the lever
  EXPECT_FALSE(lever.IsMissing());
  // Rifles carry every place the items use, and the aiming points.
  for (const char* p : {"FLASH", "MAG", "BACKPOINT", "LEFTHAND", "LEFTSIDE", "OPTIC", "LASER_TL", "BIPOD", "LAUNCHER",
                        "BUCK", "BAYONET", "EXTRACT", "IRONSIGHT"})
    EXPECT_GE(rifle->FindBone(p), 0) << p;
  // Hand-held items come with an ".att" that leaves them where they are built.
  ASSERT_NE(rifle->attTransform, nullptr);
  EXPECT_TRUE(MatrixIsIdentity(*rifle->attTransform));
}

TEST_F(StaticModelsTest, SplintersGroundBundleAndQuestionMark) {
  for (int i = 1; i <= 17; ++i) {
    SCOPED_TRACE(i);
    ModelRef s;
    s.Load("Shivers\\Shiver" + std::to_string(i) + ".act", 1, 0, false, false);
    ASSERT_FALSE(s.IsMissing());
    const Vec3 size = s->loadedMax - s->loadedMin;
    EXPECT_NEAR(size.y, 0.002f, 1e-5f);
    const float across = std::max(size.x, size.z);
    EXPECT_GE(across, 0.015f);
    EXPECT_LE(across, 0.12f);
  }
  ModelRef bundle;
  bundle.Load("Items\\GroundBundle.act", 1, 0, false, false);
  EXPECT_FALSE(bundle.IsMissing());
  LoadDefaultActorModel();
  MeshObject* q = DefaultActorModel();
  ASSERT_NE(q, nullptr);
  ASSERT_TRUE(q->HasGeometry());
  EXPECT_GE(q->mesh->GetNumFaces(), 150u);
  EXPECT_LE(q->mesh->GetNumFaces(), 450u);
  EXPECT_EQ(q->texturePaths[0], "MEDIA\\VOPROSIK.TGA");
  EXPECT_TRUE(media_.Contains(q->texturePaths[0]));
  FreeDefaultActorModel();
}
