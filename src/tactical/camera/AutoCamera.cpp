/*
 * Turns game events into camera moves, selections and clickable icons over actors. Events enter
 * through QueueEvent, which drops those whose flags are zero and sorts the rest; each Tick picks
 * one entry with Choose, then removes it, performs it or lets it wait, and ages the whole queue.
 * The flags come from a text file and decide for each event whether it pauses, selects, draws an
 * icon or moves the camera. Everything done to the game goes through the host. Entries hold bare
 * actor pointers, so RemoveActor must be called before an actor is freed.
 */
#include "tactical/camera/AutoCamera.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "core/Log.h"
#include "core/TextReader.h"

namespace {

AutoCameraHost g_noHost;

// Indexed by event number and also defined as words for the configuration reader, so the order
// must match the event enumeration.
const char* const kNames[ceEventCount] = {
    "ManualSelect = 0",
    "OutOfActions",
    "IsExploded",
    "Wounded",
    "EncounteredNewEnemy",
    "EncounteredOldEnemy",
    "UnderFire",
    "KilledEnemy",
    "Fires",
    "Grenade",
    "NewSound",
    "NoTarget",
    "WillBeHit",
};

}  // namespace

// A null actor counts as dead, which makes ShouldRemove drop entries that lost theirs.
bool AutoCameraHost::IsDead(ZMonster* a) { return !a || a->IsDead(); }
bool AutoCameraHost::IsIncapacitated(ZMonster* a) { return a && a->IsIncapacitated(); }
bool AutoCameraHost::HasActions(ZMonster* a) { return a && a->m_Queue.Actions; }
ZMonster* AutoCameraHost::FindActor(int gumid) { return FindMonsterByGUMID(gumid, true); }

const char* CameraEventName(int event) { return event >= 0 && event < ceEventCount ? kNames[event] : ""; }

int* TheAutoCameraFlags() {
  // Until a file is loaded every event just draws its icon. Load clears this first, so a file that
  // cannot be read leaves all events off.
  static std::array<int, ceEventCount> flags = [] {
    std::array<int, ceEventCount> f;
    f.fill(cfDrawShortcut);
    return f;
  }();
  return flags.data();
}

AutoCamera& TheAutoCamera() {
  static AutoCamera camera(TheAutoCameraFlags());
  return camera;
}

AutoCamera::AutoCamera(int* flags) : m_Flags(flags), m_Host(&g_noHost) {}

// The pointer is kept, not owned: the host must outlive its use here, or be replaced by passing
// null, which restores the default host.
void AutoCamera::SetHost(AutoCameraHost* host) { m_Host = host ? host : &g_noHost; }

int AutoCamera::Flags(int event) const {
  // Event 0 reports no flags, so QueueEvent never accepts it even though its own range check lets
  // 0 through.
  if (event <= 0 || event >= ceEventCount || !m_Flags) return 0;
  return m_Flags[event];
}

void AutoCamera::SetFlag(int event, int flag) {
  if (event > 0 && event < ceEventCount && m_Flags) m_Flags[event] |= flag;
}

void AutoCamera::Init(const char* path) {
  // Queued entries were accepted under the old flags, so they go before new ones are read. The
  // camera is enabled even when the load fails.
  ClearQueue();
  Load(path);
  m_Enabled = true;
}

bool AutoCamera::Load(const char* path) {
  if (m_Flags) std::fill(m_Flags, m_Flags + ceEventCount, 0);
  TextReader r;
  const char* name = path ? path : "AutoCamera.cfg";
  if (!r.Open(name, false)) {
    LogMessage(4, "%s could not be read: the automatic camera reacts to nothing", name);
    return false;
  }
  LoadText(r);
  return true;
}

