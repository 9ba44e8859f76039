// The scene's distance fog: 24 hourly samples of colour and range from
// "Ini\Fog.ini", blended by the minute of the game clock and set as linear
// vertex fog.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

class Fog {
 public:
  struct Sample {
    int minRange = 10000;
    int maxRange = 10000;
    std::uint32_t colour = 0xFFB3A46Eu;
  };
  struct Values {
    std::uint32_t colour = 0;
    float start = 0, end = 0;
  };

  // Sets the fog mode, loads the file and applies the current hour.
  Fog();
  void Load();
  // Parses the file's text; samples of hours outside 0..23 are dropped.
  void LoadFrom(const std::uint8_t* data, std::size_t size);
  bool Save() const;
  void Apply();
  void Render(float step);
  // The blend of an hour and a minute; false when the hour has no sample. A
  // missing next hour keeps the hour's own sample.
  bool Blend(int hour, int minute, Values* out) const;

  bool enabled = true;
  bool applied = false;
  std::optional<Sample> samples[24];

 private:
  float sinceApply_ = 15.0f;
};

extern Fog* gFog;
