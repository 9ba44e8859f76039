/*
 * Turns a prepared character into the hero of a new campaign and leads through the intro videos to
 * the start of the game. StartWithQuestionnaire fills g_created, adds a bonus and opens the
 * questionnaire; FinishCharacterCreation applies the answers and limits, writes main.ini and goes
 * on to IntroDone, which starts the game. QuickStart plays both videos and ends in IntroDone too,
 * without touching g_created. Where ShowVideoThen returns false, the next step is called directly,
 * so a video that cannot be shown does not stop the chain.
 */
#include "menus/NewGameStart.h"

#include <strings.h>
#include <algorithm>
#include <cstdio>

#include "audio/VideoScreen.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "menus/MainMenu.h"
#include "menus/MenuHooks.h"
#include "menus/Questionnaire.h"
#include "quest/QuestState.h"
#include "ui/ScreenManager.h"

namespace {

// The display names are the actors' (SkillName, local strings 822..847).
struct SkillRow {
  const char* constant;
  const char* key;  // in main.ini; null: not written
};

// The row number is the skill's index in a SkillSet, and kMainIniOrder refers to it as well, so
// moving a row changes what stored indices mean.
const SkillRow kSkills[kSkillCount] = {
    {"skHP", nullptr},         {"skEnergy", nullptr}, {"skEyeSight", "EYE"},   {"skHearing", "HRN"},
    {"skLarkness", "LRK"},     {"skTemper", nullptr}, {"skStrength", "STR"},   {"skStamina", "STM"},
    {"skDexterity", "DXT"},    {"skAgility", "AGT"},  {"skReaction", "REA"},   {"skIntellect", "INT"},
    {"skExperience", "EXP"},   {"skShooting", "SHT"}, {"skSniping", "SNP"},    {"skGunfighting", "GFT"},
    {"skHeavyWeapons", "HWP"}, {"skThrowing", "THR"}, {"skHandToHand", "HtH"}, {"skCamouflage", "CAM"},
    {"skSapper", "SAP"},       {"skMedicine", "MED"}, {"skStealth", "STH"},    {"skLeader", "LED"},
    {"skCharm", "CHA"},        {"skTrade", "TRD"},
};

// The order of the skill lines of main.ini.
const int kMainIniOrder[23] = {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 2, 3, 4, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};

// "Засада", the sector the hero starts in, in Windows-1251.
constexpr const char* kStartSector = "\xC7\xE0\xF1\xE0\xE4\xE0";

CreatedCharacter g_created;
// -1 means no specialisation, for which IntroDone sets quest side 0.
int g_specialisation = -1;

std::string Unquoted(std::string t) {
  // The size test keeps a lone quote character, which is both front and back, from being cut.
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') return t.substr(1, t.size() - 2);
  return t;
}

// Looks at the next token without consuming it. The end of data also counts as a terminator, so a
// null terminator means reading to the end.
bool AtTerminator(TextReader& r, const char* terminator) {
  const std::string next = r.PeekToken();
  r.Rewind();
  if (next.empty()) return true;  // the end of data
  return terminator && *terminator && next == terminator;
}

SkillSet Filled(int v) {
  SkillSet s;
  s.fill(v);
  return s;
}

void OpenQuestionnaireScreen() { ScreenManager::Open(ScreenId::CharCreate); }

void IntroPart1Done() {
  if (!ShowVideoThen("Media\\Video\\Intro_p2.bik", "", &IntroDone)) IntroDone();
}

}  // namespace

const char* SkillConstant(int i) { return i >= 0 && i < kSkillCount ? kSkills[i].constant : nullptr; }

// Reads name and value pairs in step with kSkills. A pair counts when its name, ignoring case, is
// the constant of the row reached; otherwise its value is skipped and the row's entry keeps what
// the caller put there. Lists must therefore follow the table order. The terminator is left unread
// for the caller.
void ReadSkillList(TextReader& r, SkillSet& set, const char* terminator) {
  while (!AtTerminator(r, terminator)) {
    for (int i = 0; i < kSkillCount; ++i) {
      if (AtTerminator(r, terminator)) return;
      const std::string name = Unquoted(r.ReadToken());
      if (strcasecmp(name.c_str(), kSkills[i].constant) == 0) {
        set[std::size_t(i)] = r.ReadInt();
      } else {
        r.SkipToken();
      }
    }
  }
}

