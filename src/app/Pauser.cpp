/*
 * Keeps the pause flags and each side's requests and time budget, and carries changes between
 * player, server and clients. In single-player a request sets its flag at once; in multiplayer it
 * becomes a message that the server handles in OnSidePauseRequest, and the resulting state is
 * taken over in ApplyRemoteState. SetFlag is the common path for pause and hard pause, with the
 * sounds, tutorial events, order planning and recording that go with them. UpdateRealTime spends
 * and refills the budgets by drain rates that depend on the requests and flags, so these are
 * recomputed when either changes.
 */
#include "app/Pauser.h"

#include "MultiPlayer/Manager.h"
#include "MultiPlayer/Recorder.h"
#include "MultiPlayer/SideView.h"
#include "app/AppMenus.h"
#include "core/Colour.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionKind.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"

#include "app/AppControllerHooks.h"
#include "app/AppHudHooks.h"
#include "app/AppPocketHooks.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/Hooks.h"
#include "app/InputRouting.h"
#include "app/PauseBars.h"
#include "app/TimeManager.h"
#include "audio/SoundManager.h"
#include "core/ByteCursor.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "game/GameModes.h"
#include "items/ItemDefs.h"
#include "quest/QuestEvents.h"
#include "ui/KeyBindings.h"

namespace {

// Each requested kind multiplies a side's drain rate by this per second.
constexpr float kDrainGrowth = 1.0f;

// Whatever is not prPause counts as a hard pause here, so OnSidePauseRequest checks the kind
// before it calls this.
int BitOf(int kind) { return kind == prPause ? 1 : 2; }
bool LevelChanging() { return gApp && gApp->IsLevelChanging(); }

// Order planning of the main selected actor follows the hard pause.
void FollowHardPause(bool on) {
  ZMonster* a = MainSelected();
  if (!a) return;
  if (on) {
    if (a->m_Queue.m_PlanningState == 2) a->m_Queue.BeginOrderPlanning();
  } else if (a->m_Queue.IsPlanningOrders() && ControllerModeNow() != 10) {
    a->m_Queue.RestorePlanningPose();
  }
}

// The kind of the actor's first queued action, nothing for an empty queue.
std::optional<ActionKind> FirstActionKind(WorldObject* o) {
  const ZMonster* a = AsActor(o);
  if (!a || !a->m_Queue.Actions) return std::nullopt;
  return a->m_Queue.Actions->WType;
}

}  // namespace

GameMessagePtr MakePauseRequestMessage(int kind, bool on) {
  GameMessagePtr m = MakeGameMessage(GameMessageKind::kPauseRequest);
  m->payload = {static_cast<std::uint8_t>(kind), static_cast<std::uint8_t>(on ? 1 : 0)};
  return m;
}

std::uint8_t Pauser::LocalBits() const {
  if (!gMultiPlayer) return 0;
  int local = gMultiPlayer->LocalSideIndex();
  return local >= 0 && local < kMaxSides ? m_Sides[local].requests : 0;
}

// Pause is 1, hard pause 2 and system pause 4, so pause with system pause gives 5. Save, the
// recorder and MakeState share this packing.
int Pauser::StateBits() const { return (m_SystemPause ? 4 : 0) | (m_HardPause ? 2 : 0) | (m_Pause ? 1 : 0); }

// The sound belongs to the step from running to paused, the tutorial events to a real change of
// the flag. Order planning and drain rates are brought up to date even when the value is repeated.
void Pauser::SetFlag(int kind, bool on) {
  ShellHooks& h = Hooks();
  bool pausedBefore = IsPaused();
  bool& flag = kind == prPause ? m_Pause : m_HardPause;
  bool changed = flag != on;
  flag = on;
  bool mp = IsMultiplayerGame();
  // In multiplayer the pending value falls back to what the side table holds, so the table must
  // carry the new request bit before this runs. OnSidePauseRequest and ApplyRemoteState both write
  // it first.
  bool localBit = (LocalBits() & BitOf(kind)) != 0;
  (kind == prPause ? m_PendingPause : m_PendingHardPause) = mp ? localBit : on;
  if ((HUDState == ScreenId::MainHud || HUDState == ScreenId::TimedMessage) && on && !pausedBefore && (!mp || localBit))
    PlayUiSound("GUI\\Pause1.wav");
  // The run log tells when the game waits and when it goes on again.
  if (changed && !mp) LogInfo("%s %s", kind == prPause ? "Pause" : "Hard pause", on ? "begins" : "ends");
  if (changed && !LevelChanging()) {
    if (kind == prPause)
      ::RaiseTutorialEvent(on ? "Game Paused" : "Game UnPaused");
    else
      ::RaiseTutorialEvent(on ? "Game Hard Paused" : "Game Hard UnPaused");
    if (gSoundManager) gSoundManager->OnPauseChange();
  }
  if (kind == prHardPause) {
    FollowHardPause(on);
    if (!hud_shell::HasOpenHudPanel()) h.PauseActionExecutor(on);
  }
  // Sides without a request refill at a rate that depends on IsPaused, so a new flag changes their
  // rates too.
  RecomputeDrainRates();
  if (!m_Slomo && TheRecorder().IsRecording()) TheRecorder().RecordPauseChange(StateBits());
}

