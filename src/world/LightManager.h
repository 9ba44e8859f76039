// The Direct3D lighting of the tactical scene: every light that takes part
// (the sky's, the level's from "Torch.ini", the dynamic lights of actors and
// effects), switching them singly, by switch objects and by the night window,
// the eight lights of each drawn object, the beams of spot lights with their
// coronas, and the dynamic lights painted into the lightmap pages.
#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "core/MathTypes.h"
#include "world/Corona.h"

struct LightSource;
class Texture;
class LevelLightList;
class TextReader;
class TextWriter;
class DynamicLight;

// One beam per spot light: a four-sided truncated pyramid with a corona.
struct LightBeam {
  struct Vertex {  // XYZ | DIFFUSE | TEX1
    float x, y, z;
    std::uint32_t colour;
    float u, v;
  };
  LightSource* light = nullptr;
  Corona corona;
  float width = 0, height = 0;
  Vec3 testPoint;
  int group = -1;
  bool on = false;
  bool visible = false;
  Vec3 farPoint;
  Vertex vertices[10] = {};
  Vec3 normals[4];

  void Rebuild();
};

class LightManager {
 public:
  LightManager();
  ~LightManager();
  LightManager(const LightManager&) = delete;
  LightManager& operator=(const LightManager&) = delete;

  void RegisterLight(int group, LightSource* light, float beamWidth, float beamHeight, bool switchOn);
  DynamicLight* AddLight(LightSource* light);
  // A dynamic light goes (a weapon's light switched off): its texels are
  // restored and its index is free again.
  void RemoveDynamicLight(LightSource* light);
  void ReleaseLightIndex(LightSource* light);

  void TurnOn(LightSource* light, bool refresh);
  void TurnOff(LightSource* light, bool refresh);
  void BreakLight(LightSource* light, bool refresh);
  void RemoveLight(LightSource* light, bool refresh) { BreakLight(light, refresh); }
  void ToggleLights(const std::vector<LightSource*>& lights);
  void AddLights(const std::vector<LightSource*>& lights) { ToggleLights(lights); }

  void AddLevelLights(LevelLightList& lights);
  void SwitchLevelLightsOn(LevelLightList& lights, int from);
  void SwitchLevelLightsOff(LevelLightList& lights, int from, bool flag);
  // One boolean per level light, in list order.
  void WriteLightFlags(const LevelLightList& lights, TextWriter& w) const;
  void ReadLightFlags(LevelLightList& lights, TextReader& r);

  void SelectLightsForBox(const Vec3* min, const Vec3* max);
  float GetLightLevelAt(const Vec3* p, float* pointLevel, float* spotLevel) const;
  // The simulation's part of a frame: the level's lights follow the clock,
  // changes spread, dynamic lights are painted. No camera, no drawing.
  void Step();
  // Coronas fade by what the camera of this frame sees (the simulation's
  // part, after the camera moved).
  void StepCoronas(float dt);
  // The drawing's part: coronas and beams are queued with the frame's
  // batches as the last step left them.
  void DrawCoronasAndBeams();
  // All parts at once (tools that draw single pictures).
  void Update(float dt) {
    Step();
    StepCoronas(dt);
    DrawCoronasAndBeams();
  }
  void ResetLevel();
  void DisableAll();
  LightSource* FindByGroup(int group) const;
  static bool IsAlwaysOn(const LightSource* light);

  void PropagateChanges();
  void RestoreDynamicLights(bool markAll);
  void RepaintDynamicLights();
  // A spot light's beams follow its new position, direction or colour.
  void RebuildBeams(LightSource* light);

  // The lights chosen by the last SelectLightsForBox (slot 0 the sky's).
  const std::vector<LightSource*>& SelectedLights() const { return selected_; }
  const std::list<std::unique_ptr<LightBeam>>& Beams() const { return beams_; }
  const std::list<std::unique_ptr<DynamicLight>>& DynamicLights() const { return dynamic_; }
  int IndexTop() const { return top_; }
  const std::vector<int>& FreeIndices() const { return free_; }
  // Lamps burn from 19:00 to 05:30.
  static bool IsNightWindow(int hour, int minute);

 private:
  void BuildBeam(int group, LightSource* light, float width, float height);
  void SetBeamsOn(const LightSource* light, bool on);
  void DrawBeams(const Vec3& eye);

  int enabledCount_ = 0;
  int top_ = 0;
  std::vector<int> free_;  // front = next to hand out
  std::list<std::unique_ptr<LightBeam>> beams_;
  Texture* beamTexture_ = nullptr;
  std::list<std::unique_ptr<DynamicLight>> dynamic_;
  LevelLightList* levelLights_ = nullptr;
  bool night_ = false;
  std::vector<LightSource*> selected_;
};

extern LightManager* gLightManager;

// The level light nearest to p (squared distance below 1000000), or null.
LightSource* FindNearestLight(const LevelLightList& lights, const Vec3& p);
