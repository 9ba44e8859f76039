// Voice phrases: the game names a situation ("Confirms Order "), the phrase
// table of "INI\phrases" says whether and when it is spoken. Phrases wait in
// priority queues, expire, and keep minimum pauses between each other; a
// spoken phrase raises the quest event of its name followed by the speaker's,
// and the quest scripts play the voice. Also the random environment sounds
// of the tactical screen (insects, birds, dogs, night sounds).
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct PhraseInfo {
  int level = -1;  // 0 highest; outside 0..levels-1: silent
  float validTime = 0;
  float minTime = 0;
  float minRelax = 0;
  std::vector<std::uint8_t> dependent;  // one flag per phrase
};

constexpr int kMaxPhrases = 4096;
constexpr int kMaxPhraseLevels = 64;

class PhraseManager {
 public:
  // Reads the table from the file's text; a bad head leaves it empty.
  void Read(const void* text, std::size_t size);
  // -1 when no phrase has the name (letter case aside; trailing spaces count).
  int Find(const std::string& name) const;
  // Queues a phrase of an actor (by id); bad indices and levels are ignored.
  void Queue(int index, int actor);
  // The frame's speech: at most one phrase is spoken.
  void Tick();
  void ClearQueues();

  int PhraseCount() const { return int(infos_.size()); }
  int LevelCount() const { return levels_; }
  const PhraseInfo& Info(int index) const { return infos_[std::size_t(index)]; }
  const std::string& Name(int index) const { return names_[std::size_t(index)]; }
  float CommonMinRelax() const { return commonMinRelax_; }
  int Queued() const;
  // The phrase spoken last (0 before any).
  int LastSpoken() const { return lastPhrase_; }

 private:
  struct Entry {
    float queuedAt;
    int phrase;
    int actor;
  };
  std::vector<PhraseInfo> infos_;
  std::vector<std::string> names_;
  std::vector<float> lastSpoken_;
  std::vector<std::deque<Entry>> queues_;
  int levels_ = 0;
  float commonMinRelax_ = 0;
  int lastPhrase_ = 0;
  float lastTime_ = -1.7014117e38f;
};

// The game's phrase manager (null before the set-up reads the table).
extern PhraseManager* gPhraseManager;
// Reads "INI\phrases" into a new manager; a missing file gives an empty table.
void LoadPhrases();
void FreePhrases();
// An actor says a phrase by name: nothing without a manager or when the
// actor is out of action.
void SayPhrase(int actor, bool incapacitated, const char* name);

// The random environment sounds and the dog level that shooting raises.
class EnvironmentSounds {
 public:
  void OnShot() { dog_ += (0.9f - dog_) * (0.9f - dog_) * 0.5f; }
  // Every tactical frame: the dogs calm down with game time.
  void Decay(float gameStep);
  // One random sound of the time of day, in the tactical group; the name
  // played ("" for none).
  std::string Play();
  void Reset() { dog_ = 0; }
  float DogLevel() const { return dog_; }

 private:
  float dog_ = 0;
};
extern EnvironmentSounds gEnvironmentSounds;
