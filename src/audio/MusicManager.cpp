/*
 * Picks the background music from weighted track lists in a text file and steers it by a queue of
 * events. Posted events wait out a delay in the queue; the tick drops those that a later event
 * cancels and hands the rest to a handler, which switches the music state. A state change
 * remembers the running track, stops it, and resumes a remembered track or requests a new one from
 * the stream player. Watchers post a follow-up event once their trigger stays away. The fade mode
 * must be set before a stop or a state change, since both read it.
 */
#include "audio/MusicManager.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "audio/AudioServices.h"
#include "audio/SoundTables.h"
#include "core/Log.h"
#include "core/Options.h"
#include "core/SafeList.h"
#include "core/TextReader.h"
#include "game/GameModes.h"

MusicManager* gMusicManager = nullptr;

namespace {

const char* const kStateNames[] = {"Undefined",   "MenuState",     "OnMarchState", "mapAnxiety",
                                   "PeaceSector", "AnxietySector", "War"};
const char* const kEventNames[meEventCount] = {"Undefined",      "GameOver",     "DoneGame",          "ChangeGameState",
                                               "MarchStarted",   "MarchStopped", "PatrolEncountered", "PatrolLost",
                                               "AllLeaveSector", "EnterSector",  "EnemyEncountered",  "NoEnemies",
                                               "UnderFire",      "FireStopped",  "DeferredSetState"};
// Seconds an event waits before it is handled. The half second of events such as NoEnemies gives a
// cancelling event time to join the queue behind it.
const float kDelays[meEventCount] = {0, 0, 0, 0.5f, 0, 0, 0, 0.5f, 0.5f, 0, 0.5f, 0.5f, 0, 0.5f, 0};
// The later event that supersedes an event while both are queued.
const int kSupersededBy[meEventCount] = {
    -1, -1, -1, -1, -1, -1, -1, mePatrolEncountered, -1, meAllLeaveSector, -1, meEnemyEncountered, -1, meUnderFire, -1};

constexpr int kSector = 5, kAmbient = 6, kWarSection = 7;
constexpr std::size_t kMaxName = 99;

struct Constant {
  const char* name;
  int value;
};
// One table serves section numbers and list indexes alike, so values repeat: War is section 7,
// Battle is list index 1.
const Constant kConstants[] = {{"Credits", 0},  {"Menu", 1},   {"OnMarch", 2},  {"EnemyPatrolOnMap", 3},
                               {"GameOver", 4}, {"Sector", 5}, {"Ambient", 6},  {"War", 7},
                               {"City", 0},     {"Nature", 1}, {"Day", 0},      {"Night", 1},
                               {"Anxiety", 0},  {"Battle", 1}, {"KillEnemy", 2}};

// A whole number or one of the constants; false for anything else.
bool ReadNumber(TextReader& r, int* out) {
  const std::string t = r.ReadToken();
  for (const Constant& c : kConstants)
    if (t == c.name) return *out = c.value, true;
  // The whole token must be a number: 12x or a value too large for an int is refused.
  const auto res = std::from_chars(t.data(), t.data() + t.size(), *out);
  return !t.empty() && res.ec == std::errc() && res.ptr == t.data() + t.size();
}

// Divides by the sum; negative weights count 0, a zero sum gives equal ones.
void Normalise(std::vector<float>& w) {
  float sum = 0;
  // Weights 3, -1 and 1 become 0.75, 0 and 0.25; one that is not a number also fails the
  // comparison and counts 0.
  for (float& x : w) sum += (x = x > 0 ? x : 0);
  for (float& x : w) x = sum > 0 ? x / sum : 1.0f / float(w.size());
}

// The optional "rnd" count, then each item with its weight when the count is
// 2 or more.
template <class ReadItem>
bool ReadWeighted(TextReader& r, std::vector<float>& weights, int limit, ReadItem&& item) {
  int count = 1;
  if (r.IsKeyword("rnd", true) && (!ReadNumber(r, &count) || count < 1 || count > limit)) return false;
  for (int i = 0; i < count; ++i) {
    if (r.AtEnd() || !item()) return false;
    weights.push_back(count >= 2 ? r.ReadFloat() : 1.0f);
  }
  if (count >= 2) Normalise(weights);
  return true;
}

// An item has to start with a quote, and an empty name or one over 99 characters refuses the whole
// list.
bool ReadTrackList(TextReader& r, TrackList& list) {
  return ReadWeighted(r, list.weights, 64, [&] {
    const std::string next = r.PeekToken();
    r.Rewind();  // back to the last commit: the peek took nothing
    if (next.empty() || next[0] != '"') return false;
    list.names.push_back(r.ReadQuoted());
    return list.names.back().size() <= kMaxName && !list.names.back().empty();
  });
}

// Sections 5 and 6 hold two lists per entry and section 7 three, each after its index; other
// sections hold a single list without one. The indexes may come in any order.
bool ReadSection(TextReader& r, int number, MusicSection& section) {
  section.number = number;
  const int pairs = number == kSector || number == kAmbient ? 2 : number == kWarSection ? 3 : 0;
  return ReadWeighted(r, section.weights, kMaxMusicEntries, [&] {
    section.entries.emplace_back();
    MusicEntry& e = section.entries.back();
    if (pairs == 0) return ReadTrackList(r, e.lists[0]);
    for (int p = 0; p < pairs; ++p) {
      int index = -1;
      if (!ReadNumber(r, &index) || index < 0 || index >= pairs) return false;
      // A repeated index replaces the list read before, whose tracks would otherwise mix with the
      // new ones.
      e.lists[index] = {};
      if (!ReadTrackList(r, e.lists[index])) return false;
    }
    return true;
  });
}

int ChooseRandom(const std::vector<float>& weights) {
  return weights.empty() ? -1 : MusicManager::Choose(weights, SoundRandomFloat());
}

std::string PickFromList(const TrackList& list) {
  const int i = ChooseRandom(list.weights);
  return i >= 0 && std::size_t(i) < list.names.size() ? list.names[std::size_t(i)] : std::string();
}

}  // namespace

