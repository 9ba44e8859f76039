// The sky's moving bodies: the sun with its lens flares, the moon and the
// star field. Positions are relative to the viewer.
#pragma once
#include <cstdint>

#include "core/MathTypes.h"

class Texture;
namespace plat::d3d {
class VertexBuffer;
}

class SkySun {
 public:
  struct Flare {
    Texture* texture = nullptr;
    float size = 0;
    float brightness = 0;
    float position = 0;
  };
  void Init();
  // Position and height from the sky rotation.
  void Update(const Matrix4& skyRotation);
  void DrawFlares(float daylight);
  float Height() const { return height_; }
  const Vec3& Position() const { return position_; }

 private:
  Vec3 base_;
  Flare flares_[6];
  float flareFactor_ = 0.4f;
  float height_ = -1.0f;
  Vec3 position_;
  bool discVisible_ = false;
};

class SkyMoon {
 public:
  void Init(float skyRadius);
  void Draw(const Matrix4& skyRotation);
  const Vec3& Position() const { return position_; }
  void Update(const Matrix4& skyRotation);
  float Red() const { return 255.0f; }

 private:
  Texture* texture_ = nullptr;
  Vec3 base_;
  Vec3 position_;
  int phase_ = 2;
};

class StarField {
 public:
  static constexpr int kStars = 1500;
  struct Star {  // XYZ | DIFFUSE
    float x, y, z;
    std::uint32_t colour;
  };
  ~StarField() { Release(); }
  void Init(float skyRadius);
  void Draw(const Matrix4& skyRotation);
  void Release();
  const Star* Stars() const { return stars_; }

 private:
  Star stars_[kStars] = {};
  Texture* texture_ = nullptr;
  plat::d3d::VertexBuffer* buffer_ = nullptr;
  std::uint32_t saveBlock_ = 0, drawBlock_ = 0;
};
