/*
 * Gathers the figures of a multiplayer match and shows them in a box once network dispatch is
 * over. NoteMatchStarted stores the clocks and byte counters as a baseline, and GatherMatchStats
 * later subtracts it and builds one tab per side. Boxes wait in a queue shared by statistics and
 * plain text; it is emptied one box at a time, and not while messages are being dispatched.
 * ShowMatchStatsNow joins the two halves, taking the figures at once and opening the box later.
 */
#include "app/AppMatchStats.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "Monster/actors/StatsInfo.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/EnetTransport.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/Recorder.h"
#include "app/GameApplication.h"
#include "console/StdinConsole.h"
#include "core/Log.h"
#include "core/SafeList.h"
#include "platform/window/Window.h"
#include "ui/FacePictures.h"
#include "ui/MessageBox.h"

namespace {

// The counters keep running from match to match, so a match's share is a difference: 5000 bytes
// sent at the start and 12000 now give 7000.
struct MatchStart {
  float real = 0, game = 0;
  long long sent = 0, received = 0;
};
MatchStart g_matchStart;

StatsCard CardOf(ZMonster* a) {
  StatsCard c;
  c.name = a->Name;
  c.face = FacePicture(a->m_Identity.Face, FaceKind::Face);
  c.faceDisabled = FacePicture(a->m_Identity.Face, FaceKind::Disabled);
  c.dead = a->IsDead();
  // An actor without a stats record keeps the card's default figures.
  if (const StatsInfo* s = a->StatsInfo.get()) {
    c.figures.shots = s->shots;
    c.figures.hits = s->hits;
    c.figures.hostileKills = s->hostileKills;
    c.figures.kills = s->soldiers;
    c.figures.grenades = s->grenadeThrows;
    c.figures.luck = s->luck;
  }
  return c;
}

}  // namespace

void NoteMatchStarted() {
  // Cleared first, so that without an application or an ENet transport the baseline is zero and
  // not the last match's.
  g_matchStart = MatchStart{};
  if (gApp) g_matchStart.real = gApp->m_Pauser.m_ElapsedReal, g_matchStart.game = gApp->m_Pauser.m_ElapsedGame;
  if (const EnetTransportState* s = gMultiPlayer ? EnetStateOf(gMultiPlayer->Transport()) : nullptr)
    g_matchStart.sent = s->bytesSent, g_matchStart.received = s->bytesReceived;
}

MatchStatsData GatherMatchStats() {
  MatchStatsData d;
  if (!gMultiPlayer) return d;
  MultiPlayerManager& mp = *gMultiPlayer;
  // The limit counts tabs made, not sides looked at, so a skipped side uses up no tab.
  for (int side = 0; side < mp.SideCount() && int(d.entrants.size()) < kStatsTabs; ++side) {
    GameSide* g = mp.Side(side);
    std::vector<StatsCard> cards;
    MatchEntrant e;
    e.manId = g->m_Player.playerNumber;
    e.name = g->m_Player.name;
    // A start value above the ids expected, so the first soldier replaces it: with ids 12 and 7 it
    // goes to 12, then 7.
    e.firstGumid = 1 << 30;
    auto add = [&](ZMonster* a) {
      cards.push_back(CardOf(a));
      e.firstGumid = std::min(e.firstGumid, a->GUMID);
      e.lastGumid = std::max(e.lastGumid, a->GUMID);
    };
    for (SafeListIter it(g->m_Members); it.Next();)
      if (ZMonster* a = AsActor(static_cast<WorldObject*>(it.Value()))) add(a);
    // The dead are listed for all sides together, so each is matched to this one by its SideIndex.
    if (gApp && gApp->m_DeadActors)
      for (SafeListIter it(*gApp->m_DeadActors); it.Next();)
        if (ZMonster* a = AsActor(it.As<WorldObject>()); a && a->SideIndex == side) add(a);
    // A side with neither soldiers nor a role gets no tab. One with a role but no soldiers stays,
    // and its untouched start value is put back to 0.
    if (cards.empty() && g->m_Player.assignedToRole < 0) continue;
    if (cards.empty()) e.firstGumid = 0;
    // Both lists grow together, so entrant i and cards i belong to the same side.
    d.entrants.push_back(e);
    d.cards.push_back(std::move(cards));
  }
  // The local side's tab; without a role, the next side that has one.
  int side = mp.LocalSideIndex();
  // With four sides, a local side 2 and roles only on 0 and 1, this steps 2, 3, 0 and stops. If no
  // side has a role, the step limit ends it back at the local side.
  for (int step = 0; step < mp.SideCount() && side != kNoSide; ++step) {
    const GameSide* g = mp.Side(side);
    if (g && g->m_Player.assignedToRole >= 0) break;
    side = (side + 1) % mp.SideCount();
  }
  const GameSide* chosen = mp.Side(side);
  // Matched by player number, because skipped sides make tab numbers differ from side numbers.
  for (std::size_t i = 0; chosen && i < d.entrants.size(); ++i)
    if (d.entrants[i].manId == chosen->m_Player.playerNumber) {
      d.chosenTab = int(i);
      break;
    }
  if (gApp) {
    d.elapsed = gApp->m_Pauser.m_ElapsedReal - g_matchStart.real;
    d.unpaused = gApp->m_Pauser.m_ElapsedGame - g_matchStart.game;
  }
  if (const EnetTransportState* s = EnetStateOf(mp.Transport())) {
    d.sent = s->bytesSent - g_matchStart.sent;
    d.received = s->bytesReceived - g_matchStart.received;
  }
  d.offerRecording = IsMultiplayerGame() && mp.m_MatchPhase == 0;
  // Kept so that the answer can later be checked against the recording it was asked about.
  d.recordingName = TheRecorder().Name();
  return d;
}

