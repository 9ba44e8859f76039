// sqtool keyplaces: the key places of a game folder's world, sector by
// sector, as the game reads them; with --at, whether a point stands in each.
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

#include "platform/fs/FileSystem.h"
#include "quest/KeyPlaces.h"
#include "sqtool/Commands.h"
#include "strategic/StrategicWorld.h"

namespace sqtool {
namespace {

// The whole word must be one finite number: "1.5m" stops at the m, an empty word gives no digits,
// and "inf" and "nan", which strtof accepts, fail the last test. out is overwritten even when the
// result is false.
bool ReadNumber(const std::string& s, float& out) {
  char* end = nullptr;
  out = std::strtof(s.c_str(), &end);
  return end && end != s.c_str() && !*end && std::isfinite(out);
}

const char* TypeName(int type) {
  switch (type) {
    case kpShop:
      return "Shop";
    case kpQuest:
      return "Quest";
    default:
      return "Other";
  }
}

}  // namespace

int CmdKeyPlaces(const Args& args, std::ostream& out, std::ostream& err) {
  const char* usage = "usage: sqtool keyplaces GAMEDIR [--at X Y Z]\n";
  if (args.size() != 2 && args.size() != 6) {
    err << usage;
    return 2;
  }
  Vec3 at{0, 0, 0};
  const bool probe = args.size() == 6;
  if (probe &&
      (args[2] != "--at" || !ReadNumber(args[3], at.x) || !ReadNumber(args[4], at.y) || !ReadNumber(args[5], at.z))) {
    err << usage;
    return 2;
  }
  const std::string old = plat::fs::CurrentFolder();
  if (!plat::fs::ChangeFolder(args[1])) {
    err << "keyplaces: no game folder " << args[1] << "\n";
    return 1;
  }
  // KeyPlaces() is a shared list, emptied here and again at the end, so the places printed are
  // those of this world file.
  FreeKeyPlaces();
  StrategicWorld world;
  const bool read = world.LoadWorldFile();
  int code = 0;
  // A failed read does not return at once: places already taken in are still printed, the total is
  // left out, and the clean-up and the return to the old folder below still run.
  if (!read) {
    err << "keyplaces: WorldINI\\World.ini could not be read\n";
    code = 1;
  }
  int inside = 0;
  for (const auto& p : KeyPlaces()) {
    const SectorInfo* s = world.Sector(p->sector);
    const char* sector = s ? s->Name.c_str() : nullptr;
    out << "\"" << p->name << "\" " << TypeName(p->type) << " sector \"" << (sector ? sector : "") << "\" center "
        << p->center.x << " " << p->center.y << " " << p->center.z << " size " << p->size.x << " " << p->size.y << " "
        << p->size.z << (p->active ? " active" : "");
    if (probe) {
      const bool holds = p->Holds(at);
      // Adds 1 for a place that holds the point and 0 otherwise.
      inside += holds;
      out << (holds ? "  inside" : "  outside");
    }
    out << "\n";
  }
  if (read)
    out << KeyPlaces().size() << " key places" << (probe ? ", " + std::to_string(inside) + " hold the point" : "")
        << "\n";
  world.Clear();
  FreeKeyPlaces();
  plat::fs::ChangeFolder(old);
  return code;
}

}  // namespace sqtool
