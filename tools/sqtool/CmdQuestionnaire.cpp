// sqtool questionnaire: the hero's questionnaire walked from the command
// line as screen 17 walks it, with the skills it makes.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/TextWriter.h"
#include "menus/NewGameStart.h"
#include "menus/Questionnaire.h"
#include "platform/fs/FileSystem.h"
#include "sqtool/ArgNumbers.h"
#include "sqtool/Commands.h"

namespace sqtool {

namespace {

// Answers the game's questionnaire from typed options and shows what each stage does to the hero's
// skills. CmdQuestionnaire reads the options, enters the game folder, makes the shared created
// hero from a prepared character, and then feeds a Questionnaire one list of marks at a time until
// it stops asking. The stages must keep their order: fast start, then the modifiers of the
// answers, then the limits, with hero.skills printed after each. A bad command line gives exit 2,
// a refusal after that gives exit 1.
const char* const kQuestionnaireUsage =
    "usage: sqtool questionnaire GAMEDIR [--character N] [--spec K] [--sex S] [--country C] [--rnd R]\n"
    "                            [--answers 1,1+2,...] [--name NAME --write-main OUT]\n"
    "  the questionnaire of INI\\Test\\Test and INI\\Test\\Tables for prepared character N (0 unless given;\n"
    "  --sex 1 male or 0 female and --country replace its own) after the fast-start list K (-1: the\n"
    "  first); R the random draw 0..2 (0 unless given). Answers are numbered as the keys 1-9, '+' joins\n"
    "  the marks of a multy question; answer 1 is taken when the list runs out. Each question's text and\n"
    "  answers, the choice, the skills after the answers and after the limits, the specialisation and\n"
    "  its script code; --write-main writes the hero's main.ini as text. A refused file: its line, exit 1.\n";

// Commas part the questions and '+' parts the marks of one question, and the typed keys become
// zero-based: "1,1+2" gives {0} and {0, 1}. An empty entry, as in "1,,2", leaves no marks and
// refuses the whole list, while a comma at the very end adds nothing.
bool ParseQuestionAnswers(const std::string& text, std::vector<std::vector<int>>& out) {
  std::stringstream all(text);
  std::string one;
  while (std::getline(all, one, ',')) {
    std::vector<int> marks;
    std::stringstream parts(one);
    std::string key;
    while (std::getline(parts, key, '+')) {
      char* end = nullptr;
      const long k = std::strtol(key.c_str(), &end, 10);
      // *end must be the terminating zero, so "2x" is refused instead of being read as 2.
      if (key.empty() || *end || k < 1 || k > 9) return false;
      marks.push_back(int(k) - 1);
    }
    if (marks.empty()) return false;
    out.push_back(marks);
  }
  return true;
}

void PrintQuestionSkills(std::ostream& out, const char* title, const SkillSet& s) {
  out << title << ":";
  for (int i = 0; i < kSkillCount; ++i) out << " " << SkillConstant(i) << "=" << s[std::size_t(i)];
  out << "\n";
}

}  // namespace

int CmdQuestionnaire(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 2) {
    err << kQuestionnaireUsage;
    return 2;
  }
  // -1 in sex means "not given" and leaves the prepared character's own sex. The country has a
  // separate flag, so that an empty text can be given on purpose.
  int character = 0, spec = -1, rnd = 0, sex = -1;
  std::string country, name, writeMain;
  bool countryGiven = false;
  std::vector<std::vector<int>> answers;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Each option takes a value, so one standing last on the line is refused before args[++i]
    // could read past the end.
    const bool hasValue = i + 1 < args.size();
    if (!hasValue) {
      err << "questionnaire: " << a << " needs a value\n" << kQuestionnaireUsage;
      return 2;
    }
    const std::string& v = args[++i];
    bool ok = true;
    long n = 0;
    // A number out of range is still assigned, but ok is then false and the command returns before
    // using it. The output path is made absolute here because the current folder changes below,
    // and a relative path would then land in the game folder.
    if (a == "--character")
      ok = Whole(v, 0, 5, n), character = int(n);
    else if (a == "--spec")
      ok = Whole(v, -1, 4, n), spec = int(n);
    else if (a == "--sex")
      ok = Whole(v, 0, 1, n), sex = int(n);
    else if (a == "--rnd")
      ok = Whole(v, 0, 2, n), rnd = int(n);
    else if (a == "--country")
      country = v, countryGiven = true;
    else if (a == "--answers")
      ok = ParseQuestionAnswers(v, answers);
    else if (a == "--name")
      name = v;
    else if (a == "--write-main")
      writeMain = std::filesystem::absolute(v).string();
    else
      ok = false;
    if (!ok) {
      err << "questionnaire: bad " << a << " " << v << "\n" << kQuestionnaireUsage;
      return 2;
    }
  }
  const std::filesystem::path back = std::filesystem::current_path();
  std::error_code ec;
  std::filesystem::current_path(args[1], ec);
  if (ec) {
    err << "questionnaire: cannot enter the game folder " << args[1] << "\n";
    return 1;
  }
  plat::fs::InvalidateCache();
  // Puts the old folder back on each return from here on. It is declared before the questionnaire
  // objects, so they are destroyed first, still inside the game folder. The error_code form keeps
  // the destructor from throwing.
  struct Back {
    std::filesystem::path to;
    ~Back() {
      std::error_code e;
      std::filesystem::current_path(to, e);
    }
  } restore{back};

  const std::vector<PreparedCharacter> prepared = LoadPreparedCharacters();
  // The index counts from 0 but the message counts from 1: with 2 characters held, --character 2
  // reports "not 3".
  if (character >= int(prepared.size())) {
    err << "questionnaire: INI\\Test\\Characters.ini holds " << prepared.size() << " character(s), not "
        << character + 1 << "\n";
    return 1;
  }
  // A copy, so the sex and country given on the command line do not alter the loaded list.
  PreparedCharacter c = prepared[std::size_t(character)];
  if (sex >= 0) c.sex = sex;
  if (countryGiven) c.country = country;
  SetCreatedFrom(c, name);
  ApplyFastStart(spec);
  CreatedCharacter& hero = TheCreatedCharacter();
  out << "character " << character << ": " << c.name << " (" << (c.sex == 1 ? "Male" : "Female") << ", " << c.country
      << ")\n";
  PrintQuestionSkills(out, "skills after the fast start", hero.skills);

  Questionnaire q;
  if (!q.Load()) {
    q.Start(hero.sex, hero.country, rnd);
    err << "questionnaire: refused: " << q.Problem() << "\n";
    return 1;
  }
  q.Start(hero.sex, hero.country, rnd);
  out << q.Questions().size() << " question(s), " << q.Tables().size() << " table(s)\n";
  std::size_t given = 0;
  while (q.GetState() == Questionnaire::State::Asking) {
    out << "question " << q.Position() << (q.Multi() ? " (multy)" : "") << ": " << q.QuestionTextShown() << "\n";
    for (std::size_t i = 0; i < q.AnswersShown().size(); ++i)
      out << "  [" << i + 1 << "] " << q.AnswersShown()[i] << "\n";
    // Once the typed lists run out, the zero-based mark 0 stands in, which is the first answer.
    // byDefault only makes the printout say so.
    std::vector<int> lines = given < answers.size() ? answers[given] : std::vector<int>{0};
    const bool byDefault = given >= answers.size();
    ++given;
    out << "  chosen:";
    for (std::size_t i = 0; i < lines.size(); ++i) out << (i ? "+" : " ") << lines[i] + 1;
    out << (byDefault ? " (by default)" : "") << "\n";
    // The parser lets through keys up to 9 without knowing the question, so each mark is checked
    // here against the answers really shown, before Answer gets it.
    for (int l : lines)
      if (l >= int(q.AnswersShown().size())) {
        err << "questionnaire: question " << q.Position() << " has no answer " << l + 1 << "\n";
        return 1;
      }
    if (!q.Multi() && lines.size() > 1) {
      err << "questionnaire: question " << q.Position() << " takes one answer\n";
      return 1;
    }
    q.Answer(lines);
  }
  // A failure midway does not stop the command: the answers collected so far are still applied and
  // printed.
  if (q.GetState() == Questionnaire::State::Failed) out << "ended early: " << q.Problem() << "\n";
  ApplyQuestionnaireModifiers(q.Answered(), q.Tables(), hero.skills);
  PrintQuestionSkills(out, "skills after the answers", hero.skills);
  ApplySkillLimits();
  PrintQuestionSkills(out, "skills after the limits", hero.skills);
  // Result 0 gives 1007, 1 gives 1005 and 2 gives 1006. Any other result prints 0 instead of
  // reading outside the table.
  static const int kCodes[3] = {1007, 1005, 1006};
  const int s = q.SpecialisationResult();
  out << "specialisation " << s << ", script code " << (s >= 0 && s < 3 ? kCodes[s] : 0) << "\n";
  if (!writeMain.empty()) {
    std::string text;
    {
      // The writer fills text in its own scope and is closed before text is copied to the file.
      // The file is opened as binary so that the line ends go out as the writer made them.
      TextWriter w(&text);
      WriteMainCharacter(w, hero);
      w.Close();
    }
    std::ofstream f(writeMain, std::ios::binary);
    f << text;
    if (!f) {
      err << "questionnaire: cannot write " << writeMain << "\n";
      return 1;
    }
    out << "main.ini: " << writeMain << "\n";
  }
  return 0;
}

}  // namespace sqtool
