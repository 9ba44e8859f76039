// The saved state of the quest program, binary and keyword text.
#include <climits>

#include "core/ByteCursor.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "quest/QuestTestSupport.h"

namespace {

using questtest::Script;
using Bytes = std::vector<std::uint8_t>;

// A state with every kind of record: variables, objects with attributes and
// methods, lists with values and references, memos and tasks of both lists.
const char* kRich = R"((int n) (string who) (object box) (object unused) (objref r) (list l) (int stage)
  (proc hello (UserFunc 1 "hello"))
  (startup
    (Assign n 42) (Assign who "Rey") (Assign r box)
    (DefineAttribute box "N" 0 7) (DefineAttribute box "S" 1 "text") (DefineAttribute box "R" 2 (Reference stage))
    (DefineMethod box "HI" hello)
    (ListInsert 1 l 1) (ListInsert 1 l "two") (ListInsert 1 l (Reference box))
    (Assign n (RandomChoice 3 (1 2) (Event "FORGET")))
    (Assign n (RandomChoice -1 (1) (Event "FORGET")))
    (Task 1 (Event "GO") (UserFunc 1 "go" n) 0)
    (Task -1 (Event "GO") (UserFunc 1 "zero") 0)
    (Task 4 (Timer "T1" 3) (UserFunc 1 "tick") 0)
    (Task 8 (Timer "T2" 1) (Nop) 0)))";

Bytes Save(const QuestInterpreter& q) {
  Bytes b;
  q.SaveScriptState(b);
  return b;
}

TEST(QuestState, SaveLoadSaveReversesListsAndTwiceRestoresThem) {
  Script s;
  ASSERT_TRUE(s.Load(kRich));
  const Bytes first = Save(s.script);
  Script t;
  ASSERT_TRUE(t.Load(kRich));
  ASSERT_TRUE(t.script.LoadScriptState(first.data(), first.size()));
  const Bytes second = Save(t.script);
  EXPECT_NE(second, first);  // memos and tasks come back in the other order
  ASSERT_TRUE(t.script.LoadScriptState(second.data(), second.size()));
  EXPECT_EQ(Save(t.script), first);
  // What was loaded runs: the task of id 0 and the memo of key -1 came back.
  t.Take();
  t.script.FireNamedEvent("go");
  const auto trace = t.Take();
  EXPECT_EQ(trace.size(), 2u);
  EXPECT_EQ(t.script.Memos().size(), 2u);
  EXPECT_EQ(t.script.Memos()[0]->key == -1 || t.script.Memos()[1]->key == -1, true);
  t.script.FireNamedEvent("forget");
  EXPECT_TRUE(t.script.Memos().empty());
  EXPECT_EQ(t.Int("n"), s.Int("n"));
  EXPECT_EQ(t.String("who"), "Rey");
  EXPECT_EQ(t.script.Object(2), nullptr);  // never created: saved as -1
}

TEST(QuestState, TextFormRoundTrips) {
  Script s;
  ASSERT_TRUE(s.Load(kRich));
  std::string first;
  {
    TextWriter w(&first);
    s.script.SaveScriptStateText(w);
    w.Close();
  }
  EXPECT_NE(first.find("TickTasks"), std::string::npos);
  EXPECT_NE(first.find("`Rey`"), std::string::npos);
  Script t;
  ASSERT_TRUE(t.Load(kRich));
  for (int round = 0; round < 2; ++round) {
    std::string text;
    {
      TextWriter w(&text);
      (round == 0 ? s : t).script.SaveScriptStateText(w);
      w.Close();
    }
    TextReader r(text.data(), text.size(), false);
    std::string why;
    ASSERT_TRUE(t.script.LoadScriptStateText(r, &why)) << why;
  }
  EXPECT_EQ(Save(t.script), Save(s.script));
}

TEST(QuestState, EveryCutRecordIsRefusedAndChangesNothing) {
  Script s;
  ASSERT_TRUE(s.Load(kRich));
  const Bytes good = Save(s.script);
  Script t;
  ASSERT_TRUE(t.Load(kRich));
  t.script.IntVariable(1) = 5;
  const Bytes before = Save(t.script);
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    std::string why;
    ASSERT_FALSE(t.script.LoadScriptState(good.data(), cut, &why)) << cut;
    ASSERT_FALSE(why.empty());
  }
  EXPECT_EQ(Save(t.script), before);
}

