/*
 * Checks the inverse kinematics solver on a small arm, from its parts up to whole solves. Forward
 * kinematics turns joint angles into current pivots, the error and gradient are measured on those,
 * and IKSolve changes the angles until the effector meets its target. A chain is an array of joint
 * records, and angles set by hand take effect through IKForwardKinematics. Each solve starts from
 * a fresh arm, because the solver leaves its result in the joints.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/Maths.h"
#include "models/IKSolver.h"

namespace {

// A planar two-link arm in the xz plane turning about y, with a three-axis
// shoulder and a one-axis elbow: 5 records, the last carrying the hand.
std::vector<IKJoint> Arm() {
  // Records 0 to 2 share one pivot, which makes the shoulder. The elbow is at 0.3 and the hand at
  // 0.6, so both links are 0.3 long and the arm at rest lies straight along +x. The last record
  // gets no axis, as it just marks the end.
  std::vector<IKJoint> j(5);
  for (int i = 0; i < 3; ++i) j[i].pivot = Vec3(0, 0, 0);
  j[0].axis = Vec3(0, 0, 1);
  j[1].axis = Vec3(0, 1, 0);
  j[2].axis = Vec3(1, 0, 0);
  j[3].pivot = Vec3(0.3f, 0, 0);
  j[3].axis = Vec3(0, 1, 0);
  j[4].pivot = Vec3(0.6f, 0, 0);
  return j;
}

IKFrame At(const Vec3& p) {
  IKFrame f;
  f.position = p;
  return f;
}

double Distance(const Vec3& a, const Vec3& b) { return Vec3Length(a - b); }

TEST(IKSolverTest, Constants) {
  EXPECT_NEAR(IKSolverSettings::OrientationWeight(), 1.9098593, 1e-7);
  // Equal values at both ends with slopes of -1 and 1 make a symmetric cubic, whose lowest point
  // is halfway.
  EXPECT_DOUBLE_EQ(IKCubicStep(0, 1, 0, 0, -1, 1), 0.5);
  // Zero denominator: the midpoint, never a division by zero.
  double r = IKCubicStep(0, 2, 0, 0, 0, 0);
  EXPECT_TRUE(std::isfinite(r));
  EXPECT_DOUBLE_EQ(r, 1.0);
}

TEST(IKSolverTest, ForwardKinematicsTurnsLaterRecordsAboutEarlierPivots) {
  auto j = Arm();
  j[1].angle = -kPi / 2;  // shoulder about y: +x turns to +z
  IKForwardKinematics(int(j.size()), j.data());
  // The rest pivot stays as it was and the result goes to curPivot: the hand moves from (0.6, 0,
  // 0) to (0, 0, 0.6).
  EXPECT_NEAR(j[4].curPivot.x, 0, 1e-5);
  EXPECT_NEAR(j[4].curPivot.z, 0.6f, 1e-5);
  // Angles are kept within a turn.
  j[3].angle = 3 * kPi;
  IKForwardKinematics(int(j.size()), j.data());
  // The wrapped angle is written back into the record, so 3 pi now reads as pi.
  EXPECT_NEAR(j[3].angle, kPi, 1e-5);
}

// The analytic gradient of every objective with an exact gradient agrees
// with central differences of its error.
TEST(IKSolverTest, GradientsMatchFiniteDifferences) {
  IKEffectorSpec spec{Vec3(0, 1, 0), Vec3(1, 0, 0)};
  IKFrame target{Vec3(0.2f, 0.35f, 0.4f), Vec3Normalize(Vec3(0.1f, 1, 0.2f)), Vec3Normalize(Vec3(0.3f, 0.1f, 1))};
  for (int type : {kIKPosition, kIKFullFrame, kIKAlongLine, kIKOrientation}) {
    auto j = Arm();
    // Angles away from zero bend the arm in all its joints, so the axes no longer line up as they
    // do at rest.
    const float start[5] = {0.3f, -0.4f, 0.2f, 0.7f, 0};
    for (int i = 0; i < 5; ++i) j[i].angle = start[i];
    IKForwardKinematics(5, j.data());
    DenseMatrix g;
    IKErrorAndGradient(g, type, 5, j.data(), target, spec);
    for (int i = 0; i < 4; ++i) {
      const float h = 1e-3f;
      auto probe = [&](float d) {
        // Works on a copy, so that one probe does not disturb the next, and runs the forward pass
        // again because the error is measured on the current pivots.
        auto k = j;
        k[i].angle += d;
        IKForwardKinematics(5, k.data());
        DenseMatrix unused;
        return IKErrorAndGradient(unused, type, 5, k.data(), target, spec);
      };
      double numeric = (probe(h) - probe(-h)) / (2 * h);
      // A fixed part covers rounding in the single-precision angles, and one hundredth of the
      // value scales with steep gradients: a slope of 0.5 may be off by 0.007.
      EXPECT_NEAR(g.At(i, 0), numeric, 2e-3 + 1e-2 * std::fabs(numeric)) << "type " << type << " angle " << i;
    }
  }
}

TEST(IKSolverTest, ReachesAReachablePoint) {
  auto j = Arm();
  IKEffectorSpec spec;
  // About 0.44 from the shoulder, well inside the arm's reach of 0.6.
  IKFrame target = At(Vec3(0.25f, 0.2f, 0.3f));
  IKFrame reached;
  IKSolveStats s = IKSolve(reached, 5, j.data(), kIKPosition, target, spec);
  EXPECT_LT(Distance(reached.position, target.position), 0.01);
  EXPECT_LE(s.iterations, IKSolverSettings::kMaxIterations);
  // The joints hold the angles that reach it.
  IKFrame again;
  // Recomputes the hand from the stored angles, which would differ if the solver reported one
  // trial and left the joints at another.
  IKEffector(again, spec, 5, j.data());
  EXPECT_LT(Distance(again.position, reached.position), 1e-5);
}

TEST(IKSolverTest, UnreachableTargetStopsWithTheBestAngles) {
  auto j = Arm();
  IKEffectorSpec spec;
  IKFrame target = At(Vec3(5, 0, 0));  // far beyond the arm's 0.6
  IKFrame start;
  IKEffector(start, spec, 5, j.data());
  IKFrame reached;
  IKSolveStats s = IKSolve(reached, 5, j.data(), kIKPosition, target, spec);
  EXPECT_LE(s.iterations, IKSolverSettings::kMaxIterations);
  // The resting arm already points straight at the target, so the solver has nothing to gain and
  // must not end up farther away.
  EXPECT_LE(Distance(reached.position, target.position), Distance(start.position, target.position) + 1e-6);
  // Stretched towards it.
  EXPECT_NEAR(Distance(reached.position, Vec3()), 0.6, 0.01);
}

TEST(IKSolverTest, AChainThatCannotMoveEndsAtOnce) {
  std::vector<IKJoint> j(1);
  j[0].pivot = Vec3(1, 0, 0);
  IKFrame reached;
  IKSolveStats s = IKSolve(reached, 1, j.data(), kIKPosition, At(Vec3(0, 1, 0)), IKEffectorSpec{});
  // With a single record there is nothing to turn, so the result is the pivot itself after no
  // iterations.
  EXPECT_EQ(s.iterations, 0);
  EXPECT_EQ(j[0].angle, 0);
  EXPECT_EQ(reached.position, Vec3(1, 0, 0));
}

TEST(IKSolverTest, FullFrameReachesAFrameTheChainCanTake) {
  IKEffectorSpec spec{Vec3(0, 1, 0), Vec3(1, 0, 0)};
  auto posed = Arm();
  const float angles[5] = {0.4f, -0.6f, 0.3f, 0.8f, 0};
  for (int i = 0; i < 5; ++i) posed[i].angle = angles[i];
  IKForwardKinematics(5, posed.data());
  // The target is taken from a pose of the same arm, so an exact solution is known to exist.
  IKFrame target;
  IKEffector(target, spec, 5, posed.data());
  for (int type : {kIKFullFrame, kIKAlongLine}) {
    auto j = Arm();
    IKFrame goal = target;
    // Moving the goal 0.3 back along axis2 leaves it on the same line, which this objective must
    // treat as equally good.
    if (type == kIKAlongLine) goal.position = target.position - target.axis2 * 0.3f;  // anywhere on the line
    IKFrame reached;
    IKSolveStats stats = IKSolve(reached, 5, j.data(), type, goal, spec);
    EXPECT_LT(stats.error, IKSolverSettings::kErrorTolerance) << type;
    Vec3 d = reached.position - target.position;
    // Takes away the part of the offset that runs along axis2, leaving the distance from the line.
    EXPECT_LT(Vec3Length(d - target.axis2 * Dot(d, target.axis2)), 0.01) << type;
    EXPECT_GT(Dot(reached.axis2, target.axis2), std::cos(2 * kPi / 180)) << type;
    EXPECT_GT(Dot(reached.axis1, target.axis1), std::cos(2 * kPi / 180)) << type;
  }
}

TEST(IKSolverTest, DenseMatrixOperations) {
  DenseMatrix a(2, 3), b(3, 2);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) a.Set(r, c, r * 3 + c + 1), b.Set(c, r, r * 3 + c + 1);
  DenseMatrix p = DenseMatrix::Multiply(a, b);
  EXPECT_EQ(p.Rows(), 2);
  EXPECT_EQ(p.Cols(), 2);
  EXPECT_DOUBLE_EQ(p.At(0, 0), 14);
  EXPECT_DOUBLE_EQ(p.At(0, 1), 32);
  EXPECT_DOUBLE_EQ(p.At(1, 1), 77);
  EXPECT_DOUBLE_EQ(DenseMatrix::Transpose(a).At(2, 1), 6);
  DenseMatrix i(3, 3);
  i.SetIdentity();
  // The mean is taken over all nine elements, not over the three ones.
  EXPECT_FLOAT_EQ(i.Rms(), std::sqrt(3.0f / 9.0f));
  EXPECT_DOUBLE_EQ(a.Subtract(a).Rms(), 0);
}

}  // namespace