void Pauser::SetPause(bool on) { SetFlag(prPause, on); }
void Pauser::SetHardPause(bool on) { SetFlag(prHardPause, on); }

void Pauser::SetSystemPause(bool on) {
  if (IsMultiplayerGame() || m_Frozen) return;
  m_SystemPause = on;
  if (!m_Slomo && TheRecorder().IsRecording()) TheRecorder().RecordPauseChange(StateBits());
}

void Pauser::Request(int kind, bool on) {
  if (!IsMultiplayerGame()) {
    SetFlag(kind, on);
  } else if (!(on && !CanPause())) {
    bool current = (LocalBits() & BitOf(kind)) != 0;
    bool& pending = kind == prPause ? m_PendingPause : m_PendingHardPause;
    // A second press before the answer arrives finds on equal to the pending value and sends
    // nothing.
    if (on != current && on != pending && gMultiPlayer) {
      pending = on;
      GameMessagePtr m = MakePauseRequestMessage(kind, on);
      if (IsNetworkServer()) {
        // The server asks itself through its own queue, as its player.
        m->player = gMultiPlayer->LocalSide() ? gMultiPlayer->LocalSide()->m_Player.playerNumber : 0;
        gMultiPlayer->QueueIncoming(std::move(m));
      } else {
        gMultiPlayer->Send(*m, false);
      }
    }
  }
  if (kind == prHardPause && !on) m_HardPauseCountdown = 0;
}

void Pauser::RequestPause(bool on) { Request(prPause, on); }
void Pauser::RequestHardPause(bool on) { Request(prHardPause, on); }

void Pauser::RequestSystemPause(bool on) {
  if (!IsMultiplayerGame()) SetSystemPause(on);
}

// Writes the fields directly, so no sound, tutorial event or recorder entry results. The side
// table and m_Slomo stay as they are.
void Pauser::ClearAll() {
  m_Pause = m_HardPause = m_SystemPause = false;
  m_PendingPause = m_PendingHardPause = false;
  m_HardPauseCountdown = 0;
}

void Pauser::OnPauseButton() {
  bool mp = IsMultiplayerGame();
  // Multiplayer looks at the player's own requests. While another side alone holds the pause, a
  // press therefore asks for one more instead of ending it.
  bool paused = mp ? (LocalBits() & 1) != 0 : m_Pause;
  bool hard = mp ? (LocalBits() & 2) != 0 : m_HardPause;
  if (!paused && !hard) {
    // Without the HUD's control the button does what its click would.
    if (!hud_shell::ClickPauseControl(false)) RequestPause(true);
  } else {
    if (hard) autocam_shell::DropPauseEvents();
    if (!hud_shell::ClickPauseControl(true)) {
      RequestHardPause(false);
      RequestPause(false);
    }
  }
  menus_shell::CountPause();
}

void Pauser::UpdatePauseWidgets() {
  if (HUDState != ScreenId::MainHud) return;
  bool hardSign, mainSign, hardAnim;
  if (IsMultiplayerGame()) {
    std::uint8_t bits = LocalBits();
    // One sign stands for a pause the local side asked for, the other for a pause that other sides
    // hold.
    hardSign = bits != 0;
    mainSign = bits == 0 && (m_Pause || m_HardPause);
    hardAnim = (bits & 2) != 0;
  } else {
    hardSign = m_Pause || m_HardPause;
    mainSign = false;
    hardAnim = m_HardPause;
  }
  hud_shell::ShowPauseSigns(mainSign, hardSign, hardAnim ? 5.0f : 0.0f, hardAnim ? 0.5f : 0.0f);
}

