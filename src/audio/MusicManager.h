// The music manager: the game posts numbered music events (a sector
// entered, an enemy near, the squad under fire, the frame mode changed);
// after their delays they become one of seven music states, each naming a
// section of "INI\MusicManager.ini" whose weighted lists choose the track.
// Tracks play through the two-slot stream player; earlier tracks resume
// where they stopped.
#pragma once
#include <cstddef>
#include <deque>
#include <list>
#include <string>
#include <vector>

#include "audio/MusicStreamPlayer.h"

class TextReader;

enum MusicState : int {
  msUndefined = 0,
  msMenu = 1,
  msOnMarch = 2,
  msMapAnxiety = 3,
  msPeaceSector = 4,
  msAnxietySector = 5,
  msWar = 6,
};

enum MusicEventKind : int {
  meUndefined = 0,
  meGameOver,
  meDoneGame,
  meChangeGameState,
  meMarchStarted,
  meMarchStopped,
  mePatrolEncountered,
  mePatrolLost,
  meAllLeaveSector,
  meEnterSector,
  meEnemyEncountered,
  meNoEnemies,
  meUnderFire,
  meFireStopped,
  meDeferredSetState,
  meEventCount,
};

const char* MusicStateName(int state);
const char* MusicEventName(int event);
// The event by its name ("UnderFire"); -1 for none.
int MusicEventByName(const std::string& name);

struct TrackList {
  std::vector<std::string> names;
  std::vector<float> weights;
};

struct MusicEntry {
  TrackList lists[3];  // one list, or City/Nature, Day/Night, Anxiety/Battle/KillEnemy
};

struct MusicSection {
  int number = 0;
  std::vector<MusicEntry> entries;
  std::vector<float> weights;
};

constexpr int kMusicSections = 8;
constexpr int kMaxMusicEntries = 8;

struct MusicEvent {
  float delay = 0;
  int event = 0;
  int parameter = -1;
};

struct MusicWatcher {
  int trigger = 0, followUp = 0;
  bool active = true;
  float initial = 1, left = 1;
};

struct RememberedMusic {
  int state = 0;
  StreamTrack track;
};

class MusicManager {
 public:
  // Reads the configuration (a missing file: no music) and posts the frame
  // mode, so the first screen's music starts.
  MusicManager();
  // Reads a configuration from text instead (tests, tools); false when the
  // text had faults (the faulty sections are left out).
  bool ReadConfig(const void* text, std::size_t size);
  bool ReadConfig(TextReader& reader);
  // The game's reading: ReadConfig, with a log line for faulty sections and
  // for a file without any (a cut file leaves the game silent).
  void ReadConfigLogged(TextReader& reader);

  // Null when the event was dropped as a repeat of the last queued one.
  MusicEvent* PostEvent(int event);
  void Tick(float realDt);
  void OnTrackEnding();
  void SetEnabled(bool on);

  int State() const { return state_; }
  const MusicSection* Section(int number) const;
  const std::list<MusicEvent>& Events() const { return events_; }
  const std::deque<RememberedMusic>& Remembered() const { return remembered_; }
  const StreamTrack& Request() const { return request_; }
  // How many tracks the manager has asked to play (the same one again counts).
  int RequestCount() const { return requestCount_; }
  bool underFire = false, enemiesSeen = false, patrolSeen = false;
  float PauseTimer() const { return pauseTimer_; }
  // Writes the state, the queue and the slots at the top of the screen.
  std::string Describe() const;

  // Weighted choice: the index whose running weight first reaches r.
  static int Choose(const std::vector<float>& weights, float r);

 private:
  void HandleEvent(const MusicEvent& e);
  void ResetVisit();
  void SwitchTo(int state);
  void StopTrack(bool waitEnd, bool slow);
  void SetState(int state, bool forced);
  void RememberCurrent();
  void Resume(RememberedMusic record);
  void UpdateMarchVolume();
  void AddWatcher(int trigger, int followUp);
  void RemoveWatchers(int trigger);
  void ProximityTest();
  std::string PickTrack();

  std::vector<MusicSection> sections_[kMusicSections];  // zero or one each
  int state_ = msUndefined;
  std::deque<RememberedMusic> remembered_;
  std::list<MusicWatcher> watchers_;
  int cityTrack_ = -1, warEntry_ = -1;
  float pauseTimer_ = 1000000;
  std::list<MusicEvent> events_;
  int fadeMode_ = 0;  // 0 smooth, 3 abrupt
  StreamTrack request_;
  int requestCount_ = 0;
};

extern MusicManager* gMusicManager;