const char* MusicStateName(int state) { return state >= 0 && state <= msWar ? kStateNames[state] : ""; }
const char* MusicEventName(int event) { return event >= 0 && event < meEventCount ? kEventNames[event] : ""; }
int MusicEventByName(const std::string& name) {
  for (int i = 0; i < meEventCount; ++i)
    if (name == kEventNames[i]) return i;
  return -1;
}

// Adds weights until the sum reaches r: with 0.5, 0.25 and 0.25, an r of 0.6 stops at index 1.
// Should rounding keep the sum below r, the last index wins. ChooseRandom catches an empty list
// first, where the 0 returned here would be no valid index.
int MusicManager::Choose(const std::vector<float>& weights, float r) {
  float sum = 0;
  int chosen = 0;
  for (std::size_t i = 0; i < weights.size() && sum < r; ++i) {
    sum += weights[i];
    chosen = int(i);
  }
  return chosen;
}

MusicManager::MusicManager() {
  request_ = StreamTrack::Fresh();
  // A plain text file, not scrambled like the rest of INI\.
  TextReader r;
  if (r.Open("INI\\MusicManager.ini", false) && !r.Failed()) {
    ReadConfigLogged(r);
  } else {
    LogMessage(5, "INI\\MusicManager.ini is missing: the game has no music");
  }
  // The first screen is a change from no music at all.
  PostEvent(meChangeGameState);
}

void MusicManager::ReadConfigLogged(TextReader& r) {
  if (!ReadConfig(r)) LogMessage(5, "INI\\MusicManager.ini: faulty sections were left out");
  bool any = false;
  for (int s = 0; s < kMusicSections; ++s) any = any || Section(s);
  if (!any) LogMessage(5, "INI\\MusicManager.ini has no music sections: the game has no music");
}

bool MusicManager::ReadConfig(const void* text, std::size_t size) {
  TextReader r(text, size, false);
  return ReadConfig(r);
}

// Old sections are dropped first. On a faulty section reading stops, but the ones read before it
// stay in use.
bool MusicManager::ReadConfig(TextReader& r) {
  for (auto& s : sections_) s.clear();
  bool clean = true;
  while (!r.AtEnd() && !r.IsKeyword("END", false)) {
    int number = -1;
    MusicSection section;
    const bool numbered = ReadNumber(r, &number) && number >= 0 && number < kMusicSections;
    if (!numbered || !ReadSection(r, number, section)) {
      // A section that cannot be read leaves the rest unreadable too.
      clean = false;
      LogMessage(5, "INI\\MusicManager.ini: section %d refused near line %llu", number,
                 static_cast<unsigned long long>(r.Line()));
      break;
    }
    sections_[number].assign(1, std::move(section));
  }
  return clean;
}