void Pauser::DrawLocalPauseSign() const {
  if (m_Slomo || (!m_Pause && !m_HardPause)) return;
  const int pauseKey = PauseButtonKey();
  char key[kKeyNameSize];
  std::string hint = pauseKey == kNoBoundKey ? std::string("\"dev_pause off\" goes on")
                                             : std::string(KeyBindings::KeyName(pauseKey, key)) + ": go on";
  ::DrawLocalPauseSign(m_HardPause ? "Hard pause" : "Paused", hint.c_str());
}

void Pauser::Save(TextWriter& w) const {
  w.WriteKey("PauseState");
  w.WriteInt(StateBits());
  if (IsMultiplayerGame()) {
    w.WriteKey("Slomo");
    w.WriteByte(m_Slomo ? 1 : 0);
  }
}

bool Pauser::Load(TextReader& r) {
  r.SkipKeyword("PauseState");
  int bits = r.ReadInt();
  // The setters repeat their side effects on loading. SetSystemPause ignores its bit in a
  // multiplayer game or while m_Frozen is set.
  SetPause((bits & 1) != 0);
  SetHardPause((bits & 2) != 0);
  SetSystemPause((bits & 4) != 0);
  // Save writes this key in multiplayer games alone, so a file without it is normal and reads as
  // false.
  m_Slomo = r.IsKeyword("Slomo", true) ? r.ReadBool() : false;
  return true;
}

// ---- multiplayer ----

void Pauser::OnSidePauseRequest(int kind, bool on, int side) {
  if ((kind != prPause && kind != prHardPause) || !gMultiPlayer || !gMultiPlayer->Side(side)) {
    LogMessage(5, "Pause request of kind %d from side %d refused", kind, side);
    return;
  }
  SideSlot& slot = m_Sides[side];
  int bit = BitOf(kind);
  if (on == ((slot.requests & bit) != 0)) return;
  // The budget limits new requests, and just in m_MatchPhase 2; a release passes with nothing
  // left.
  if (on && gMultiPlayer->m_MatchPhase == 2 && slot.remaining <= 0) {
    LogMessage(4, "Side %d has no pause time left; its request is refused", side);
    return;
  }
  bool pausedBefore = IsPaused();
  bool& flag = kind == prPause ? m_Pause : m_HardPause;
  if (on) {
    slot.requests |= bit;
    if (!flag) SetFlag(kind, true);
  } else {
    slot.requests &= ~bit;
    bool anyLeft = false;
    // The flag is shared. With sides 0 and 1 both holding a pause, side 0's release leaves anyLeft
    // true and the game paused; side 1's release then clears the flag.
    for (int s = 0; s < gMultiPlayer->SideCount(); ++s) anyLeft |= (m_Sides[s].requests & bit) != 0;
    if (flag && !anyLeft) SetFlag(kind, false);
  }
  // A second side joining a pause does not flip the shared flag, so SetFlag is not called, yet
  // that side's rate must turn from refilling to draining.
  RecomputeDrainRates();
  Hooks().BroadcastPauseState();
  if (!pausedBefore && IsPaused() && !m_Slomo) Hooks().SyncAllPositions();
}

void Pauser::OnPauseRequestMessage(const GameMessage& m) {
  if (!IsNetworkServer()) return;
  if (m.payload.size() < 2) {
    LogMessage(5, "Pause request of %zu bytes refused", m.payload.size());
    return;
  }
  // The side is the sending player's; nothing inside the message names it.
  int side = gMultiPlayer->FindSideByPlayer(m.player);
  if (side == kNoSide) {
    LogMessage(5, "Pause request from player %d, who has no side, refused", m.player);
    return;
  }
  OnSidePauseRequest(m.payload[0], m.payload[1] != 0, side);
}

PauseStateRecord Pauser::MakeState() const {
  PauseStateRecord st;
  st.flags = static_cast<std::uint8_t>(StateBits());
  for (int s = 0; s < kMaxSides; ++s) {
    st.requests[s] = m_Sides[s].requests;
    st.remaining[s] = m_Sides[s].remaining;
    st.drainRate[s] = m_Sides[s].drainRate;
  }
  return st;
}

