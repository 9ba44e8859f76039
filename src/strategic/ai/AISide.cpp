#include "strategic/ai/AISide.h"

#include <cmath>
#include <utility>

#include "Monster/actors/ActorDefs.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "strategic/StrategicWorld.h"

namespace {

// The sector of that Name, -1 (logged) when the world has none.
int SideFileSector(const std::string& name, const std::string& what, const TextReader& r) {
  const StrategicWorld* w = TheStrategicWorld();
  const SectorInfo* s = w ? w->FindSectorByName(name) : nullptr;
  if (!s) LogMessage(5, "%s: %s \"%s\" names no sector", r.Path().c_str(), what.c_str(), name.c_str());
  return s ? s->index : -1;
}

}  // namespace

void DefineOrderTypeNames(TextReader& r) {
  static const char* const kNames[] = {"Ambush", "Chase", "Retreat", "Patrol", "Assist", "Attack", "Defend", "Rest"};
  for (int i = 0; i < 8; ++i) r.DefineInt(kNames[i], i + 1);
}

bool IsSectorOrderType(int type) {
  return type == otAmbush || type == otPatrol || type == otAttack || type == otDefend || type == otRest;
}

AISide::AISide(int id, std::string name) : Name(std::move(name)), ID(id) {}

bool AISide::ReadFile(TextReader& r) {
  DefineOrderTypeNames(r);
  if (r.IsKeyword("Money", true)) Money = float(r.ReadInt());
  if (r.IsKeyword("ProductionCenterName", true))
    ProductionCenterID = SideFileSector(r.ReadQuoted(), "production centre", r);
  if (r.IsKeyword("BaseName", true)) BaseID = SideFileSector(r.ReadQuoted(), "base", r);
  float priority = 0, urgency = 0;  // an absent value keeps the order before's
  while (r.IsKeyword("ORDER", true)) {
    SideFileOrder o;
    if (!r.IsKeyword("Type", true)) break;
    o.type = r.ReadInt();
    if (!r.IsKeyword("Target", true)) break;
    const std::string target = r.ReadQuoted();
    if (r.IsKeyword("OuterPriority", true)) priority = r.ReadFloat();
    if (r.IsKeyword("OuterUrgency", true)) urgency = r.ReadFloat();
    if (r.Failed() || !std::isfinite(priority) || !std::isfinite(urgency)) break;
    o.outerPriority = priority, o.outerUrgency = urgency;
    if (!IsSectorOrderType(o.type)) {
      LogMessage(5, "%s: an order of type %d has no sector target; skipped", r.Path().c_str(), o.type);
      continue;
    }
    o.sector = SideFileSector(target, "the target of an order", r);
    if (o.sector >= 0) fileOrders.push_back(o);
  }
  if (!std::isfinite(Money)) Money = 0;
  if (r.Failed() || !r.IsKeyword("END", true)) {
    LogMessage(5, "%s: side \"%s\" is damaged before END; read as far as it goes", r.Path().c_str(), Name.c_str());
    return false;
  }
  return true;
}

bool AISide::LoadFile(const std::string& path) {
  if (!IsSafeDataName(path.c_str(), "Side file")) return false;
  TextReader r(path, true);
  if (r.Failed()) {
    LogMessage(5, "Side \"%s\": %s cannot be read; no money, no centre, no orders", Name.c_str(), path.c_str());
    return false;
  }
  return ReadFile(r);
}
