// The known device state every drawn frame starts from: every render state
// and the states of texture stages 0, 1 and 2 set to the game's own defaults,
// which differ from the device's built-in ones in several places.
#pragma once
#include <cstdint>

#include "platform/d3d/D3DTypes.h"

namespace plat::d3d {
class Device;
}

// Called right after the device is created and after every successful Reset;
// the state blocks of the overlay, fonts and batches are recorded afterwards.
void SetDefaultRenderStates(plat::d3d::Device* device);

struct DefaultRenderState {
  plat::d3d::RenderState state;
  std::uint32_t value;
};
struct DefaultStageState {
  plat::d3d::TextureStageState state;
  std::uint32_t value[3];  // stages 0, 1, 2
};
// The tables SetDefaultRenderStates applies, for tests and tools.
const DefaultRenderState* DefaultRenderStates(int* count);
const DefaultStageState* DefaultStageStates(int* count);
