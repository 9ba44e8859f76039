// The automatic camera's queue block of a level's save: any bytes load
// without harm into entries of real events, each with its actor and finite
// times and places, and what loaded saves and loads back to the same text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Monster/actors/ZMonster.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "tactical/camera/AutoCamera.h"

namespace {

void QuietCameraQueue(const char*, std::uint32_t) {}

// Two actors with GUMIDs 0 and 1; every other number names nobody.
struct TwoActors : AutoCameraHost {
  std::unique_ptr<ZMonster> actors[2];
  TwoActors() {
    for (int i = 0; i < 2; ++i) {
      actors[i] = std::make_unique<ZMonster>(1, Vec3(float(i), 0, 0), "none.act", true);
      actors[i]->GUMID = i;
    }
  }
  ZMonster* FindActor(int gumid) override { return gumid == 0 || gumid == 1 ? actors[gumid].get() : nullptr; }
};

std::string CameraQueueSaved(const AutoCamera& cam) {
  std::string out;
  TextWriter w(&out);
  cam.SaveQueue(w, false);
  w.Close();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SetLogConsoleHook(QuietCameraQueue);
  static TwoActors host;
  int flags[ceEventCount] = {};
  AutoCamera cam(flags);
  cam.SetHost(&host);
  TextReader r(data, size, false);
  cam.LoadQueue(r);
  for (const CameraEvent& e : cam.Queue()) {
    if (e.m_Event <= 0 || e.m_Event >= ceEventCount || !e.m_Actor) __builtin_trap();
    if (!std::isfinite(e.m_Wait) || !std::isfinite(e.m_Life) || !std::isfinite(e.m_IconTime) || !Finite(e.m_Pos))
      __builtin_trap();
    if (!(e.m_Delay >= 0)) __builtin_trap();
  }
  const std::string first = CameraQueueSaved(cam);
  AutoCamera again(flags);
  again.SetHost(&host);
  TextReader a(first.data(), first.size(), false);
  if (!again.LoadQueue(a)) __builtin_trap();
  if (again.Queue().size() != cam.Queue().size() || CameraQueueSaved(again) != first) __builtin_trap();
  return 0;
}
