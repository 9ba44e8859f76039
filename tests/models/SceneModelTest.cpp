// Scene models: named points and add-on places from scene bone lists, the
// ".att" transform, attachment to bodies and static parents, bounds, the
// cache reset and what drawing skips; scene bone lists on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/Maths.h"
#include "core/TextReader.h"
#include "models/ActorArchiveFixture.h"
#include "models/SceneBones.h"
#include "models/SceneModel.h"
#include "models/StaticModelFixture.h"
#include "packages/PackArchive.h"
#include "platform/d3d/Mesh.h"
#include "platform/d3d/RecordingDevice.h"
#include "render/RenderContext.h"

using namespace modeltest;

namespace {

// Builds the text of a bone list: the count, then for each bone its quoted name and sixteen matrix
// numbers, row by row. The rotation is the identity and the position fills the fourth row, so a
// bone at {0, 0, 0.6} ends in "0.000000 0.000000 0.600000 1".
std::string Inf(const std::vector<std::pair<std::string, Vec3>>& bones) {
  std::string s = "TotalSceneBones " + std::to_string(bones.size()) + "\n";
  for (const auto& [name, at] : bones)
    s += "\"" + name + "\" 1 0 0 0  0 1 0 0  0 0 1 0  " + std::to_string(at.x) + " " + std::to_string(at.y) + " " +
         std::to_string(at.z) + " 1\n";
  return s;
}

// The packs live in the fixture because each static model is built on a raw pointer to its pack.
// The tests keep their models as locals, so the models go before the packs do.
class SceneModelTest : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    sqtest::TempFolderTest::SetUp();
    SetModelHooks(&hooks_);
  }
  void TearDown() override {
    // The hooks and the camera are globals; left set, they would reach into the next test, and the
    // hooks pointer would outlive its fixture.
    SetModelHooks(nullptr);
    gRender.cameraPosition = Vec3();
    sqtest::TempFolderTest::TearDown();
  }
  // A static model in pack "items" under Actors\Items\NAME.
  std::unique_ptr<SceneModel> Static(const std::string& name, const std::string& inf, const std::string& att = "") {
    Members m;
    const std::string path = "Actors\\Items\\" + name;
    m[path] = Text(BoxX("gun.tga", -0.5f, 0.5f));
    if (!inf.empty()) m[path + ".inf"] = Text(inf);
    // The bone list adds to the full name ("gun.act.inf") while the transform replaces the
    // extension ("gun.att"). The cut takes four characters, so a name needs a dot and three
    // letters.
    if (!att.empty()) m[path.substr(0, path.size() - 4) + ".att"] = Text(att);
    // The counter gives each model its own archive, so one test can build several. It is raised
    // only in the Open call below, after both uses of the name.
    WriteArchive("items_" + std::to_string(count_), m);
    packs_.push_back(std::make_unique<PackArchive>());
    EXPECT_TRUE(packs_.back()->Open("items_" + std::to_string(count_++)));
    return std::make_unique<SceneModel>(packs_.back().get(), path, nullptr);
  }
  std::unique_ptr<SceneModel> Body() {
    WriteArchive("Actors\\Monsters\\small.act", SmallModel());
    return std::make_unique<SceneModel>(nullptr, "Actors\\Monsters\\small.act", nullptr);
  }
  RecordingModelHooks hooks_;
  std::vector<std::unique_ptr<PackArchive>> packs_;
  int count_ = 0;
};

}  // namespace

