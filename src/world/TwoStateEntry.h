// A door or another two-mesh level object: which state it shows, whether
// scripts blocked it, the mesh now shown and the lightmap pages whose layers
// name it (bit p for page p).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class MeshObject;
class TextReader;

struct TwoStateEntry {
  std::uint8_t state = 0;    // 0 initial state shown, 1 second state shown
  std::uint8_t blocked = 0;  // a blocked door cannot be opened
  MeshObject* shown = nullptr;
  std::uint32_t pageMask = 0;
};

// The two-state bytes of a save game as read: one state byte per entry, and
// the blocked bytes when their key was there.
struct TwoStateBytes {
  std::vector<std::uint8_t> states, blocked;
  bool hasBlocked = false;
};
// Reads the bytes of `count` entries; false (with a log line) when the save
// holds fewer or damaged values, and then nothing should be applied.
bool ReadTwoStateBytes(TextReader& r, std::size_t count, TwoStateBytes& out);