void AutoCamera::LoadText(TextReader& r) {
  if (!m_Flags) return;
  std::fill(m_Flags, m_Flags + ceEventCount, 0);
  r.DefineBooleans();
  // Event names become integers for the reader, so a line such as "Wounded Pause Select" sets two
  // bits in m_Flags[3].
  for (int e = 0; e < ceEventCount; ++e) r.DefineInt(kNames[e], e);
  static const struct {
    const char* key;
    int bit;
  } kFlags[] = {
      {"Pause", cfPause}, {"Select", cfSelect}, {"DrawShortcut", cfDrawShortcut}, {"MoveCamera", cfMoveCamera}};
  while (!r.AtEnd() && !r.IsKeyword("END", false)) {
    const int event = r.ReadInt();
    if (event < 1 || event >= ceEventCount) {
      LogMessage(4, "AutoCamera.cfg: no event where one was expected; the rest is left out");
      break;
    }
    // The four flag words in any order (one out of order used to be read as
    // the next event's number and turned every later event off).
    for (bool found = true; found;) {
      // Passes repeat until one matches no flag word; what follows is then read as the next event.
      found = false;
      for (const auto& f : kFlags)
        if (r.IsKeyword(f.key, true)) {
          m_Flags[event] |= f.bit;
          found = true;
        }
    }
  }
}

// ---- the queue ----

bool AutoCamera::GoesFirst(const CameraEvent& e, const CameraEvent& n) const {
  // True means the queued entry e stays ahead of the new entry n. A new OutOfActions goes to the
  // very front, and a new pausing event goes ahead of all but OutOfActions. The others sort by
  // delay, event number and wait.
  if (n.m_Event == ceOutOfActions) return false;
  if (e.m_Event == ceOutOfActions) return true;
  if (Has(n.m_Event, cfPause)) return false;
  if (Has(e.m_Event, cfPause)) return true;
  if (e.m_Delay != n.m_Delay) return e.m_Delay < n.m_Delay;
  if (e.m_Event != n.m_Event) return e.m_Event < n.m_Event;
  if (e.m_Wait != n.m_Wait) return e.m_Wait < n.m_Wait;
  ZMonster* main = m_Host->MainSelected();
  // On a full tie the main selected actor's entry leads; otherwise the earlier one stays ahead.
  if (e.m_Actor == main) return true;
  return n.m_Actor != main;
}

void AutoCamera::PostEvent(int event, ZMonster* actor, ZMonster* other, float duration, const Vec3* pos) {
  QueueEvent(0, 0, event, actor, other, duration, pos);
}

void AutoCamera::QueueEvent(float delay, float wait, int event, ZMonster* actor, ZMonster* other, float duration,
                            const Vec3* pos) {
  if (event < 0 || event >= ceEventCount || Flags(event) == 0 || !actor) return;
  if (!std::isfinite(delay) || !std::isfinite(wait) || !std::isfinite(duration)) return;
  CameraEvent n;
  n.m_Wait = wait;
  n.m_Delay = delay;
  // Life starts counting down at once, together with the delay, so the delay is added in. With
  // delay 0.5 and duration 2, life starts at 2.5 and 2 remain when the event becomes active.
  n.m_Life = delay + duration;
  n.m_Event = event;
  n.m_Actor = actor;
  n.m_Other = other;
  if (pos) n.m_Pos = *pos;
  // Perform takes the same 1.0 off again, so a grenade without a position is looked at where the
  // actor stood.
  if (!pos && event == ceGrenade) n.m_Pos = actor->m_Position + Vec3(0, 1.0f, 0);
  auto it = m_Queue.begin();
  while (it != m_Queue.end() && GoesFirst(*it, n)) ++it;
  m_Queue.insert(it, n);
  if (event == ceNewEnemy) m_Host->TutorialEvent("Encountered New Enemy");
}

bool AutoCamera::HasEvent(int event, const ZMonster* actor) const {
  for (const CameraEvent& e : m_Queue)
    if (e.m_Event == event && (!actor || e.m_Actor == actor)) return true;
  return false;
}

