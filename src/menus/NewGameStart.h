// The start of a campaign: the skill table of the hero under creation, the
// skill files of the front end ("INI\Test\FastStart.ini",
// "INI\Test\MinMaxSkills.ini"), the hero's actor file "ActorsINI\main.ini",
// and the intro videos that end in the new game.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "Monster/actors/SkillInfo.h"

class Questionnaire;
class TextReader;
class TextWriter;

using SkillSet = std::array<int, kSkillCount>;

// The constant name of a skill as the data files spell it ("skHP" ...); null outside 0..25.
const char* SkillConstant(int index);

// Reads pairs of a quoted skill constant and an integer into `set` until the
// next token is the terminator or the data ends. Each pass expects the 26
// skills in table order; a pair naming another skill is skipped. Skills not
// read keep their value.
void ReadSkillList(TextReader& reader, SkillSet& set, const char* terminator);

struct CreatedCharacter {
  SkillSet skills{};
  int age = 0;
  int sex = 1;  // 1 male, 0 female
  std::string fullName, face, largeFace, body, actorFile, country, history;
  std::string callName;  // byte 1, then the name the player typed
  void Clear() { *this = CreatedCharacter{}; }
};
// One of the six characters of "INI\Test\Characters.ini".
struct PreparedCharacter {
  std::string name, images, actorFile;
  int sex = 1;  // "Male" 1, "Female" 0
  int age = 0;
  std::string country, history;
  SkillSet skills{};
};
// Up to six records in file order; reading stops at the end of the data, so
// a short file gives fewer (a record cut short is dropped).
std::vector<PreparedCharacter> LoadPreparedCharacters();
std::vector<PreparedCharacter> ReadPreparedCharacters(TextReader& r);

CreatedCharacter& TheCreatedCharacter();
// Skills, age, sex and texts of the prepared character; the call name is
// byte 1 followed by the typed name.
void SetCreatedFrom(const PreparedCharacter& c, const std::string& typedName);
// -1 none; else the questionnaire's outcome 0..2.
int& Specialisation();
// The prepared character chosen on the selection screen is forgotten.
void ClearChosenCharacter();

// Adds the k-th bonus list of "INI\Test\FastStart.ini" (k < 0: the first),
// each skill clamped to 0..100.
void ApplyFastStart(int k);
// Limits every skill to the lists of "INI\Test\MinMaxSkills.ini"; a skill
// the file does not name is limited to 0..100.
void ApplySkillLimits();
// The hero's actor file as text (the bytes the actor reader is given).
void WriteMainCharacter(TextWriter& w, const CreatedCharacter& c);
// Writes "ActorsINI\main.ini" (scrambled); false when it could not.
bool WriteMainCharacterFile();

// Intro part 1, part 2, then IntroDone (the quick start of a campaign).
void PlayCampaignIntro();
void QuickStart();
// The "Test" path: the hero made from the prepared character and the typed
// name, the fast-start bonuses of the specialisation's list, the first intro
// video, then the questionnaire (screen 17).
void StartWithQuestionnaire(const PreparedCharacter& c, const std::string& typedName, int specialisationIndex);
// After the questionnaire's last answer (or its early end): its outcome is
// the specialisation, its percentages and the skill limits shape the hero,
// "ActorsINI\main.ini" is written, the quests learn the hero's full name,
// and the second intro video leads to IntroDone.
void FinishCharacterCreation(const Questionnaire& q);
// The hero's specialisation becomes the quests' side (1007, 1005, 1006 or 0),
// the campaign's custom difficulty from the new-game menu is done with, and
// the new game starts.
void IntroDone();
