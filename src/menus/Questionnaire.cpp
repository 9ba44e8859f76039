/*
 * Reads the questions and the skill tables, checks them against each other, then walks one hero
 * through the questions. Load or LoadFrom fills questions_ and tables_; Start sets the first
 * conditions and shows question 0; Answer records the chosen values, adds the conditions they
 * carry and follows the goto. The walk ends once the question at the last position is answered, or
 * when no text or answer set fits the conditions. ApplyQuestionnaireModifiers then turns the
 * recorded positions and values into skill changes. Start must follow each load, because the walk
 * keeps a pointer into questions_.
 */
#include "menus/Questionnaire.h"

#include <strings.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/Log.h"
#include "core/TextReader.h"

namespace {

// "file:line: ", the place a refusal names.
std::string FileLine(const std::string& path, std::uint64_t line) {
  // Room for the longest 64-bit line number: two colons, a space, 20 digits and the end mark make
  // 24 characters.
  char at[32];
  std::snprintf(at, sizeof at, ":%llu: ", static_cast<unsigned long long>(line));
  return (path.empty() ? std::string("(memory)") : path) + at;
}

// The reading of one file, with the place of the first refusal.
class QuestionFileCursor {
 public:
  QuestionFileCursor(TextReader& r, std::string* error) : r_(r), error_(error) {}

  // The rewind leaves the reading where it was, so a loop can look at a token, choose a branch by
  // it and leave the taking to another reader.
  std::string Peek() {
    std::string t = r_.PeekToken();
    r_.Rewind();
    return t;
  }
  bool PeekQuoted() {
    const std::string t = Peek();
    return !t.empty() && t.front() == '"';
  }
  std::string Take() { return r_.ReadToken(); }
  std::string TakeQuoted() { return r_.ReadQuoted(); }
  // A whole integer token (a named constant counts); false (refused) otherwise.
  bool TakeInt(int& out, const char* what) {
    // Constants are tried first, which is how "multy" gives 1. Any other token must be a number to
    // its last character: "12x" leaves end at the x and is refused. The token is taken only once
    // it is good, so that a refusal still names its line.
    const std::string t = Peek();
    if (t.empty()) return Refuse(std::string(what) + " cut by the end of the data");
    if (const ConstValue* c = r_.FindConstant(t); c && c->kind == ConstValue::kInt) {
      r_.SkipToken();
      out = c->i;
      return true;
    }
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(t.c_str(), &end, 10);
    if (end == t.c_str() || *end || errno == ERANGE || v < -1000000000L || v > 1000000000L)
      return Refuse(std::string(what) + " is no number: " + t);
    r_.SkipToken();
    out = int(v);
    return true;
  }
  // The line of the token the reading stands at.
  std::uint64_t Line() {
    r_.PeekToken();
    const std::uint64_t at = r_.Line();
    r_.Rewind();
    return at;
  }
  bool Refuse(const std::string& why) {
    // The first reason wins; a later one never overwrites it. The false result lets a reader stop
    // and report in one return statement.
    if (error_ && error_->empty()) *error_ = FileLine(r_.Path(), Line()) + why;
    return false;
  }
  TextReader& Reader() { return r_; }

