// The questionnaire: which wording and answers the hero is offered, where
// each answer leads, what it does to the skills, and the files it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <string>
#include <vector>

#include "core/TextReader.h"
#include "menus/CharCreateScreen.h"
#include "menus/NewGameStart.h"
#include "menus/Questionnaire.h"

namespace {

// Four questions: 0 opens (its second answer adds a condition), 1 is
// "multy" with a set per country, 2 is worded by that condition, 3 is last.
const char kTest[] = R"(Question 1 single
  Text "opening"
Answers
  Variants
    "to one" 0 goto 1
    "to two" 1 begin case "Trait" "Brave" end goto 2
Question 2 multy
  case "sex" "MALE" Text "one for men"
  Text "one for others"
Answers
  case "Country" "norway" Variants
    "north a" 0 begin case "Mark" "A" end goto 3
    "north b" 1 begin case "Mark" "B" end goto 2
  case "default" "default" Variants
    "plain a" 0 begin case "Mark" "A" end goto 3
    "plain b" 1 begin case "Mark" "B" end goto 2
Question 3 single
  case "Trait" "Brave" Text "brave"
  Text "calm"
Answers
  Variants
    "on" 0 goto 3
Question 4 single
  Text "last"
Answers
  Variants
    "sniper" 0 goto 0
    "sapper" 1 goto 1
    "scout" 2 goto 2
END
)";

// One table for each question of kTest, in the same order. A row has as many numbers as its table
// lists skills, and an answer's value picks the row. The last table changes nothing but still
// needs three rows, since its answers carry the values 0 to 2 and a value without a row refuses
// the file.
const char kTables[] = R"(Question 1 skShooting Answers
  10
  -10
Question 2 skShooting skSniping Answers
  10 0
  0 20
Question 3 skShooting Answers
  0
Question 4 skSniping Answers
  0
  0
  0
)";

// The texts lie in memory, so NameMemory supplies the path that a refusal puts before the line
// number. False means the pair was refused.
bool LoadInto(Questionnaire& q, const std::string& test, const std::string& tables) {
  TextReader t(test.data(), test.size(), false), s(tables.data(), tables.size(), false);
  t.NameMemory("INI\\Test\\Test");
  s.NameMemory("INI\\Test\\Tables");
  return q.LoadFrom(t, s);
}

// Runs the readers and the cross-check one by one to get at the reason. The || stops at the first
// step that fails, so questions are judged before the tables are read. Empty means accepted; a
// refusal without a reason gets its own text, or it would pass for success.
std::string Refusal(const std::string& test, const std::string& tables) {
  TextReader t(test.data(), test.size(), false), s(tables.data(), tables.size(), false);
  t.NameMemory("INI\\Test\\Test");
  s.NameMemory("INI\\Test\\Tables");
  std::vector<Question> questions;
  std::vector<QuestionSkillTable> rows;
  std::string why;
  if (!ReadQuestions(t, questions, &why) || !ReadQuestionTables(s, rows, &why) ||
      !CheckQuestionnaire(questions, rows, t.Path(), &why))
    return why.empty() ? "refused without a reason" : why;
  return "";
}

// Answers are given as line numbers from 0 within the set on offer. Gotos count questions from 0
// too, so "goto 3" means the one written as "Question 4", whatever id it carries.
TEST(Questionnaire, WalksByConditionsAndGotos) {
  const struct {
    const char* name;
    int sex;
    const char* country;
    // Per question: the answer lines given, then the text expected next.
    std::vector<std::pair<std::vector<int>, const char*>> steps;
    // The value of the answer given to the last question: "scout" gives 2. That question's own
    // gotos are not followed, as answering it ends the walk.
    int specialisation;
    std::vector<const char*> conditionsAdded;
  } walks[] = {
      // A Norwegian man: "sex"/"MALE" and "norway" match in any case; both
      // marks of the multy question add their pairs, the first mark's goto
      // leads straight to the last question.
      {"north", 1, "Norway", {{{0}, "one for men"}, {{0, 1}, "last"}, {{2}, ""}}, 2, {"Mark=A", "Mark=B"}},
      // A woman elsewhere: the second wording and the unconditioned set;
      // only mark B, so question 2, worded "calm", then the last by another path.
      {"plain", 0, "Chile", {{{0}, "one for others"}, {{1}, "calm"}, {{0}, "last"}, {{0}, ""}}, 0, {"Mark=B"}},
      // The brave one skips question 1: its condition picks question 2's first wording.
      {"brave", 1, "Chile", {{{1}, "brave"}, {{0}, "last"}, {{1}, ""}}, 1, {"Trait=Brave"}},
  };
  for (const auto& w : walks) {
    SCOPED_TRACE(w.name);
    Questionnaire q;
    ASSERT_TRUE(LoadInto(q, kTest, kTables));
    q.Start(w.sex, w.country, 0);
    ASSERT_EQ(q.GetState(), Questionnaire::State::Asking);
    EXPECT_EQ(q.QuestionTextShown(), "opening");
    for (std::size_t i = 0; i < w.steps.size(); ++i) {
      const bool last = i + 1 == w.steps.size();
      // Answer returns true once nothing more is asked, so an early end and a missed one both fail
      // here.
      EXPECT_EQ(q.Answer(w.steps[i].first), last) << "step " << i;
      if (!last) {
        EXPECT_EQ(q.QuestionTextShown(), w.steps[i].second) << "step " << i;
      }
    }
    EXPECT_EQ(q.GetState(), Questionnaire::State::Finished);
    EXPECT_EQ(q.SpecialisationResult(), w.specialisation);
    for (const char* pair : w.conditionsAdded) {
      const std::string p = pair;
      const auto eq = p.find('=');
      EXPECT_TRUE(q.Conditions().Has({p.substr(0, eq), p.substr(eq + 1)})) << pair;
    }
  }
}

