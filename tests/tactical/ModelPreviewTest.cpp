// The 3D previews' camera: a model's box, turned to any heading, lands
// inside its rectangle and fills it along one side; a tiny item keeps the
// camera at 0.5 or more; the heading steps and wraps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/Maths.h"
#include "models/SceneModel.h"
#include "tactical/hud/ModelPreview.h"

namespace {

struct Extent {
  float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
  bool behind = false;
};

// The screen extent of the box's eight corners as the preview draws them.
Extent Project(const PreviewFraming& f, const PreviewScreen& s, float heading, const Vec3& min, const Vec3& max,
               const Vec3& translation) {
  Vec3 eye;
  Matrix4 view, proj;
  PreviewMatrices(f, s, heading, 1, eye, view, proj);
  Viewport vp;
  vp.width = int(s.width), vp.height = int(s.height);
  Extent e;
  for (int i = 0; i < 8; ++i) {
    const Vec3 c(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z);
    Vec3 out;
    Vec3Project(out, c + translation, vp, proj, view, Matrix4::Identity());
    e.behind |= !(out.z > 0 && out.z < 1);
    e.left = std::min(e.left, out.x), e.right = std::max(e.right, out.x);
    e.top = std::min(e.top, out.y), e.bottom = std::max(e.bottom, out.y);
  }
  return e;
}

TEST(ModelPreviewTest, TheBoxStaysInItsRectangleAtEveryHeading) {
  const struct {
    const char* name;
    Vec3 min, max, translation;
    bool item;
  } boxes[] = {
      {"soldier", {-0.28f, 0, -0.3f}, {0.28f, 1.81f, 0.18f}, {-1, 0, 1}, false},
      {"rifle along z", {-0.03f, -0.1f, -0.5f}, {0.03f, 0.15f, 0.45f}, {}, true},
      {"crate", {-1, 0, -0.5f}, {1, 0.5f, 0.5f}, {3, 2, -7}, true},
      {"pistol", {-0.1f, -0.05f, -0.01f}, {0.12f, 0.08f, 0.02f}, {}, true},
  };
  const PreviewRect rects[] = {{448, 768, 48, 396}, {20, 220, 380, 580}, {0, 800, 0, 600}, {600, 640, 10, 200}};
  PreviewScreen screen;
  screen.fovX = 2 * std::atan(std::tan(screen.fovY / 2) * 4 / 3);
  for (const auto& b : boxes)
    for (const PreviewRect& r : rects) {
      const PreviewFraming f = FitPreviewBox(b.min, b.max, b.translation, b.item, r, screen);
      float filled = 0;
      for (float heading : {0.0f, 0.4f, 0.785f, 1.3f, 2.4f, 3.1416f, 3.9f, 5.5f}) {
        SCOPED_TRACE(testing::Message() << b.name << " in " << r.left << "," << r.top << " at " << heading);
        const Extent e = Project(f, screen, heading, b.min, b.max, b.translation);
        EXPECT_FALSE(e.behind);
        EXPECT_GE(e.left, r.left - 0.5f);
        EXPECT_LE(e.right, r.right + 0.5f);
        EXPECT_GE(e.top, r.top - 0.5f);
        EXPECT_LE(e.bottom, r.bottom + 0.5f);
        filled = std::max({filled, (e.right - e.left) / (r.right - r.left), (e.bottom - e.top) / (r.bottom - r.top)});
      }
      // Not a speck in a corner: along one side it takes most of the frame
      // (a small item stands back at 0.5).
      if (f.distance > 0.5f) EXPECT_GT(filled, 0.6f) << b.name << " in " << r.left << "," << r.top;
    }
}

TEST(ModelPreviewTest, ATinyItemKeepsTheCameraHalfAUnitAway) {
  const PreviewRect r{448, 768, 48, 396};
  const PreviewFraming tiny = FitPreviewBox({-0.01f, -0.01f, -0.01f}, {0.01f, 0.01f, 0.01f}, {}, true, r, {});
  EXPECT_FLOAT_EQ(tiny.distance, 0.5f);
  // The same box as an actor comes as near as its size asks.
  EXPECT_LT(FitPreviewBox({-0.01f, -0.01f, -0.01f}, {0.01f, 0.01f, 0.01f}, {}, false, r, {}).distance, 0.5f);
  // An item lying along z turns its long side to the camera at heading 0.
  EXPECT_NEAR(FitPreviewBox({-0.05f, 0, -0.5f}, {0.05f, 0.1f, 0.5f}, {}, true, r, {}).baseHeading, 1.5708f, 1e-4f);
  EXPECT_EQ(FitPreviewBox({-0.5f, 0, -0.05f}, {0.5f, 0.1f, 0.05f}, {}, true, r, {}).baseHeading, 0);
}

TEST(ModelPreviewTest, TheHeadingStepsAndWraps) {
  const float kTurn = 6.2831853f;
  const struct {
    float heading, rate, dt, expected;
  } steps[] = {
      {0, 0.6f, 1, 0.6f},
      {6.0f, 0.6f, 1, 6.6f - kTurn},
      {0.1f, -0.6f, 1, kTurn - 0.5f},
      {1, 0, 5, 1},
      {1, 0.6f, NAN, 1},
      {1, 2, 10 * kTurn, std::fmod(1 + 20 * kTurn, kTurn)},
  };
  for (const auto& s : steps)
    EXPECT_NEAR(StepPreviewHeading(s.heading, s.rate, s.dt), s.expected, 1e-3f)
        << s.heading << " + " << s.rate << " x " << s.dt;
}

TEST(ModelPreviewTest, FittingAnActorStartsAtHeadingZeroAndZoomOne) {
  SceneModel body(nullptr, "NO_SUCH_MODEL.X", nullptr);
  body.localMin = {-0.3f, 0, -0.2f}, body.localMax = {0.3f, 1.8f, 0.2f};
  const Matrix4 at = [] {
    Matrix4 m = Matrix4::Identity();
    m.m[3][0] = 5, m.m[3][2] = -2;
    return m;
  }();
  body.SetWorldMatrix(&at);
  ActorPreview p({448, 768, 48, 396}, &body);
  p.zoom = 2, p.heading = 3;
  p.Step(1);
  EXPECT_NEAR(p.heading, 3.6f, 1e-5f);
  p.Fit(PreviewScreen{});
  EXPECT_EQ(p.zoom, 1);
  EXPECT_EQ(p.heading, 0);
  EXPECT_NEAR(p.Framing().centre.x, 5, 1e-5f);
  EXPECT_NEAR(p.Framing().centre.y, 0.9f, 1e-5f);
  EXPECT_NEAR(p.Framing().centre.z, -2, 1e-5f);
  // Without a device the draw does nothing (and does not fail).
  p.Draw();
}

}  // namespace
