/*
 * Reads the live match state into sorted lines of text and folds those lines into one hash.
 * MatchDigestLines keeps nothing between calls. Actors, carried items and ground objects are
 * sorted first, so the order in which a machine stores them does not show. MatchDigestSummary
 * looks only at the lines it is handed, so equal text in equal order gives an equal summary.
 */
#include "app/MatchDigest.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/Match.h"
#include "MultiPlayer/Scenario.h"
#include "core/SafeList.h"
#include "inventory/pockets/PocketSet.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"

namespace {

// To the nearest 5 cm.
double Grid(float v) { return std::round(double(v) * 20.0) / 20.0; }

std::string Place(const Vec3& p) {
  char buf[96];
  // Rounding comes before printing: 1.234 becomes 24.68 steps, then 25, and prints as 1.25.
  std::snprintf(buf, sizeof buf, "%.2f %.2f %.2f", Grid(p.x), Grid(p.y), Grid(p.z));
  return buf;
}

std::string ItemName(const Item* item) { return item && item->This ? item->This->Name : "?"; }

// Blanks would split a name into words of their own.
std::string Word(std::string text) {
  for (char& c : text)
    if (c == ' ') c = '_';
  // An empty name still yields a word, so the fields after it keep their position in the line.
  return text.empty() ? "-" : text;
}

}  // namespace

std::vector<std::string> MatchDigestLines() {
  std::vector<std::string> lines;
  char buf[256];
  const Scenario& s = CurrentScenario();
  if (gMultiPlayer) {
    const MultiPlayerManager& mp = *gMultiPlayer;
    for (int i = 0; i < mp.SideCount(); ++i) {
      const GameSide* g = mp.Side(i);
      // An empty slot gives no line, but the later sides keep their own index.
      if (!g) continue;
      std::snprintf(buf, sizeof buf, "side %d %s role=%d colour=%d members=%d", i, Word(g->m_Player.name).c_str(),
                    SideRole(mp, i, s), SideColour(mp, i, s), g->MemberCount());
      lines.emplace_back(buf);
    }
  }
  std::vector<const ZMonster*> actors;
  for (int i = 0; ZMonster* a = LiveActor(i); ++i) actors.push_back(a);
  std::sort(actors.begin(), actors.end(), [](const ZMonster* x, const ZMonster* y) { return x->GUMID < y->GUMID; });
  for (const ZMonster* a : actors) {
    std::snprintf(buf, sizeof buf, "actor %d %s side=%d %s hp=%.0f%s pose=%d hands=", a->GUMID,
                  Word(a->Name ? a->Name : "").c_str(), a->SideIndex, Place(a->m_Position).c_str(),
                  double(a->BodyInfo.HP), a->IsDead() ? " dead" : "", a->CurrentPose);
    std::string line = buf;
    const Item* hands = a->BodyInfo.GetItemInHands();
    // "-" means empty hands, while "?" from ItemName means an item without a definition.
    line += hands ? Word(ItemName(hands)) : "-";
    std::vector<std::string> carried;
    if (a->Inventory)
      for (const Item* item : a->Inventory->CollectItems(true, true)) carried.push_back(Word(ItemName(item)));
    // Equal names stay as repeats, so the number of each item counts too.
    std::sort(carried.begin(), carried.end());
    line += " items=";
    for (std::size_t i = 0; i < carried.size(); ++i) line += (i ? "," : "") + carried[i];
    lines.push_back(std::move(line));
  }
  if (SafeList* ground = LevelLists().ground) {
    std::vector<std::pair<int, std::string>> objects;
    for (SafeListIter it(*ground); it.Next();) {
      WorldObject* o = it.As<WorldObject>();
      if (!o || o->m_Removed) continue;
      const GroundItem* g = AsGroundItem(o);
      objects.emplace_back(o->m_Id, "ground " + std::to_string(o->m_Id) + " " +
                                        Word(g ? ItemName(g->GetItem()) : "object") + " " + Place(o->m_Position));
    }
    // Sorts by the numeric id first: 9 comes before 10, which sorting the text alone would
    // reverse.
    std::sort(objects.begin(), objects.end());
    for (auto& [id, line] : objects) lines.push_back(std::move(line));
  }
  if (s.valid) {
    const MatchRules& m = s.rules;
    std::snprintf(buf, sizeof buf, "timers limit=%.0f spent=%.0f own=%.0f holder=%d", double(m.timeLimit),
                  double(m.timeSpent), double(m.ownTimeLeft), m.holder);
    lines.emplace_back(buf);
  }
  return lines;
}

std::string MatchDigestSummary(const std::vector<std::string>& lines) {
  std::uint32_t h = 2166136261u;
  // 32-bit FNV-1a, where unsigned overflow wraps by design. The added newline makes line breaks
  // count: "ab", "c" hashes different bytes from "a", "bc".
  for (const std::string& line : lines)
    for (unsigned char c : line + "\n") h = (h ^ c) * 16777619u;
  char buf[64];
  std::snprintf(buf, sizeof buf, "match %08x of %zu lines", h, lines.size());
  return buf;
}