std::vector<PreparedCharacter> ReadPreparedCharacters(TextReader& r) {
  r.DefineInt("Male", 1);
  r.DefineInt("Female", 0);
  std::vector<PreparedCharacter> out;
  auto more = [&r] {
    const std::string t = r.PeekToken();
    r.Rewind();
    return !t.empty();
  };
  // The keys are taken without comparing them: they stand in this order.
  auto quotedAfterKey = [&](std::string& to) {
    r.SkipToken();
    if (!more()) return false;
    to = r.ReadQuoted();
    return true;
  };
  // Returns false when the data ends right after the key, which makes the loop below drop the
  // unfinished character.
  auto intAfterKey = [&](int& to) {
    r.SkipToken();
    if (!more()) return false;
    to = r.ReadInt();
    return true;
  };
  // Stops at six characters. The break comes before push_back, so a character cut short is dropped
  // while the complete ones before it are returned.
  while (out.size() < 6 && more()) {
    PreparedCharacter c;
    r.SkipToken();  // "Character"
    if (!quotedAfterKey(c.name) || !quotedAfterKey(c.images) || !quotedAfterKey(c.actorFile) || !intAfterKey(c.sex) ||
        !intAfterKey(c.age) || !quotedAfterKey(c.country) || !quotedAfterKey(c.history))
      break;
    // Stops in front of the next "Character", which the next round skips as its first token.
    ReadSkillList(r, c.skills, "Character");
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<PreparedCharacter> LoadPreparedCharacters() {
  TextReader r("INI\\Test\\Characters.ini", true);
  if (r.Failed()) {
    LogMessage(5, "INI\\Test\\Characters.ini could not be read: no prepared characters");
    return {};
  }
  std::vector<PreparedCharacter> out = ReadPreparedCharacters(r);
  // A short list is logged but still returned, so callers must go by its size and not count on
  // six.
  if (out.size() < 6) LogMessage(4, "INI\\Test\\Characters.ini holds %zu prepared characters of six", out.size());
  return out;
}

void SetCreatedFrom(const PreparedCharacter& c, const std::string& typedName) {
  g_created.skills = c.skills;
  g_created.age = c.age;
  g_created.sex = c.sex;
  g_created.fullName = c.name;
  g_created.face = g_created.largeFace = g_created.body = c.images;
  g_created.actorFile = c.actorFile;
  g_created.country = c.country;
  g_created.history = c.history;
  // The leading byte makes callName non-empty even when nothing was typed. FinishCharacterCreation
  // relies on this to tell that a hero was made.
  g_created.callName = std::string(1, '\x01') + typedName;
}

CreatedCharacter& TheCreatedCharacter() { return g_created; }
int& Specialisation() { return g_specialisation; }
void ClearChosenCharacter() {
  // A hero made on an earlier visit must not be written by a later start.
  g_created.Clear();
}

void ApplyFastStart(int k) {
  TextReader r("INI\\Test\\FastStart.ini", true);
  if (r.Failed()) {
    LogMessage(4, "INI\\Test\\FastStart.ini could not be read; the skills stay as they are");
    return;
  }
  r.SkipToken();  // "Skills"
  // The first "Skills" is already passed, so k = 0 reads the first block and k = 2 searches twice
  // more and reads the third. If a block is missing, the skills stay unchanged.
  for (int i = 0; i < k; ++i)
    if (!r.FindKeyword("Skills", true)) return;
  // Starting from zero gives skills that the block does not list no bonus. The sum is held to
  // 0..100, so 95 with a bonus of 10 becomes 100.
  SkillSet bonus = Filled(0);
  ReadSkillList(r, bonus, "Skills");
  for (int i = 0; i < kSkillCount; ++i)
    g_created.skills[std::size_t(i)] = std::clamp(g_created.skills[std::size_t(i)] + bonus[std::size_t(i)], 0, 100);
}

void ApplySkillLimits() {
  TextReader r("INI\\Test\\MinMaxSkills.ini", true);
  if (r.Failed()) {
    LogMessage(4, "INI\\Test\\MinMaxSkills.ini could not be read; the skills stay as they are");
    return;
  }
  // These defaults apply to skills that the file does not list.
  SkillSet lo = Filled(0), hi = Filled(100);
  r.SkipToken();  // "MinSkills"
  ReadSkillList(r, lo, "MaxSkills");
  r.SkipToken();  // "MaxSkills"
  ReadSkillList(r, hi, nullptr);
  // The upper limit is applied first and the lower one last, so the lower wins if they cross. With
  // limits 30 and 80, a skill of 20 becomes 30 and one of 95 becomes 80.
  for (std::size_t i = 0; i < std::size_t(kSkillCount); ++i)
    g_created.skills[i] = std::max(std::min(g_created.skills[i], hi[i]), lo[i]);
}

void WriteMainCharacter(TextWriter& w, const CreatedCharacter& c) {
  char line[1024];
  std::snprintf(line, sizeof line, "Sector \"%s\"", kStartSector);
  w.WriteKey(line);
  w.WriteKey("Position 4.8 0.1 87.9");
  w.WriteKey("Target     0   0    0");
  std::snprintf(line, sizeof line, "ActorFile \"%s\"\nName \"%s\"\nFace \"%s\"\nLargeFace \"%s\" \nBody \"%s\"",
                c.actorFile.c_str(), c.callName.c_str(), c.face.c_str(), c.largeFace.c_str(), c.body.c_str());
  w.WriteKey(line);
  w.WriteKey("HP 100\nEN 90");
  // The order must leave out rows 0, 1 and 5, whose key is null and cannot be printed with %s. A
  // strength of 55 gives the first line, STR, a tab and 55.
  for (int i : kMainIniOrder) {
    std::snprintf(line, sizeof line, "%s\t%d", kSkills[i].key, c.skills[std::size_t(i)]);
    w.WriteKey(line);
  }
  w.WriteKey("Inventory 1\nVARIANT\nEND_VARIANT\nEndOfInventory\nRoom \"MainPlayer\"\n");
  // The biography is the rest of one line: its line breaks and control bytes become blanks.
  std::string bio = c.history;
  // The cast matters where char is signed: the Windows-1251 letter 0xC7 would be -57, less than
  // 32, and be blanked. As unsigned it is 199 and stays.
  for (char& ch : bio)
    if (static_cast<unsigned char>(ch) < 32 || ch == 127) ch = ' ';
  // Joined as a string, so the biography is not bound by the size of the line buffer.
  w.WriteKey("Biography " + bio);
  w.NewLine();
}

bool WriteMainCharacterFile() {
  TextWriter w("ActorsINI\\main.ini", true);
  WriteMainCharacter(w, g_created);
  // Close runs before Failed is asked, so trouble while closing is reported as well.
  if (!w.Close() || w.Failed()) {
    LogMessage(5, "ActorsINI\\main.ini could not be written");
    return false;
  }
  return true;
}

void PlayCampaignIntro() {
  if (!ShowVideoThen("Media\\Video\\Intro_p1.bik", "", &IntroPart1Done)) IntroPart1Done();
}

void QuickStart() {
  // Clears the result of an earlier questionnaire, which would otherwise decide the quest side of
  // this game.
  g_specialisation = -1;
  PlayCampaignIntro();
}

void StartWithQuestionnaire(const PreparedCharacter& c, const std::string& typedName, int specialisationIndex) {
  // Must come before ApplyFastStart, because it overwrites all the skills and would wipe out the
  // bonus.
  SetCreatedFrom(c, typedName);
  ApplyFastStart(specialisationIndex);
  MenuNeighbours().CaptureCursor(true);
  if (!ShowVideoThen("Media\\Video\\Intro_p1.bik", "", &OpenQuestionnaireScreen)) OpenQuestionnaireScreen();
}

void FinishCharacterCreation(const Questionnaire& q) {
  Specialisation() = q.SpecialisationResult();
  // The limits follow the modifiers so that the answers cannot leave a skill outside its range.
  // Both steps must precede the writing of the file, which takes its skills from g_created.
  ApplyQuestionnaireModifiers(q.Answered(), q.Tables(), g_created.skills);
  ApplySkillLimits();
  // Screen 17 opened by hand before any hero was made: the shipped hero stays.
  if (g_created.callName.empty()) {
    LogMessage(4, "No hero was made on the selection screen: ActorsINI\\main.ini is kept");
  } else {
    WriteMainCharacterFile();
    SetMainCharacterFullName(g_created.fullName.c_str());
  }
  if (!ShowVideoThen("Media\\Video\\Intro_p2.bik", "", &IntroDone)) IntroDone();
}

void IntroDone() {
  static const int kSides[3] = {1007, 1005, 1006};
  // Specialisation 0 gives side 1007, 1 gives 1005, 2 gives 1006 and anything else 0. The flag is
  // set before StartNewGame is called.
  TheQuestFlags().QuestSide = g_specialisation >= 0 && g_specialisation < 3 ? kSides[g_specialisation] : 0;
  // The campaign that the custom difficulty was chosen for starts now.
  CustomDifficultyFromNewGame() = false;
  MenuNeighbours().StartNewGame();
}
