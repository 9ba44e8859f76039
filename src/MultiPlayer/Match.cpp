/*
 * Runs the clocks of a match and judges from them, and from who is still alive, whether it is over
 * and which colour won. MatchTimers::Start loads the clocks, Update advances them once a frame and
 * notes who stands on the place or holds the item, and IsDecided reads those notes afterwards
 * without changing anything. The times themselves live in the scenario's rules, which WriteSync
 * and ApplySync carry between machines; the side on the check place is kept in MatchTimers and is
 * not sent. The remaining functions turn results and times into what is shown and pack chat text.
 */
#include "MultiPlayer/Match.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "MultiPlayer/Manager.h"
#include "core/ByteCursor.h"
#include "core/Maths.h"
#include "core/SafeList.h"

namespace {

// A side that does not exist visits nobody, and the dead and objects that View refuses are
// skipped. There is no early exit: a caller that wants only the first match must guard for it in
// f. The view passed to f lasts for that one call.
template <class F>
void ForEachLiving(const MultiPlayerManager& mp, int side, MatchWorld& world, F f) {
  GameSide* s = mp.Side(side);
  if (!s) return;
  for (SafeListIter it(s->m_Members); it.Next();) {
    MatchActorView v;
    if (world.View(static_cast<WorldObject*>(it.Value()), v) && v.alive) f(v);
  }
}

}  // namespace

int SideRole(const MultiPlayerManager& mp, int side, const Scenario& s) {
  const GameSide* g = mp.Side(side);
  if (!g) return -1;
  const int role = g->m_Player.assignedToRole;
  // The range test here is what lets SideColour index the roles with any result that is not
  // negative.
  return role >= 0 && role < s.NumRoles() ? role : -1;
}

int SideColour(const MultiPlayerManager& mp, int side, const Scenario& s) {
  const int role = SideRole(mp, side, s);
  return role < 0 ? -1 : s.roles[std::size_t(role)].colour;
}

int LivingMembers(const MultiPlayerManager& mp, int side, MatchWorld& world) {
  int n = 0;
  ForEachLiving(mp, side, world, [&](const MatchActorView&) { ++n; });
  return n;
}

bool HostileSidesRemain(const MultiPlayerManager& mp, MatchWorld& world) {
  const int n = mp.SideCount();
  std::vector<int> living(std::size_t(n), 0);
  for (int i = 0; i < n; ++i) living[std::size_t(i)] = LivingMembers(mp, i, world);
  for (int a = 0; a < n; ++a) {
    for (int b = a + 1; b < n; ++b) {
      if (!living[std::size_t(a)] || !living[std::size_t(b)]) continue;
      // Attitudes have a direction, so hostility from either side is enough.
      if (mp.Attitude(a, b) != atHostile && mp.Attitude(b, a) != atHostile) continue;
      if (mp.Side(a)->m_Player.ai && mp.Side(b)->m_Player.ai) continue;
      return true;
    }
  }
  return false;
}

int LeadingColour(const MultiPlayerManager& mp, const Scenario& s, MatchWorld& world) {
  float total[kScenarioColours];
  // Kept apart from the totals so that a colour whose living actors add up to 0 health still
  // counts as present.
  bool any[kScenarioColours] = {};
  for (float& t : total) t = 0;
  for (int side = 0; side < mp.SideCount(); ++side) {
    const int colour = SideColour(mp, side, s);
    if (colour < 0 || colour >= kScenarioColours) continue;
    ForEachLiving(mp, side, world, [&](const MatchActorView& v) {
      total[colour] += std::isfinite(v.health) ? v.health : 0.0f;
      any[colour] = true;
    });
  }
  int best = kDrawResult;
  for (int c = 0; c < kScenarioColours; ++c)
    if (any[c] && (best == kDrawResult || total[c] > total[best])) best = c;
  return best;
}

void MatchTimers::Start(Scenario& s) {
  syncCountdown = kSyncSeconds;
  // Remembered because Update counts the limit down to 0, the same value a match without a limit
  // has. Without the flag IsDecided would end an unlimited match at once.
  timeLimited = s.rules.timeLimit > 0;
  checkPlaceSide = kNoSide;
  lastHolder = kNoHolder;
  s.rules.timeSpent = 0;
  s.rules.ownTimeLeft = s.rules.timeToOwn;
  s.rules.holder = kNoHolder;
}