void Pauser::ApplyRemoteState(const PauseStateRecord& st) {
  int local = LocalSideIndex();
  float localBefore = local < kMaxSides ? m_Sides[local].remaining : 0;
  // Requests go in before the flags because SetFlag reads the local bits for its sound and pending
  // value. The mask keeps the two known bits.
  for (int s = 0; s < kMaxSides; ++s) m_Sides[s].requests = st.requests[s] & 3;
  SetPause((st.flags & 1) != 0);
  SetHardPause((st.flags & 2) != 0);
  // Set directly, since SetSystemPause returns without effect in a multiplayer game.
  m_SystemPause = (st.flags & 4) != 0;
  // Times and rates follow the setters, which recompute the rates locally and would otherwise
  // overwrite the received ones. A value that is not finite becomes a spent budget or a rate of 0,
  // so it cannot spread through later sums.
  for (int s = 0; s < kMaxSides; ++s) {
    m_Sides[s].remaining = std::isfinite(st.remaining[s]) ? st.remaining[s] : -1.0f;
    m_Sides[s].drainRate = std::isfinite(st.drainRate[s]) ? st.drainRate[s] : 0.0f;
  }
  // Reacts to the crossing itself: 3 s before and -1 now calls TimeOut, while the next state
  // starts from -1 and does not.
  if (local < kMaxSides && localBefore > 0 && m_Sides[local].remaining <= 0) TimeOut();
}

void Pauser::InitMatchPauseTime(float pauseTime, bool sharedByTeam, bool slomo, float slomoFactor) {
  if (!std::isfinite(pauseTime) || pauseTime < 0) pauseTime = 0;
  if (!std::isfinite(slomoFactor) || slomoFactor <= 0) slomoFactor = 1.0f;
  int count = gMultiPlayer ? gMultiPlayer->SideCount() : 0;
  for (int s = 0; s < kMaxSides; ++s) m_Sides[s] = SideSlot{};
  for (int s = 0; s < count; ++s) {
    float initial = pauseTime;
    if (sharedByTeam) {
      GameSide* side = gMultiPlayer->Side(s);
      int teamMembers = 0;
      for (int o = 0; o < count; ++o)
        if (gMultiPlayer->Side(o)->m_Team == side->m_Team) teamMembers += gMultiPlayer->Side(o)->MemberCount();
      // Divides the time by head count: 120 s for a team whose two sides have 3 and 1 members
      // gives 90 s and 30 s. A team without members skips the division and keeps the full time.
      if (teamMembers > 0) initial = pauseTime * float(side->MemberCount()) / float(teamMembers);
    }
    m_Sides[s].initialTime = m_Sides[s].remaining = initial;
  }
  m_Pause = m_HardPause = m_SystemPause = false;
  m_Slomo = slomo;
  m_SlomoFactor = slomoFactor;
}

// A positive rate spends the budget and a negative one refills it, per real second. Each requested
// kind costs 1, so pause and hard pause together drain at 2.
void Pauser::RecomputeDrainRates() {
  if (!gMultiPlayer) return;
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s) {
    SideSlot& slot = m_Sides[s];
    if (slot.requests) {
      slot.drainRate = ((slot.requests & 2) ? 1.0f : 0.0f) + ((slot.requests & 1) ? 1.0f : 0.0f);
      continue;
    }
    // Idle members slow the refill. In a running game, a side of 4 with two empty queues and one
    // member on hold gets -0.2 + 2 * 0.025 + 0.0045 = -0.1455. A member that is no actor counts as
    // having an empty queue.
    slot.drainRate = IsPaused() ? -0.5f : -0.2f;
    GameSide* side = gMultiPlayer->Side(s);
    int n = side->MemberCount();
    for (SafeListNode* node = side->m_Members.Head(); node; node = node->next) {
      const std::optional<ActionKind> kind = FirstActionKind(static_cast<WorldObject*>(node->value));
      if (!kind)
        slot.drainRate += 0.1f / float(n);
      else if (*kind == ActionKind::akHold)
        slot.drainRate += 0.018f / float(n);
    }
  }
}

