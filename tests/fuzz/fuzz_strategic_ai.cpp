// The strategic sides' readers: the first byte picks the order coefficients
// ("WorldINI\OrderCoef.ini"), the manager's sides ("WorldINI\AIMan.ini"; the
// side files it names are not there) or a side's own file over a small
// world; the rest is the file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/TextReader.h"
#include "quest/KeyPlaces.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicWorld.h"
#include "strategic/ai/AIManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The seeds start with a digit: '0' coefficients, '1' sides, '2' a side file.
  const int which = (data[0] + 2) % 3;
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
