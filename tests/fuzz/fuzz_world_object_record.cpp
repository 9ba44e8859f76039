// World objects from untrusted save text: one object's record, and the level's
// list of plain objects with its count and records. Nothing may crash or
// hang, and every object read back and stepped stays finite.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/Maths.h"
#include "core/SafeList.h"
#include "core/TextReader.h"
#include "objects/ObjectLists.h"
#include "objects/TransientObjects.h"
#include "objects/WorldObject.h"

namespace {

void WorldObjectRecordStepAndCheck(WorldObject& o) {
  for (int i = 0; i < 4; ++i) o.PhysicsStep(0.05f);
  if (!Finite(o.m_Position) || !Finite(o.m_Velocity) || !Finite(o.m_Centre)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    WorldObject o;
    TextReader r(data, size, false);
    if (o.Load(r)) WorldObjectRecordStepAndCheck(o);
  }
  {
    SafeList objects, ground, mines;
    SetLevelObjectLists(&objects, &ground, &mines);
    TextReader r(data, size, false);
    LoadWorldObjects(r, objects);
    for (SafeListIter it(objects); it.Next();) WorldObjectRecordStepAndCheck(*static_cast<WorldObject*>(it.Value()));
    DeleteAllObjects(objects);
    ClearTransientRing();
    SetLevelObjectLists(nullptr, nullptr, nullptr);
  }
  return 0;
}