const MusicSection* MusicManager::Section(int number) const {
  return number >= 0 && number < kMusicSections && !sections_[number].empty() ? &sections_[number][0] : nullptr;
}

// The returned pointer lets a handler set the parameter and delay before the tick looks at the
// queue again; it is valid until the event is removed. Null means an unknown number or a repeat of
// the newest queued event.
MusicEvent* MusicManager::PostEvent(int event) {
  if (event < 0 || event >= meEventCount) return nullptr;
  if (!events_.empty() && events_.back().event == event && event != meChangeGameState && event != meDeferredSetState)
    return nullptr;
  // A single deferred change waits at a time, and the newest wins: the 30 seconds after
  // FireStopped replace the 10 after an earlier NoEnemies.
  if (event == meDeferredSetState) events_.remove_if([](const MusicEvent& e) { return e.event == meDeferredSetState; });
  MusicEvent e;
  e.event = event;
  e.delay = kDelays[event];
  AudioServices& game = GetAudioServices();
  // The tick compares this with the mode of its own frame and drops the event if the game has
  // moved on.
  if (event == meChangeGameState) e.parameter = int(game.GameFrameMode());
  if (event == meEnterSector) {
    int id = -1;
    bool canLeave = true;
    e.parameter = game.CurrentSector(&id, &canLeave) ? id : -1;
  }
  events_.push_back(e);
  // The trigger winds its watchers up again, so the follow-up comes only after a spell without it.
  for (MusicWatcher& w : watchers_)
    if (w.active && w.trigger == event) w.left = w.initial;
  return &events_.back();
}

// Posts when a living member of the local side is within 15 units (225 is the square) of a living
// member of a side with attitude 1; one pair is enough. Running in each tick, it keeps winding up
// the watcher while enemies stay near, so NoEnemies waits until they are gone.
void MusicManager::ProximityTest() {
  if (!gMultiPlayer) return;
  const int local = gMultiPlayer->LocalSideIndex();
  GameSide* own = local >= 0 && local < kMaxSides ? gMultiPlayer->Side(local) : nullptr;
  if (!own) return;
  for (SafeListIter a(own->m_Members); a.Next();) {
    const ZMonster* m = AsActor(a.As<WorldObject>());
    if (!m || m->IsDead()) continue;
    for (int s = 0; s < kMaxSides; ++s) {
      GameSide* side = gMultiPlayer->Side(s);
      if (!side || s == local || gMultiPlayer->Attitude(local, s) != 1) continue;
      for (SafeListIter b(side->m_Members); b.Next();) {
        // The dead keep no music tense.
        const ZMonster* e = AsActor(b.As<WorldObject>());
        if (e && !e->IsDead() && LengthSq(e->m_Position - m->m_Position) < 225.0f) {
          PostEvent(meEnemyEncountered);
          return;
        }
      }
    }
  }
}

void MusicManager::Tick(float realDt) {
  if (gMusicStreamPlayer) gMusicStreamPlayer->Tick(realDt);
  ProximityTest();
  // 1000000 stands for no pause running.
  if (pauseTimer_ != 1000000) {
    pauseTimer_ -= realDt;
    if (pauseTimer_ < 0 && state_ == msPeaceSector) {
      pauseTimer_ = 1000000;
      // Forced, because the state is already msPeaceSector and an unforced call would return at
      // once.
      SetState(msPeaceSector, true);
    }
  }
  for (MusicEvent& e : events_) e.delay -= realDt;
  const FrameMode mode = GetAudioServices().GameFrameMode();
  // Oldest first; after each event handled or dropped the walk starts
  // again, so events that handlers post (or remove) are met in this frame.
  for (bool again = true; again;) {
    again = false;
    for (auto it = events_.begin(); it != events_.end(); ++it) {
      if (it->delay > 0) continue;
      bool drop = false;
      auto superseding = events_.end();
      if (it->event == meChangeGameState) {
        drop = it->parameter != int(mode);
      } else if (kSupersededBy[it->event] >= 0) {
        // Only events queued behind this one count, whether or not their own delay has run out. If
        // EnemyEncountered stands right behind NoEnemies, both go and the music stays as it is;
        // with another event between them, only NoEnemies goes.
        for (auto later = std::next(it); later != events_.end(); ++later)
          if (later->event == kSupersededBy[it->event]) {
            drop = true;
            superseding = later;
            break;
          }
      }
      // Copied and erased before the handler runs, since the handler may add to the queue or
      // remove from it.
      const MusicEvent e = *it;
      // A pair that follows directly cancels out.
      if (drop && superseding != events_.end() && superseding == std::next(it)) events_.erase(superseding);
      events_.erase(it);
      if (!drop) HandleEvent(e);
      again = true;
      break;
    }
  }
  for (auto it = watchers_.begin(); it != watchers_.end();) {
    if (it->active) it->left -= realDt;
    if (it->active && it->left <= 0) {
      const int follow = it->followUp;
      it = watchers_.erase(it);
      PostEvent(follow);
    } else {
      ++it;
    }
  }
}