void Pauser::UpdateRealTime(float real) {
  if (!gMultiPlayer || !std::isfinite(real) || real < 0) return;
  int count = gMultiPlayer->SideCount();
  if (m_Slomo && gTimeManager) {
    float v = 1.0f;
    // Each requesting side applies the factor once: at 0.5, two of them slow the game to 0.25, and
    // with none it runs at 1.
    for (int s = 0; s < count; ++s)
      if (m_Sides[s].requests) v *= m_SlomoFactor;
    gTimeManager->SetVelocity(v);
  }
  m_ElapsedReal += real;
  if (gTimeManager && !IsPaused()) m_ElapsedGame += gTimeManager->m_GameStep;
  int local = gMultiPlayer->LocalSideIndex();
  bool changed = false;
  for (int s = 0; s < count; ++s) {
    SideSlot& slot = m_Sides[s];
    // A spent side is passed over and so does not refill here either; it takes something like
    // AddPauseTime or TransferPauseTime to raise it again.
    if (slot.remaining <= 0 || (s == local && !CanPause())) continue;
    // The power makes growth independent of the step length. With kDrainGrowth at 1.0 the factor
    // is 1 and the rate stays the same.
    if (slot.requests & 1) slot.drainRate *= std::pow(kDrainGrowth, real);
    if (slot.requests & 2) slot.drainRate *= std::pow(kDrainGrowth, real);
    // Refilling is the same subtraction with a negative rate: 2 s at -0.5 adds 1 s, while 0.5 s at
    // 2 takes 1 s. The result is not capped at initialTime.
    slot.remaining -= real * slot.drainRate;
    if (slot.remaining > 0) continue;
    if (s == local) {
      TimeOut();
    } else if (IsNetworkServer()) {
      // A side that ran out loses its requests here, whatever its client does.
      slot.remaining = -1.0f;
      // The normal release path also lowers the shared flag when no other side holds it.
      if (slot.requests & 1) OnSidePauseRequest(prPause, false, s);
      if (slot.requests & 2) OnSidePauseRequest(prHardPause, false, s);
      changed = true;
    }
  }
  if (changed) Hooks().BroadcastPauseState();
  DrawPauseBars();
}

void Pauser::TimeOut() {
  ShellHooks& h = Hooks();
  int local = LocalSideIndex();
  if (local < kMaxSides) m_Sides[local].remaining = -1.0f;
  RequestPause(false);
  RequestHardPause(false);
  if (!TheRecorder().IsPlayingBack()) {
    hud_shell::ShowHudMessage(GetLocalString(675, "Your pause time is used up"), kArgbRed);
    hud_shell::ShowTimedText("Real-Time", kArgbRed, 10, 3.0f, 337, 483);
  }
  if (h.ScenarioTimeOutPenalty() && gMultiPlayer && gMultiPlayer->LocalSide()) {
    static const char kPenaltyItem[] = "Defensive Hand Grenade M61";
    // Looked up once before the loop, so an unknown item skips the whole side with one log line.
    if (!FindItemDef(kPenaltyItem)) {
      LogMessage(5, "Pause time-out penalty skipped: no item \"%s\"", kPenaltyItem);
      return;
    }
    for (SafeListNode* n = gMultiPlayer->LocalSide()->m_Members.Head(); n; n = n->next)
      GiveTimeOutPenalty(AsActor(static_cast<WorldObject*>(n->value)));
  }
}

bool Pauser::CanPause() const {
  if (!IsMultiplayerGame() || !gMultiPlayer) return true;
  if (gMultiPlayer->IsLocalSideOut()) return false;
  int local = gMultiPlayer->LocalSideIndex();
  return local < kMaxSides && m_Sides[local].remaining > 0;
}

void Pauser::AddPauseTime(float seconds) {
  if (!std::isfinite(seconds)) {
    LogMessage(5, "Pause time %g refused", double(seconds));
    return;
  }
  // The whole table is raised, spent sides included: one at -1 given 30 s stands at 29 and may
  // pause again.
  for (SideSlot& s : m_Sides) s.remaining += seconds;
  Hooks().BroadcastPauseState();
}

bool Pauser::TransferPauseTime(int from, int to, float seconds) {
  bool sidesOk = gMultiPlayer && gMultiPlayer->Side(from) && gMultiPlayer->Side(to) && from != to;
  // sidesOk is tested first, so m_Sides is not indexed with a side the game does not know.
  if (!sidesOk || !std::isfinite(seconds) || seconds <= 0 || m_Sides[from].remaining <= 0) {
    LogMessage(5, "Transfer of %g s of pause time from side %d to side %d refused", double(seconds), from, to);
    return false;
  }
  // Moves no more than the giver has: 50 s asked of a side with 30 moves 30, and the giver is then
  // marked spent.
  float amount = seconds < m_Sides[from].remaining ? seconds : m_Sides[from].remaining;
  m_Sides[from].remaining -= amount;
  m_Sides[to].remaining += amount;
  if (m_Sides[from].remaining <= 0) {
    m_Sides[from].requests = 0;
    m_Sides[from].remaining = -1.0f;
  }
  Hooks().BroadcastPauseState();
  return true;
}

