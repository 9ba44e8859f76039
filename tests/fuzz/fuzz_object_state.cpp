// A world object's motion record from an untrusted peer (game message 43):
// the bytes are read, checked and launched into an object that is then
// stepped. Nothing may crash or hang, and the object stays finite.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "objects/ObjectState.h"
#include "objects/WorldObject.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WorldObject o;
  o.m_Bounds.min = {-0.1f, -0.1f, -0.1f};
  o.m_Bounds.max = {0.1f, 0.1f, 0.1f};
  o.InitPhysics(0.5f, true);
  std::size_t at = 0;
  // A message may carry several records; each is applied in turn.
  for (int i = 0; i < 8 && at < size; ++i) {
    ObjectState s;
    std::size_t used = 0;
    if (!s.Read(data + at, size - at, &used) || used == 0) break;
    ApplyReceivedState(o, data + at, size - at);
    at += used;
    for (int k = 0; k < 3; ++k) o.PhysicsStep(1.0f / 30);
    const bool finite = std::isfinite(o.m_Position.x) && std::isfinite(o.m_Position.y) &&
                        std::isfinite(o.m_Position.z) && std::isfinite(o.m_Velocity.x) &&
                        std::isfinite(o.m_Velocity.y) && std::isfinite(o.m_Velocity.z) && std::isfinite(o.m_SpinRate);
    if (!finite) __builtin_trap();
  }
  return 0;
}