TEST(QuestState, DamagedFieldsAreRefused) {
  Script s;
  ASSERT_TRUE(s.Load("(int n) (string t) (startup (Assign t \"x\"))"));
  const Bytes good = Save(s.script);
  struct Case {
    const char* name;
    std::size_t at;
    int value;
    const char* reason;
  } cases[] = {
      {"negative integer count", 0, -1, "the integer count"},
      {"integer count past the loader's limit", 0, 1048578, "the integer count"},
      {"string count past the limit", 4, 65538, "the string count"},
      {"more integers than bytes", 0, 100000, "the integer"},
  };
  for (const Case& c : cases) {
    Bytes b = good;
    for (int i = 0; i < 4; ++i) b[c.at + std::size_t(i)] = std::uint8_t(std::uint32_t(c.value) >> (8 * i));
    std::string why;
    EXPECT_FALSE(s.script.LoadScriptState(b.data(), b.size(), &why)) << c.name;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
    // Where the faulty count starts, not where reading it ended.
    EXPECT_NE(why.find("at offset " + std::to_string(c.at)), std::string::npos) << c.name << ": " << why;
  }
  // A string variable's size of 0.
  Bytes b = good;
  const std::size_t strings = 32 + 4 * 2;  // five counts, three ids, two integers
  b[strings] = 0;
  b[strings + 1] = 0;
  std::string why;
  EXPECT_FALSE(s.script.LoadScriptState(b.data(), b.size(), &why));
  EXPECT_NE(why.find("string variable"), std::string::npos) << why;
}

// A record written by hand: no objects, lists, memos; one event task in the
// older form, without timed tasks.
Bytes OldRecord(int req0, bool withSecond, int req1, std::uint8_t timedMark) {
  Bytes b;
  ByteSink w(b);
  w.I32(2);  // integers
  w.I32(1);  // strings
  w.I32(1);  // objects
  w.I32(1);  // object references
  w.I32(1);  // lists
  w.I32(-1);
  w.I32(-1);
  w.I32(-1);
  w.I32(0);
  w.I32(33);
  w.I16(1);
  w.U8(0);    // an empty string
  w.I32(-1);  // object 0 missing
  w.I32(0);   // object reference 0
  w.I32(0);   // list 0: index, no elements
  w.I32(0);
  w.I32(-1);  // no memos
  w.I32(6);   // a task of id 6, older form
  w.U8(0);
  w.I32(req0);
  w.U8(withSecond ? 1 : 0);
  if (withSecond) w.I32(req1);
  w.I32(0);  // not repeating
  // Condition: an event pattern "X" without children; body: a block.
  w.I32(71);
  w.I32(255);
  w.I32(1);
  w.I16(4);
  for (char c : std::string("\"X\"")) w.U8(std::uint8_t(c));
  w.U8(0);
  w.I32(-1);
  w.I32(-1);
  w.I32(47);
  w.I32(0);
  w.I32(0);
  w.I32(-1);
  w.I32(-1);
  w.I32(3);  // count
  w.I32(0);  // end of the event tasks
  w.U8(timedMark);
  if (timedMark) w.I32(0);
  return b;
}

TEST(QuestState, OlderRecordsAndEndings) {
  Script s;
  ASSERT_TRUE(s.Load("(int n) (startup (Nop))"));
  for (bool second : {false, true})
    for (std::uint8_t mark : {0, 1}) {
      const Bytes b = OldRecord(5, second, 9, mark);
      std::string why;
      ASSERT_TRUE(s.script.LoadScriptState(b.data(), b.size(), &why)) << why;
      ASSERT_EQ(s.script.EventTasks().size(), 1u);
      const ScriptTask* t = s.script.EventTasks()[0];
      EXPECT_EQ(t->id, 6);
      EXPECT_EQ(t->requirement[0], 5);
      EXPECT_EQ(t->requirement[1], second ? 9 : 0);
      EXPECT_EQ(t->requirement[2], 0);
      EXPECT_EQ(s.Int("n"), 33);
    }
  // A record of the new form without timed tasks ends with 0, mark 1, 0.
  Bytes current = Save(s.script);
  ASSERT_GE(current.size(), 9u);
  Bytes tail(current.end() - 9, current.end());
  EXPECT_EQ(tail, (Bytes{0, 0, 0, 0, 1, 0, 0, 0, 0}));
}