TEST_F(SceneModelTest, PointsAndAddOnPlacesFollowTheirNamesAndFallBacks) {
  // A bone's index is its place in the list: spine 0, HEAD 1, the two FLASH bones 2 and 3, LASER
  // 4, LASER_TL 5, MAG 6. The second FLASH shows that the first of equal names wins.
  auto a = Static("rifle.act", Inf({{"Bip01 Spine1", {}},
                                    {"HEAD", {}},
                                    {"FLASH", {0, 0, 0.6f}},
                                    {"FLASH", {}},
                                    {"LASER", {}},
                                    {"LASER_TL", {}},
                                    {"MAG", {}}}));
  ASSERT_TRUE(a->HasGeometry());
  EXPECT_EQ(a->Point(kPointCentre), 0);
  EXPECT_EQ(a->Point(kPointHead), 1);
  EXPECT_EQ(a->Point(kPointFlash), 2);
  EXPECT_EQ(a->Point(kPointMagazine), 6);
  EXPECT_EQ(a->Point(kPointRightHand), -1);
  // Bone names are matched with their case, so "flash" does not find FLASH.
  EXPECT_EQ(a->FindBone("flash"), -1);
  // With both names in the list, place 1 takes LASER at 4 and leaves LASER_TL at 5 to place 2. The
  // next model has LASER_TL alone, and there place 1 falls back to it.
  EXPECT_EQ(a->FindAddonPoint(1), 4);
  EXPECT_EQ(a->FindAddonPoint(7), -1);
  EXPECT_EQ(a->FindAddonPoint(8), -1);
  EXPECT_STREQ(a->GetAddonPointName(2), "LASER_TL");
  EXPECT_EQ(a->GetAddonPointName(0), nullptr);
  auto b = Static("light.act", Inf({{"LASER_TL", {}}}));
  EXPECT_EQ(b->FindAddonPoint(1), 0);
  EXPECT_STREQ(b->GetAddonPointName(1), "LASER_TL");
  auto c = Static("plain.act", "");
  EXPECT_EQ(c->FindBone("FLASH"), -1);
  Matrix4 out = Matrix4::Identity();
  // The 7 is a marker: a failed call must leave the caller's matrix as it was, which is checked
  // after both failures.
  out.m[0][0] = 7;
  // This model has no bone list, so even index 0 names nothing. The -1 on the next line is what a
  // failed lookup hands on.
  EXPECT_FALSE(c->GetBoneWorldMatrix(0, &out));
  EXPECT_FALSE(a->GetBoneWorldMatrix(-1, &out));
  EXPECT_EQ(out.m[0][0], 7.0f);
  // A model path with TURTLE in any case draws with the lightning effect.
  auto t = Static("GoldenTurtle.act", "");
  EXPECT_EQ(t->effect.kind, 3);
  EXPECT_EQ(t->effect.active, 1);
  EXPECT_EQ(a->effect.kind, 0);
}

TEST_F(SceneModelTest, StaticBoneMatricesNegateTheThirdRowAndPointMatricesDoNot) {
  auto gun = Static("gun.act", Inf({{"FLASH", {0, 0.1f, 0.6f}}}));
  Matrix4 world;
  MatrixTranslation(world, 10, 0, 0);
  gun->SetWorldMatrix(&world);
  Matrix4 bone, point;
  ASSERT_TRUE(gun->GetBoneWorldMatrix(0, &bone));
  ASSERT_TRUE(gun->GetPointWorldMatrix(0, &point, true));
  // Both matrices describe the same bone, whose own third row is 0 0 1. Only the bone matrix turns
  // it to 0 0 -1; the positions are the plain sum of bone offset and world shift, 0 + 10 in x.
  EXPECT_EQ(bone.m[2][2], -1.0f);
  EXPECT_EQ(point.m[2][2], 1.0f);
  EXPECT_FLOAT_EQ(bone.m[3][0], 10.0f);
  EXPECT_FLOAT_EQ(point.m[3][2], 0.6f);
}

TEST_F(SceneModelTest, AttTransformHangsAnItemOffTheRightHand) {
  auto body = Body();
  ASSERT_TRUE(body->IsSkinned());
  // The second line of the text becomes the shift; with zeros in the first, the whole transform is
  // a move by 0.1 in y without any turn.
  auto gun = Static("pistol.act", "", "0 0 0\n0 0.1 0\n");
  ASSERT_NE(gun->attTransform, nullptr);
  Matrix4 shift;
  MatrixTranslation(shift, 0, 0.1f, 0);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(gun->attTransform->m[r][c], shift.m[r][c], 1e-6f);
  const int hand = body->Point(kPointRightHand);
  ASSERT_GE(hand, 0);
  Matrix4 world;
  MatrixTranslation(world, 5, 0, 0);
  // The body is placed and its bones updated before the gun is hung, so the hand already stands at
  // x + 5 when the gun reads its place from it.
  body->SetWorldMatrix(&world);
  body->UpdateBoneMatrices();
  ASSERT_TRUE(body->Attach(gun.get(), hand));
  EXPECT_EQ(gun->UpdateAttachment(true), 0);
  Matrix4 handWorld;
  ASSERT_TRUE(body->GetBoneWorldMatrix(hand, &handWorld));
  EXPECT_NEAR(gun->WorldMatrix().m[3][0], handWorld.m[3][0], 1e-5f);
  EXPECT_NEAR(gun->WorldMatrix().m[3][1], handWorld.m[3][1] + 0.1f, 1e-5f);
  // The world box follows (eight corners of the local box).
  EXPECT_NEAR(gun->m_BoxMin.y, handWorld.m[3][1] + 0.1f - 0.5f, 1e-5f);
  EXPECT_EQ(body->GetBoneParent(hand), 3);
  EXPECT_FALSE(body->IsNonDummyBone(hand));
  EXPECT_TRUE(body->IsNonDummyBone(0));
  // The gun has no bone list, yet index 0 still counts as a real bone.
  EXPECT_TRUE(gun->IsNonDummyBone(0));
}

