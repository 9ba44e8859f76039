// Skill notes: when an actor's skill last rose, so that the HUD and the
// personal-info screen show that skill highlighted for a while. Saved with
// the game.
#pragma once
#include <vector>

class TextReader;
class TextWriter;
class ZMonster;

class SkillHighlighter {
 public:
  struct Note {
    int skill = 0;
    int actor = 0;  // GUMID
    float realTime = 0, gameTime = 0;
    int value = 0;
  };
  static constexpr int kMaxNotes = 4096;

  // True while the actor's rise of the skill is fresher than `period`
  // seconds (real or game); the rise over the start value goes to *increase.
  // `realNow`, `gameNow`: the clock's totals.
  bool Check(const ZMonster* actor, int skill, float period, bool realTime, int* increase, float realNow,
             float gameNow);
  void Add(int actor, int skill, int value, float realNow, float gameNow);
  Note* Find(int actor, int skill);
  void Clear() { m_Notes.clear(); }
  std::size_t Count() const { return m_Notes.size(); }
  // Newest first.
  const std::vector<Note>& Notes() const { return m_Notes; }

  void Save(TextWriter& w) const;
  // Without the block the list stays empty; each note read is put first, so
  // a save and load reverses the order.
  bool Load(TextReader& r);

 private:
  std::vector<Note> m_Notes;  // newest first
};

SkillHighlighter& TheSkillHighlighter();
