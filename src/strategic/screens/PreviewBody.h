// The personal info screen's own body of a character: his model loaded
// apart from the level, dressed as he stands (skin, what he holds), playing
// the screen's demonstration animations on the spot. Being the screen's own,
// it stays whole when the man leaves the level or the level is unloaded
// while the screen is open; it keeps only his GUMID to ask what he wears.
// Main thread only.
#pragma once
#include <memory>

class SceneModel;
class ZMonster;

class PreviewBody {
 public:
  // Idle, walk, walk crouched, side step crouched, run crouched, run, fast run.
  static constexpr int kDemoCount = 7;
  static const int kDemoStates[kDemoCount];
  // How much faster than the game's the preview's animations play.
  static constexpr float kAnimationSpeed = 1.7f;

  PreviewBody();
  ~PreviewBody();
  PreviewBody(const PreviewBody&) = delete;
  PreviewBody& operator=(const PreviewBody&) = delete;

  // Loads the man's body and what he holds; false when his model gives no
  // body (a missing or broken model), logged.
  bool Build(const ZMonster& actor);
  // Plays demonstration animation `index` (taken modulo the count).
  void Play(int index);
  int Demo() const { return demo_; }
  // The state the body plays now (-1 when none; tests and tools).
  int State() const;
  // One frame of `real` seconds: the motion advances and the bones follow;
  // a state that ran its course starts again, so the man never freezes.
  void Step(float real);
  // The body; what he holds hangs on it and is drawn with it.
  SceneModel* Model() const;

 private:
  class Body;
  std::unique_ptr<SceneModel> held_;
  std::unique_ptr<Body> body_;
  int demo_ = 0;
};
