/*
 * Turns a chain of joints so that its end meets a target, by quasi-Newton minimisation over the
 * joint angles. Each round of IKSolve evaluates error and gradient, multiplies the gradient by an
 * estimate H of the inverse Hessian to get a direction, searches along it and corrects H from the
 * change in angles and gradient. The joints array is the shared working state: IKSetAngles writes
 * the angles and runs the forward kinematics, and the effector and Jacobian read the pivots, axes
 * and matrices that leaves behind. The lowest error seen is remembered with its angles, which are
 * put back at the end.
 */
#include "models/IKSolver.h"

#include <algorithm>
#include <cmath>

#include "core/Maths.h"

// ---- DenseMatrix ----

void DenseMatrix::Resize(int rows, int cols) {
  // Negative sizes count as zero. All elements restart at 0, which Multiply needs because it adds
  // into its result.
  rows_ = std::max(rows, 0);
  cols_ = std::max(cols, 0);
  v_.assign(std::size_t(rows_) * cols_, 0.0);
}

DenseMatrix DenseMatrix::Multiply(const DenseMatrix& a, const DenseMatrix& b) {
  DenseMatrix r(a.rows_, b.cols_);
  // Sizes that don't fit give a zero matrix of the outer size, with no error reported.
  if (a.cols_ != b.rows_) return r;
  for (int i = 0; i < a.rows_; ++i)
    for (int k = 0; k < a.cols_; ++k) {
      double x = a.At(i, k);
      for (int j = 0; j < b.cols_; ++j) r.At(i, j) += x * b.At(k, j);
    }
  return r;
}

DenseMatrix DenseMatrix::Transpose(const DenseMatrix& a) {
  DenseMatrix r(a.cols_, a.rows_);
  for (int i = 0; i < a.rows_; ++i)
    for (int j = 0; j < a.cols_; ++j) r.At(j, i) = a.At(i, j);
  return r;
}

DenseMatrix DenseMatrix::Scale(double k) const {
  DenseMatrix r = *this;
  r.ScaleInPlace(k);
  return r;
}

void DenseMatrix::ScaleInPlace(double k) {
  for (double& x : v_) x *= k;
}

DenseMatrix DenseMatrix::Add(const DenseMatrix& b) const {
  DenseMatrix r = *this;
  r.AddInPlace(b);
  return r;
}

void DenseMatrix::AddInPlace(const DenseMatrix& b) {
  // On a size mismatch nothing is added, so Add and Subtract then return an unchanged copy.
  if (b.rows_ != rows_ || b.cols_ != cols_) return;
  for (std::size_t i = 0; i < v_.size(); ++i) v_[i] += b.v_[i];
}

DenseMatrix DenseMatrix::Subtract(const DenseMatrix& b) const { return Add(b.Scale(-1.0)); }

void DenseMatrix::SetIdentity() {
  std::fill(v_.begin(), v_.end(), 0.0);
  for (int i = 0; i < std::min(rows_, cols_); ++i) At(i, i) = 1.0;
}

// Root mean square over all elements, not only the diagonal: a 4 x 4 identity gives sqrt(4 / 16) =
// 0.5.
float DenseMatrix::Rms() const {
  if (v_.empty()) return 0;
  double s = 0;
  for (double x : v_) s += x * x;
  return std::sqrt(float(s / double(v_.size())));
}

// ---- kinematics ----

double IKSolverSettings::OrientationWeight() { return 360.0 / (kOrientationDivisor * 2.0 * 3.14159265358979323846); }