bool MatchTimers::Update(float dt, bool server, const MultiPlayerManager& mp, Scenario& s, MatchWorld& world) {
  if (!std::isfinite(dt) || dt < 0) return false;
  MatchRules& m = s.rules;
  const bool frozen = world.Frozen();
  // A time scale that is not finite or not positive gives a game step of 0: the rule timers stand
  // still while the sync countdown, which runs on real time, goes on.
  const float scale = std::isfinite(world.TimeScale()) && world.TimeScale() > 0 ? world.TimeScale() : 0.0f;
  const float gameStep = dt * scale;
  bool syncDue = false;
  if (server && !frozen) {
    syncCountdown -= dt;
    if (syncCountdown < 0) {
      syncCountdown = kSyncSeconds;
      syncDue = true;
    }
  }
  if (m.timeLimit != 0 && !frozen) m.timeLimit = std::max(0.0f, m.timeLimit - gameStep);
  if (m.gameType == kGameCheckPlace) {
    // A pause must not let the attackers win: the place's time runs with
    // the game's clock, as the other timers do.
    int on = kNoSide;
    // The first side outside the defender's colour with a living member on the place is taken. The
    // scan also runs while frozen; only the adding of time is held back. When one such side
    // replaces another, the time spent carries on, for it is cleared only when the place is empty.
    for (int side = 0; side < mp.SideCount() && on == kNoSide; ++side) {
      if (SideColour(mp, side, s) == m.defenderColour) continue;
      ForEachLiving(mp, side, world, [&](const MatchActorView& v) {
        const Vec3 d = v.pos - m.checkPlaceCenter;
        // The distance is measured in all three axes, and the height may differ by less than 1
        // whatever the radius is.
        if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) < m.checkPlaceRadius && std::fabs(d.y) < 1.0f) on = side;
      });
    }
    if (on == kNoSide) {
      m.timeSpent = 0;
    } else if (!frozen) {
      m.timeSpent += gameStep;
    }
    checkPlaceSide = on;
  } else if (m.gameType == kGameOwnItem && !frozen) {
    int holder = kNoHolder;
    for (int side = 0; side < mp.SideCount() && holder == kNoHolder; ++side)
      ForEachLiving(mp, side, world, [&](const MatchActorView& v) {
        // Testing for >= 0 keeps empty hands (-1) from matching a rule whose item is -1 too.
        if (holder == kNoHolder && v.handsItemDefinition >= 0 && v.handsItemDefinition == m.itemDefinition)
          holder = side;
      });
    // Compared before the new holder is stored. A change of holder, dropping the item included,
    // restarts the count: with 60 to own and 20 left, a drop puts it back to 60.
    if (holder != m.holder) m.ownTimeLeft = m.timeToOwn;
    m.holder = holder;
    lastHolder = holder;
    if (holder != kNoHolder) m.ownTimeLeft = std::max(0.0f, m.ownTimeLeft - gameStep);
  }
  return syncDue;
}

bool MatchTimers::IsDecided(const MultiPlayerManager& mp, const Scenario& s, MatchWorld& world, int* result) const {
  auto decide = [&](int code) {
    // A side without a role has colour -1, which becomes a draw here.
    if (result) *result = code >= 0 && code < kScenarioColours ? code : kDrawResult;
    return true;
  };
  const MatchRules& m = s.rules;
  // The objectives are asked before survival, and survival before the time limit. A required time
  // of 0 is excluded, as it would be met on the first step onto the place.
  if (m.gameType == kGameCheckPlace && checkPlaceSide != kNoSide && m.timeToSpendOnCheckPlace > 0 &&
      m.timeSpent >= m.timeToSpendOnCheckPlace)
    return decide(SideColour(mp, checkPlaceSide, s));
  if (m.gameType == kGameOwnItem && m.holder != kNoHolder && m.ownTimeLeft <= 0)
    return decide(SideColour(mp, m.holder, s));
  if (!HostileSidesRemain(mp, world)) {
    // The survivors' colour: every side left with members is allied.
    for (int side = 0; side < mp.SideCount(); ++side)
      if (LivingMembers(mp, side, world) > 0 && SideColour(mp, side, s) >= 0) return decide(SideColour(mp, side, s));
    return decide(kDrawResult);
  }
  if (timeLimited && m.timeLimit <= 0) return decide(LeadingColour(mp, s, world));
  return false;
}