// The entry the frame (or the jump key) acts on; m_Queue.end() when none.
std::list<CameraEvent>::iterator AutoCamera::Choose(bool clickedFirst, float gameDt) {
  // The active part ends at the first entry still delayed; entries behind that one wait too.
  auto activeEnd = m_Queue.begin();
  while (activeEnd != m_Queue.end() && activeEnd->m_Delay <= 0) ++activeEnd;
  if (clickedFirst)
    for (auto it = m_Queue.begin(); it != activeEnd; ++it)
      if (Has(it->m_Event, cfDrawShortcut) && it->m_Clicked) return it;
  auto chosen = m_Queue.end(), lastPause = m_Queue.end();
  auto it = m_Queue.begin();
  for (; it != activeEnd; ++it) {
    // The shortest life wins and the earlier entry keeps a tie, but a pausing entry overrides this
    // below. With lives 3, 1 and 2 the second is chosen, unless one of them pauses.
    if (chosen == m_Queue.end() || it->m_Life < chosen->m_Life) chosen = it;
    if (Has(it->m_Event, cfPause)) lastPause = it;
    if (chosen->m_Event == ceOutOfActions && OutOfActionsPauses()) {
      ++it;
      break;
    }
  }
  // Entries behind a pausing OutOfActions keep their icons running down.
  if (clickedFirst)
    for (; it != activeEnd; ++it)
      if (Has(it->m_Event, cfDrawShortcut) && !it->m_Clicked && it->m_IconTime >= 0) it->m_IconTime -= gameDt;
  // The last pausing entry is the one posted first, since QueueEvent puts newer pauses ahead of
  // older ones.
  return lastPause != m_Queue.end() ? lastPause : chosen;
}

bool AutoCamera::ShouldRemove(CameraEvent& e, bool shortcut) {
  ZMonster* a = e.m_Actor;
  switch (e.m_Event) {
    case ceOutOfActions:
      // OutOfActions ignores life and the done mark here: it stays until the actor has actions
      // again, dies or is incapacitated. While it waits, this check can also select the actor, so
      // it is not a pure test.
      if (!a || m_Host->HasActions(a) || m_Host->IsDead(a) || m_Host->IsIncapacitated(a)) return true;
      if (!e.m_Done && (a != m_Host->MainSelected() || e.m_Clicked) && m_Host->Seen(a) && m_Host->Near(a) &&
          !shortcut && Has(e.m_Event, cfSelect))
        m_Host->SelectOnly(a, false);
      return false;
    case ceNewEnemy:
    case ceOldEnemy:
      return !e.m_Other || e.m_Done || m_Host->IsDead(a) || m_Host->IsDead(e.m_Other);
    case ceFires:
      // Being done does not remove it; it stays in the queue until its life runs out.
      return m_Host->IsDead(a) || e.m_Life <= 0;
    default:
      return m_Host->IsDead(a) || e.m_Done || e.m_Life <= 0;
  }
}

