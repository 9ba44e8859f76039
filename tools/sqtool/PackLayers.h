// Lightmap layers read straight from a level package.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "packages/PackArchive.h"
#include "world/LightmapCompose.h"

namespace sqtool {

class PackLayers : public LayerSource {
 public:
  explicit PackLayers(const PackArchive& p) : pack_(p) {}
  bool ReadLayer(const std::string& name, std::vector<std::uint8_t>& out) override {
    return pack_.ReadEntry(name, out);
  }

 private:
  const PackArchive& pack_;
};

}  // namespace sqtool