namespace {

struct V3 {
  double x = 0, y = 0, z = 0;
};
V3 D(const Vec3& v) { return {v.x, v.y, v.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(V3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double Dot3(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Len(V3 a) { return std::sqrt(Dot3(a, a)); }
V3 Cross3(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A zero vector stays zero instead of being divided by its length.
V3 Unit(V3 a) {
  double l = Len(a);
  return l > 0 ? a * (1.0 / l) : V3{};
}

bool AxisIsZero(const Vec3& a) {
  return !(std::fabs(a.x) > 0.00001f || std::fabs(a.y) > 0.0001f || std::fabs(a.z) > 0.0001f);
}

}  // namespace

// Works from the root outwards: each joint's matrix carries the next joint's rest pivot and axis
// to their current place, so a joint must be finished before the next is begun. The angles must
// already be set.
void IKForwardKinematics(int count, IKJoint* joints) {
  for (int i = 0; i < count; ++i) {
    IKJoint& j = joints[i];
    if (i == 0) {
      j.curPivot = j.pivot;
      j.curAxis = j.axis;
    }
    if (!AxisIsZero(j.curAxis)) {
      // Brings the stored angle within one full turn and keeps its sign: 7 becomes about 0.717.
      // The caller's joint is changed, so angles read back later may differ from those set.
      j.angle = std::fmod(j.angle, kTwoPi);
      Quaternion q;
      QuaternionRotationAxis(q, j.curAxis, j.angle);
      Matrix4 rot, about;
      MatrixRotationQuaternion(rot, q);
      MatrixRotateAbout(about, rot, j.curPivot);
      // Points are row vectors, so the earlier joints' motion applies first and this turn follows,
      // about the pivot where that motion has put it.
      j.matrix = i > 0 ? joints[i - 1].matrix * about : about;
    } else if (i > 0) {
      // A joint without an axis adds no turn and hands on the motion of the joint before it.
      j.matrix = joints[i - 1].matrix;
    }
    if (i + 1 < count) {
      IKJoint& n = joints[i + 1];
      Vec3TransformCoord(n.curPivot, n.pivot, j.matrix);
      Vec3TransformNormal(n.curAxis, n.axis, j.matrix);
    }
  }
}

void IKSetAngles(int count, IKJoint* joints, const DenseMatrix& angles) {
  for (int i = 0; i < count && i < angles.Rows(); ++i) joints[i].angle = float(angles.At(i, 0));
  IKForwardKinematics(count, joints);
}

void IKEffector(IKFrame& out, const IKEffectorSpec& spec, int count, const IKJoint* joints) {
  if (count <= 0) {
    out = {Vec3(), spec.axis1, spec.axis2};
    return;
  }
  const IKJoint& last = joints[count - 1];
  // The position is the last joint's pivot, so that joint's own angle turns the two axes but can't
  // move the position.
  out.position = last.curPivot;
  Vec3TransformNormal(out.axis1, spec.axis1, last.matrix);
  Vec3TransformNormal(out.axis2, spec.axis2, last.matrix);
}

namespace {

// The target as the objective sees it (type 3 looks past the target along its line).
IKFrame ObjectiveTarget(int type, const IKFrame& t) {
  IKFrame r = t;
  if (type == kIKAlongLine) r.position = t.position + t.axis2 * float(IKSolverSettings::kLineShift);
  return r;
}

double ErrorOf(int type, const IKFrame& t, const IKFrame& e) {
  // Squared because it scales squared axis differences, which lets them be added to squared
  // distances.
  const double w2 = IKSolverSettings::OrientationWeight() * IKSolverSettings::OrientationWeight();
  V3 p = D(e.position), a1 = D(e.axis1), a2 = D(e.axis2);
  V3 tp = D(t.position), b1 = D(t.axis1), b2 = D(t.axis2);
  switch (type) {
    case kIKPosition: {
      V3 d = tp - p;
      return Dot3(d, d);
    }
    // Compares the unit direction to the target with the second axis: 0 when the axis points at
    // the target, 4 * w2 when it points straight away.
    case kIKAim: {
      V3 d = Unit(tp - p) - a2;
      return w2 * Dot3(d, d);
    }
    case kIKFullFrame: {
      V3 d = tp - p, d1 = a1 - b1, d2 = a2 - b2;
      return 0.5 * Dot3(d, d) + 0.5 * w2 * (Dot3(d1, d1) + Dot3(d2, d2));
    }
    case kIKAlongLine: {
      // Off the line through the target along its second axis, plus both
      // axes as in the full frame, so the gradient below is exact.
      V3 d = p - tp;
      // Removes the part along the line, which takes b2 to be of unit length. With b2 = (0, 1, 0)
      // and d = (3, 4, 0), perp is (3, 0, 0) and the position term 4.5.
      V3 perp = d - b2 * Dot3(d, b2);
      V3 d1 = a1 - b1, d2 = a2 - b2;
      return 0.5 * Dot3(perp, perp) + 0.5 * w2 * (Dot3(d1, d1) + Dot3(d2, d2));
    }
    case kIKOrientation: {
      V3 d1 = a1 - b1, d2 = a2 - b2;
      return 0.5 * w2 * (Dot3(d1, d1) + Dot3(d2, d2));
    }
    default:
      return 0;
  }
}

// Fills g with the derivatives by position, first axis and second axis, three numbers each, in the
// row order of IKJacobian. Parts that an objective doesn't use stay zero. The halves in ErrorOf
// cancel the 2 from squaring, so those cases carry no factor here.
void GradientOf(double g[9], int type, const IKFrame& t, const IKFrame& e) {
  const double w2 = IKSolverSettings::OrientationWeight() * IKSolverSettings::OrientationWeight();
  V3 p = D(e.position), a1 = D(e.axis1), a2 = D(e.axis2);
  V3 tp = D(t.position), b1 = D(t.axis1), b2 = D(t.axis2);
  V3 gp, g1, g2;
  switch (type) {
    case kIKPosition:
      gp = (p - tp) * 2.0;
      break;
    case kIKAim: {
      // The target seen from the look-ahead distance.
      V3 dir = Unit(tp - p);
      V3 k = p + dir * IKSolverSettings::kAimLookAhead;
      double r = Len(k - p);
      // With the effector exactly on the target there is no direction to aim along, and the
      // gradient stays zero.
      if (r > 0) {
        double c = Dot3(tp - p, a2);
        V3 u = (k - p) * (1.0 / r);
        gp = (a2 * (1.0 / r) - (k - p) * (c / (r * r * r))) * (2.0 * w2);
        g2 = (u - a2) * (-2.0 * w2);
      }
      break;
    }
    case kIKFullFrame:
      gp = p - tp;
      g1 = (a1 - b1) * w2;
      g2 = (a2 - b2) * w2;
      break;
    case kIKAlongLine: {
      // E = 0.5 |P d|^2 with P = I - b2 b2^T: dE/dp = P^T P d.
      V3 d = p - tp;
      V3 perp = d - b2 * Dot3(d, b2);
      gp = perp - b2 * Dot3(perp, b2);
      g1 = (a1 - b1) * w2;
      g2 = (a2 - b2) * w2;
      break;
    }
    case kIKOrientation:
      g1 = (a1 - b1) * w2;
      g2 = (a2 - b2) * w2;
      break;
    default:
      break;
  }
  V3 parts[3] = {gp, g1, g2};
  for (int i = 0; i < 3; ++i) {
    g[i * 3] = parts[i].x;
    g[i * 3 + 1] = parts[i].y;
    g[i * 3 + 2] = parts[i].z;
  }
}

}  // namespace

// Column i says how the effector's position and axes change as joint i turns: the joint's axis
// crossed with the arm from its pivot, and with each effector axis. An axis (0, 0, 1) and an arm
// (2, 0, 0) give (0, 2, 0). Current pivots and axes are read, so the forward kinematics must have
// run for these angles.
void IKJacobian(DenseMatrix& out, int count, const IKJoint* joints, const IKFrame& effector) {
  out.Resize(9, count);
  V3 p = D(effector.position), a1 = D(effector.axis1), a2 = D(effector.axis2);
  for (int i = 0; i < count; ++i) {
    V3 n = D(joints[i].curAxis), q = D(joints[i].curPivot);
    V3 cols[3] = {Cross3(n, p - q), Cross3(n, a1), Cross3(n, a2)};
    for (int k = 0; k < 3; ++k) {
      out.Set(k * 3, i, cols[k].x);
      out.Set(k * 3 + 1, i, cols[k].y);
      out.Set(k * 3 + 2, i, cols[k].z);
    }
  }
}

namespace {

// Error and gradient with the target already moved for its objective.
double Evaluate(DenseMatrix& gradient, int type, int count, const IKJoint* joints, const IKFrame& target,
                const IKEffectorSpec& spec) {
  IKFrame e;
  IKEffector(e, spec, count, joints);
  double g[9];
  GradientOf(g, type, target, e);
  DenseMatrix j;
  IKJacobian(j, count, joints, e);
  gradient.Resize(count, 1);
  // Chain rule: the transposed Jacobian times the nine derivatives gives one slope per joint
  // angle.
  for (int i = 0; i < count; ++i) {
    double s = 0;
    for (int k = 0; k < 9; ++k) s += j.At(k, i) * g[k];
    gradient.Set(i, 0, s);
  }
  return ErrorOf(type, target, e);
}

double ColumnDot(const DenseMatrix& a, const DenseMatrix& b) {
  double s = 0;
  for (int i = 0; i < a.Rows() && i < b.Rows(); ++i) s += a.At(i, 0) * b.At(i, 0);
  return s;
}

void Angles(DenseMatrix& out, int count, const IKJoint* joints) {
  out.Resize(count, 1);
  for (int i = 0; i < count; ++i) out.Set(i, 0, joints[i].angle);
}

// This and kNoStep are markers compared by equality in IKSolve: no descent ends the solve, no step
// makes it reset H and try again.
constexpr double kNoDescent = -1000000.0;
// A slope this flat has no descent left in it. (An absolute 1e-4 here would
// stop solves centimetres short of the error tolerance.)
constexpr double kFlatSlope = 1e-12;
constexpr double kNoStep = 1000000.0;

// State of one solve. It works on the caller's joints directly, so each trial step moves them.
struct Search {
  int type, count;
  IKJoint* joints;
  const IKFrame* target;
  const IKEffectorSpec* spec;
  double step0 = 1.0;  // kept between the line searches of one solve
  int evaluations = 0;
  // Lowest error seen, with its angles.
  double bestError = 1e300;
  // Stays empty until an evaluation gives a finite error; IKSolve checks its row count before
  // using it.
  DenseMatrix bestAngles;

  double Eval(DenseMatrix& g) {
    ++evaluations;
    double e = Evaluate(g, type, count, joints, *target, *spec);
    // Trial points of the line search pass through here too, so the best angles may come from a
    // step that was not accepted.
    if (std::isfinite(e) && e < bestError) {
      bestError = e;
      Angles(bestAngles, count, joints);
    }
    return e;
  }

  // Along s from x0 (error f0, gradient g0). Answers the accepted step
  // measured from x0, kNoDescent or kNoStep; y gets g(accepted) - g0.
  double LineSearch(const DenseMatrix& x0, const DenseMatrix& s, double f0, const DenseMatrix& g0, DenseMatrix& y) {
    const double slope0 = ColumnDot(g0, s);
    // Moving along s must lower the error at first, so an upward, flat or non-finite slope is
    // refused before any joint is moved.
    if (std::fabs(slope0) < kFlatSlope || slope0 > 0 || !std::isfinite(slope0)) return kNoDescent;
    double alpha = step0;
    double best = kNoStep;
    DenseMatrix xBase = x0, accepted;
    // Trials are measured from xBase, which moves forward when the search extrapolates; baseOffset
    // keeps the distance from x0 so the returned step covers the whole way.
    double baseOffset = 0, fBase = f0, sBase = slope0;
    DenseMatrix g;
    for (int step = 0; step < IKSolverSettings::kMaxLineSearchSteps && std::fabs(alpha) > 0.0001; ++step) {
      DenseMatrix x = xBase.Add(s.Scale(alpha));
      IKSetAngles(count, joints, x);
      double f = Eval(g);
      double slopeA = ColumnDot(g, s);
      if (!std::isfinite(f) || !std::isfinite(slopeA)) {
        // An unusable trial halves the step and still counts against the step limit.
        alpha *= 0.5;
        continue;
      }
      bool sufficient = f <= f0 + IKSolverSettings::kSufficientDecrease * alpha * slope0;
      // slope0 is negative here, so this asks that the descent has flattened enough compared with
      // the start.
      bool curvature = slopeA >= IKSolverSettings::kCurvature * slope0;
      double c = IKCubicStep(0, alpha, fBase, f, sBase, slopeA);
      // A cubic minimum behind the base is replaced by twice the step, and one practically at the
      // current trial by half of it, so the next trial differs.
      if (c < 0)
        c = 2 * alpha;
      else if (std::fabs(alpha - c) < 0.0001)
        c = alpha / 2;
      auto accept = [&] {
        best = baseOffset + alpha;
        accepted = x;
        y = g.Subtract(g0);
      };
      // An upward slope means a minimum was passed, so the step is to shrink, unless this point
      // already satisfies both tests.
      if (slopeA > 0) {
        if (sufficient) {
          accept();
          if (curvature) {
            step0 = alpha > 1 ? 1.0 : c;
            break;
          }
          alpha = 0.9 * c;
        } else {
          alpha = alpha >= 0.1 ? c : 0.5 * c;
        }
      } else if (!sufficient) {
        // Still descending but not low enough: take the cubic step or half the current one,
        // whichever is smaller.
        alpha = c >= alpha / 2 ? alpha / 2 : c;
      } else {
        // Kept even if the curvature test fails, so a usable point remains should the further
        // trials come to nothing.
        accept();
        if (curvature) {
          double next = std::max(step0, 0.0) + (slopeA - slope0) * alpha + 1 - slopeA;
          // First trial step of the next search, capped at 2 and at 1.2 * c. With step0 = 1,
          // slopes -1 and -0.1, alpha = 1 and c = 1.1, next is 3 and the result 1.32.
          step0 = std::min(std::min(next, 2.0), 1.2 * c);
          break;
        }
        // Extrapolate from here.
        xBase = x;
        baseOffset += alpha;
        fBase = f;
        sBase = slopeA;
        // From alpha = 1 this gives 1.5, or c if that is smaller.
        alpha = std::min(std::min(std::max(alpha, 1.5), 2.0), c);
      }
    }
    // The last trial need not be the accepted one, so the joints are set again; IKSolve evaluates
    // them as they stand in its next round.
    IKSetAngles(count, joints, best == kNoStep ? x0 : accepted);
    return best;
  }
};

}  // namespace

double IKErrorAndGradient(DenseMatrix& gradient, int type, int count, IKJoint* joints, const IKFrame& target,
                          const IKEffectorSpec& spec) {
  return Evaluate(gradient, type, count, joints, ObjectiveTarget(type, target), spec);
}

// Minimum of the cubic that has values fa, fb and slopes da, db at a and b. For values 0.25 and
// 0.25 with slopes -1 and 1 on 0 to 1: d1 = 0, d2 = 1, den = 4 and r = 0.5. A zero denominator or
// non-finite result falls back to the midpoint.
double IKCubicStep(double a, double b, double fa, double fb, double da, double db) {
  double d1 = 3 * (fa - fb) / (b - a) + da + db;
  double z = d1 * d1 - da * db;
  double d2 = z > 0 ? std::sqrt(z) : 0;
  double den = db - da + 2 * d2;
  double r = a + (b - a) * (d2 + d1 - da) / den;
  if (den == 0 || !std::isfinite(r)) return a + 0.5 * (b - a);
  return r;
}

IKSolveStats IKSolve(IKFrame& effector, int count, IKJoint* joints, int type, const IKFrame& target,
                     const IKEffectorSpec& spec) {
  IKSolveStats stats;
  if (count <= 0) {
    IKEffector(effector, spec, count, joints);
    return stats;
  }
  IKFrame moved = ObjectiveTarget(type, target);
  Search search{type, count, joints, &moved, &spec, 1.0, 0, 1e300, {}};
  DenseMatrix h(count, count);
  // With H as the identity the first direction is plain steepest descent.
  h.SetIdentity();
  DenseMatrix x(count, 1);
  // The solve begins from each joint's start angle, not from the angle it currently holds.
  for (int i = 0; i < count; ++i) x.Set(i, 0, joints[i].start);
  IKSetAngles(count, joints, x);

  DenseMatrix g, y;
  for (; stats.iterations < IKSolverSettings::kMaxIterations; ++stats.iterations) {
    double e = search.Eval(g);
    if (!std::isfinite(e) || e < IKSolverSettings::kErrorTolerance) break;
    DenseMatrix hg = DenseMatrix::Multiply(h, g);
    if (hg.Rms() < IKSolverSettings::kGradientTolerance) {
      h.SetIdentity();
      break;
    }
    DenseMatrix s = hg.Scale(-1.0);
    // Read back from the joints because they hold floats reduced to one turn; the search must
    // start from exactly what was evaluated.
    Angles(x, count, joints);
    double alpha = search.LineSearch(x, s, e, g, y);
    if (alpha == kNoDescent) break;
    if (alpha == kNoStep) {
      // A failed search has put the joints back, so H must change or the same search would repeat.
      // With four joints an identity H becomes 0.5 times the identity, which halves the next
      // direction. The round still counts, so failures can't loop forever.
      float r = h.Rms();
      h.SetIdentity();
      h.ScaleInPlace(r);
      continue;
    }
    DenseMatrix dx = s.Scale(alpha);
    double dxy = ColumnDot(dx, y);
    DenseMatrix hy = DenseMatrix::Multiply(h, y);
    double yhy = ColumnDot(y, hy);
    // Both updates divide by dxy. If it is unusable H stays as it was, though the joints keep the
    // accepted step.
    if (!std::isfinite(dxy) || std::fabs(dxy) < 1e-300 || !std::isfinite(yhy)) continue;
    DenseMatrix dxT = DenseMatrix::Transpose(dx), hyT = DenseMatrix::Transpose(hy);
    // Either update makes H map y to dx. For one joint with H = 1, dx = 1 and y = 2, yhy = 4
    // exceeds dxy = 2 and DFP gives 1 + 0.5 - 1 = 0.5; with y = 0.5, BFGS gives 1 + 0.5 / 0.5 = 2.
    if (yhy > dxy) {
      // DFP
      h.AddInPlace(DenseMatrix::Multiply(dx, dxT).Scale(1.0 / dxy));
      if (yhy != 0) h.AddInPlace(DenseMatrix::Multiply(hy, hyT).Scale(-1.0 / yhy));
    } else {
      // BFGS (H symmetric, so y^T H = (H y)^T)
      DenseMatrix u = DenseMatrix::Multiply(dx, dxT).Scale(1.0 + yhy / dxy);
      u.AddInPlace(DenseMatrix::Multiply(dx, hyT).Scale(-1.0));
      u.AddInPlace(DenseMatrix::Multiply(hy, dxT).Scale(-1.0));
      h.AddInPlace(u.Scale(1.0 / dxy));
    }
  }
  // If no evaluation was finite, the joints stay where they are and the reported error remains
  // 1e300.
  if (search.bestAngles.Rows() == count) IKSetAngles(count, joints, search.bestAngles);
  stats.error = search.bestError;
  stats.evaluations = search.evaluations;
  // Computed after the best angles are back, so the effector matches the joints the caller
  // receives.
  IKEffector(effector, spec, count, joints);
  return stats;
}