void AutoCamera::Perform(CameraEvent& e, bool shortcut, bool forceMove) {
  ZMonster* a = e.m_Actor;
  const int flags = Flags(e.m_Event) | (forceMove ? cfMoveCamera : 0);
  // An icon nobody clicked neither moves the camera nor selects. A clicked one moves it even
  // without the MoveCamera flag.
  const bool move = !shortcut && (flags & cfMoveCamera);
  // Read before select changes it, so the cases below can tell whether the actor was already the
  // main one.
  ZMonster* before = m_Host->MainSelected();
  auto select = [&](bool keepView) {
    if (!shortcut && (flags & cfSelect)) m_Host->SelectOnly(a, keepView);
  };
  auto seenNear = [&](ZMonster* m) { return m_Host->Seen(m) && m_Host->Near(m); };
  switch (e.m_Event) {
    case ceOutOfActions:
    case ceNoTarget:
      select(false);
      if (a == before || seenNear(a)) return;
      if (move) m_Host->Look(a);
      return;
    case ceIsExploded:
    case ceUnderFire:
      // The last actor and event are those of the entry Tick removed last, so a repeat straight
      // after it does not swing the camera again.
      if (m_LastActor == a && m_LastEvent == e.m_Event) return;
      [[fallthrough]];
    case ceWounded:
    case ceNewEnemy:
    case ceOldEnemy:
    case ceWillBeHit: {
      select(true);
      ZMonster* o = e.m_Other;
      if (!o || !move) return;
      if (seenNear(a) && m_Host->Seen(o)) return;
      const Vec3 point = o->m_Position + Vec3(0, 0.5f, 0);
      const Vec3 eye = m_Host->EyePosition();
      const float toActor = std::sqrt(LengthSq(a->m_Position - eye)), toPoint = std::sqrt(LengthSq(point - eye));
      // The view is taken from the other actor's side only if he is near, and either seen or not
      // much farther off than the actor. At distances 10 and 12, 15 > 12 holds; at 6 and 12, 9 >
      // 12 does not.
      const bool fromPoint = m_Host->Near(o) && (m_Host->Seen(o) || toActor * 1.5f > toPoint);
      m_Host->LookAtPoint(a, point, fromPoint, o, true);
      return;
    }
    case ceFires:
      if (m_LastActor == a && m_LastEvent == ceFires) return;
      [[fallthrough]];
    case ceKilledEnemy: {
      select(true);
      if (a == before || seenNear(a) || !move) return;
      ZMonster* o = e.m_Other;
      if (!o) return m_Host->Look(a);
      const Vec3 point = o->m_Position + Vec3(0, 0.5f, 0);
      if (m_Host->PointInView(point)) return;
      const bool fromActor = e.m_Event == ceFires && m_Host->AlliedToLocal(a);
      m_Host->LookAtPoint(a, point, !fromActor, o, false);
      return;
    }
    case ceGrenade:
    case ceNewSound: {
      select(true);
      // Read after select, so with the Select flag this may already be the event's own actor.
      ZMonster* main = m_Host->MainSelected();
      if (!main || !move) return;
      m_Host->LookAtPlace(main, e.m_Pos - Vec3(0, 1.0f, 0));
      return;
    }
    default:
      return;
  }
}

void AutoCamera::Tick(float gameDt, float realDt) {
  if (!m_Enabled) return;
  if (!std::isfinite(gameDt) || !std::isfinite(realDt)) return;
  m_Host->HideEventLink();
  auto it = Choose(true, gameDt);
  if (it != m_Queue.end() && it->m_Actor) {
    CameraEvent& e = *it;
    const bool shortcut = Has(e.m_Event, cfDrawShortcut) && !e.m_Clicked;
    // While the icon's time runs the event is only offered. Once it drops below 0 unclicked,
    // Perform is called with shortcut set, does nothing, and the entry is marked done.
    const bool running = shortcut && e.m_IconTime >= 0;
    if (running) {
      e.m_IconTime -= gameDt;
      m_Host->ShowEventLink(e.m_Event, e.m_Actor, e.m_Actor == m_Host->MainSelected());
    }
    if (ShouldRemove(e, shortcut)) {
      // Copied before the erase, which ends the life of e.
      m_LastActor = e.m_Actor;
      m_LastEvent = e.m_Event;
      m_Queue.erase(it);
    } else if (!running && !e.m_Done && e.m_Delay <= 0 && e.m_Wait <= 0) {
      Perform(e, shortcut, e.m_Clicked && Has(e.m_Event, cfDrawShortcut));
      e.m_Done = true;
    } else {
      // The wait runs on real time and only for the chosen entry, so it passes even when game time
      // stands still. Delay and life below use game time and run for every entry.
      e.m_Wait -= realDt;
    }
  }
  for (CameraEvent& e : m_Queue) {
    e.m_Delay = std::max(0.0f, e.m_Delay - gameDt);
    e.m_Life -= gameDt;
  }
  if (!OutOfActionsPauses()) m_Queue.remove_if([](const CameraEvent& e) { return e.m_Life < 0; });
}

// ---- icons ----

