// Checkpoint lists in their text form, as saves and AI data carry them, read
// against a level of three marks and freed as their owners free them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "collision/CollisionWorld.h"
#include "collision/NavMark.h"
#include "core/ByteCursor.h"
#include "core/TextReader.h"

namespace {

CollisionWorld& Level() {
  static CollisionWorld* w = [] {
    auto* world = new CollisionWorld;
    world->m_Extent = 20;
    std::vector<std::uint8_t> marks;
    ByteSink s(marks);
    s.F32(0), s.I32(3);
    for (int i = 0; i < 3; ++i) {
      s.V3({float(i), 0, 0}), s.V3({1, 0, 0}), s.V3({0, 0, 1}), s.I32(0);
      s.U8(i == 1), s.U8(7), s.U8(0), s.U8(0);
    }
    s.I32(0);
    world->LoadMarks(marks, nullptr);
    return world;
  }();
  return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CollisionWorld& w = Level();
  {
    TextReader r(data, size, false);
    CPList* list = ReadCPList(r, &w);
    FreeCPList(&list, true);
  }
  {
    TextReader r(data, size, false);
    TimedCPList* list = ReadTimedCPList(r, &w);
    FreeTimedCPList(&list, true);
  }
  return 0;
}
