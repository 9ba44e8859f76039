// A door or another two-mesh level object: which state it shows, whether
// scripts blocked it, the mesh now shown and the lightmap pages whose layers
// name it (bit p for page p).
#pragma once
#include <cstdint>

class MeshObject;

struct TwoStateEntry {
  std::uint8_t state = 0;    // 0 initial state shown, 1 second state shown
  std::uint8_t blocked = 0;  // a blocked door cannot be opened
  MeshObject* shown = nullptr;
  std::uint32_t pageMask = 0;
};