// With -1 the next pick chooses the city track and the war entry anew; within a visit they are
// kept.
void MusicManager::ResetVisit() {
  cityTrack_ = warEntry_ = -1;
  underFire = enemiesSeen = false;
  pauseTimer_ = 1000000;
}

// The order matters: stopping clears the state, so the track must be remembered before, and the
// cleared state lets the new one be set even if it equals the old.
void MusicManager::SwitchTo(int state) {
  RememberCurrent();
  StopTrack(false, false);
  SetState(state, false);
}

void MusicManager::AddWatcher(int trigger, int followUp) {
  for (const MusicWatcher& w : watchers_)
    if (w.trigger == trigger && w.followUp == followUp) return;
  MusicWatcher w;
  w.trigger = trigger;
  w.followUp = followUp;
  watchers_.push_front(w);
}

void MusicManager::RemoveWatchers(int trigger) {
  watchers_.remove_if([&](const MusicWatcher& w) { return w.trigger == trigger; });
}

void MusicManager::HandleEvent(const MusicEvent& e) {
  AudioServices& game = GetAudioServices();
  int sector = -1;
  bool canLeave = true;
  const bool hasSector = game.CurrentSector(&sector, &canLeave);
  switch (e.event) {
    case meGameOver:
      ResetVisit();
      fadeMode_ = 3;
      StopTrack(false, false);
      break;
    case meDoneGame:
      ResetVisit();
      patrolSeen = false;
      watchers_.clear();
      remembered_.clear();
      break;
    case meChangeGameState: {
      int target = msMenu;
      // Parameter 1 without a current sector counts as peaceful; parameters other than 1 and 2
      // lead to the menu music.
      if (e.parameter == 1) target = !hasSector || canLeave ? msPeaceSector : msAnxietySector;
      if (e.parameter == 2) target = patrolSeen ? msMapAnxiety : msOnMarch;
      if (target != state_) {
        fadeMode_ = 0;
        SwitchTo(target);
      }
      break;
    }
    case meMarchStarted:
    case meMarchStopped:
      if (state_ == msOnMarch || state_ == msMapAnxiety) UpdateMarchVolume();
      break;
    case mePatrolEncountered:
      AddWatcher(mePatrolEncountered, mePatrolLost);
      patrolSeen = true;
      if (state_ != msMapAnxiety) {
        fadeMode_ = 0;
        SwitchTo(msMapAnxiety);
      }
      break;
    case mePatrolLost:
      RemoveWatchers(mePatrolEncountered);
      patrolSeen = false;
      // The parameter is the number of the event that led here (7, 11 or 13), so the deferred
      // handler knows which conditions to test.
      if (MusicEvent* d = PostEvent(meDeferredSetState)) d->parameter = 7, d->delay = 10;
      break;
    case meAllLeaveSector:
      ResetVisit();
      break;
    case meEnterSector:
      if (!hasSector) break;
      ResetVisit();
      fadeMode_ = 0;
      SwitchTo(canLeave ? msPeaceSector : msAnxietySector);
      break;
    case meEnemyEncountered:
      AddWatcher(meEnemyEncountered, meNoEnemies);
      enemiesSeen = true;
      if (state_ != msAnxietySector && state_ != msWar) {
        fadeMode_ = 3;
        SwitchTo(msAnxietySector);
      }
      break;
    case meNoEnemies:
      RemoveWatchers(meEnemyEncountered);
      enemiesSeen = false;
      if (MusicEvent* d = PostEvent(meDeferredSetState)) d->parameter = 11, d->delay = 10;
      break;
    case meUnderFire:
      underFire = true;
      // From msAnxietySector nothing switches yet; OnTrackEnding goes to war when that track runs
      // out.
      if (state_ != msAnxietySector && state_ != msWar) {
        fadeMode_ = 3;
        SwitchTo(msWar);
      }
      AddWatcher(meUnderFire, meFireStopped);
      break;
    case meFireStopped:
      RemoveWatchers(meUnderFire);
      underFire = false;
      if (MusicEvent* d = PostEvent(meDeferredSetState)) d->parameter = 13, d->delay = 30;
      break;
    case meDeferredSetState:
      if (e.parameter == 7) {
        if (game.GameFrameMode() == FrameMode::Strategic && state_ != msOnMarch && !patrolSeen) {
          fadeMode_ = 0;
          SwitchTo(msOnMarch);
        }
      } else if (e.parameter == 11 || e.parameter == 13) {
        // After NoEnemies only war music gives way to peace; after FireStopped any state does,
        // once neither flag is set.
        if (!enemiesSeen && !underFire && (e.parameter == 13 || state_ == msWar)) {
          fadeMode_ = 0;
          // Done directly and not through SwitchTo, so the fading track is not remembered for a
          // later resume.
          StopTrack(false, true);
          SetState(msPeaceSector, false);
        }
      }
      break;
    default:
      break;
  }
}