 private:
  TextReader& r_;
  std::string* error_;
};

// Keywords must match in case, unlike the condition pairs, which ConditionSet compares ignoring
// case.
bool IsOneOf(const std::string& t, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (t == w) return true;
  return false;
}

// "case" then pairs of quoted texts up to one of the stop words (not taken).
bool ReadConditionPairs(QuestionFileCursor& c, QuestionConditions& out, std::initializer_list<const char*> stops) {
  for (;;) {
    const std::string t = c.Peek();
    if (t.empty()) return c.Refuse("a condition list cut by the end of the data");
    // A stop word straight away gives an empty list, which matches every hero.
    if (IsOneOf(t, stops)) return true;
    if (t.front() != '"') return c.Refuse("a condition is no quoted text: " + t);
    QuestionCondition cond;
    cond.name = c.TakeQuoted();
    if (!c.PeekQuoted()) return c.Refuse("the condition \"" + cond.name + "\" has no value");
    cond.value = c.TakeQuoted();
    out.push_back(std::move(cond));
  }
}

// An answer such as "Yes" 2 begin case "Trait" "Brave" end goto 5 gets value 2, one added pair and
// next 5. The begin block, the word "case" in it and the goto may each be missing here.
bool ReadAnswer(QuestionFileCursor& c, QuestionAnswer& a) {
  a.line = c.Line();
  a.text = c.TakeQuoted();
  if (!c.TakeInt(a.value, "an answer's value")) return false;
  if (c.Peek() == "begin") {
    c.Take();
    if (c.Peek() == "case") c.Take();
    if (!ReadConditionPairs(c, a.adds, {"end"})) return false;
    c.Take();  // "end"
  }
  // Without a goto, next stays -1 and CheckQuestionnaire refuses the file. So the answers of the
  // last question need one too, although Answer never follows it there.
  if (c.Peek() == "goto") {
    c.Take();
    if (!c.TakeInt(a.next, "a goto")) return false;
  }
  return true;
}

bool ReadQuestion(QuestionFileCursor& c, Question& q) {
  if (!c.TakeInt(q.id, "a question's id")) return false;
  if (!c.TakeInt(q.type, "a question's type")) return false;
  if (q.type != 0 && q.type != 1) return c.Refuse("a question's type is neither single nor multy");
  // Text variants up to "Answers".
  for (;;) {
    const std::string t = c.Peek();
    if (t.empty()) return c.Refuse("a question cut by the end of the data before \"Answers\"");
    if (t == "Answers") {
      c.Take();
      break;
    }
    QuestionText v;
    if (t == "case") {
      c.Take();
      if (!ReadConditionPairs(c, v.when, {"Text", "Variants", "end"})) return false;
    }
    // The word "Text" may be left out. "Variants" or "end" also stops the condition list above,
    // but neither is quoted, so the next test refuses it.
    if (c.Peek() == "Text") c.Take();
    if (!c.PeekQuoted()) return c.Refuse("a question's text is no quoted text: " + c.Peek());
    // Tested before the text is added: the 16th still fits, the 17th is refused.
    if (int(q.texts.size()) == kMaxQuestionParts) return c.Refuse("more than 16 text variants");
    v.text = c.TakeQuoted();
    q.texts.push_back(std::move(v));
  }
  if (q.texts.empty()) return c.Refuse("a question without a text");
  // Answer sets up to the next question, "END" or the end of the data.
  for (;;) {
    const std::string t = c.Peek();
    if (t.empty() || t == "Question" || t == "END") break;
    QuestionAnswerSet set;
    if (t == "case") {
      c.Take();
      if (!ReadConditionPairs(c, set.when, {"Text", "Variants", "end"})) return false;
    }
    if (c.Peek() != "Variants") return c.Refuse("an answer set without \"Variants\": " + c.Peek());
    c.Take();
    for (;;) {
      const std::string a = c.Peek();
      // "case" opens the next set and is left for the outer loop. A second set therefore has to
      // start with "case"; a bare "Variants" here is refused as an answer without quotes.
      if (a.empty() || IsOneOf(a, {"case", "Question", "END"})) break;
      if (a.front() != '"') return c.Refuse("an answer is no quoted text: " + a);
      if (int(set.answers.size()) == kMaxQuestionParts) return c.Refuse("more than 16 answers in a set");
      QuestionAnswer answer;
      if (!ReadAnswer(c, answer)) return false;
      set.answers.push_back(std::move(answer));
    }
    if (set.answers.empty()) return c.Refuse("an answer set without answers");
    if (int(q.sets.size()) == kMaxQuestionParts) return c.Refuse("more than 16 answer sets");
    q.sets.push_back(std::move(set));
  }
  if (q.sets.empty()) return c.Refuse("a question without answers");
  return true;
}

// Has to run before the first token is read, since TakeInt and the table heads look these names up
// in the reader.
void DefineQuestionConstants(TextReader& r) {
  r.DefineInt("single", 0);
  r.DefineInt("multy", 1);
  for (int i = 0; i < kSkillCount; ++i) r.DefineInt(SkillConstant(i), i);
}

std::string WithProblem(const std::string& file, const std::string& why) { return file + ": " + why; }

}  // namespace

void ConditionSet::Add(const std::string& name, const std::string& value) {
  // Only the same name with the same value counts as a duplicate. A known name with another value
  // is added beside the first, and both then match.
  if (!Has({name, value})) pairs_.push_back({name, value});
}

bool ConditionSet::Has(const QuestionCondition& c) const {
  for (const auto& p : pairs_)
    if (strcasecmp(p.name.c_str(), c.name.c_str()) == 0 && strcasecmp(p.value.c_str(), c.value.c_str()) == 0)
      return true;
  return false;
}

bool ConditionSet::Matches(const QuestionConditions& list) const {
  for (const auto& c : list)
    if (!Has(c)) return false;
  return true;
}

