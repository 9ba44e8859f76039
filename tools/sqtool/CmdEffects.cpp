// sqtool effects: the effects' save section and the blood of a wound, for
// checking saves and tuning. "effects read FILE" loads a section written by
// the game (dev_effects save) and says what loading made of it; "effects
// blood" shows the drops a wound throws.
#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "core/Random.h"
#include "core/TextReader.h"
#include "effects/Blood.h"
#include "effects/Decals.h"
#include "effects/EffectManager.h"
#include "effects/EffectTimer.h"
#include "effects/EffectsSection.h"
#include "effects/ShootData.h"
#include "sqtool/Commands.h"

namespace sqtool {

namespace {

int EffectsUsage(std::ostream& err) {
  err << "usage: sqtool effects read FILE                   what the effects' save section holds\n"
         "       sqtool effects blood --damage D --maxhp H [--seed S]  the drops of a wound\n";
  return 2;
}

// True only when the whole argument is a number: end still at the start means nothing was parsed,
// as with an empty string, and a character left at end means trailing text, as in "1.5x". out is
// overwritten even when the answer is false.
bool ParsedFloat(const std::string& s, float& out) {
  char* end = nullptr;
  out = std::strtof(s.c_str(), &end);
  return end && end != s.c_str() && !*end;
}

// Loads the section into a manager made for this call and prints from that manager's decals and
// item lists, so the output shows the state after loading and not the file's text. A refusal is
// reported in the output but leaves the exit code at 0.
int Read(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 3) return EffectsUsage(err);
  TextReader r(args[2], false);
  if (r.Failed()) {
    err << "effects: " << args[2] << " cannot be read\n";
    return 1;
  }
  r.IsKeyword("EffectManager", true);
  CreateEffectManager();
  // Taken out before loading, so that the reason asked for after the listing concerns the section.
  LoggedReason();  // the manager's own line
  const int made = LoadEffectsSection(r);
  EffectManager& m = *gEffectManager;
  char line[256];
  std::snprintf(line, sizeof line, "NextID %d; %d decals (cursor %d); %d items made\n", int(m.NextID),
                m.decals->LiveCount(), m.decals->Cursor(), made);
  out << line;
  // Slots are numbered from 1, and the slot at the cursor is itself included.
  for (int i = 1; i <= m.decals->Cursor(); ++i) {
    const Decal& d = m.decals->Slot(i);
    std::snprintf(line, sizeof line, "  decal %d: type %d at (%.2f %.2f %.2f), %s, %s%s\n", i, int(d.type),
                  double(d.vertex.x), double(d.vertex.y), double(d.vertex.z),
                  d.timeToLive == -1.0f ? "permanent" : "counting down", d.texture ? "with its picture" : "no picture",
                  d.visible ? "" : " (hidden)");
    out << line;
  }
  for (EffItem* head : {m.running, m.suspended})
    for (EffItem* i = head; i; i = i->next) {
      if (i->type == etShootData) {
        const auto* b = static_cast<const ShootData*>(i->data);
        std::snprintf(line, sizeof line, "  bullet %d (GEIID %d): %.3f s to go at %.0f units/s, energy %.2f, %s\n",
                      int(i->ID), int(i->GEIID), double(b->timeLeft), double(b->speed), double(b->energy),
                      b->bulletItem ? "with its round" : "no round");
      } else if (i->type == etTimer) {
        const auto* t = static_cast<const EffectTimer*>(i->data);
        std::snprintf(line, sizeof line, "  timer of kind %d (GEIID %d): %.2f s left, %s time%s\n", int(t->FuncType),
                      int(i->GEIID), double(t->TimeLeft), i->realTime ? "real" : "game",
                      TimerNamesObject(t->FuncType) && !t->callback ? ", no call known for its kind" : "");
      } else {
        // Skips the print below; without it an item of another type would repeat the text left in
        // the buffer.
        continue;
      }
      out << line;
    }
  const std::string why = LoggedReason();
  if (!why.empty()) out << "refused or repaired: " << why << "\n";
  FreeEffectManager();
  return 0;
}

int Blood(const Args& args, std::ostream& out, std::ostream& err) {
  float damage = -1, maxHealth = -1, seed = 1;
  for (std::size_t i = 2; i + 1 < args.size(); i += 2) {
    float v = 0;
    if (!ParsedFloat(args[i + 1], v)) return EffectsUsage(err);
    if (args[i] == "--damage")
      damage = v;
    else if (args[i] == "--maxhp")
      maxHealth = v;
    else if (args[i] == "--seed")
      seed = v;
    else
      return EffectsUsage(err);
  }
  // The -1 defaults make a missing --damage or --maxhp fail here. The loop above stops short of an
  // option without a value, so the odd count catches it: "effects blood --damage 5 --maxhp" is 5
  // arguments.
  if (damage < 0 || maxHealth <= 0 || args.size() % 2 != 0) return EffectsUsage(err);
  SeedLooksRandom(std::uint32_t(seed));
  const int k = 1 + LooksRandomInt(3);
  const BloodPlan p = PlanBlood(damage, maxHealth, Vec3(0, 0, 1), k);
  char line[200];
  // The direction is worked out here from a quarter of the full health: with --maxhp 100, damage
  // 25 reads "thrown back" and 26 "thrown along the shot".
  std::snprintf(line, sizeof line, "%d drops (k %d), strength %.2f, spread %.3f, %s\n", p.drops, k, double(p.strength),
                double(p.spread), damage > maxHealth * 0.25f ? "thrown along the shot" : "thrown back");
  out << line;
  return 0;
}

}  // namespace

int CmdEffects(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() >= 2 && args[1] == "read") return Read(args, out, err);
  if (args.size() >= 2 && args[1] == "blood") return Blood(args, out, err);
  return EffectsUsage(err);
}

}  // namespace sqtool
