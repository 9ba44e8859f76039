// Kill statistics of an actor (kills by victim kind and weapon kind, shots,
// hits, throws, wounds received, luck), the nickname composed from them by
// the rules of "INI\NickNames", and the pacing of the voice reactions to
// enemies coming into sight.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/MathTypes.h"

class TextReader;
class TextWriter;
class ZMonster;
struct EffItem;

constexpr int kDamageKinds = 13;
constexpr int kStatCount = 22;
// The longest nickname; longer compositions stop before the word that would pass it.
constexpr std::size_t kMaxNicknameLength = 259;
// The largest counter a saved record may bring.
constexpr int kMaxStatCounter = 100000000;

// Statistic of a name (case-insensitive), -1 for none.
int FindStatName(const char* name);
const char* StatName(int index);

class StatsInfo {
 public:
  explicit StatsInfo(ZMonster* owner);
  ~StatsInfo();
  StatsInfo(const StatsInfo&) = delete;
  StatsInfo& operator=(const StatsInfo&) = delete;

  void Save(TextWriter& w) const;
  // "Kills" and "CanCountHit" may be missing. False when the block is
  // damaged (counters read so far are kept).
  bool Load(TextReader& r);
  int GetStat(int index) const;
  void RecordKill(ZMonster* victim, int damageKind);
  void RecordDeath(ZMonster* killer, int damageKind);
  void RecordShot();
  void CountShot() { RecordShot(); }
  void RecordGrenadeThrow();
  void CountGrenadeThrow() { RecordGrenadeThrow(); }
  void RecordHit(ZMonster* target);
  void RecordWound(ZMonster* attacker);
  void OnChanged();
  void ComposeNickname(bool useSynonyms);

  const char* Nickname() const { return nickname.c_str(); }
  const char* Explanation() const { return explanation.c_str(); }
  int TotalKills() const;

  int kills[kDamageKinds] = {};
  int wounds[3] = {};  // slight, serious, heavy
  std::string nickname;
  std::string explanation;
  float luck = 0;
  Vec3 lastKillPosition;
  float lastKillTime = 0;
  bool lastKillHostile = false;
  ZMonster* owner;
  int shots = 0;
  int hits = 0;
  int grenadeThrows = 0;
  bool CanCountHit = false;
  int soldiers = 0;
  int civilians = 0;
  int animals = 0;
  int hostileKills = 0;
};

// The voice-reaction state of an actor.
struct SpeechState {
  explicit SpeechState(ZMonster* owner) : owner(owner) {}
  SpeechState(const SpeechState&) = delete;
  SpeechState& operator=(const SpeechState&) = delete;
  ~SpeechState() { CancelPending(); }

  // Destroys the pending timed call.
  void CancelPending();
  // A sight-reaction timer ran out; stale counters do nothing.
  void OnTimer(int counter);
  // The actor noticed an enemy.
  void OnEnemySighted();
  void StartTimer(float seconds);

  ZMonster* owner;
  int sightState = 0;  // 0..3
  std::uint8_t exhausted = 0;
  std::uint8_t wasHit = 0;
  std::uint8_t firstHit = 0;
  std::uint8_t hitBefore = 0;
  std::uint8_t otherMark = 0;
  EffItem* pending = nullptr;
  float lastCivilianPhraseTime = 0;
  std::uint8_t civilianPhrase = 0;
  int lastConfirmation = 5;
  int countsCivilians = 2;
  int callCounter = 0;
};

// The nickname rules of "INI\NickNames": read once at start-up.
void LoadNickNames();
inline void InitStatisticsTables() { LoadNickNames(); }
// The same from a block of the file's bytes (descrambled when asked).
void LoadNickNamesFrom(const void* data, std::size_t size, bool descramble);
void FreeNickNames();
inline void FreeStatisticsTables() { FreeNickNames(); }
// Counts of the loaded rules (nodes, set-nick entries, synonyms).
int NickNameNodeCount();
int NickNameSetCount();
int NickNameSynonymCount();
// A nickname composed from bare statistic values (index -> value), as a
// record with those counters would compose it; the explanation through `explanation`.
std::string ComposeNicknameFor(const int (&stats)[kStatCount], bool useSynonyms, std::string* explanation);

// A weighted pick: the first entry whose weight exceeds a draw wins,
// otherwise a new draw scaled by the weight left is tried on the next; the
// last takes the rest. -1 for an empty list.
int PickWeighted(const float* weights, int count);
