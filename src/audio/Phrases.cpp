/*
 * Turns the phrase table into records by index, then decides frame by frame which queued phrase
 * may be spoken. SayPhrase looks up a name and queues it with the real time; Tick later takes the
 * first live entry of the highest level, tests it against the times other phrases were spoken, and
 * raises a quest event. Nothing is played here for phrases. EnvironmentSounds is separate: it
 * draws a random sound for the time of day and hands it to the sound manager.
 */
#include "audio/Phrases.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <memory>

#include "audio/AudioServices.h"
#include "audio/SoundManager.h"
#include "audio/SoundTables.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "platform/text/Encoding.h"

PhraseManager* gPhraseManager = nullptr;
EnvironmentSounds gEnvironmentSounds;

namespace {}  // namespace

// Starts from a fresh manager, so queued entries and spoken times are lost along with the old
// table.
void PhraseManager::Read(const void* text, std::size_t size) {
  *this = PhraseManager{};
  TextReader r(text, size, false);
  if (!r.FindKeyword("PhraseInfo", true)) return;
  r.SkipKeyword("NumberOfPhrases");
  const int count = r.ReadInt();
  r.SkipKeyword("NumberOfLevels");
  const int levels = r.ReadInt();
  // Checked before anything is allocated: each phrase holds a flag for every other, so 4096
  // phrases already take 16 MiB of flags.
  if (count < 0 || count > kMaxPhrases || levels < 0 || levels > kMaxPhraseLevels) {
    LogMessage(5, "INI\\phrases: %d phrases in %d levels is out of range; every phrase is silent", count, levels);
    return;
  }
  infos_.assign(std::size_t(count), PhraseInfo{});
  for (PhraseInfo& p : infos_) p.dependent.assign(std::size_t(count), 0);
  names_.assign(std::size_t(count), std::string());
  // Stands for "not spoken yet": the time since then is so large that it passes every pause test
  // in Tick.
  lastSpoken_.assign(std::size_t(count), -FLT_MAX);
  levels_ = levels;
  while (r.IsKeyword("Phrase", true)) {
    const int index = r.ReadInt();
    const std::string name = r.ReadQuoted();
    PhraseInfo info;
    info.dependent.assign(std::size_t(count), 0);
    r.SkipKeyword("Level");
    r.SkipKeyword("=");
    info.level = r.ReadInt();
    r.SkipKeyword("ValidTime");
    r.SkipKeyword("=");
    info.validTime = float(r.ReadInt());
    r.SkipKeyword("MinTime");
    r.SkipKeyword("=");
    info.minTime = float(r.ReadInt());
    r.SkipKeyword("MinRelax");
    r.SkipKeyword("=");
    info.minRelax = float(r.ReadInt());
    r.SkipKeyword("DepPhrases");
    // The list carries no count. It ends at the next Phrase or at end_PhraseInfo, which are only
    // peeked at, so the outer loop can still take them.
    while (!r.AtEnd() && !r.IsKeyword("Phrase", false) && !r.IsKeyword("end_PhraseInfo", false)) {
      const int dep = r.ReadInt();
      if (dep >= 0 && dep < count)
        info.dependent[std::size_t(dep)] = 1;
      else
        LogMessage(5, "INI\\phrases: phrase %d depends on phrase %d, which does not exist", index, dep);
    }
    // Tested after the whole entry is read, so that the reader stands at the next phrase when this
    // one is skipped. If an index comes twice, the later entry wins.
    if (index < 0 || index >= count) {
      LogMessage(5, "INI\\phrases: phrase %d \"%s\" is out of the table; it is left out", index, name.c_str());
      continue;
    }
    infos_[std::size_t(index)] = std::move(info);
    names_[std::size_t(index)] = name;
  }
  if (r.IsKeyword("end_PhraseInfo", true)) {
    r.SkipKeyword("CommonMinRelax");
    commonMinRelax_ = r.ReadFloat();
  }
}

// Indices the table never filled have empty names and are passed over. The first match wins.
int PhraseManager::Find(const std::string& name) const {
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (!names_[i].empty() && plat::text::EqualNoCase(names_[i], name)) return int(i);
  return -1;
}

void PhraseManager::Queue(int index, int actor) {
  if (index < 0 || index >= PhraseCount()) return;
  const int level = infos_[std::size_t(index)].level;
  // Unfilled indices keep level -1 and stop here. Passing this test also proves levels_ is above 0
  // for the resize below.
  if (level < 0 || level >= levels_) return;
  if (queues_.empty()) queues_.resize(std::size_t(levels_));
  queues_[std::size_t(level)].push_back({GetAudioServices().RealTime(), index, actor});
}

int PhraseManager::Queued() const {
  int n = 0;
  for (const auto& q : queues_) n += int(q.size());
  return n;
}

// Spoken times stay, so pauses still count after a clear.
void PhraseManager::ClearQueues() {
  for (auto& q : queues_) q.clear();
}