TEST(QuestState, TablesKeepTheLargerSize) {
  // A state saved by a program with fewer variables leaves a newer program's
  // extra ones as its start-up set them.
  Script old;
  ASSERT_TRUE(old.Load("(int a) (startup (Assign a 1))"));
  const Bytes saved = Save(old.script);
  Script now;
  ASSERT_TRUE(now.Load("(int a) (int b) (startup (Assign a 9) (Assign b 2))"));
  ASSERT_TRUE(now.script.LoadScriptState(saved.data(), saved.size()));
  EXPECT_EQ(now.Int("a"), 1);
  EXPECT_EQ(now.Int("b"), 2);
  EXPECT_EQ(now.script.IntCount(), 3);
  // And a larger saved table grows the program's.
  Script small;
  ASSERT_TRUE(small.Load("(startup (Nop))"));
  ASSERT_TRUE(small.script.LoadScriptState(saved.data(), saved.size()));
  EXPECT_EQ(small.script.IntCount(), 2);
  EXPECT_EQ(small.script.IntVariable(1), 1);
}

TEST(QuestState, LongStringsAreCut) {
  Script s;
  ASSERT_TRUE(s.Load("(string t) (startup (Nop))"));
  // The string table: t of 600 characters.
  Bytes big;
  ByteSink w(big);
  for (int i = 0; i < 8; ++i) w.I32(i == 1 ? 2 : (i < 5 ? 1 : -1));
  w.I32(0);
  w.I16(1);
  w.U8(0);
  w.I16(601);
  for (int i = 0; i < 600; ++i) w.U8('x');
  w.U8(0);
  w.I32(-1);
  w.I32(0);
  w.I32(0);
  w.I32(0);
  w.I32(-1);
  w.I32(0);
  w.U8(0);
  std::string why;
  ASSERT_TRUE(s.script.LoadScriptState(big.data(), big.size(), &why)) << why;
  EXPECT_EQ(s.String("t"), std::string(511, 'x'));
}

TEST(QuestState, ExtremeValuesFromASaveDoNotTrap) {
  // A saved task whose body holds the lowest 32-bit values where the
  // interpreter takes absolute values: a game function's IDCode, a task's
  // flag word and a procedure number.
  Script s;
  ASSERT_TRUE(s.Load("(proc p (Nop)) (startup (Nop))"));
  Bytes b;
  ByteSink w(b);
  for (int i = 0; i < 5; ++i) w.I32(1);
  for (int i = 0; i < 3; ++i) w.I32(-1);
  w.I32(0);  // the integer
  w.I16(1);  // the string
  w.U8(0);
  w.I32(-1);  // no object
  w.I32(0);   // the object reference
  w.I32(0);   // the list
  w.I32(0);
  w.I32(-1);       // no memos
  w.I32(INT_MIN);  // a task of id 0
  w.U8(1);
  for (int i = 0; i < 10; ++i) w.I32(-1);
  w.I32(0);
  auto node = [&](int op, int value, bool last) {
    w.I32(op);
    w.I32(value);
    w.I32(0);
    w.I32(-1);  // no children
    if (last) w.I32(-1);
  };
  node(38, 0, true);  // condition: true
  // Body: a block of the three statements.
  w.I32(47);
  w.I32(0);
  w.I32(0);
  node(49, INT_MIN, false);
  node(72, INT_MIN, false);
  node(27, INT_MIN, true);
  w.I32(-1);
  w.I32(0);  // count
  w.I32(0);  // end of the event tasks
  w.U8(0);
  std::string why;
  ASSERT_TRUE(s.script.LoadScriptState(b.data(), b.size(), &why)) << why;
  s.script.FireEventByName(nullptr, 0, 0);
  const auto trace = s.Take();
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace[0], "UserFunc -2147483648() -> 0");
}

}  // namespace
