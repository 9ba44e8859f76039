// The shell's sections of a save from untrusted bytes: the side table, the
// clock and the pause record. Nothing may crash, hang or leave the side table
// without its local side; the pause record keeps to its three bits.
#include <cstddef>
#include <cstdint>

#include "MultiPlayer/Manager.h"
#include "app/Pauser.h"
#include "app/TimeManager.h"
#include "core/TextReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    MultiPlayerManager mp;
    TextReader r(data, size, false);
    mp.Load(r);
    if (!mp.LocalSide() || mp.SideCount() < 1 || mp.SideCount() > kMaxSides) __builtin_trap();
  }
  {
    TimeManager clock;
    TextReader r(data, size, false);
    clock.Load(r);
    if (!(clock.Velocity() > 0)) __builtin_trap();
    clock.Advance(1.0f);
    clock.StepSlowMotion(0.1f);
  }
  {
    Pauser pauser;
    TextReader r(data, size, false);
    pauser.Load(r);
    if (pauser.IsPaused() != (pauser.m_Pause || pauser.m_HardPause || pauser.m_SystemPause) && !pauser.m_Slomo)
      __builtin_trap();
  }
  return 0;
}