void PhraseManager::Tick() {
  if (Queued() == 0) return;
  AudioServices& game = GetAudioServices();
  const float now = game.RealTime();
  // The phrase spoken last sets this pause by its own minTime. Before any speech lastTime_ is
  // hugely negative, so index 0 holds nothing back.
  if (lastPhrase_ >= 0 && lastPhrase_ < PhraseCount() && now - lastTime_ < infos_[std::size_t(lastPhrase_)].minTime)
    return;
  // The first head, by level, that has not expired.
  std::deque<Entry>* queue = nullptr;
  // Only heads are tested. With a validTime of 5, an entry queued at 10 is dropped from 15 on, but
  // one behind a live head stays until it gets to the front.
  for (auto& q : queues_) {
    while (!q.empty() && now - q.front().queuedAt >= infos_[std::size_t(q.front().phrase)].validTime) q.pop_front();
    if (!q.empty()) {
      queue = &q;
      break;
    }
  }
  if (!queue) return;
  const Entry e = queue->front();
  const PhraseInfo& info = infos_[std::size_t(e.phrase)];
  float latest = -FLT_MAX;
  bool relaxed = true;
  for (std::size_t i = 0; i < lastSpoken_.size(); ++i) {
    latest = std::max(latest, lastSpoken_[i]);
    // With a minRelax of 10 and a flagged phrase spoken at 100, this phrase is dropped at 107 and
    // may pass at 110. A phrase can flag itself.
    if (info.dependent[i] && now - lastSpoken_[i] < info.minRelax) relaxed = false;
  }
  // Blocked by a dependent phrase: dropped. Blocked only by the pause every
  // phrase keeps: it waits (its valid time still runs).
  if (!relaxed) {
    queue->pop_front();
    return;
  }
  // A head that waits here also holds back the lower levels, as the search above stopped at its
  // queue.
  if (now - latest < commonMinRelax_) return;
  // Removed before the name lookup: an entry without a phrase or actor name is discarded and
  // starts no pause.
  queue->pop_front();
  std::string actor;
  if (names_[std::size_t(e.phrase)].empty() || !game.ActorName(e.actor, &actor)) return;
  const std::string event = names_[std::size_t(e.phrase)] + actor;
  game.RaiseQuestEvent(event.c_str());
  lastSpoken_[std::size_t(e.phrase)] = now;
  lastPhrase_ = e.phrase;
  lastTime_ = now;
}

namespace {
// Owns the manager; gPhraseManager only points at it, so both change together.
std::unique_ptr<PhraseManager> gPhraseManagerOwned;
}  // namespace

void LoadPhrases() {
  FreePhrases();
  gPhraseManagerOwned = std::make_unique<PhraseManager>();
  // Set before the file is opened: after a failed read callers find an empty manager, whose Queue
  // ignores every index.
  gPhraseManager = gPhraseManagerOwned.get();
  TextReader r;
  if (!r.Open("INI\\phrases", true) || r.Failed()) {
    LogMessage(5, "The phrase table INI\\phrases cannot be read; the mercenaries keep silent");
    return;
  }
  const auto text = r.WholeFileData();
  gPhraseManager->Read(text.data(), text.size());
}

void FreePhrases() {
  gPhraseManagerOwned.reset();
  gPhraseManager = nullptr;
}

void SayPhrase(int actor, bool incapacitated, const char* name) {
  if (!gPhraseManager || incapacitated || !name) return;
  gPhraseManager->Queue(gPhraseManager->Find(name), actor);
}

// Calming speeds up as the level falls: the rate is 0.01 at level 0.9 but 0.09 at 0.1. One shot
// from 0 raises the level to 0.405, and shots cannot lift it past 0.9.
void EnvironmentSounds::Decay(float gameStep) {
  if (dog_ <= 0) return;
  dog_ = std::max(0.0f, dog_ - (1.0f - dog_) * gameStep * 0.1f);
}

std::string EnvironmentSounds::Play() {
  AudioServices& game = GetAudioServices();
  // Both are false in twilight, which has its own insects (3 or 4) and otherwise shares the night
  // sounds.
  const bool day = game.IsSunUp(), night = game.IsNight();
  // Rounds a draw in [0,1) to 1..n.
  auto pick = [](int n) { return 1 + std::min(n - 1, int(SoundRandomFloat() * float(n))); };
  char name[64] = "";
  const float r = SoundRandomFloat();
  if (r < 0.2f) {
    std::snprintf(name, sizeof name, "Environment\\Bugs\\%i.wav", day ? 1 : night ? 2 : 2 + pick(2));
  } else if (day) {
    // The name can stay empty by day. With the dog level at 0 that happens in 0.8 * 0.9 * 0.9,
    // about 65 percent of calls; at 0.9 a dog barks whenever no bird sings.
    if (SoundRandomFloat() < 0.1f)
      std::snprintf(name, sizeof name, "%sbird%i.wav", "Environment\\Day\\", pick(3));
    else if (SoundRandomFloat() < dog_ + 0.1f)
      std::snprintf(name, sizeof name, "%sdog%i.wav", "Environment\\Day\\", pick(5));
  } else {
    std::snprintf(name, sizeof name, "Environment\\Night\\%i.wav", pick(9));
  }
  if (*name && gSoundManager) gSoundManager->PlayAmbient(name, false);
  return name;
}