bool PlayerAnswersBoxes() { return plat::window::HasWindow() && !StdinConsoleStarted(); }

namespace {

std::deque<std::function<void()>> g_boxesAfterDispatch;
bool g_boxOpen = false;  // one of them is open: the next waits for its answer

// Without a multiplayer manager there is no dispatch to wait for, and boxes open at once.
bool InDispatch() { return gMultiPlayer && gMultiPlayer->m_Dispatching; }

}  // namespace

// Inside a dispatch the box only joins the queue and ShowBoxesAfterDispatch has to be called
// afterwards. If another box is open, the loop already running there picks this one up.
void ShowBoxAfterDispatch(std::function<void()> box) {
  if (!box) return;
  g_boxesAfterDispatch.push_back(std::move(box));
  if (!InDispatch()) ShowBoxesAfterDispatch();
}

void ShowTextBoxAfterDispatch(const std::string& text) {
  if (!PlayerAnswersBoxes()) return;
  // The text is captured by copy, since the caller's string may be gone when the box opens.
  ShowBoxAfterDispatch([text] { MessageBoxWindow::Show(text.c_str(), mbOk); });
}

void ShowBoxesAfterDispatch() {
  if (g_boxOpen || InDispatch()) return;
  g_boxOpen = true;
  while (!g_boxesAfterDispatch.empty()) {
    // Moved out and popped before it runs, because the box may itself queue others while it waits
    // for an answer.
    std::function<void()> box = std::move(g_boxesAfterDispatch.front());
    g_boxesAfterDispatch.pop_front();
    box();
  }
  g_boxOpen = false;
}

void ShowMatchStatsNow() {
  // A box nobody could answer would hold the game (and the match's end) up.
  if (!PlayerAnswersBoxes()) {
    LogMessage(4, "No player at a window to show the match statistics to");
    return;
  }
  // The figures now, while the soldiers are still their sides'; the box
  // after the dispatch.
  const int phase = gMultiPlayer ? gMultiPlayer->m_MatchPhase : 0;
  // The capture calls GatherMatchStats as the lambda is made, not when it runs; only the checks
  // and the box inside wait.
  ShowBoxAfterDispatch([data = GatherMatchStats(), phase] {
    // A match that began loading meanwhile took the soldiers (and their
    // faces) of the figures away.
    if (gMultiPlayer && gMultiPlayer->m_MatchPhase != phase) {
      LogMessage(4, "Match statistics not shown: the next match is here");
      return;
    }
    const MatchStatsAnswer a = RunMatchStats(data);
    GamePlayRecorder& rec = TheRecorder();
    // A match started while the box was open records under a new name:
    // the answer is about the one it offered.
    if (!a.offered || !rec.IsRecording() || rec.Name() != data.recordingName) return;
    rec.KeepMatchRecording(a.name, a.keepRecording);
    LogMessage(5, "Match recording kept: %s%s", rec.Name().c_str(), a.keepRecording ? "" : " (not listed)");
  });
}