void Pauser::OnSideLeft(int side) {
  if (side < 0 || side >= kMaxSides) return;
  // Cleared before the scan, which then sees what the other sides hold. A pause held by the
  // leaving side alone would otherwise have nobody to end it.
  m_Sides[side].requests = 0;
  bool anyPause = false, anyHard = false;
  int count = gMultiPlayer ? gMultiPlayer->SideCount() : kMaxSides;
  for (int s = 0; s < count; ++s) {
    anyPause |= (m_Sides[s].requests & 1) != 0;
    anyHard |= (m_Sides[s].requests & 2) != 0;
  }
  if (m_Pause && !anyPause) SetPause(false);
  if (m_HardPause && !anyHard) SetHardPause(false);
}

void Pauser::CopySideSlot(int from, int to) {
  if (from < 0 || from >= kMaxSides || to < 0 || to >= kMaxSides) return;
  // This moves the slot: the source is reset, so its requests are not counted for two sides.
  m_Sides[to] = m_Sides[from];
  m_Sides[from] = SideSlot{};
}

void Pauser::DrawPauseBars() {
  if (HUDState != ScreenId::MainHud || !gMultiPlayer) return;
  ShellHooks& h = Hooks();
  bool anyTime = false;
  float largest = 0;
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s) {
    if (h.IsSidePlayerPresent(s) && m_Sides[s].remaining > 0) anyTime = true;
    // Refills and transfers can lift the remaining time above initialTime, so both are compared
    // and the fractions stay within 1. With a largest of 90 s, 45 s left fills half the bar.
    largest = std::max(largest, std::max(m_Sides[s].initialTime, m_Sides[s].remaining));
  }
  if (!anyTime) {
    DrawPauseRealTime();
    return;
  }
  std::vector<PauseBarLine> lines;
  int local = gMultiPlayer->LocalSideIndex();
  auto addLine = [&](int s) {
    GameSide* side = gMultiPlayer->Side(s);
    bool present = h.IsSidePlayerPresent(s);
    PauseBarLine line;
    line.name = present ? side->m_Player.name : std::string(GetLocalString(676, "(no player)"));
    line.fraction = largest > 0 && m_Sides[s].remaining > 0 ? m_Sides[s].remaining / largest : 0.0f;
    line.requesting = m_Sides[s].requests != 0;
    line.local = s == local;
    lines.push_back(std::move(line));
  };
  if (gMultiPlayer->Side(local)) addLine(local);
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s)
    if (s != local && h.IsSidePlayerPresent(s)) addLine(s);
  DrawPausePanel(lines);
}

void WritePauseStatePayload(const PauseStateRecord& state, int sides, std::vector<std::uint8_t>& out) {
  const int n = std::clamp(sides, 0, kMaxSides);
  ByteSink s(out);
  // The layout takes 2 + 9N bytes with four-byte floats, so two sides make 20.
  // ReadPauseStatePayload must read in the same order.
  s.U8(state.flags);
  s.U8(std::uint8_t(n));
  for (int i = 0; i < n; ++i) s.U8(state.requests[i]);
  for (int i = 0; i < n; ++i) s.F32(state.remaining[i]);
  for (int i = 0; i < n; ++i) s.F32(state.drainRate[i]);
}

bool ReadPauseStatePayload(const std::uint8_t* data, std::size_t size, int sides, PauseStateRecord& out) {
  ByteCursor c(data, size);
  PauseStateRecord st;
  st.flags = c.U8();
  const int n = c.U8();
  // The count comes from the data and bounds the loops below, so it is tested first; one above
  // kMaxSides would run past the record's arrays. Flags above 7 carry bits outside the three known
  // ones.
  if (c.Failed() || st.flags > 7 || n != sides || n > kMaxSides) {
    LogMessage(5, "Pause state refused: bits %d for %d sides (this table has %d)", int(st.flags), n, sides);
    return false;
  }
  for (int i = 0; i < n; ++i) st.requests[i] = c.U8() & 3;
  for (int i = 0; i < n; ++i) st.remaining[i] = c.F32();
  for (int i = 0; i < n; ++i) st.drainRate[i] = c.F32();
  // One test covers the reads above: short data shows as Failed, surplus bytes as not AtEnd. out
  // is written after it, so a refusal leaves the caller's record untouched. Floats that are not
  // finite pass here and are replaced in ApplyRemoteState.
  if (c.Failed() || !c.AtEnd()) {
    LogMessage(5, "Pause state of %zu bytes refused: wrong size for %d sides", size, n);
    return false;
  }
  out = st;
  return true;
}
