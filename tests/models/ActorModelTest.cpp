/*
 * Writes small archives, loads them through GetActorModel and checks what the model makes of
 * whole, missing and damaged members. Load packs the members, moves the two files to where the
 * model path points and asks for the model. Loaded models stay in a cache, so within a test each
 * new archive takes a new path, and the cache is emptied after each test. Further tests cover the
 * sqtool command, part lists, models that copy another, and instances.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "core/Maths.h"
#include "models/ActorArchiveFixture.h"
#include "models/ActorModel.h"
#include "models/ActorModelInstance.h"
#include "models/Animation.h"
#include "platform/fs/FileSystem.h"
#include "sqtool/Commands.h"

namespace {

using modeltest::Text;

class ActorModelTest : public sqtest::TempFolderTest {
 protected:
  // Several tests use the path test.act; a model left in the cache would be handed to the next
  // test in place of its own archive.
  void TearDown() override {
    FreeActorModelCache();
    sqtest::TempFolderTest::TearDown();
  }
  ActorModel* Load(const modeltest::Members& m, const std::string& path = "Actors\\Monsters\\test.act") {
    modeltest::WriteArchive("model", m);
    // Archives live at their model path.
    std::filesystem::create_directories("Actors/Monsters");
    std::filesystem::rename("model.sqp", "Actors/Monsters/" + Leaf(path) + ".sqp");
    std::filesystem::rename("model.sqi", "Actors/Monsters/" + Leaf(path) + ".sqi");
    // The files were put in place through std::filesystem, so what plat::fs has cached is dropped
    // before the lookup.
    plat::fs::InvalidateCache();
    return GetActorModel(path);
  }
  static std::string Leaf(const std::string& path) { return path.substr(path.rfind('\\') + 1); }
};

TEST_F(ActorModelTest, LoadsEveryMember) {
  ActorModel* m = Load(modeltest::SmallModel());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetBoneCount(), 5);
  EXPECT_EQ(m->Skeleton().FindBone("RHAND"), 4);
  EXPECT_TRUE(m->Skeleton().IsDummy(4));
  EXPECT_EQ(m->Skeleton().Parent(4), 3);
  // One past the last bone below bone 1: bones 2, 3 and 4 all hang from it, directly or not.
  EXPECT_EQ(m->Skeleton().SubtreeEnd(1), 5);
  EXPECT_EQ(m->Attach().rotateX, 0);
  EXPECT_FALSE(m->Attach().invert);
  EXPECT_FLOAT_EQ(m->Speed(kSpeedRun), 4.5f);
  EXPECT_FLOAT_EQ(m->Speed(kSpeedCrouchWalk), 0.9f);
  // The Speed member exists but does not list this one, which gives 0. Without the member every
  // speed is 1, as the next test shows.
  EXPECT_EQ(m->Speed(kSpeedFastRun), 0);
  // Names are case-blind; data is read on first use only.
  Animation* idle = m->FindAnimation("idle");
  ASSERT_NE(idle, nullptr);
  EXPECT_EQ(idle, m->FindAnimation("IDLE"));
  EXPECT_EQ(idle->ClassNumber(), 3);
  EXPECT_FALSE(idle->IsLoaded());
  // 31 frames are 30 steps, which last one second; the length is known before the frame data is
  // read.
  EXPECT_FLOAT_EQ(idle->GetDuration(), 1.0f);
  idle->EnsureLoaded();
  EXPECT_TRUE(idle->HasFrames());
  Animation* step = m->FindAnimation("step");
  ASSERT_NE(step, nullptr);
  // "time 2 to 4" counts both ends: frames 2, 3 and 4 of walk.act.def.
  EXPECT_EQ(step->FrameCount(), 3);
  EXPECT_NE(m->DefaultAnimation(), nullptr);
  ASSERT_NE(m->SnapAnimation(), nullptr);
  // AddSnap writes two frames, but the model counts one.
  EXPECT_EQ(m->SnapAnimation()->FrameCount(), 1);
  const Matrix4* ref = m->ReferenceKeys();
  // RHAND's pivot x, which comes from the DEFAULT SNAP keys.
  EXPECT_FLOAT_EQ(ref[4].m[3][0], 0.5f);
  EXPECT_STREQ(m->FindAnimationName(step), "STEP");
  EXPECT_EQ(m->AnimInfo().EntryCount(), 3);
  // A second request is the cached model.
  EXPECT_EQ(GetActorModel("Actors\\Monsters\\test.act"), m);
  EXPECT_EQ(GetActorModel("Actors\\Monsters\\none.act"), nullptr);
}

// A member removed or changed gives the defaults.
TEST_F(ActorModelTest, MissingOrChangedMembersGiveTheDefaults) {
  {
    auto m = modeltest::SmallModel();
    m.erase("Attach");
    m.erase("Speed");
    ActorModel* a = Load(m, "Actors\\Monsters\\a.act");
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->Attach().rotateX, 3.1415927f);
    EXPECT_FLOAT_EQ(a->Attach().rotateY, 3.1415927f);
    EXPECT_EQ(a->Attach().rotateZ, 0);
    EXPECT_EQ(a->Attach().scale, 1);
    EXPECT_TRUE(a->Attach().invert);
    for (int i = 0; i < kActorSpeedCount; ++i) EXPECT_EQ(a->Speed(i), 1.0f);
  }
  {
    auto m = modeltest::SmallModel();
    m["Attach"] = Text("RotateX 0.5 RotateY 0.25 Invert True");
    // Unknown words are passed over, and s_walk has no number after it, so only s_run is set and
    // the rest stay 0.
    m["Speed"] = Text("fast 9 s_run 3 bogus s_walk");
    ActorModel* b = Load(m, "Actors\\Monsters\\b.act");
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->Attach().rotateX, 0.5f);
    EXPECT_EQ(b->Attach().rotateZ, 0);
    EXPECT_EQ(b->Attach().scale, 1);
    EXPECT_FALSE(b->Attach().invert);  // only "true" itself
    for (int i = 0; i < kActorSpeedCount; ++i) EXPECT_EQ(b->Speed(i), i == kSpeedRun ? 3.0f : 0.0f) << i;
  }
  {
    // No state table in the archive: the plain fallback file.
    auto m = modeltest::SmallModel();
    m.erase("AnimInfo");
    std::filesystem::create_directories("Actors/Monsters");
    sqtest::WriteFile("Actors/Monsters/AnimInfo", "anim DO_STAND simple \"IDLE\"\nEND\n");
    ActorModel* c = Load(m, "Actors\\Monsters\\c.act");
    ASSERT_NE(c, nullptr);
    // 153 is DO_STAND, the fallback's only entry; 69 is IDLE_STAND, which stood in the table
    // erased from the archive.
    EXPECT_NE(c->AnimInfo().Entry(153), nullptr);
    EXPECT_EQ(c->AnimInfo().Entry(69), nullptr);
  }
  {
    // No part list: one skinned part from "actor.act".
    ActorModel* d = Load(modeltest::SmallModel(), "Actors\\Monsters\\d.act");
    ASSERT_EQ(d->PartDescs().size(), 1u);
    EXPECT_EQ(d->PartDescs()[0].mesh, "actor.act");
    EXPECT_TRUE(d->PartDescs()[0].skinned);
  }
  {
    // A missing header companion refuses that animation; a missing reference
    // pose leaves the bones at the origin.
    auto m = modeltest::SmallModel();
    m.erase("idle.deflz");
    m.erase("DEFAULT SNAP.act.deflz");
    ActorModel* e = Load(m, "Actors\\Monsters\\e.act");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->FindAnimation("IDLE"), nullptr);
    EXPECT_NE(e->FindAnimation("WALK"), nullptr);
    EXPECT_EQ(e->SnapAnimation(), nullptr);
    EXPECT_TRUE(MatrixIsIdentity(e->ReferenceKeys()[3]));
  }
  {
    // A tree that does not hold NumOfBones bones: no skeleton, and no
    // animation data can belong to it.
    auto m = modeltest::SmallModel();
    // The count says six while the tree holds two. The animations were written for five bones and
    // cannot fit a skeleton of none.
    m["actor.act.hi"] = Text("NumOfBones 6\n\"Bip01\" Sons 1 \"a\" Sons 0");
    ActorModel* f = Load(m, "Actors\\Monsters\\f.act");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetBoneCount(), 0);
    EXPECT_EQ(f->FindAnimation("WALK"), nullptr);
  }
}

TEST_F(ActorModelTest, DamagedDataLoadsAsTheBindPose) {
  auto m = modeltest::SmallModel();
  m["walk.act.def"].resize(30);  // the companion still promises 16 frames
  ActorModel* a = Load(m);
  ASSERT_NE(a, nullptr);
  Animation* walk = a->FindAnimation("WALK");
  ASSERT_NE(walk, nullptr);
  Matrix4 out[5];
  // The first Sample reads the data, finds the member too short and gives identity keys, so the
  // output is defined even without frames.
  walk->Sample(0.2f, nullptr, out);
  EXPECT_FALSE(walk->HasFrames());
  EXPECT_TRUE(MatrixIsIdentity(out[2]));
}

// "sqtool model info" on that model: the refused animation fails the command
// with its name, with or without the check.
TEST_F(ActorModelTest, ModelInfoFailsOnARefusedAnimation) {
  auto m = modeltest::SmallModel();
  m["walk.act.def"].resize(30);
  ASSERT_NE(Load(m), nullptr);
  // Load served to put the files in place; with the cache emptied, the tool has to read the
  // archive itself.
  FreeActorModelCache();
  for (bool check : {false, true}) {
    sqtool::Args args = {"model", "info", ".", "Monsters\\test.act"};
    if (check) args.push_back("--check");
    std::ostringstream out, err;
    EXPECT_EQ(sqtool::RunTool(args, out, err), 1) << check;
    EXPECT_NE(err.str().find("WALK"), std::string::npos) << err.str();
  }
  // The whole model is fine.
  Load(modeltest::SmallModel(), "Actors\\Monsters\\whole.act");
  FreeActorModelCache();
  std::ostringstream out, err;
  EXPECT_EQ(sqtool::RunTool({"model", "info", ".", "whole"}, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("model Monsters\\whole.act"), std::string::npos) << out.str();
}

TEST_F(ActorModelTest, PartListWithEquipmentLinksAndSwaps) {
  auto m = modeltest::SmallModel();
  std::string descr =
      "MeshNum 5\n"
      "Mesh \"body.act\"\n"
      "root\n"
      "Mesh \"gun.act\" link \"RHAND\" lookat \"Bip01 L Clavicle\" axis 0 0 1 src 0 0 0 dst 0 1 0\n"
      "Mesh \"vest.act\" BodyArmour Vest 2 tex \"a.tga\" to \"b.tga\"\n"
      "Mesh \"nv.act\" link \"nobody\" Belt PNV 1";
  for (int i = 0; i < 20; ++i) descr += " tex \"x.tga\" to \"y.tga\"";
  m["actor.act.descr"] = Text(descr);
  ActorModel* a = Load(m);
  ASSERT_NE(a, nullptr);
  const auto& p = a->PartDescs();
  ASSERT_EQ(p.size(), 5u);
  EXPECT_TRUE(p[0].skinned);
  EXPECT_TRUE(p[1].root);
  EXPECT_FALSE(p[2].skinned);
  // Bone names become indices: RHAND is 4 and the left clavicle 2. A name the skeleton lacks, like
  // "nobody" in the last part, gives -1.
  EXPECT_EQ(p[2].link, 4);
  EXPECT_EQ(p[2].lookAt, 2);
  EXPECT_EQ(p[2].dst, Vec3(0, 1, 0));
  EXPECT_EQ(p[3].equipmentKind, kEquipBodyArmour);
  EXPECT_EQ(p[3].equipmentValue, 2);
  ASSERT_EQ(p[3].swaps.size(), 1u);
  EXPECT_EQ(p[3].swaps[0].second, "b.tga");
  EXPECT_EQ(p[4].link, -1);
  EXPECT_EQ(p[4].equipmentKind, kEquipPNV);
  // The text lists 20 swaps for this part; the list is held to kMaxSwaps and the part is still
  // accepted.
  EXPECT_EQ(p[4].swaps.size(), std::size_t(ActorModel::kMaxSwaps));
}

TEST_F(ActorModelTest, CopySharesTheSourceAndRefusesLoops) {
  Load(modeltest::SmallModel(), "Actors\\Monsters\\base.act");
  modeltest::Members copy;
  // The archive holds nothing but this member; skeleton, speeds and animations come from base.act.
  copy["AnimInfo"] = Text("COPY \"base.act\"\nanim IDLE_STAND simple \"WALK\"\nEND");
  // The copied path is upper-cased and prefixed.
  ActorModel* c = Load(copy, "Actors\\Monsters\\copy_w.act");
  ASSERT_NE(c, nullptr);
  // Asked for by the upper-cased path that COPY makes, so that the pointer comparisons below meet
  // the same model object.
  ActorModel* base = GetActorModel("ACTORS\\MONSTERS\\BASE.ACT");
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(c->GetBoneCount(), 5);
  EXPECT_TRUE(c->SharesAnimations());
  EXPECT_EQ(c->FindAnimation("WALK"), base->FindAnimation("WALK"));
  EXPECT_FLOAT_EQ(c->Speed(kSpeedRun), 4.5f);
  EXPECT_FALSE(c->IsWomen());                                 // the flag follows the copied path, not this one
  EXPECT_EQ(c->AnimInfo().Entry(69)->items[0].name, "WALK");  // its own entry replaces
  EXPECT_EQ(c->AnimInfo().Entry(135), base->AnimInfo().Entry(135));

  modeltest::Members a, b;
  a["AnimInfo"] = Text("COPY \"loop_b.act\" END");
  b["AnimInfo"] = Text("COPY \"loop_a.act\" END");
  Load(b, "ACTORS\\MONSTERS\\LOOP_B.ACT");
  // Loading LOOP_B served to put its archive in the folder. Its model is dropped so that LOOP_A
  // has to load it anew and the two copy each other; that must end in a model without bones, not
  // in endless recursion.
  FreeActorModelCache();
  ActorModel* la = Load(a, "ACTORS\\MONSTERS\\LOOP_A.ACT");
  ASSERT_NE(la, nullptr);
  EXPECT_EQ(la->GetBoneCount(), 0);
}

TEST_F(ActorModelTest, InstancesKeepTheirOwnCopies) {
  Load(modeltest::SmallModel());
  std::vector<Matrix4> bones;
  std::unique_ptr<ActorModelInstance> inst(CreateActorModelInstance("Actors\\Monsters\\test.act", bones));
  ASSERT_NE(inst, nullptr);
  // The bone matrices live in the caller's vector. Creating the instance sizes it to the model's
  // bone count, and the identity below shows that no pose is set yet.
  EXPECT_EQ(bones.size(), 5u);
  EXPECT_TRUE(MatrixIsIdentity(bones[2]));
  EXPECT_EQ(inst->GetAnimation("walk", -1, false), inst->Model().FindAnimation("WALK"));
  // Without an owner there is nobody to aim: the base animation.
  EXPECT_EQ(inst->GetAnimation("walk", 5, true), inst->Model().FindAnimation("WALK"));
  EXPECT_STREQ(inst->FindAnimationName(inst->Model().FindAnimation("IDLE")), "IDLE");
  std::vector<Matrix4> none;
  // A model that cannot be found gives null and leaves the caller's vector empty.
  EXPECT_EQ(CreateActorModelInstance("Actors\\Monsters\\none.act", none), nullptr);
  EXPECT_TRUE(none.empty());
}

}  // namespace