bool ReadQuestions(TextReader& r, std::vector<Question>& out, std::string* error) {
  DefineQuestionConstants(r);
  QuestionFileCursor c(r, error);
  out.clear();
  for (;;) {
    const std::string t = c.Take();
    if (t.empty() || t == "END") return true;
    if (t != "Question") return c.Refuse("\"Question\" expected, not " + t);
    if (int(out.size()) == kMaxQuestions) return c.Refuse("more than 64 questions");
    Question q;
    if (!ReadQuestion(c, q)) return false;
    out.push_back(std::move(q));
  }
}

bool ReadQuestionTables(TextReader& r, std::vector<QuestionSkillTable>& out, std::string* error) {
  DefineQuestionConstants(r);
  QuestionFileCursor c(r, error);
  out.clear();
  for (;;) {
    const std::string t = c.Take();
    if (t.empty()) return true;
    if (t != "Question") return c.Refuse("\"Question\" expected, not " + t);
    if (int(out.size()) == kMaxQuestions) return c.Refuse("more than 64 tables");
    QuestionSkillTable table;
    if (!c.TakeInt(table.id, "a table's id")) return false;
    std::vector<int> skills;
    for (;;) {
      const std::string s = c.Peek();
      if (s.empty()) return c.Refuse("a table cut by the end of the data before \"Answers\"");
      if (s == "Answers") {
        c.Take();
        break;
      }
      // The head of a table names its columns. The index is checked here because it is used below
      // to write into a row.
      const ConstValue* k = r.FindConstant(s);
      if (!k || k->kind != ConstValue::kInt || k->i < 0 || k->i >= kSkillCount)
        return c.Refuse("no skill constant: " + s);
      c.Take();
      skills.push_back(k->i);
    }
    for (;;) {
      const std::string s = c.Peek();
      if (s.empty() || s == "Question") break;
      // With no columns the loop below would take no token, and this one would add empty rows
      // without end.
      if (skills.empty()) return c.Refuse("a row of a table that lists no skill");
      // Skills the head does not name stay at 0 percent, which leaves them unchanged. A row ends
      // by count, not by line: with three columns, each three numbers make a row.
      SkillSet row{};
      for (int k : skills)
        if (!c.TakeInt(row[std::size_t(k)], "a table row")) return false;
      table.rows.push_back(row);
    }
    out.push_back(std::move(table));
  }
}

bool CheckQuestionnaire(const std::vector<Question>& questions, const std::vector<QuestionSkillTable>& tables,
                        const std::string& questionsFile, std::string* error) {
  auto refuse = [&](std::size_t q, const QuestionAnswer& a, const std::string& why) {
    if (error && error->empty())
      *error = FileLine(questionsFile, a.line) + "question " + std::to_string(q) + " (id " +
               std::to_string(questions[q].id) + "): " + why;
    return false;
  };
  if (questions.empty()) {
    if (error && error->empty()) *error = "INI\\Test\\Test: no question";
    return false;
  }
  // A question and its table belong together by position; the ids are not compared. Both files
  // must list them in the same order.
  for (std::size_t q = 0; q < questions.size(); ++q)
    for (const auto& set : questions[q].sets)
      for (const auto& a : set.answers) {
        if (a.next < 0 || a.next >= int(questions.size()))
          return refuse(q, a, "the answer \"" + a.text + "\" goes to no question (" + std::to_string(a.next) + ")");
        // The value is a row index: value 3 needs a table of at least four rows.
        if (a.value < 0 || q >= tables.size() || std::size_t(a.value) >= tables[q].rows.size())
          return refuse(
              q, a, "the answer \"" + a.text + "\" has no row " + std::to_string(a.value) + " in INI\\Test\\Tables");
      }
  return true;
}

bool Questionnaire::LoadFrom(TextReader& test, TextReader& tables) {
  loaded_ = false;
  loadProblem_.clear();
  std::string why;
  // The order matters: the check needs both lists, and the first step that fails leaves its reason
  // in why. On failure both lists are emptied, so no half-read questionnaire can be walked.
  if (!ReadQuestions(test, questions_, &why) || !ReadQuestionTables(tables, tables_, &why) ||
      !CheckQuestionnaire(questions_, tables_, test.Path(), &why)) {
    questions_.clear();
    tables_.clear();
    loadProblem_ = why;
    LogMessage(5, "The questionnaire is refused: %s", why.c_str());
    return false;
  }
  loaded_ = true;
  return true;
}

bool Questionnaire::Load() {
  TextReader test("INI\\Test\\Test", true), tables("INI\\Test\\Tables", true);
  if (test.Failed() || tables.Failed()) {
    questions_.clear();
    tables_.clear();
    loaded_ = false;
    loadProblem_ = WithProblem(test.Failed() ? "INI\\Test\\Test" : "INI\\Test\\Tables", "the file cannot be read");
    LogMessage(5, "The questionnaire is refused: %s", loadProblem_.c_str());
    return false;
  }
  return LoadFrom(test, tables);
}

