// The sky of the tactical scene: the dome, the sun with its flares, the
// moon, the stars, the clouds and the directional light that stands for the
// sun by day and the moon by night. Everything follows the game clock; the
// sun's height decides day, twilight and night for the whole game.
#pragma once
#include <cstdint>
#include <memory>

#include "core/MathTypes.h"

struct LightSource;
class SkyDome;
class SkySun;
class SkyMoon;
class StarField;
class CloudLayer;

class SkyManager {
 public:
  // Creates the parts with their defaults and the global fog; registers the sun light.
  SkyManager();
  ~SkyManager();
  SkyManager(const SkyManager&) = delete;
  SkyManager& operator=(const SkyManager&) = delete;

  // Loads and builds the parts: dome, sun, moon, stars, clouds.
  void Init();
  void Free();
  static void CreateStateBlocks();
  static void ReleaseStateBlocks();

  // The frame's step and draw (the step is in game seconds): the clouds and
  // the dome's colours move by it.
  void Render(float gameStep, bool updateOnly);
  // The sky's position at the clock's time: the sun's and moon's places and
  // the daylight the senses read. No device call; the simulation's part.
  void UpdateClockState();
  // A frame's simulation: the clock's state, the dome's recolouring, the
  // clouds' puffs. No device call.
  void Step(float gameStep);
  // A frame's drawing of what the last step left. Changes nothing.
  void Draw();
  // Brings everything to the clock's time at once, drawing nothing; pause
  // neither stops it nor is touched by it.
  void Refresh();
  void RequestRecolour();

  bool IsNight() const;
  bool IsSunUp() const;
  float SunHeight() const;
  // The sun's position relative to the viewer (radius 200 x scale).
  Vec3 SunPosition() const;
  float Daylight() const { return daylight_; }
  // The colour every frame is cleared with (from the dome's horizon).
  std::uint32_t GetClearColour() const;
  const Matrix4& Rotation() const { return rotation_; }
  float Radius() const { return radius_; }
  LightSource* SunLight() const { return sunLight_.get(); }
  const SkyMoon* Moon() const { return moon_.get(); }
  const SkyDome* Dome() const { return dome_.get(); }
  CloudLayer* Clouds() const { return clouds_.get(); }

  // The scene light, rewritten at every recolouring from the sun (or moon).
  void UpdateSceneLight();

 private:
  void RenderSteps(float gameStep, bool updateOnly, bool ignorePause);

  std::unique_ptr<LightSource> sunLight_;
  std::unique_ptr<SkyDome> dome_;
  std::unique_ptr<SkySun> sun_;
  std::unique_ptr<SkyMoon> moon_;
  std::unique_ptr<StarField> stars_;
  std::unique_ptr<CloudLayer> clouds_;
  float radius_ = 400.0f;
  Matrix4 rotation_ = Matrix4::Identity();
  float daylight_ = 0;
};

extern SkyManager* gSkyManager;
