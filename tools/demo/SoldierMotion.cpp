/*
 * Builds the soldier's animation list from a script of Sequence, Gait and Alias blocks, and writes
 * the speed and info texts that go with it. A sequence blends library poses between keyed frames,
 * while a gait works out limb positions from a speed and solves the limbs with the rig's two-bone
 * reach. Both fill an animation's poses first; its keys are then derived from those poses against
 * the bind frames. Speeds and poses have to be parsed before animations are built, because
 * sequences and gaits look them up by name.
 */
#include "demo/SoldierMotion.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "core/Maths.h"
#include "core/TextReader.h"
#include "models/ActorModel.h"
#include "models/AnimationWriter.h"

namespace demo {

namespace {

// Being a float, it keeps n / kFps in BuildGait from becoming an integer division.
constexpr float kFps = 30;

// Overwrites the fourth row, where these matrices hold their position, so a translation already in
// the rotation is lost.
Matrix4 Frame(const Matrix4& rotation, const Vec3& p) {
  Matrix4 f = rotation;
  f.m[3][0] = p.x, f.m[3][1] = p.y, f.m[3][2] = p.z;
  return f;
}

Matrix4 Pitch(float degrees) {
  Matrix4 m;
  MatrixRotationX(m, degrees * kRadiansPerDegree);
  return m;
}

Quaternion Mul(const Quaternion& a, const Quaternion& b) {
  Quaternion q;
  QuaternionMultiply(q, a, b);
  return q;
}

// Keys of every frame from its pose.
void KeyFrames(const Rig& rig, SoldierAnimation& a) {
  // Parents and bind frames depend on the rig alone, so one copy serves all frames. Old keys are
  // dropped first, which keeps keys and poses matched entry for entry.
  const std::vector<int> parents = rig.Parents();
  const std::vector<Matrix4> bind = rig.BindFrames();
  a.keys.clear();
  for (const RigPose& p : a.poses) {
    std::vector<Matrix4> keys;
    KeysFromFrames(parents, bind, PoseFrames(rig, p), keys);
    a.keys.push_back(std::move(keys));
  }
}

// ---- gaits ----

struct GaitSpec {
  // Speed is a key into the speed table and base a pose name; BuildGait fails if either is not
  // found.
  std::string name, speed, base;
  // Period is in seconds, stance is the planted share of the cycle, swing is in degrees, and bend
  // is the share of the full leg length a planted leg may use.
  float period = 1, stance = 0.6f, lift = 0.1f, swing = 15, bend = 0.985f, spread = 0;
  Vec3 direction{0, 0, 1};
  // Each of these replaces the walking solution, and the hip height then comes from the base pose
  // instead of the legs.
  bool ladder = false, crawl = false, roll = false;
};

// Where a limb is in its cycle: offset along the motion (+d .. -d while
// planted) and its lift.
struct LimbPhase {
  bool planted;
  // s runs from 0 to 1 within the planted or the swinging part and starts again when the limb
  // changes over.
  float offset, lift, s;
};

LimbPhase Phase(float p, const GaitSpec& g, float d) {
  // Wraps the phase into one cycle, since the second leg is asked for values up to 1.5.
  p -= std::floor(p);
  if (p < g.stance) {
    float s = p / g.stance;
    return {true, d * (1 - 2 * s), 0, s};
  }
  float s = (p - g.stance) / (1 - g.stance);
  return {false, -d + 2 * d * EaseInOut(s), g.lift * std::sin(kPi * s), s};
}

// Appends n + 1 poses to the animation, the last repeating the first so that the loop closes. A
// first pass places the ankles and finds hip heights, a second smooths those heights, and a third
// builds each pose and solves the limbs against it.
bool BuildGait(const GaitSpec& g, const SoldierMotionSources& src, SoldierAnimation& a, std::string& error) {
  const Rig& rig = src.rig;
  auto sp = src.speeds.find(g.speed);
  if (sp == src.speeds.end()) {
    error = "Animations: gait \"" + g.name + "\" names the unknown speed \"" + g.speed + "\"";
    return false;
  }
  auto base = src.poses.poses.find(g.base);
  if (base == src.poses.poses.end()) {
    error = "Animations: gait \"" + g.name + "\" names the unknown pose \"" + g.base + "\"";
    return false;
  }
  const float v = sp->second;
  // The cycle is rounded to whole frames and the period taken back from that count, so the stride
  // matches what is really played. A period of 0.7 s gives 21 frames; 0.71 s also gives 21 and is
  // shortened to 0.7 s.
  const int n = std::max(2, int(std::lround(g.period * kFps)));
  const float period = n / kFps;
  // At 1.5 m/s with stance 0.6 and a period of 1 s, d is 0.45: the foot goes back 0.9 m in 0.6 s,
  // which is 1.5 m/s again.
  const float d = v * g.stance * period / 2;  // planted limbs travel 2d at speed v
  // Index 0 is left and 1 is right in all these pairs, and the side and leg loops below rely on
  // it.
  const int thigh[2] = {rig.At("Bip01 L Thigh"), rig.At("Bip01 R Thigh")};
  const int foot[2] = {rig.At("Bip01 L Foot"), rig.At("Bip01 R Foot")};
  const int upper[2] = {rig.At("Bip01 L UpperArm"), rig.At("Bip01 R UpperArm")};
  const int hand[2] = {rig.At("Bip01 L Hand"), rig.At("Bip01 R Hand")};
  const int grip[2] = {rig.At("LHAND"), rig.At("RHAND")};
  const int pelvis = rig.At("Bip01 Pelvis"), spine = rig.At("Bip01 Spine1"), root = 0;
  const float legLength =
      Vec3Length(rig.bones[std::size_t(thigh[0])].pivot - rig.bones[std::size_t(rig.At("Bip01 L Calf"))].pivot) +
      Vec3Length(rig.bones[std::size_t(rig.At("Bip01 L Calf"))].pivot - rig.bones[std::size_t(foot[0])].pivot);
  const Vec3 dir = Vec3Normalize(g.direction);

  // Hip heights that keep each planted leg just short of straight; flight
  // frames take the height between the planted ones around them.
  std::vector<float> hipY(std::size_t(n) + 1, NAN);
  std::vector<std::array<Vec3, 2>> ankles(std::size_t(n) + 1);
  std::vector<std::array<LimbPhase, 2>> phases(std::size_t(n) + 1);
  const std::vector<Matrix4> baseFrames = PoseFrames(rig, base->second);
  for (int f = 0; f <= n; ++f) {
    float t = float(f) / n;
    for (int leg = 0; leg < 2; ++leg) {
      // The legs run half a cycle apart, so the right foot is at mid-cycle when the left one is
      // planted in front.
      LimbPhase ph = Phase(t + 0.5f * leg, g, d);
      Vec3 neutral = rig.bones[std::size_t(foot[leg])].pivot;
      if (g.spread != 0) neutral.x += leg == 0 ? -g.spread : g.spread;
      // A base pose that shifts the hips along z takes the feet with it, so its stance is kept.
      neutral += Vec3(0, 0, base->second.hips.z);
      Vec3 ankle = neutral + dir * ph.offset + Vec3(0, ph.lift, 0);
      ankles[std::size_t(f)][std::size_t(leg)] = ankle;
      phases[std::size_t(f)][std::size_t(leg)] = ph;
      // Swinging feet put no limit on the hip height, and the special gaits do not use it; those
      // entries stay NAN.
      if (!ph.planted || g.ladder || g.crawl || g.roll) continue;
      Vec3 hip(baseFrames[std::size_t(thigh[leg])].m[3][0], 0, baseFrames[std::size_t(thigh[leg])].m[3][2]);
      float dx = ankle.x - hip.x, dz = ankle.z - hip.z;
      float reach = g.bend * legLength;
      // Height of the hip over the ankle by Pythagoras, with the leg at its allowed reach. The max
      // keeps the root real when a stride is longer than the leg can span.
      float y = ankle.y + std::sqrt(std::max(reach * reach - dx * dx - dz * dz, 0.0f));
      float bindHip = rig.bones[std::size_t(thigh[leg])].pivot.y;
      float off = y - bindHip;
      float& h = hipY[std::size_t(f)];
      // With both feet planted the lower height wins, so neither leg has to stretch beyond its
      // reach.
      h = std::isnan(h) ? off : std::min(h, off);
    }
  }
  // A smooth lower envelope of those heights: never above what a planted
  // leg allows, rising and falling gently (and in flight, like a throw).
  bool any = std::any_of(hipY.begin(), hipY.end(), [](float y) { return !std::isnan(y); });
  if (any) {
    // The envelope is taken from a copy, because hipY is overwritten while later frames still need
    // the original heights.
    std::vector<float> raw = hipY;
    const float bend = 0.0012f;  // metres per frame squared
    for (int f = 0; f <= n; ++f) {
      float best = 1e9f;
      // Frame n is left out as it repeats frame 0 and the distances already run round the loop.
      for (int k = 0; k < n; ++k) {
        if (std::isnan(raw[std::size_t(k)])) continue;
        int dist = std::abs(f - k);
        // Takes the shorter way round the cycle. With n = 30, frames 29 and 1 are 28 apart
        // directly but 2 across the seam, so the allowance is 0.0012 x 4 = 0.0048 m.
        dist = std::min(dist, n - dist);
        // At its own frame the distance is 0, so the result can never exceed that frame's own
        // limit.
        best = std::min(best, raw[std::size_t(k)] + bend * float(dist * dist));
      }
      hipY[std::size_t(f)] = best;
    }
  }

  for (int f = 0; f <= n; ++f) {
    const float t = float(f) / n;
    RigPose pose = base->second;
    const float wave = std::cos(2 * kPi * t);  // +1 when the left leg reaches forward
    // Replaces the base pose's hip height rather than adding to it, as the envelope is measured
    // from the bind pose.
    if (any) pose.hips.y = hipY[std::size_t(f)];
    // Hips sway with the legs; the chest and arms answer them.
    if (!g.crawl && !g.roll && !g.ladder) {
      // The sway is applied before any limb is solved, because the reach starts from the pose as
      // it stands; turning the pelvis afterwards would drag the feet off their marks. The factor
      // dir.z removes the yaw in sideways gaits and reverses it in backward ones.
      pose.turn[std::size_t(pelvis)] = Mul(pose.turn[std::size_t(pelvis)], TurnDegrees(0, 5 * wave * dir.z, 2 * wave));
      pose.turn[std::size_t(spine)] = Mul(pose.turn[std::size_t(spine)], TurnDegrees(0, -7 * wave * dir.z, 0));
      for (int side = 0; side < 2; ++side) {
        float swing = g.swing * (side == 0 ? wave : -wave) * dir.z;
        pose.turn[std::size_t(upper[side])] = Mul(pose.turn[std::size_t(upper[side])], TurnDegrees(swing, 0, 0));
      }
    }
    if (g.roll) {
      // Rolling about the body's length (the prone pose points it along z).
      Quaternion r;
      // One whole turn per cycle, so the last frame has the same orientation as the first.
      QuaternionRotationAxis(r, Vec3(0, 0, 1), -2 * kPi * t);
      pose.turn[std::size_t(root)] = Mul(pose.turn[std::size_t(root)], r);
      // Raises the body by up to 5 cm at the quarter turns and by nothing at the start, middle and
      // end.
      pose.hips.y += 0.05f * std::fabs(std::sin(2 * kPi * t));
    }
    if (g.ladder) {
      // Hands and feet on rungs; planted ones move down as the body climbs.
      for (int side = 0; side < 2; ++side) {
        LimbPhase hp = phases[std::size_t(f)][std::size_t(side)];
        // Each foot shares the phase of the opposite hand, so left hand and right foot move
        // together.
        LimbPhase fp = phases[std::size_t(f)][std::size_t(1 - side)];
        // The offset runs along y here, not along the direction of the gait, and the lift draws
        // the hand back from the rung.
        Vec3 handAt(side == 0 ? -0.2f : 0.2f, 1.55f + hp.offset, 0.32f - hp.lift);
        Matrix4 rungGrip;
        MatrixRotationY(rungGrip, side == 0 ? -kPi / 2 : kPi / 2);
        ReachWithDummy(rig, pose, upper[side], hand[side], grip[side], Frame(rungGrip, handAt),
                       Vec3(side == 0 ? -1.0f : 1.0f, -1, -0.5f));
        Vec3 footAt(side == 0 ? -0.12f : 0.12f, 0.45f + fp.offset, 0.2f - 0.6f * fp.lift);
        ReachTwoBone(rig, pose, thigh[side], foot[side], Frame(Matrix4::Identity(), footAt), Vec3(0, 0.3f, 1));
      }
    } else if (g.crawl) {
      // Arms reach forward and pull; knees draw up in turn.
      for (int side = 0; side < 2; ++side) {
        LimbPhase hp = phases[std::size_t(f)][std::size_t(side)];
        Vec3 handAt(side == 0 ? -0.28f : 0.28f, 0.04f + 0.5f * hp.lift, 0.55f + hp.offset);
        Matrix4 flat;
        MatrixRotationZ(flat, side == 0 ? kPi / 2 : -kPi / 2);
        ReachWithDummy(rig, pose, upper[side], hand[side], grip[side], Frame(flat, handAt),
                       Vec3(side == 0 ? -1.0f : 1.0f, 0.3f, -0.2f));
        LimbPhase lp = phases[std::size_t(f)][std::size_t(1 - side)];
        // The leg is drawn up by 0 degrees at offset +d, 12.5 at 0 and 25 at -d. The lower bound
        // on d avoids dividing by zero when the speed is 0.
        float draw = 25 * (1 - lp.offset / std::max(d, 1e-3f)) * 0.5f;
        pose.turn[std::size_t(thigh[side])] =
            Mul(pose.turn[std::size_t(thigh[side])], TurnDegrees(0, 0, side == 0 ? -draw : draw));
      }
    } else if (!g.roll) {
      for (int leg = 0; leg < 2; ++leg) {
        const LimbPhase& ph = phases[std::size_t(f)][std::size_t(leg)];
        // The sine is 0 at both ends of the swing, so the foot is level when it leaves the ground
        // and when it lands.
        float toe = ph.planted ? 0 : -12 * std::sin(kPi * ph.s);
        Vec3 pole = Vec3(0, 0, 1) + Vec3(leg == 0 ? -0.15f : 0.15f, 0, 0);
        ReachTwoBone(rig, pose, thigh[leg], foot[leg], Frame(Pitch(toe), ankles[std::size_t(f)][std::size_t(leg)]),
                     pole);
      }
    }
    a.poses.push_back(pose);
  }
  return true;
}

// ---- sequences ----

struct SeqKey {
  int frame;
  std::string pose;
};

// Keys must cover the whole range, which spares the loop from holding or guessing poses at the
// ends. A single key at frame 0 is enough for a sequence of one frame.
bool BuildSequence(const std::string& name, int frames, const std::vector<SeqKey>& keys,
                   const SoldierMotionSources& src, SoldierAnimation& a, std::string& error) {
  if (keys.empty() || keys.front().frame != 0 || keys.back().frame != frames - 1) {
    error = "Animations: \"" + name + "\" needs keys at its first and last frame";
    return false;
  }
  for (const SeqKey& k : keys)
    if (!src.poses.Has(k.pose)) {
      error = "Animations: \"" + name + "\" names the unknown pose \"" + k.pose + "\"";
      return false;
    }
  // k only moves forward, to the last key reached by frame f. If two keys share a frame, the later
  // one is used.
  std::size_t k = 0;
  for (int f = 0; f < frames; ++f) {
    while (k + 1 < keys.size() && keys[k + 1].frame <= f) ++k;
    const RigPose& p0 = src.poses.poses.at(keys[k].pose);
    if (k + 1 >= keys.size() || keys[k].frame == f) {
      a.poses.push_back(p0);
      continue;
    }
    const RigPose& p1 = src.poses.poses.at(keys[k + 1].pose);
    // The next key lies after f and key k at or before it, so the divisor is at least 1. Between
    // keys at 0 and 10, frame 5 gives 0.5, and frame 2 gives 0.2, which easing turns into 0.104.
    float t = float(f - keys[k].frame) / float(keys[k + 1].frame - keys[k].frame);
    a.poses.push_back(BlendPoses(p0, p1, EaseInOut(t)));
  }
  return true;
}

}  // namespace

// Accepts the names in any order but needs all of them; a name given twice keeps its last value.
bool ParseSpeeds(const std::string& text, std::map<std::string, float>& speeds, std::string& error) {
  TextReader in(text.data(), text.size(), false);
  for (;;) {
    std::string name = in.ReadToken();
    if (name.empty()) break;
    bool known = false;
    for (const char* s : ActorSpeedNames) known |= name == s;
    if (!known) {
      error = "Speeds: \"" + name + "\" is not a speed name";
      return false;
    }
    speeds[name] = in.ReadFloat();
  }
  for (const char* s : ActorSpeedNames)
    if (!speeds.count(s)) {
      error = std::string("Speeds: \"") + s + "\" is missing";
      return false;
    }
  return true;
}

// Reads block by block and stops at the first error, leaving the entries finished so far in the
// list.
bool BuildSoldierAnimations(const std::string& text, const SoldierMotionSources& src,
                            std::vector<SoldierAnimation>& out, std::string& error) {
  out.clear();
  // The bind pose and the reference pose come first.
  SoldierAnimation def;
  def.name = "DEFAULT";
  def.poses = {BindPose(src.rig), BindPose(src.rig)};
  KeyFrames(src.rig, def);
  out.push_back(def);
  SoldierAnimation snap;
  snap.name = "DEFAULT SNAP";
  snap.full = true;
  // Holds the bind frames themselves, without passing through KeyFrames, and has no poses to
  // check.
  snap.keys = {src.rig.BindFrames(), src.rig.BindFrames()};
  out.push_back(snap);

  TextReader in(text.data(), text.size(), false);
  for (;;) {
    std::string key = in.ReadToken();
    if (key.empty()) break;
    SoldierAnimation a;
    a.name = in.ReadQuoted();
    // Reads the settings shared by the three block kinds, in any order, until some other word
    // comes. In a Gait they must stand before the gait's own settings, as they are not tried again
    // afterwards.
    auto options = [&] {
      for (;;) {
        if (in.IsKeyword("File", true))
          a.file = in.ReadQuoted();
        else if (in.IsKeyword("Class", true))
          a.cls = in.ReadInt();
        else if (in.IsKeyword("Full", true))
          a.full = true;
        else if (in.IsKeyword("Time", true))
          a.first = in.ReadInt(), a.last = in.ReadInt();
        else
          break;
      }
    };
    if (key == "Sequence") {
      options();
      in.SkipKeyword("Frames");
      int frames = in.ReadInt();
      std::vector<SeqKey> keys;
      while (!in.IsKeyword("End", true)) {
        // Without this test, a block lacking its End would keep adding keys for ever once the text
        // has run out.
        if (in.AtEnd()) {
          error = "Animations: \"" + a.name + "\" has no End";
          return false;
        }
        SeqKey k;
        k.frame = in.ReadInt();
        k.pose = in.ReadQuoted();
        keys.push_back(k);
      }
      if (!BuildSequence(a.name, frames, keys, src, a, error)) return false;
    } else if (key == "Gait") {
      GaitSpec g;
      g.name = a.name;
      options();
      for (;;) {
        if (in.IsKeyword("Speed", true))
          g.speed = in.ReadQuoted();
        else if (in.IsKeyword("Pose", true))
          g.base = in.ReadQuoted();
        else if (in.IsKeyword("Period", true))
          g.period = in.ReadFloat();
        else if (in.IsKeyword("Stance", true))
          g.stance = in.ReadFloat();
        else if (in.IsKeyword("Lift", true))
          g.lift = in.ReadFloat();
        else if (in.IsKeyword("Swing", true))
          g.swing = in.ReadFloat();
        else if (in.IsKeyword("Bend", true))
          g.bend = in.ReadFloat();
        else if (in.IsKeyword("Spread", true))
          g.spread = in.ReadFloat();
        else if (in.IsKeyword("Direction", true))
          g.direction.x = in.ReadFloat(), g.direction.y = in.ReadFloat(), g.direction.z = in.ReadFloat();
        else if (in.IsKeyword("Ladder", true))
          g.ladder = true;
        else if (in.IsKeyword("Crawl", true))
          g.crawl = true;
        else if (in.IsKeyword("Roll", true))
          g.roll = true;
        else
          break;
      }
      if (!in.IsKeyword("End", true)) {
        error = "Animations: gait \"" + a.name + "\": unknown setting \"" + in.PeekToken() + "\"";
        return false;
      }
      if (!BuildGait(g, src, a, error)) return false;
    } else if (key == "Alias") {
      options();
      in.SkipKeyword("End");
      // An alias is stored before KeyFrames is reached, so it carries neither poses nor keys.
      out.push_back(a);
      continue;
    } else {
      error = "Animations: \"" + key + "\" where a Sequence, Gait or Alias belongs";
      return false;
    }
    KeyFrames(src.rig, a);
    out.push_back(std::move(a));
  }
  return true;
}

std::string SoldierInfoText(const std::vector<SoldierAnimation>& anims) {
  std::ostringstream out;
  for (const SoldierAnimation& a : anims) {
    out << "\"" << a.name << "\"";
    if (!a.file.empty()) out << " file \"" << a.file << "\"";
    // A first frame of -1 means that no range was given, and nothing is written for it; class 0 is
    // left out in the same way.
    if (a.first >= 0) out << " time " << a.first << " to " << a.last;
    if (a.cls) out << " class " << a.cls;
    out << "\n";
  }
  out << "END\n";
  return out.str();
}

std::string SoldierSpeedText(const std::map<std::string, float>& speeds) {
  std::ostringstream out;
  // Written in the order of ActorSpeedNames. The at call throws if a name is missing, so pass a
  // map that ParseSpeeds has accepted.
  for (const char* s : ActorSpeedNames) out << s << " " << speeds.at(s) << "\n";
  return out.str();
}

}  // namespace demo
