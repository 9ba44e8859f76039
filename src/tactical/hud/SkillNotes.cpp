/*
 * Remembers, per actor and skill, the last value seen and when it was first seen, and answers
 * whether that change is still fresh. No one reports a change: Check finds it by comparing the
 * actor's skill with the note, so a change is dated from the first Check after it. Save and Load
 * carry the notes in a keyword block.
 */
#include "tactical/hud/SkillNotes.h"

#include <cmath>

#include "Monster/actors/SkillInfo.h"
#include "Monster/actors/ZMonster.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

SkillHighlighter& TheSkillHighlighter() {
  static SkillHighlighter h;
  return h;
}

// The pointer goes into the vector and is void after the next Add, Clear or Load.
SkillHighlighter::Note* SkillHighlighter::Find(int actor, int skill) {
  for (Note& n : m_Notes)
    if (n.actor == actor && n.skill == skill) return &n;
  return nullptr;
}

void SkillHighlighter::Add(int actor, int skill, int value, float realNow, float gameNow) {
  // A full list drops its last note before the new one goes in front, so it never exceeds
  // kMaxNotes.
  if (m_Notes.size() >= std::size_t(kMaxNotes)) m_Notes.pop_back();
  m_Notes.insert(m_Notes.begin(), Note{skill, actor, realNow, gameNow, value});
}

bool SkillHighlighter::Check(const ZMonster* actor, int skill, float period, bool realTime, int* increase,
                             float realNow, float gameNow) {
  if (!actor || skill < 0 || skill >= kSkillCount) return false;
  const int value = actor->SkillInfo.values[skill];
  // A skill below its start value gives a negative difference, which is noted and reported like a
  // rise.
  const int d = value - actor->SkillInfo.InitialValues[skill];
  if (increase) *increase = d;
  if (d == 0) return false;
  Note* n = Find(actor->GUMID, skill);
  if (!n) {
    Add(actor->GUMID, skill, value, realNow, gameNow);
    return true;
  }
  // With a period of 5, a value noted at 100 is fresh at 104.9 and no longer at 105.
  if (n->value == value) return (realTime ? realNow - n->realTime : gameNow - n->gameTime) < period;
  n->value = value;
  n->realTime = realNow;
  n->gameTime = gameNow;
  return true;
}

void SkillHighlighter::Save(TextWriter& w) const {
  w.WriteKey("SkillHighlighter");
  for (const Note& n : m_Notes) {
    w.WriteKey("MonsterId");
    w.WriteInt(n.actor);
    w.WriteKey("Skill");
    w.WriteInt(n.skill);
    w.WriteKey("Value");
    w.WriteInt(n.value);
    w.WriteKey("RealTime");
    w.WriteFloat(n.realTime);
    w.WriteKey("GameTime");
    w.WriteFloat(n.gameTime);
  }
  w.WriteKey("SkillHighlighter_end");
}

bool SkillHighlighter::Load(TextReader& r) {
  m_Notes.clear();
  if (!r.IsKeyword("SkillHighlighter", true)) return false;
  while (!r.AtEnd() && !r.Failed() && !r.IsKeyword("SkillHighlighter_end", true)) {
    // An unexpected word ends the loading with false, but the notes read so far stay.
    if (!r.IsKeyword("MonsterId", true)) return false;
    Note n;
    n.actor = r.ReadInt();
    r.SkipKeyword("Skill");
    n.skill = r.ReadInt();
    r.SkipKeyword("Value");
    n.value = r.ReadInt();
    r.SkipKeyword("RealTime");
    n.realTime = r.ReadFloat();
    r.SkipKeyword("GameTime");
    n.gameTime = r.ReadFloat();
    // A note of no skill or with broken times is of no use.
    if (n.skill < 0 || n.skill >= kSkillCount || !std::isfinite(n.realTime) || !std::isfinite(n.gameTime)) continue;
    Add(n.actor, n.skill, n.value, n.realTime, n.gameTime);
  }
  return !r.Failed();
}
