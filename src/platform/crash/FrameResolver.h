// Names code addresses without the loader's help: the process's mappings come
// from /proc/self/maps and symbols from the dynamic symbol tables already in
// memory. Nothing here allocates, locks or calls into the loader, so the crash
// handler can use it; every pointer read from memory is checked against the
// mappings first, so damaged tables end a lookup instead of faulting.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat::crash {

struct Mapping {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  std::uintptr_t offset = 0;  // of the mapping in its file
  bool readable = false;
  const char* path = "";  // points into the maps text; "" for anonymous memory
};

// Room the caller provides: the maps text and the parsed table.
struct MapsBuffer {
  char* text;
  std::size_t textSize;
  Mapping* maps;
  int capacity;
  int count = 0;
};

// Reads and parses /proc/self/maps into `buffer`; false when it cannot be read.
// A table that does not fit is cut (addresses past it stay unknown).
bool ReadMaps(MapsBuffer& buffer);
// Parses maps text in place (paths are terminated inside `text`).
int ParseMaps(char* text, std::size_t length, Mapping* out, int capacity);

struct FrameInfo {
  const char* path = nullptr;    // module file, null when the address is in no file mapping
  std::uintptr_t base = 0;       // where the module's first byte is mapped
  const char* symbol = nullptr;  // mangled, null when no exported symbol covers the address
  std::uintptr_t symbolAddress = 0;
};

// Looks `address` up; returns false when no mapping holds it.
bool ResolveAddress(std::uintptr_t address, const Mapping* maps, int count, FrameInfo& out);

}  // namespace plat::crash
