// The strategic sides' readers: the first byte picks the order coefficients
// ("WorldINI\OrderCoef.ini"), the manager's sides ("WorldINI\AIMan.ini"; the
// side files it names are not there), a side's own file over a small world,
// the actor names of a patrol file, a portrait set ("Ini\ActorsBase.ini"),
// the squad links of a saved level, where levels lie on their pictures
// ("INI\SectorMapParams") or the key places' pictures ("INI\KeyPlaceBitmaps");
// the rest is the file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/TextReader.h"
#include "quest/KeyPlaces.h"
#include "strategic/SectorMapData.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicWorld.h"
#include "strategic/ai/AIManager.h"
#include "strategic/ai/FacePortraits.h"
#include "strategic/ai/Patrols.h"
#include "strategic/ai/SquadLinks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The seeds start with a digit: '0' coefficients, '1' sides, '2' a side
  // file, '3' patrol names, '4' portraits, '5' squad links, '6' map
  // parameters, '7' key place pictures.
  const int which = data[0] % 8;
  TextReader r(data + 1, size - 1, false);
  if (which == 0) {
    ReadOrderCoefs(r);
    for (const OrderCoef& c : OrderCoefs())
      if (!std::isfinite(c.MaxPriority) || !std::isfinite(c.Urgency) || !std::isfinite(c.MinMercs) ||
          !std::isfinite(c.MaxMercs) || !std::isfinite(c.MinChangeTime))
        __builtin_trap();
    ResetOrderCoefs();
  } else if (which == 1) {
    AIManager manager{AIManager::Empty{}};
    manager.ReadSides(r);
    if (!SideInSlot(0)) __builtin_trap();  // the player's side is always there
    for (int i = 0; i < kSideSlots; ++i)
      if (const AISide* s = SideInSlot(i); s && s->ID != i) __builtin_trap();
    const StrategicSettings& set = TheStrategicSettings();
    if (!std::isfinite(set.TIME_RND_FIGHT) || !std::isfinite(set.MOVING_COEF)) __builtin_trap();
    TheStrategicSettings() = StrategicSettings{};
  } else if (which == 3) {
    // An actor file named is always one of the file's.
    const std::string file = ReadPatrolActorFile(r, 1007);
    if (!file.empty() && std::string(reinterpret_cast<const char*>(data), size).find(file) == std::string::npos)
      __builtin_trap();
  } else if (which == 4) {
    FacePortraitSet set;
    set.Read(r, false);
    if (set.Count() > 1000) __builtin_trap();
    for (const auto& e : set.entries)
      if (e.model.find("..") != std::string::npos) __builtin_trap();
  } else if (which == 5) {
    LoadSquadLinks(r);
    for (const auto& l : SquadLinks())
      if (l->SideID < 1 || l->SideID >= kSideSlots || l->SquadID < 0) __builtin_trap();
    FreeSquadLinks();
  } else if (which == 7) {
    KeyPlaceBitmaps::Read(r);
    if (const KeyPlaceBitmap* b = KeyPlaceBitmaps::Find("Dock"))
      if (b->picture.size() > 99 || !std::isfinite(b->x) || !std::isfinite(b->y)) __builtin_trap();
    KeyPlaceBitmaps::Free();
  } else if (which == 6) {
    CreateStrategicWorld();
    const std::string small =
        "PointMapBMP \"\" PathWeightsGraph \"\" Town Sector Name \"Base\" Pack \"DEMO\" Visible 1 "
        "Sector Name \"Ford\" Pack \"FIELD\" Visible 1 Sector Name \"Rocks\" Pack \"FIELD\" Visible 1";
    TextReader w(small.data(), small.size(), false);
    TheStrategicWorld()->ReadWorld(w);
    SectorMapParams::Read(r);
    // Every entry names a sector and has a size; its mapping stays finite.
    for (const SectorMapEntry& e : SectorMapParams::Entries()) {
      if (!TheStrategicWorld()->Sector(e.sector) || !(e.sizeX > 0) || !(e.sizeY > 0)) __builtin_trap();
      SectorMapParams::SelectSector(e.sector);
      const Point2 f = SectorMapParams::WorldToMap({1, 2, 3}, 30);
      if (!std::isfinite(f.x) || !std::isfinite(f.y)) __builtin_trap();
    }
    SectorMapParams::Free();
    FreeStrategicWorld();
  } else {
    CreateStrategicWorld();
    const std::string small =
        "PointMapBMP \"\" PathWeightsGraph \"\" Town Sector Name \"Base\" Visible 1 Sector Name \"Outpost\" Visible 1";
    TextReader w(small.data(), small.size(), false);
    TheStrategicWorld()->ReadWorld(w);
    AISide side(1, "NDF");
    side.ReadFile(r);
    if (!std::isfinite(side.Money) || side.ProductionCenterID < -1 || side.ProductionCenterID > 1 || side.BaseID < -1 ||
        side.BaseID > 1)
      __builtin_trap();
    for (const SideFileOrder& o : side.fileOrders)
      if (!IsSectorOrderType(o.type) || o.sector < 0 || o.sector > 1 || !std::isfinite(o.outerPriority) ||
          !std::isfinite(o.outerUrgency))
        __builtin_trap();
    // The file's orders stand on the list once each, on the world's sectors.
    if (side.orders.size() > side.fileOrders.size()) __builtin_trap();
    for (const auto& o : side.orders)
      if (o->side != &side || o->targetSector < 0 || o->targetSector > 1) __builtin_trap();
    FreeStrategicWorld();
    FreeKeyPlaces();
  }
  return 0;
}
