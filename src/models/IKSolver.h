// Inverse kinematics for the aiming poses: a chain of rotational degrees of
// freedom with forward kinematics, five objectives on an end frame (position,
// aim, full frame, along a line, orientation), their gradients, and a
// quasi-Newton minimiser (DFP / BFGS updates of the inverse Hessian) with a
// cubic line search. Chains are short, so plain dense matrices serve.
#pragma once
#include <vector>

#include "core/MathTypes.h"

// A small dense matrix of doubles, row-major. Resizing zero-fills.
class DenseMatrix {
 public:
  DenseMatrix() = default;
  DenseMatrix(int rows, int cols) { Resize(rows, cols); }

  void Resize(int rows, int cols);
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  double At(int r, int c) const { return v_[std::size_t(r) * cols_ + c]; }
  double& At(int r, int c) { return v_[std::size_t(r) * cols_ + c]; }
  void Set(int r, int c, double value) { At(r, c) = value; }

  static DenseMatrix Multiply(const DenseMatrix& a, const DenseMatrix& b);
  static DenseMatrix Transpose(const DenseMatrix& a);
  DenseMatrix Scale(double k) const;
  void ScaleInPlace(double k);
  DenseMatrix Divide(double k) const { return Scale(1.0 / k); }
  DenseMatrix Add(const DenseMatrix& b) const;
  void AddInPlace(const DenseMatrix& b);
  DenseMatrix Subtract(const DenseMatrix& b) const;
  void SetIdentity();
  // Square root (single precision) of the mean of the squared entries.
  float Rms() const;

 private:
  int rows_ = 0, cols_ = 0;
  std::vector<double> v_;
};

// One degree of freedom of a chain, with the values forward kinematics keeps.
struct IKJoint {
  Vec3 pivot;       // in the chain's frame (relative to the chain root)
  Vec3 axis;        // zero: the record only carries a point
  float start = 0;  // angle the solve starts from
  float angle = 0;  // radians, solved for
  Vec3 curPivot;    // after the rotations of the records before it
  Vec3 curAxis;
  Matrix4 matrix = Matrix4::Identity();  // this record's rotation and all before it
};

// A target, or an effector in the chain's frame.
struct IKFrame {
  Vec3 position, axis1, axis2;
};

// The effector's axes in the last record's frame (its position is that
// record's pivot).
struct IKEffectorSpec {
  Vec3 axis1, axis2;
};

enum IKObjective : int {
  kIKPosition = 0,
  kIKAim = 1,
  kIKFullFrame = 2,
  kIKAlongLine = 3,
  kIKOrientation = 4,
};

struct IKSolverSettings {
  static constexpr double kOrientationDivisor = 30.0;  // degrees
  // 360 / (divisor x 2 pi)
  static double OrientationWeight();
  static constexpr double kAimLookAhead = 10.0;
  static constexpr double kLineShift = 5.0;  // sqrt(25)
  static constexpr double kErrorTolerance = 0.0001;
  static constexpr double kGradientTolerance = 0.0001;
  static constexpr double kSufficientDecrease = 0.0001;
  static constexpr double kCurvature = 0.5;
  static constexpr int kMaxIterations = 100;
  static constexpr int kMaxLineSearchSteps = 100;
};

void IKForwardKinematics(int count, IKJoint* joints);
// angles: count x 1.
void IKSetAngles(int count, IKJoint* joints, const DenseMatrix& angles);
void IKEffector(IKFrame& out, const IKEffectorSpec& spec, int count, const IKJoint* joints);

// out: 9 x count.
void IKJacobian(DenseMatrix& out, int count, const IKJoint* joints, const IKFrame& effector);
// gradient: count x 1, with respect to the angles. The joints must hold the
// forward kinematics of their angles.
double IKErrorAndGradient(DenseMatrix& gradient, int type, int count, IKJoint* joints, const IKFrame& target,
                          const IKEffectorSpec& spec);

// The step of the cubic through (a, fa, da) and (b, fb, db). A zero or
// non-finite denominator gives the midpoint.
double IKCubicStep(double a, double b, double fa, double fb, double da, double db);

struct IKSolveStats {
  int iterations = 0;   // quasi-Newton steps taken
  int evaluations = 0;  // error and gradient evaluations
  double error = 0;     // at the angles left in the joints
};

// Minimises the error over the angles, starting from each record's start
// angle. The joints end at the best angles found; `effector` gets the frame
// they reach.
IKSolveStats IKSolve(IKFrame& effector, int count, IKJoint* joints, int type, const IKFrame& target,
                     const IKEffectorSpec& spec);