void MatchTimers::WriteSync(const Scenario& s, std::vector<std::uint8_t>& out) {
  ByteSink o(out);
  o.F32(s.rules.timeLimit);
  o.F32(s.rules.ownTimeLeft);
  o.F32(s.rules.timeSpent);
}

bool MatchTimers::ApplySync(Scenario& s, const std::uint8_t* data, std::size_t size) {
  ByteCursor c(data, size);
  const float limit = c.F32(), own = c.F32(), spent = c.F32();
  // All three values are tested before the first is stored, so a refused sync leaves the scenario
  // as it was.
  if (c.Failed() || !FiniteNonNegative(limit) || !FiniteNonNegative(own) || !FiniteNonNegative(spent)) return false;
  s.rules.timeLimit = limit;
  s.rules.ownTimeLeft = own;
  s.rules.timeSpent = spent;
  return true;
}

MatchTimers& TheMatchTimers() {
  static MatchTimers timers;
  return timers;
}

std::vector<MatchParticipant>& MatchParticipants() {
  static std::vector<MatchParticipant> list;
  return list;
}

int LocalMatchResult(int code, int localColour) {
  if (code == kDrawResult) return 2;
  return code == localColour ? 1 : 0;
}

std::string FormatTimeLeft(float seconds) {
  // Fractions are cut off, so 59.9 shows as 59 seconds; negative and non-finite times show as
  // zero.
  const long total = std::isfinite(seconds) && seconds > 0 ? long(seconds) : 0;
  char buf[32];
  if (total >= 3600)
    std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  else
    std::snprintf(buf, sizeof buf, "%02ld:%02ld", total / 60, total % 60);
  return buf;
}

std::string FormatOwnTime(float seconds) {
  const long total = std::isfinite(seconds) && seconds > 0 ? long(seconds) : 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld", total / 60, total % 60);
  return buf;
}

int CheckPlaceMarkerCount(float radius) {
  const float n = std::isfinite(radius) ? radius * 18.849556f : 0.0f;
  // The limits are applied to the float before the conversion, since converting a float too large
  // for an int is undefined. A radius of 10 gives 188.
  return n < 2.0f ? 2 : n > 4096.0f ? 4096 : int(n);
}

void WriteChatPayload(const std::string& text, bool teamOnly, std::vector<std::uint8_t>& out) {
  // Text stops at its first zero byte and is cut so that its own zero still fits within
  // kChatTextBytes.
  const std::size_t n = std::min(std::strlen(text.c_str()), std::size_t(kChatTextBytes - 1));
  out.insert(out.end(), text.begin(), text.begin() + std::ptrdiff_t(n));
  out.push_back(0);
  out.push_back(teamOnly ? 1 : 0);
}

bool ReadChatPayload(const std::uint8_t* data, std::size_t size, std::string& text, bool& teamOnly) {
  if (!data) return false;
  const void* zero = std::memchr(data, 0, std::min(size, std::size_t(kChatTextBytes)));
  if (!zero) return false;
  const std::size_t len = std::size_t(static_cast<const std::uint8_t*>(zero) - data);
  // The flag must follow the zero: "hello" has its zero at byte 5 and its flag at byte 6, so at
  // least 7 bytes are needed. Neither output is touched before this test passes.
  if (len + 1 >= size || data[len + 1] > 1) return false;
  text.assign(reinterpret_cast<const char*>(data), len);
  teamOnly = data[len + 1] != 0;
  return true;
}

bool ChatReaches(const MultiPlayerManager& mp, int senderSide, int side, bool teamOnly) {
  if (!teamOnly || side == senderSide) return true;
  return mp.Attitude(side, senderSide) == atAllied;
}