// Fade mode 0 fades over 0.5 seconds, or 7.5 when slow; other modes ask for no fade, with a time
// of 0.5 when waiting for the end and 0 otherwise. The state is cleared even without a player.
void MusicManager::StopTrack(bool waitEnd, bool slow) {
  if (gMusicStreamPlayer) {
    if (fadeMode_ == 0)
      gMusicStreamPlayer->Stop(slow ? 7.5f : 0.5f, true, waitEnd);
    else
      gMusicStreamPlayer->Stop(waitEnd ? 0.5f : 0.0f, false, waitEnd);
  }
  state_ = msUndefined;
}

// Picks by the current state, which must be set before the call. An empty result means there is
// nothing to play.
std::string MusicManager::PickTrack() {
  auto entry = [&](int number, int* keep) -> const MusicEntry* {
    const MusicSection* s = Section(number);
    if (!s || s->entries.empty()) return nullptr;
    int i = keep && *keep >= 0 ? *keep : ChooseRandom(s->weights);
    if (i < 0 || std::size_t(i) >= s->entries.size()) i = 0;
    if (keep) *keep = i;
    return &s->entries[std::size_t(i)];
  };
  switch (state_) {
    case msMenu:
    case msOnMarch:
    case msMapAnxiety: {
      const MusicEntry* e = entry(state_ == msMenu ? 1 : state_ == msOnMarch ? 2 : 3, nullptr);
      return e ? PickFromList(e->lists[0]) : std::string();
    }
    case msPeaceSector:
      if (SoundRandomFloat() < 0.5f) {
        const MusicEntry* e = entry(kSector, nullptr);
        if (!e || e->lists[0].names.empty()) return {};
        // A kept index past this entry's list picks anew in it.
        if (cityTrack_ < 0 || std::size_t(cityTrack_) >= e->lists[0].names.size())
          cityTrack_ = ChooseRandom(e->lists[0].weights);
        return e->lists[0].names[std::size_t(std::max(cityTrack_, 0))];
      } else {
        const MusicEntry* e = entry(kAmbient, nullptr);
        // Hours 9 to 20 take the day list, so 20 is still day and 21 is night.
        const int hour = GetAudioServices().Hour();
        return e ? PickFromList(e->lists[hour >= 9 && hour <= 20 ? 0 : 1]) : std::string();
      }
    case msAnxietySector:
    case msWar: {
      // Both states share one kept entry, so its anxiety and battle lists stay together during a
      // visit.
      const MusicEntry* e = entry(kWarSection, &warEntry_);
      return e ? PickFromList(e->lists[state_ == msWar ? 1 : 0]) : std::string();
    }
    default:
      return {};
  }
}

