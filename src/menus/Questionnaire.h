// The hero's questionnaire: questions whose wording, answers and order
// follow what is known of the hero (sex, country, earlier answers, a random
// draw), read from "INI\Test\Test", and the percentages each answer applies
// to the skills, from "INI\Test\Tables". The answer to the last question
// sets the specialisation. The engine knows no screen: screen 17 shows what
// it offers, and `sqtool questionnaire` walks it from the command line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "menus/NewGameStart.h"

class TextReader;

struct QuestionCondition {
  std::string name, value;
};
using QuestionConditions = std::vector<QuestionCondition>;

// Pairs held at most once, compared ignoring case.
class ConditionSet {
 public:
  void Add(const std::string& name, const std::string& value);
  bool Has(const QuestionCondition& c) const;
  // Every pair of the list is in the set (an empty list always matches).
  bool Matches(const QuestionConditions& list) const;
  const QuestionConditions& Pairs() const { return pairs_; }

 private:
  QuestionConditions pairs_;
};

struct QuestionAnswer {
  std::string text;
  int value = 0;
  QuestionConditions adds;  // added to the set when chosen
  int next = -1;            // the question position that follows
  std::uint64_t line = 0;   // where it stands in its file, for refusals
};
struct QuestionAnswerSet {
  QuestionConditions when;
  std::vector<QuestionAnswer> answers;
};
struct QuestionText {
  QuestionConditions when;
  std::string text;
};
struct Question {
  int id = 0;
  int type = 0;  // 0 "single", 1 "multy"
  std::vector<QuestionText> texts;
  std::vector<QuestionAnswerSet> sets;
};
// Rows of percentages; row v applies to an answer of value v.
struct QuestionSkillTable {
  int id = 0;
  std::vector<SkillSet> rows;
};
struct AnsweredQuestion {
  int position = 0;
  std::vector<int> values;
};

inline constexpr int kMaxQuestions = 64;
inline constexpr int kMaxQuestionParts = 16;  // text variants, answer sets, answers, chosen values

// The readers refuse what the engine could not walk safely; the reason
// names the file and line. The check ties both files together: every goto
// inside the questions, every answer value a row of its question's table.
bool ReadQuestions(TextReader& r, std::vector<Question>& out, std::string* error);
bool ReadQuestionTables(TextReader& r, std::vector<QuestionSkillTable>& out, std::string* error);
bool CheckQuestionnaire(const std::vector<Question>& questions, const std::vector<QuestionSkillTable>& tables,
                        const std::string& questionsFile, std::string* error);

class Questionnaire {
 public:
  enum class State { Asking, Finished, Failed };

  // Reads "INI\Test\Test" and "INI\Test\Tables"; false (logged) when refused.
  bool Load();
  // The same from two readers (tests, tools, fuzzing).
  bool LoadFrom(TextReader& test, TextReader& tables);
  // The conditions ("default" "default", "Sex", "Country", "RND" as "%d"),
  // then question 0. A refused file ends at once (specialisation 0).
  void Start(int sex, const std::string& country, int rnd);
  // The chosen answer lines of the shown question (a "multy" question all
  // marked lines in list order, else one). True when that ended the
  // questionnaire (the last question answered, or the next one cannot be
  // shown); lines outside the offered answers are ignored.
  bool Answer(const std::vector<int>& lines);

  State GetState() const { return state_; }
  // The shown question: its text, the offered answers, several may be marked.
  int Position() const { return position_; }
  const std::string& QuestionTextShown() const { return text_; }
  const std::vector<std::string>& AnswersShown() const { return answerTexts_; }
  bool Multi() const { return multi_; }
  // Why the questionnaire ended early (empty when it did not).
  const std::string& Problem() const { return problem_; }
  // The outcome once ended: the first value of the last answer, or 0 when
  // it ended early.
  int SpecialisationResult() const { return specialisation_; }
  const std::vector<AnsweredQuestion>& Answered() const { return answered_; }
  const ConditionSet& Conditions() const { return conditions_; }
  const std::vector<Question>& Questions() const { return questions_; }
  const std::vector<QuestionSkillTable>& Tables() const { return tables_; }

 private:
  // The first matching text and answer set of the current question; false
  // (and the questionnaire ends) when either is missing.
  bool Choose();
  void End(const std::string& problem);

  std::vector<Question> questions_;
  std::vector<QuestionSkillTable> tables_;
  bool loaded_ = false;
  std::string loadProblem_;
  ConditionSet conditions_;
  std::vector<AnsweredQuestion> answered_;
  State state_ = State::Failed;
  int position_ = 0;
  const QuestionAnswerSet* set_ = nullptr;
  std::string text_;
  std::vector<std::string> answerTexts_;
  bool multi_ = false;
  std::string problem_;
  int specialisation_ = 0;
};

// Each answered question's rows scale the skills in answer order:
// skill = (1 + percent / 100) * skill, truncated toward zero.
void ApplyQuestionnaireModifiers(const std::vector<AnsweredQuestion>& answered,
                                 const std::vector<QuestionSkillTable>& tables, SkillSet& skills);