TEST_F(SceneModelTest, AttachRefusesWhatCannotHangAndChildListsStayTrue) {
  auto rifle = Static("rifle.act", Inf({{"OPTIC", {0, 0.1f, 0}}, {"BIPOD", {0, -0.1f, 0.4f}}}));
  auto scope = Static("scope.act", Inf({{"EYE", {}}}));
  auto bipod = Static("bipod.act", "");
  EXPECT_FALSE(rifle->Attach(scope.get(), 5));  // no such bone
  EXPECT_FALSE(rifle->Attach(nullptr, 0));
  EXPECT_FALSE(rifle->Attach(rifle.get(), 0));
  ASSERT_TRUE(rifle->Attach(scope.get(), 0));
  EXPECT_FALSE(scope->Attach(rifle.get(), 0));  // would hang below itself
  ASSERT_TRUE(rifle->Attach(bipod.get(), 1));
  EXPECT_EQ(rifle->Children().size(), 2u);
  // A static parent places the child at its bone's matrix (third row negated).
  EXPECT_NEAR(bipod->WorldMatrix().m[3][2], 0.4f, 1e-6f);
  EXPECT_EQ(bipod->WorldMatrix().m[2][2], -1.0f);
  // Children are let go by the name of the bone they hang on: the bipod on BIPOD goes, the scope
  // on OPTIC stays.
  rifle->DetachChildren("BIPOD");
  EXPECT_EQ(bipod->parent, nullptr);
  EXPECT_EQ(rifle->Children().size(), 1u);
  bipod->Detach();  // no parent: nothing happens
  // Going away, a parent lets its children go and a child leaves its parent's list.
  ASSERT_TRUE(scope->Attach(bipod.get(), 0));
  // The scope is now the middle of a chain, rifle to scope to bipod. Its end has to clear the link
  // on both sides, or the bipod's parent and the rifle's list would point at a dead model.
  scope.reset();
  EXPECT_EQ(bipod->parent, nullptr);
  EXPECT_TRUE(rifle->Children().empty());
}

TEST_F(SceneModelTest, WorldBoxesComeFromEveryCornerOfATurnedModel) {
  auto box = Static("crate.act", "");
  const float local[6] = {-1, 0, -2, 1, 1, 2};
  box->SetBounds(local);
  Matrix4 turn;
  MatrixRotationY(turn, kPi / 4);
  box->SetWorldMatrix(&turn);
  box->UpdateWorldBounds(false);
  // The corner gives (1 + 2) * 0.7071 = 2.12. Turning just the minimum and maximum corners would
  // leave one of the two axes at 0.71, so the checks on x and z together need all the corners.
  const float reach = 3 * std::sqrt(0.5f);  // corner (1, 2) turned by 45 degrees
  EXPECT_NEAR(box->m_BoxMax.x, reach, 1e-5f);
  EXPECT_NEAR(box->m_BoxMin.x, -reach, 1e-5f);
  EXPECT_NEAR(box->m_BoxMax.z, reach, 1e-5f);
  float out[6];
  // The six floats are the minimum and then the maximum, and the call returns the address of the
  // maximum half.
  EXPECT_EQ(box->GetBounds(out), out + 3);
  EXPECT_NEAR(out[2], -reach, 1e-5f);
}