// Forced skips the check for an unchanged state and the remembered tracks, and asks for a new pick
// in the current state; the state argument is then not stored.
void MusicManager::SetState(int state, bool forced) {
  if (!forced) {
    if (state == state_) return;
    for (auto it = remembered_.begin(); it != remembered_.end(); ++it)
      if (it->state == state) {
        RememberedMusic r = *it;
        remembered_.erase(it);
        Resume(r);
        return;
      }
    state_ = state;
  }
  request_ = StreamTrack::Fresh();
  request_.volume = ClampVolume(float(gConfig.MusicVolume));
  request_.fade = fadeMode_ == 0;
  request_.fadeTime = fadeMode_ == 0 ? 0.5f : 0.0f;
  request_.position = 0;
  const std::string name = PickTrack();
  if (name.empty()) return;  // an absent section: silence
  request_.path = "MP3\\" + name;
  if (request_.path.size() > kMaxTrackPath) return;
  ++requestCount_;
  if (gMusicStreamPlayer) gMusicStreamPlayer->Play(request_);
  if (state_ == msOnMarch || state_ == msMapAnxiety) UpdateMarchVolume();
}

// The list is cut to one record before the new one is added, so at most two are kept, newest
// first. After a stop the state is undefined and nothing is remembered.
void MusicManager::RememberCurrent() {
  if (state_ == msUndefined || !gMusicStreamPlayer) return;
  while (remembered_.size() > 1) remembered_.pop_back();
  RememberedMusic r;
  r.state = state_;
  gMusicStreamPlayer->CurrentTrack(r.track);
  remembered_.push_front(r);
}

// Only the fade fields and the end flag are set anew; the stored position is kept, where a fresh
// request starts at 0.
void MusicManager::Resume(RememberedMusic record) {
  state_ = record.state;
  record.track.waitEnd = false;
  record.track.fade = fadeMode_ == 0;
  record.track.fadeTime = fadeMode_ == 0 ? 0.5f : 0.0f;
  if (gMusicStreamPlayer) gMusicStreamPlayer->Play(record.track);
  request_ = record.track;
  ++requestCount_;
}

void MusicManager::OnTrackEnding() {
  switch (state_) {
    case msPeaceSector:
      // Silence of 10 to 15 seconds: a random 0.4 gives 12. Tick then forces the next pick, which
      // needs the state, so the player is stopped directly and not through StopTrack.
      pauseTimer_ = 10 + 5 * SoundRandomFloat();
      if (gMusicStreamPlayer) gMusicStreamPlayer->Stop(0.5f, true, true);
      break;
    case msAnxietySector:
      if (underFire || enemiesSeen) {
        fadeMode_ = 3;
        StopTrack(true, false);
        SetState(msWar, false);
      } else {
        fadeMode_ = 0;
        StopTrack(true, false);
        SetState(msPeaceSector, false);
      }
      break;
    case msWar:
      // While the shooting lasts the state stays war; afterwards it steps down to anxiety, and
      // from there it may reach peace.
      if (!underFire) {
        fadeMode_ = 3;
        StopTrack(true, false);
        SetState(msAnxietySector, false);
      }
      break;
    default:
      break;
  }
}

void MusicManager::UpdateMarchVolume() {
  if (!gMusicStreamPlayer) return;
  float v = gMusicStreamPlayer->GetVolume();
  // Scaled from the floor of -10000: a volume of -1000 becomes 9000 * 0.89 - 10000 = -1990.
  if (GetAudioServices().IsMarchHalted() && state_ == msOnMarch) v = (v + 10000) * 0.89f - 10000;
  gMusicStreamPlayer->SetVolume(int(v), true);
}

void MusicManager::SetEnabled(bool on) {
  if (!gMusicStreamPlayer) return;
  if (on) {
    // The last request is played again, with the volume that the options hold now.
    request_.volume = ClampVolume(float(gConfig.MusicVolume));
    gMusicStreamPlayer->Play(request_);
  } else {
    gMusicStreamPlayer->StopAll();
  }
}

std::string MusicManager::Describe() const {
  std::string out = std::string("state ") + MusicStateName(state_);
  char part[160];
  if (gMusicStreamPlayer)
    for (int s = 0; s < 2; ++s) {
      const StreamTrack& t = gMusicStreamPlayer->SlotTrack(s);
      // Positions and durations are divided by 1e7 to give seconds; a part longer than the buffer
      // is cut short.
      std::snprintf(part, sizeof part, "; slot %d%s %s %s %.1f/%.1f s", s,
                    s == gMusicStreamPlayer->CurrentIndex() ? "*" : "", StreamStateName(t.state), t.path.c_str(),
                    double(t.position) / 1e7, double(t.duration) / 1e7);
      out += part;
    }
  for (const MusicEvent& e : events_) {
    std::snprintf(part, sizeof part, "; queued %s in %.1f s", MusicEventName(e.event), double(e.delay));
    out += part;
  }
  return out;
}
