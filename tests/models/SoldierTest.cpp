// The demo soldier as the builder makes it, loaded and played as the game does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "core/Maths.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "models/ActMesh.h"
#include "models/ActorModel.h"
#include "models/ActorModelInstance.h"
#include "models/AimingController.h"
#include "models/Animation.h"
#include "models/InSoldierFolder.h"
#include "models/ModelHooks.h"
#include "models/MotionData.h"
#include "models/PreviewActor.h"
#include "models/SceneModel.h"
#include "packages/PackArchive.h"
#include "packages/PackWriter.h"
#include "platform/d3d/Mesh.h"
#include "platform/d3d/RecordingDevice.h"
#include "platform/fs/FileSystem.h"
#include "render/RenderContext.h"

namespace {

constexpr const char* kSoldier = "Actors\\Monsters\\soldier.act";

// The actors are held by pointer, so a reference from NewActor stays good when a second actor is
// added and the vector grows. They are destroyed before the base class takes the folder down.
class SoldierTest : public InSoldierFolder {
 protected:
  void TearDown() override {
    actors_.clear();
    InSoldierFolder::TearDown();
  }
  PreviewActor& NewActor(const char* path = kSoldier) {
    actors_.push_back(std::make_unique<PreviewActor>());
    EXPECT_TRUE(actors_.back()->Load(path));
    return *actors_.back();
  }
  std::vector<std::unique_ptr<PreviewActor>> actors_;
};

Vec3 MatrixRow(const Matrix4& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }

float Degrees(const Vec3& a, const Vec3& b) {
  // Rounding can put the product of two unit vectors slightly beyond 1, where acos gives no
  // number; the clamp in the next line prevents that.
  float c = Dot(Vec3Normalize(a), Vec3Normalize(b));
  return std::acos(std::clamp(c, -1.0f, 1.0f)) * 180 / kPi;
}

// The bind pose, played through motion data, skins every vertex of every
// level back onto its place in the mesh file.
TEST_F(SoldierTest, BindPoseSkinsEveryLevelOntoTheFile) {
  PreviewActor& a = NewActor();
  ActorModelInstance& inst = *a.BodyInstance();
  ActorModel& model = inst.Model();
  ASSERT_NE(model.DefaultAnimation(), nullptr);
  a.Motion()->SetLadder(0, new MotionLadder(new MStage(model.DefaultAnimation())));
  // Apply writes the bone matrices into the actor's own array, which SkinLevel reads below.
  // Without it the vertices would be skinned by whatever pose stood there before.
  a.Motion()->Apply(a.Bones().data());
  int checked = 0;
  for (int part = 0; part < model.PartCount(); ++part) {
    const ActMesh* p = model.Part(part);
    ASSERT_NE(p, nullptr);
    for (int level = 0; level < 3; ++level) {
      ASSERT_FALSE(p->levels[level].Empty()) << part << " " << level;
      // A rigid part has no skin to compare, but its levels must still exist, so the check for an
      // empty level comes first.
      if (!p->skinned) continue;
      inst.SkinLevel(a.Bones().data(), level);
      const plat::d3d::Mesh* drawn = inst.PartMesh(part, level);
      const plat::d3d::Mesh* file = p->levels[level].skin->GetOriginalMesh();
      ASSERT_EQ(drawn->GetNumVertices(), file->GetNumVertices());
      float worst = 0;
      for (std::uint32_t v = 0; v < file->GetNumVertices(); ++v) {
        // In the bind pose each bone's matrix undoes its own offset, so a vertex must come back to
        // its place whatever its weights are. A wrong bone order or offset shows up as a distance
        // here.
        auto d = drawn->Position(v), f = file->Position(v);
        worst = std::max({worst, std::fabs(d.x - f.x), std::fabs(d.y - f.y), std::fabs(d.z - f.z)});
      }
      EXPECT_LT(worst, 1e-5f) << "part " << part << " level " << level;
      checked += int(file->GetNumVertices());
    }
  }
  // Guards against passing on nothing: with no skinned part the loops would compare no vertex at
  // all.
  EXPECT_GT(checked, 1000);
}

// The body draws itself into the sun's shadow map part by part through the
// renderer's program, each part with its own caster transform: skinned
// parts already stand in the world, rigid ones hang on their bones.
TEST_F(SoldierTest, ShadowPassDrawsEveryVisiblePartThroughTheShadowProgram) {
  // The hook keeps one matrix for each part the pass announces, so the length of the list is the
  // number of parts drawn and its content tells how each was placed.
  struct ShadowHooks : ModelHooks {
    std::uint32_t ShadowCasterVertexShader() override { return 77; }
    void SetShadowCasterPartTransform(const Matrix4& world) override { parts.push_back(world); }
    std::vector<Matrix4> parts;
  } hooks;
  plat::d3d::RecordingDevice* device = plat::d3d::CreateRecordingDevice(64, 64);
  const RenderContext saved = gRender;
  gRender.device = device;
  SetModelHooks(&hooks);
  PreviewActor& a = NewActor();
  ActorModelInstance& inst = *a.BodyInstance();
  int visible = 0, skinned = 0;
  // Counts what the pass is expected to draw: the visible parts that have a mesh at level 1.
  for (int part = 0; part < inst.Model().PartCount(); ++part)
    if (inst.IsPartVisible(part) && inst.PartMesh(part, 1)) {
      ++visible;
      skinned += inst.Model().Part(part)->skinned ? 1 : 0;
    }
  inst.RenderShadow(*a.BodyModel());
  // The globals are put back before the first ASSERT, because a failing one leaves the function at
  // once and the global would keep pointing at the local hooks.
  SetModelHooks(nullptr);
  gRender = saved;
  device->Release();
  ASSERT_GT(visible, 0);
  EXPECT_EQ(int(hooks.parts.size()), visible);
  int identities = 0;
  const Matrix4 identity = Matrix4::Identity();
  // The comparison is byte for byte, so only an exact identity counts, not one that is merely
  // close.
  for (const Matrix4& m : hooks.parts) identities += std::memcmp(&m, &identity, sizeof m) == 0 ? 1 : 0;
  // At least, not exactly: a rigid part whose bone happens to stand unturned at the origin also
  // gives an identity.
  EXPECT_GE(identities, skinned);
}

// A front-end stage draws the body with its own lights at the finest mesh
// level, however far its camera stands, skinned from the bones the body has
// now even when nothing marked them changed; the normal pass at the same
// distance picks the coarsest level and asks the level for its lights.
TEST_F(SoldierTest, PreviewPassDrawsTheFinestLevelFromTheCurrentBones) {
  struct LightHooks : ModelHooks {
    void SelectLightsForBox(const Vec3&, const Vec3&) override { ++asked; }
    int asked = 0;
  } hooks;
  plat::d3d::RecordingDevice* device = plat::d3d::CreateRecordingDevice(64, 64);
  device->keepCalls = false;
  const RenderContext saved = gRender;
  gRender.device = device;
  gRender.cameraPosition = Vec3(0, 1, 100);  // far beyond 40: level 2 for the normal pass
  SetModelHooks(&hooks);
  PreviewActor& a = NewActor();
  a.Place();
  SceneModel& body = *a.BodyModel();
  ActorModelInstance& inst = *a.BodyInstance();
  // Adds up the triangles the visible parts have at a level. Compared with what the device
  // recorded, the sum tells which level was drawn.
  auto faces = [&](int level) {
    std::uint32_t n = 0;
    for (int part = 0; part < inst.Model().PartCount(); ++part)
      if (inst.IsPartVisible(part) && inst.PartMesh(part, level)) n += inst.PartMesh(part, level)->GetNumFaces();
    return n;
  };
  // Reading the count also empties the log, so each pass is counted on its own.
  auto drawnFaces = [&] {
    std::uint32_t n = 0;
    for (const auto& d : device->draws) n += d.call.primitiveCount;
    device->draws.clear();
    return n;
  };
  int skinnedPart = -1;
  for (int part = 0; part < inst.Model().PartCount() && skinnedPart < 0; ++part)
    if (inst.IsPartVisible(part) && inst.Model().Part(part)->skinned) skinnedPart = part;
  ASSERT_GE(skinnedPart, 0);
  // If the finest and the coarsest level had equally many triangles, the counts below could not
  // tell them apart.
  ASSERT_NE(faces(0), faces(2));
  // Skins the finest level from the unmoved bones, so that the vertex taken next is a true
  // starting point. It is copied, as the preview skins the same mesh again.
  inst.SkinLevel(body.combined.data(), 0);
  const auto before = inst.PartMesh(skinnedPart, 0)->Position(0);
  // The body moved 5 to the side, and no flag says so.
  Matrix4 aside;
  MatrixTranslation(aside, 5, 0, 0);
  // With row vectors the factor on the right acts last, in world space, so every bone moves by 5
  // along x however it is turned itself.
  for (Matrix4& m : body.combined) m = m * aside;
  // With all levels marked clean, a pass that relied on the flags would keep the old vertices and
  // the difference below would be 0 instead of 5.
  for (int level = 0; level < 3; ++level) inst.ClearDirty(level);
  device->draws.clear();
  device->BeginScene();
  inst.RenderPreview(body);
  const auto after = inst.PartMesh(skinnedPart, 0)->Position(0);
  EXPECT_EQ(drawnFaces(), faces(0));
  EXPECT_EQ(hooks.asked, 0) << "the preview took the level's lights";
  EXPECT_NEAR(after.x - before.x, 5, 1e-4f);
  EXPECT_NEAR(after.y, before.y, 1e-4f);
  // The normal pass does go by the flags, so they are set again before it draws.
  inst.MarkDirty();
  inst.Render(body);
  device->EndScene();
  EXPECT_EQ(drawnFaces(), faces(2));
  EXPECT_EQ(hooks.asked, 1);
  SetModelHooks(nullptr);
  gRender = saved;
  device->Release();
}

// Members taken out of the soldier's archive, or changed, give the defaults.
TEST_F(SoldierTest, ArchivesWithAMemberGoneOrChanged) {
  PackArchive archive;
  ASSERT_TRUE(archive.Open(kSoldier));
  // All members are read into memory once; each case then writes a whole new archive from them
  // with one member left out or replaced.
  std::map<std::string, std::vector<std::uint8_t>> members;
  for (const PackEntry& e : archive.Entries()) ASSERT_TRUE(archive.ReadEntry(e.name, members[e.name]));
  archive.Close();
  auto text = [](const char* s) { return std::vector<std::uint8_t>(s, s + std::strlen(s)); };
  struct Case {
    const char* what;
    const char* drop;
    const char* change;
    const char* to;
  };
  const Case cases[] = {{"no Attach", "Attach", nullptr, nullptr},
                        {"Speed names s_run only", nullptr, "Speed", "s_run 3.5"},
                        {"no AnimInfo", "AnimInfo", nullptr, nullptr},
                        {"no part list", "actor.act.descr", nullptr, nullptr},
                        {"no second level of the body", "body.act.LOD1", nullptr, nullptr}};
  int n = 0;
  for (const Case& c : cases) {
    // A name of its own for each case ("changed0.act", "changed1.act") keeps one case from being
    // given the model of another.
    std::string path = "Actors\\Monsters\\changed" + std::to_string(n++) + ".act";
    {
      PackWriter w(path);
      for (const auto& [name, bytes] : members) {
        if (c.drop && name == c.drop) continue;
        // One branch makes a new vector and the other names an existing one, so the result is a
        // temporary copy. The reference keeps it alive to the end of this round, past the Add
        // call.
        const auto& b = c.change && name == c.change ? text(c.to) : bytes;
        ASSERT_TRUE(w.Add(name, b.data(), b.size(), 0));
      }
      ASSERT_TRUE(w.Finish());
    }
    // The archive was written behind the file system's cache, which has to be dropped before the
    // new name is looked up.
    plat::fs::InvalidateCache();
    ActorModel* m = GetActorModel(path);
    ASSERT_NE(m, nullptr) << c.what;
    if (std::string(c.what) == "no Attach") {
      EXPECT_FLOAT_EQ(m->Attach().rotateX, 3.1415927f);
      EXPECT_FLOAT_EQ(m->Attach().rotateY, 3.1415927f);
      EXPECT_TRUE(m->Attach().invert);
    } else if (c.change) {
      // A speed the text does not name is 0; it does not keep the value from the builder's
      // archive.
      for (int i = 0; i < kActorSpeedCount; ++i) EXPECT_EQ(m->Speed(i), i == kSpeedRun ? 3.5f : 0.0f);
    } else if (std::string(c.drop) == "AnimInfo") {
      // The plain table the builder writes beside the archives.
      EXPECT_EQ(m->AnimInfo().EntryCount(), kAnimStateCount);
    } else if (std::string(c.drop) == "actor.act.descr") {
      ASSERT_EQ(m->PartCount(), 1);
      EXPECT_EQ(m->PartDescs()[0].mesh, "actor.act");
      EXPECT_TRUE(m->Part(0)->levels[0].Empty());  // the archive holds no "actor.act"
    } else {
      std::vector<Matrix4> bones;
      std::unique_ptr<ActorModelInstance> inst(CreateActorModelInstance(path, bones));
      EXPECT_TRUE(m->Part(0)->levels[1].Empty());
      // A missing level 1 is drawn with the mesh of level 0, while level 2 still has its own: the
      // gap is filled from the finer side and does not spread.
      EXPECT_EQ(inst->PartMesh(0, 1), inst->PartMesh(0, 0));
      EXPECT_NE(inst->PartMesh(0, 2), inst->PartMesh(0, 0));
    }
    plat::fs::Remove(path + ".sqp");
    plat::fs::Remove(path + ".sqi");
  }
}

// A planted foot moves back at exactly the model's speed: the feet do not
// slide while the actor walks at that speed.
TEST_F(SoldierTest, PlantedFeetMoveWithTheGround) {
  PreviewActor& a = NewActor();
  ActorModel& m = a.BodyInstance()->Model();
  const ActorSkeleton& sk = m.Skeleton();
  const Matrix4* bind = m.ReferenceKeys();
  // Pairs each animation with the speed the game moves the actor at while it plays. A body walking
  // forward sees its planted foot go back, hence -1; stepping back turns the sign.
  struct Gait {
    const char* anim;
    int speed;
    float sign;  // planted feet move back (-1) or forward (+1)
  };
  const Gait gaits[] = {{"WALK", kSpeedWalk, -1},
                        {"RUN", kSpeedRun, -1},
                        {"FRUN", kSpeedFastRun, -1},
                        {"BACK_STEP", kSpeedWalkBack, 1},
                        {"WALK_SIT", kSpeedCrouchWalk, -1},
                        {"CREEP", kSpeedStandCreep, -1},
                        {"WALK_WOUNDED", kSpeedWalkWounded, -1}};
  for (const Gait& g : gaits) {
    Animation* anim = m.FindAnimation(g.anim);
    ASSERT_NE(anim, nullptr) << g.anim;
    anim->EnsureLoaded();
    const int frames = anim->FrameCount();
    // Key times are in ticks of 1/4800 second, so 160 ticks a frame would make 1/30 second.
    const float dt = float(anim->TicksPerFrame()) / 4800;
    std::vector<Matrix4> pose(std::size_t(sk.Count()));
    for (const char* footName : {"Bip01 L Foot", "Bip01 R Foot"}) {
      const int foot = sk.FindBone(footName);
      std::vector<Vec3> at;
      for (int f = 0; f < frames; ++f) {
        // The small addition puts the time just past the key, so that rounding cannot pick the
        // frame before.
        sk.ApplyWhole(*anim, float(f) * dt + 1e-5f, pose.data());
        // A pose matrix carries vertices from the bind pose, so the bind matrix is multiplied in
        // first to get the bone's own place; row 3 is its position.
        at.push_back(MatrixRow(bind[foot] * pose[std::size_t(foot)], 3));
      }
      // The lowest height the foot reaches in the whole cycle serves as the ground, so the test
      // needs no fixed height for the ankle.
      float ground = 1e9f;
      for (const Vec3& p : at) ground = std::min(ground, p.y);
      int planted = 0;
      for (int f = 0; f + 1 < frames; ++f) {
        // A step counts only when the foot is within 0.0002 of the ground at both of its ends; the
        // frames of landing and lifting off would spoil the speed.
        if (at[f].y > ground + 2e-4f || at[f + 1].y > ground + 2e-4f) continue;
        // The actor's walk runs along z. At a model speed of 1.5 a planted foot has to show -1.5,
        // give or take 0.045.
        float v = (at[f + 1].z - at[f].z) / dt;
        EXPECT_NEAR(v, g.sign * m.Speed(g.speed), 0.03f * m.Speed(g.speed)) << g.anim << " " << footName << " " << f;
        ++planted;
      }
      // At least a fifth of the frames must have been measured, 6 of 30 for example; otherwise a
      // foot that never rests would pass unchecked.
      EXPECT_GE(planted, frames / 5) << g.anim;
    }
  }
}

TEST_F(SoldierTest, SavedMotionLoadsToTheSamePose) {
  PreviewActor& a = NewActor();
  a.handsType = 4;  // a rifle: arm overlays on the walk
  a.Play(135);
  for (int i = 0; i < 22; ++i) a.Step(1.0f / 60);
  a.Play(90);  // running, while the walk fades
  a.Step(0.1f);
  // The save is worth testing only in the middle of a fade, when there is more than one motion to
  // write.
  ASSERT_TRUE(a.Motion()->IsBlending());
  const std::string file = (std::filesystem::temp_directory_path() / "sq_motion_save.txt").string();
  {
    TextWriter w(file, false);
    // Animations are saved by name and not by address, so that another actor can find its own when
    // loading. A null name must become an empty string, since a std::string cannot be made from
    // null.
    a.Motion()->Save(w, [&](const Animation* an) {
      const char* n = a.BodyInstance()->FindAnimationName(an);
      return std::string(n ? n : "");
    });
    ASSERT_TRUE(w.Close());
  }
  PreviewActor& b = NewActor();
  TextReader r(file, false);
  b.Motion()->Load(r, [&](const std::string& name) {
    Animation* an = b.BodyInstance()->GetAnimation(name, -1, false);
    // The motion data is handed a counted reference of its own, apart from the one the lookup
    // works with.
    if (an) an->AddRef();
    return an;
  });
  std::filesystem::remove(file);
  // Both poses are worked out afresh from motion data. The second actor has played nothing, so its
  // whole pose comes from the file.
  a.Motion()->Apply(a.Bones().data());
  b.Motion()->Apply(b.Bones().data());
  for (std::size_t i = 0; i < a.Bones().size(); ++i)
    for (int r2 = 0; r2 < 4; ++r2)
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.Bones()[i].m[r2][c], b.Bones()[i].m[r2][c], 1e-5) << i;
}