void Questionnaire::Start(int sex, const std::string& country, int rnd) {
  conditions_ = ConditionSet{};
  answered_.clear();
  problem_.clear();
  specialisation_ = 0;
  conditions_.Add("default", "default");
  conditions_.Add("Sex", sex == 1 ? "Male" : "Female");
  conditions_.Add("Country", country);
  conditions_.Add("RND", std::to_string(rnd));
  position_ = 0;
  // Set before Choose, which may end the questionnaire at once and must have the last word on the
  // state.
  state_ = State::Asking;
  if (!loaded_) return End(loadProblem_.empty() ? "no questions were read" : loadProblem_);
  Choose();
}

void Questionnaire::End(const std::string& problem) {
  state_ = State::Failed;
  problem_ = problem;
  specialisation_ = 0;
  set_ = nullptr;
  text_.clear();
  answerTexts_.clear();
}

bool Questionnaire::Choose() {
  // Needs position_ inside questions_. Start calls this only after a good load, and
  // CheckQuestionnaire has bounded every goto.
  const Question& q = questions_[std::size_t(position_)];
  const QuestionText* text = nullptr;
  // The first match wins, so a text without conditions hides all those after it in the file. The
  // answer sets below follow the same rule.
  for (const auto& t : q.texts)
    if (conditions_.Matches(t.when)) {
      text = &t;
      break;
    }
  set_ = nullptr;
  for (const auto& s : q.sets)
    if (conditions_.Matches(s.when)) {
      set_ = &s;
      break;
    }
  if (!text || !set_) {
    End("question " + std::to_string(position_) + " has no " + (text ? "answer set" : "text") +
        " for the hero's conditions");
    LogMessage(5, "The questionnaire ends early: %s", problem_.c_str());
    return false;
  }
  text_ = text->text;
  answerTexts_.clear();
  for (const auto& a : set_->answers) answerTexts_.push_back(a.text);
  multi_ = q.type == 1;
  return true;
}

bool Questionnaire::Answer(const std::vector<int>& lines) {
  // Once ended, a further call changes nothing and again returns true.
  if (state_ != State::Asking || !set_) return state_ != State::Asking;
  AnsweredQuestion rec;
  rec.position = position_;
  for (int line : lines) {
    if (line < 0 || line >= int(set_->answers.size())) continue;
    if (int(rec.values.size()) == kMaxQuestionParts || (!multi_ && !rec.values.empty())) break;
    rec.values.push_back(set_->answers[std::size_t(line)].value);
  }
  if (rec.values.empty()) return false;
  answered_.push_back(rec);
  // Each chosen value's answer (the first with it) adds its conditions.
  const QuestionAnswer* first = nullptr;
  // Values rather than lines are looked up, so when two answers of the set share a value the
  // earlier one supplies the conditions. The first chosen value also decides the goto.
  for (int v : rec.values)
    for (const auto& a : set_->answers)
      if (a.value == v) {
        for (const auto& c : a.adds) conditions_.Add(c.name, c.value);
        if (!first) first = &a;
        break;
      }
  // The end is decided by position, not by a goto. The conditions of this last answer have been
  // added by now.
  if (position_ == int(questions_.size()) - 1) {
    specialisation_ = rec.values.front();
    state_ = State::Finished;
    set_ = nullptr;
    return true;
  }
  // A goto may lead back, and a question answered again is recorded again, so its rows then scale
  // the skills once more.
  position_ = first ? first->next : 0;
  text_.clear();
  answerTexts_.clear();
  return !Choose();
}

void ApplyQuestionnaireModifiers(const std::vector<AnsweredQuestion>& answered,
                                 const std::vector<QuestionSkillTable>& tables, SkillSet& skills) {
  for (const auto& a : answered) {
    if (a.position < 0 || std::size_t(a.position) >= tables.size()) continue;
    const auto& rows = tables[std::size_t(a.position)].rows;
    for (int v : a.values) {
      if (v < 0 || std::size_t(v) >= rows.size()) continue;
      // Each step works on the truncated result of the one before. A skill of 33 with 25 percent
      // gives 41.25, kept as 41; a following -50 percent gives 20.5, kept as 20.
      for (std::size_t j = 0; j < skills.size(); ++j) {
        // Truncated toward zero; kept inside the int range for absurd tables.
        double s = (1.0 + rows[std::size_t(v)][j] * 0.01) * double(skills[j]);
        if (s > 1e9) s = 1e9;
        if (s < -1e9) s = -1e9;
        skills[j] = int(s);
      }
    }
  }
}