TEST_F(SceneModelTest, TextureSetOfAWeaponIsItsCarriersAndDrawingSkipsItemsThatCannotBePicked) {
  auto body = Body();
  auto gun = Static("gun.act", "");
  // 35 units from the body: its far texture set (2).
  gRender.cameraPosition = Vec3(0, 0, 35);
  // Moving the camera alone changes no set. The body's bone update and the attachment come before
  // the gun reports 2.
  EXPECT_EQ(body->GetTextureSetIndex(), 0);
  EXPECT_EQ(gun->GetTextureSetIndex(), 0);
  body->UpdateBoneMatrices();
  ASSERT_TRUE(body->Attach(gun.get(), body->Point(kPointRightHand)));
  EXPECT_EQ(gun->GetTextureSetIndex(), 2);

  plat::d3d::RecordingDevice* dev = plat::d3d::CreateRecordingDevice(32, 32);
  gRender.device = dev;
  dev->BeginScene();
  auto item = Static("fid.act", "");
  int token = 0;
  // Any address that is not null makes the model a ground item. Behind it is only an int, so
  // nothing may read it as a GroundItem.
  item->groundItem = reinterpret_cast<GroundItem*>(&token);
  hooks_.pickUpAllowed = false;
  item->Render(true);
  EXPECT_TRUE(dev->draws.empty());
  hooks_.pickUpAllowed = true;
  item->Render(true);
  EXPECT_EQ(dev->draws.size(), 1u);
  // Hidden: nothing.
  dev->ClearLog();
  item->SetVisibleFlags(0);
  item->Render(true);
  EXPECT_TRUE(dev->draws.empty());
  dev->EndScene();
  // The global pointer is cleared and the drawn item freed before the device gives up its
  // reference.
  gRender.device = nullptr;
  item.reset();
  gun.reset();
  dev->Release();
}

TEST_F(SceneModelTest, CacheResetHidesAndUnhangsTheModel) {
  auto body = Body();
  auto gun = Static("gun.act", "");
  int token = 0;
  gun->scene = reinterpret_cast<World*>(&token);
  gun->modelFlags = 3;
  body->UpdateBoneMatrices();
  ASSERT_TRUE(body->Attach(gun.get(), 0));
  gun->SetVisibleFlags(1 | 8);
  EXPECT_TRUE(gun->HitTestFlag());
  gun->ResetForCache();
  EXPECT_EQ(gun->parent, nullptr);
  EXPECT_EQ(gun->parentBone, -1);
  EXPECT_FALSE(gun->IsVisible());
  EXPECT_FALSE(gun->HitTestFlag());
  // Of the flags 3 the reset clears the bit 2 and keeps the bit 1.
  EXPECT_EQ(gun->modelFlags, 1);
  EXPECT_EQ(hooks_.placed, std::vector<SceneModel*>{gun.get()});
  EXPECT_TRUE(body->Children().empty());
}

TEST(SceneBones, ListsByTheirRules) {
  // The cases cover the first of two equal names, an empty list, a negative count taken as none, a
  // count that stands although records are missing, and a huge count cut to kMaxBones.
  const struct {
    const char* text;
    int count;
    int flash;
  } cases[] = {
      {"TotalSceneBones 2 \"FLASH\" 1 0 0 0 0 1 0 0 0 0 1 0 0 0 1 1 \"FLASH\" 1 0 0 0 0 1 0 0 0 0 1 0 0 0 2 1", 2, 0},
      {"TotalSceneBones 0", 0, -1},
      {"TotalSceneBones -4 \"FLASH\"", 0, -1},
      // Fewer records than the count: the reader's end-of-data rules.
      {"TotalSceneBones 3 \"MAG\" 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1", 3, -1},
      {"TotalSceneBones 99999999", SceneBones::kMaxBones, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TextReader reader;
    reader.OpenMemory(c.text, std::strlen(c.text), false);
    SceneBones bones(reader);
    EXPECT_EQ(bones.Count(), c.count);
    EXPECT_EQ(bones.FindBone("FLASH"), c.flash);
    EXPECT_EQ(bones.FindBone("flash"), -1);
  }
}

TEST_F(SceneModelTest, SceneBonesFileKeepsTheModelsExtension) {
  sqtest::WriteFile("Gun.act.inf", Inf({{"MAG", {0, -0.1f, 0}}}));
  auto bones = SceneBones::Load(nullptr, "Gun.act");
  ASSERT_NE(bones, nullptr);
  EXPECT_EQ(bones->FindBone("MAG"), 0);
  EXPECT_FLOAT_EQ(bones->matrices[0].m[3][1], -0.1f);
  // A missing file gives null, not an empty list, so callers can tell the two apart.
  EXPECT_EQ(SceneBones::Load(nullptr, "Other.act"), nullptr);
}