// Aiming bends the held-aim animation so that the barrel points at targets
// above, below and to the sides and the support hand stays on the weapon.
TEST_F(SoldierTest, AimingReachesTargetsAllAround) {
  PreviewActor& a = NewActor();
  ActorModel& m = a.BodyInstance()->Model();
  const ActorSkeleton& sk = m.Skeleton();
  const Matrix4* bind = m.ReferenceKeys();
  a.handsType = 4;
  a.handsItem = "rifle";
  a.weaponKind = AimWeaponKind::kRifleLike;
  a.aimKind = 3;
  a.hasWeaponPoints = true;
  a.weaponPoints.bone = sk.FindBone("RHAND");
  a.weaponPoints.hasBackPoint = a.weaponPoints.hasLeftHand = true;
  // The points are in the weapon's own space, whose z axis runs along the barrel: the butt lies
  // 0.36 behind the hand's bone and the support grip 0.32 ahead of it.
  MatrixTranslation(a.weaponPoints.backPoint, 0, 0.03f, -0.36f);
  MatrixTranslation(a.weaponPoints.leftHand, 0, 0.03f, 0.32f);
  Animation* base = m.FindAnimation("AIM_RIFLE");
  ASSERT_NE(base, nullptr);
  const int lhand = sk.FindBone("LHAND"), rhand = sk.FindBone("RHAND");
  const Vec3 chest(0, 1.4f, 0);
  for (float elevation : {-30.0f, -15.0f, 0.0f, 20.0f, 45.0f})
    for (float azimuth : {-15.0f, 0.0f, 15.0f}) {
      float e = elevation * kPi / 180, z = azimuth * kPi / 180;
      // The target lies 8 units from the chest. Straight ahead it is (0, 1.4, 8); at 45 degrees up
      // it is about (0, 7.06, 5.66).
      a.aimPoint = chest + Vec3(std::cos(e) * std::sin(z), std::sin(e), std::cos(e) * std::cos(z)) * 8.0f;
      AimingController* c = CreateAimingController(a, m, 5);
      ASSERT_NE(c, nullptr);
      Animation* copy = Animation::CopyWithAiming(base, c);
      std::vector<Matrix4> pose(std::size_t(sk.Count()));
      // Only the last frame is judged, the one in which the aim has to be reached.
      const int last = copy->FrameCount() - 1;
      for (int b = 0; b < sk.Count(); ++b) pose[std::size_t(b)] = copy->Key(last, b);
      // The keys are relative to the parent bones, and Compose joins them in place, so every bone
      // must be filled in before the call.
      sk.Compose(pose.data());
      const Matrix4 weapon = bind[rhand] * pose[std::size_t(rhand)];
      const Vec3 butt = MatrixRow(a.weaponPoints.backPoint * weapon, 3);
      const Vec3 grip = MatrixRow(a.weaponPoints.leftHand * weapon, 3);
      const Vec3 hand = MatrixRow(bind[lhand] * pose[std::size_t(lhand)], 3);
      // The angle is taken from the butt, not from the chest, because the barrel line passes the
      // butt. Three degrees are about 0.42 units at a distance of 8.
      EXPECT_LT(Degrees(MatrixRow(weapon, 2), a.aimPoint - butt), 3.0f) << elevation << " " << azimuth;
      EXPECT_LT(Vec3Distance(hand, grip), 0.02f) << elevation << " " << azimuth;
      copy->Release();
    }
}

}  // namespace
