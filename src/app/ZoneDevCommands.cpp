/*
 * Runs the dev_zones console command, which lists the entry zones of the current level's sector or
 * takes them out of the strategic world. Taken zones are moved into a holding list with the number
 * of their sector, and the next call that lists or takes puts them back first, so one sector's
 * zones at most are held.
 */
#include "app/ZoneDevCommands.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "console/Console.h"
#include "strategic/StrategicWorld.h"
#include "world/SectorZones.h"
#include "world/World.h"

namespace {

// The zones dev_zones off took away, and their sector.
std::vector<std::unique_ptr<SectorZone>> g_hiddenZones;
// -1 means that nothing is held.
int g_hiddenSector = -1;

void PutHiddenZonesBack() {
  if (g_hiddenSector < 0) return;
  // They return to the sector they came from, even if another level is current by now.
  auto& zones = SectorZonesOf(g_hiddenSector);
  for (auto& z : g_hiddenZones) zones.push_back(std::move(z));
  g_hiddenZones.clear();
  g_hiddenSector = -1;
}

void DevZones(int argc, char** argv) {
  World* w = CurrentWorld();
  if (!w) return ConsolePrintf("%s: no level is loaded (dev_level NAME enters one).", argv[0]);
  if (argc == 2 && std::strcmp(argv[1], "off") == 0) {
    PutHiddenZonesBack();
    auto& zones = SectorZonesOf(w->m_Sector);
    g_hiddenSector = w->m_Sector;
    // Moving leaves null pointers behind, so the emptied list is cleared right after.
    for (auto& z : zones) g_hiddenZones.push_back(std::move(z));
    zones.clear();
    return ConsolePrintf("%s: the zones are taken away.", argv[0]);
  }
  if (argc != 1) return ConsolePrint("Usage: dev_zones [off]   (outlines the level's entry zones)");
  PutHiddenZonesBack();
  const StrategicWorld* world = TheStrategicWorld();
  const SectorInfo* sector = world ? world->Sector(w->m_Sector) : nullptr;
  if (!sector) return ConsolePrintf("%s: the level is no sector of the strategic world.", argv[0]);
  const auto& zones = SectorZonesOf(w->m_Sector);
  if (zones.empty()) return ConsolePrintf("%s: the world file gives %s no entry zones.", argv[0], sector->Pack.c_str());
  ConsolePrintf("%s: %d entry zone%s of %s outlined:", argv[0], int(zones.size()), zones.size() == 1 ? "" : "s",
                sector->Pack.c_str());
  for (std::size_t i = 0; i < zones.size(); ++i) {
    // Corners 0 and 2 are taken as opposite, in either order: x values 12 and 4 print as
    // 4.0..12.0.
    const Vec3* c = zones[i]->corners;
    ConsolePrintf("  %d: x %.1f..%.1f, z %.1f..%.1f%s%s", int(i), double(std::fmin(c[0].x, c[2].x)),
                  double(std::fmax(c[0].x, c[2].x)), double(std::fmin(c[0].z, c[2].z)),
                  double(std::fmax(c[0].z, c[2].z)), zones[i]->unsafe ? " (unsafe)" : "",
                  zones[i]->hasCar ? " (car point)" : "");
  }
}

}  // namespace

void RegisterZoneDevCommands(Console& console) { console.RegisterCommand(DevZones, "dev_zones", true); }