template <class F>
void AutoCamera::ForIcons(ZMonster* actor, F&& fn) {
  // Calls fn for each icon of the actor with its rectangle, until fn returns true. Slots are
  // worked out afresh on each call, so drawing and hit testing agree.
  if (!actor || m_Host->IsDead(actor)) return;
  int x = 0, y = 0;
  if (!m_Host->LinkCorner(actor, &x, &y)) return;
  for (auto it = m_Queue.begin(); it != m_Queue.end() && it->m_Delay <= 0; ++it) {
    CameraEvent& e = *it;
    if (e.m_Actor != actor || !Has(e.m_Event, cfDrawShortcut)) continue;
    e.m_IconSlot = 0;
    for (auto p = m_Queue.begin(); p != it; ++p) {
      // Hidden entries take no slot. Events Wounded, Wounded, UnderFire get slots 0, 3 and 1: slot
      // 3 hides the repeat, and also a fourth distinct event.
      if (p->m_Actor != actor || !Has(p->m_Event, cfDrawShortcut) || p->m_IconSlot >= 3) continue;
      if (p->m_Event == e.m_Event) {
        e.m_IconSlot = 3;
        break;
      }
      e.m_IconSlot = p->m_IconSlot + 1;
    }
    int w = 0, h = 0;
    if (e.m_IconSlot > 2 || !m_Host->IconSize(e.m_Event, &w, &h)) continue;
    // Icons lie side by side at a third of their size: with a width of 48, slot 2 starts at x + 32
    // and is 16 wide.
    if (fn(e, x, y + e.m_IconSlot * w / 3, w / 3, h / 3)) return;
  }
}

void AutoCamera::DrawIcons(ZMonster* actor) {
  ForIcons(actor, [&](CameraEvent& e, int x, int y, int, int) {
    m_Host->DrawIcon(e.m_Event, x, y);
    return false;
  });
}

// The pointer leads into the queue and is good only while that entry stays there, so use it before
// the next Tick.
CameraEvent* AutoCamera::IconAt(int px, int py, ZMonster* actor) {
  CameraEvent* hit = nullptr;
  ForIcons(actor, [&](CameraEvent& e, int x, int y, int w, int h) {
    if (px >= x && py >= y && px < x + w && py < y + h) hit = &e;
    return hit != nullptr;
  });
  return hit;
}

void AutoCamera::ClickIcon(CameraEvent* e) {
  if (!m_Enabled || !e || !Has(e->m_Event, cfDrawShortcut) || e->m_IconTime < 0) return;
  // The next Tick's Choose takes clicked entries first. Clearing the done mark lets an event that
  // was already performed run again.
  e->m_Clicked = true;
  e->m_Done = false;
}

void AutoCamera::JumpToEvent() {
  if (!m_Enabled) return;
  // Passing false skips the preference for clicked entries and leaves icon times untouched. The
  // choice is then treated like a click; without a live icon the camera flies back.
  auto it = Choose(false, 0);
  if (it != m_Queue.end() && Has(it->m_Event, cfDrawShortcut) && it->m_IconTime >= 0) {
    it->m_Clicked = true;
    it->m_Done = false;
    return;
  }
  m_Host->FlyBack();
}

void AutoCamera::DropPauseEvents() {
  // Pausing entries still in their delay are kept.
  m_Queue.remove_if([&](const CameraEvent& e) { return e.m_Delay <= 0 && Has(e.m_Event, cfPause); });
}

// Entries naming the actor as the other one go too: they would keep a freed actor.
void AutoCamera::RemoveActor(const ZMonster* actor) {
  m_Queue.remove_if([&](const CameraEvent& e) { return e.m_Actor == actor || e.m_Other == actor; });
  // A later actor could be allocated at the same address and would be taken for a repeat.
  if (m_LastActor == actor) m_LastActor = nullptr;
}

void AutoCamera::ClearQueue() {
  m_Queue.clear();
  m_LastActor = nullptr;
  m_LastEvent = 0;
}