TEST(Questionnaire, MultyAnswerAppliesBothRows) {
  Questionnaire q;
  ASSERT_TRUE(LoadInto(q, kTest, kTables));
  q.Start(1, "Norway", 0);
  q.Answer({0});
  // The multy question offers the Norwegian set; a single question takes one line only.
  EXPECT_TRUE(q.Multi());
  EXPECT_EQ(q.AnswersShown(), (std::vector<std::string>{"north a", "north b"}));
  q.Answer({0, 1});
  q.Answer({0});
  ASSERT_EQ(q.Answered().size(), 3u);
  EXPECT_EQ(q.Answered()[1].values, (std::vector<int>{0, 1}));
  SkillSet skills{};
  skills[13] = 50;  // skShooting
  skills[14] = 50;  // skSniping
  // Shooting goes from 50 to 55 to 60.5, cut to 60; sniping goes from 50 to 60. The last
  // question's row is 0 and changes neither.
  ApplyQuestionnaireModifiers(q.Answered(), q.Tables(), skills);
  // +10 % (question 0), +10 % (question 1, row 0), +20 % sniping (row 1).
  EXPECT_EQ(skills[13], 60);
  EXPECT_EQ(skills[14], 60);
}

// Tells multiplying from adding: +10 % makes 50 into 55, then -10 % takes 5.5 and leaves 49.5, cut
// to 49. Adding the percentages first would cancel them and leave 50, and so would rounding.
TEST(Questionnaire, ModifiersMultiplyAndTruncate) {
  std::vector<QuestionSkillTable> tables(2);
  tables[0].rows.resize(1);
  tables[1].rows.resize(1);
  tables[0].rows[0][13] = 10;
  tables[1].rows[0][13] = -10;
  SkillSet skills{};
  skills[13] = 50;
  skills[2] = 33;  // no row changes it
  ApplyQuestionnaireModifiers({{0, {0}}, {1, {0}}}, tables, skills);
  EXPECT_EQ(skills[13], 49);
  EXPECT_EQ(skills[2], 33);
}

// The second question has one wording, and only for "Mars", so a hero from Norway has no text to
// see. Loading accepts such a file; the dead end shows only during the walk, where Answer reports
// the end and the state is Failed instead of Finished.
TEST(Questionnaire, AQuestionItCannotShowEndsItWithTheAnswersSoFar) {
  const std::string test = R"(Question 1 single
  Text "first"
Answers
  Variants
    "on" 1 goto 1
Question 2 single
  case "Country" "Mars" Text "only for Martians"
Answers
  Variants
    "x" 0 goto 1
)";
  // The first question's one answer has the value 1, so its table needs two rows, 0 and 10, though
  // row 0 is not picked. Rows need no line breaks between them.
  const std::string tables = "Question 1 skShooting Answers 0 10\nQuestion 2 skShooting Answers 0\n";
  Questionnaire q;
  ASSERT_TRUE(LoadInto(q, test, tables));
  q.Start(1, "Norway", 0);
  EXPECT_TRUE(q.Answer({0}));
  EXPECT_EQ(q.GetState(), Questionnaire::State::Failed);
  EXPECT_TRUE(q.AnswersShown().empty()) << "the last question's answers are still offered";
  // A walk that failed reports 0, not the value 1 of the answer it did take.
  EXPECT_EQ(q.SpecialisationResult(), 0);
  ASSERT_EQ(q.Answered().size(), 1u);
  // A refused file ends it before the first question.
  Questionnaire refused;
  // This table lists no skill, so its 5 belongs to no column and the pair is refused.
  EXPECT_FALSE(LoadInto(refused, test, "Question 1 Answers 5\n"));
  refused.Start(1, "Norway", 0);
  EXPECT_EQ(refused.GetState(), Questionnaire::State::Failed);
  EXPECT_TRUE(refused.QuestionTextShown().empty());
}

