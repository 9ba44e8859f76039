/*
 * Sets the shared clock that the world tests read and writes a 2 by 2 picture to disk; the
 * fixture's SetUp calls both before each test.
 */
#include "world/WorldTestSupport.h"

#include "platform/fs/FileSystem.h"
#include "render/Picture.h"
#include "world/SunModel.h"

namespace wtest {

void SetTime(int hour, int minute) {
  gClock = ClockReading{};
  gClock.hour = hour;
  gClock.minute = minute;
  // The slot is looked up by minutes since midnight: 12:00 asks for minute 720.
  gClock.sunIndex = TimeSlotForMinute(hour * 60 + minute);
}

void WritePlaceholder() {
  Picture p;
  p.width = p.height = 2;
  p.pixels.assign(4, 0xFFFF00FFu);
  std::vector<std::uint8_t> bytes;
  WriteBmp(p, bytes, false);
  plat::fs::MakeFolder("bmp");
  plat::fs::WriteAtomic("bmp\\MissingTexture.bmp", bytes.data(), bytes.size());
  plat::fs::InvalidateCache();
}

}  // namespace wtest
