#include "menus/HallOfFame.h"

#include "platform/fs/FileSystem.h"

bool HallOfFameHasEntries() {
  const auto size = plat::fs::FileSize("Saves\\HallOfFame\\HOF.dir");
  return size && *size > 0;
}