std::string Repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Each case must be refused with a message containing the expected part, which may start in the
// middle of the path. A message about an answer names the path, the line, the question's index
// from 0 and its written id. With a single question "goto 1" already points outside, and an absent
// goto is reported as -1.
TEST(Questionnaire, RefusedFilesNameTheirPlace) {
  const std::string one = "Question 1 single Text \"q\" Answers Variants \"a\" 0 goto 0\n";
  const std::string oneTable = "Question 1 skShooting Answers\n 0\n";
  const struct {
    const char* name;
    std::string test, tables, expected;
  } cases[] = {
      {"goto outside", "Question 1 single Text \"q\" Answers Variants \"a\" 0 goto 1\n", oneTable,
       "INI\\Test\\Test:1: question 0 (id 1): the answer \"a\" goes to no question (1)"},
      {"no goto", "Question 1 single Text \"q\" Answers Variants \"a\" 0\n", oneTable,
       "Test:1: question 0 (id 1): the answer \"a\" goes to no question (-1)"},
      {"value without row", "Question 1 single Text \"q\" Answers Variants \"a\" 1 goto 0\n", oneTable,
       "Test:1: question 0 (id 1): the answer \"a\" has no row 1"},
      // The line is the faulty answer's own, not the question's or the end's.
      {"goto outside, later line",
       "Question 1 single Text \"q\"\nAnswers Variants\n  \"a\" 0 goto 0\n  \"b\" 0\n   goto 4\n\n", oneTable,
       "INI\\Test\\Test:4: question 0 (id 1): the answer \"b\" goes"},
      {"row missing, later question",
       "Question 1 single Text \"q\" Answers Variants \"a\" 0 goto 1\nQuestion 2 single Text \"r\"\nAnswers\n"
       "  Variants\n    \"c\" 3 goto 0\n",
       oneTable + "Question 2 skShooting Answers 0\n", "Test:5: question 1 (id 2): the answer \"c\" has no row 3"},
      {"rows without skills", one, "Question 1 Answers\n 0\n", "INI\\Test\\Tables:2: a row of a table that lists"},
      {"row cut", one, "Question 1 skShooting skSniping Answers\n 0", "Tables:2: a table row cut by the end"},
      {"question cut", "Question 1", oneTable, "a question's type cut by the end"},
      {"text cut", "Question 1 single\n Text \"q\"\n", oneTable, "a question cut by the end of the data"},
      {"65 questions", Repeated(one, 65), oneTable, "more than 64 questions"},
      {"17 texts", "Question 1 single " + Repeated("Text \"q\" ", 17) + "Answers Variants \"a\" 0 goto 0", oneTable,
       "more than 16 text variants"},
      {"17 sets", "Question 1 single Text \"q\" Answers " + Repeated("case \"a\" \"b\" Variants \"a\" 0 goto 0 ", 17),
       oneTable, "more than 16 answer sets"},
      {"17 answers", "Question 1 single Text \"q\" Answers Variants " + Repeated("\"a\" 0 goto 0 ", 17), oneTable,
       "more than 16 answers"},
      {"unknown skill", one, "Question 1 skFlying Answers 0\n", "no skill constant: skFlying"},
      {"no number", "Question 1 single Text \"q\" Answers Variants \"a\" x goto 0", oneTable,
       "an answer's value is no number: x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string why = Refusal(c.test, c.tables);
    EXPECT_NE(why.find(c.expected), std::string::npos) << why;
  }
  // The unspoilt pair passes, so the refusals above come from what the cases changed.
  EXPECT_EQ(Refusal(one, oneTable), "");
}

// The same pick, 7, is passed every time, so only the set of photos already shown can make the
// results differ. Sorted, they must run from 0 without a gap, so none repeats and none is left
// out.
TEST(QuestionPhotos, TwentyDifferentThenTheSetStartsAgain) {
  std::bitset<kQuestionPhotos> shown;
  std::vector<int> seen;
  for (int i = 0; i < kQuestionPhotos; ++i) seen.push_back(NextQuestionPhoto(shown, 7));
  std::sort(seen.begin(), seen.end());
  for (int i = 0; i < kQuestionPhotos; ++i) EXPECT_EQ(seen[std::size_t(i)], i);
  // All shown: the next pick starts a new round instead of searching forever.
  EXPECT_EQ(NextQuestionPhoto(shown, 7), 7);
  EXPECT_EQ(shown.count(), 1u);
}

// The third record breaks off right after ActorFile. It is dropped instead of coming out half
// filled, and the two before it are kept.
TEST(PreparedCharacters, ReadingStopsAtTheEndOfTheData) {
  const std::string two = R"(Character Name "A" Images "FaceA" ActorFile "a.act" Sex Female Age 30
  Country "Norway" History "first" "skHP" 90
Character Name "B" Images "FaceB" ActorFile "b.act" Sex Male Age 40
  Country "Italy" History "second"
Character Name "C" Images "FaceC" ActorFile)";
  TextReader r(two.data(), two.size(), false);
  const std::vector<PreparedCharacter> read = ReadPreparedCharacters(r);
  ASSERT_EQ(read.size(), 2u) << "a record cut short is no character";
  // Female is stored as 0, the same coding Start takes above, where 1 gets the wording for "MALE".
  EXPECT_EQ(read[0].sex, 0);
  EXPECT_EQ(read[0].skills[0], 90);
  EXPECT_EQ(read[1].name, "B");
  EXPECT_EQ(read[1].country, "Italy");
  EXPECT_EQ(read[1].age, 40);
}

}  // namespace
