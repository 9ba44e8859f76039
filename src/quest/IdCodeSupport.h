// What the game functions share: the three ways scripts name a character,
// results made safe, and the recorder's copy of a call.
#pragma once
#include <span>
#include <string>

#include "quest/GameScriptHost.h"

class ZMonster;

// The character by name, else any actor of that name; null for "".
ZMonster* CharacterOrActor(const std::string& name);
// The character by name only.
ZMonster* CharacterByName(const std::string& name);
// The character by definition file (any case; in the tutorial only "Main").
// Until the strategic character list exists, the level's actors stand for it.
ZMonster* CharacterByFile(const std::string& file);
// A living actor of the level (the current sector with the player).
bool IsInCurrentSectorWithPlayer(const ZMonster* actor);
// A float result as an int: not finite gives 0, others saturate.
int Saturated(double v);
// Hands the call to the gameplay recorder (codes recorded only when they change something).
void RecordCall(const UserFuncCall& c);
// The scripts' message box being built is dropped (the program is freed).
void ForgetQuestMessageBox();
// One game function of a registration table: whether the recorder keeps its
// calls is said with kRecorded or kNotRecorded.
struct IdCodeEntry {
  int id;
  UserFuncHandler handler;
  bool recorded;
};
inline constexpr bool kRecorded = true, kNotRecorded = false;
// The game function of codes that do nothing here.
inline void IgnoreCall(const UserFuncCall&) {}
inline void RegisterIdCodes(std::span<const IdCodeEntry> table) {
  for (const IdCodeEntry& e : table) GameScriptHost::Register(e.id, e.handler, e.recorded);
}
// The codes by range (QuestIdCodes*.cpp).
void RegisterCharacterIdCodes();
void RegisterWorldIdCodes();
