// The compiled program's files and their loader.
#include <functional>

#include "core/Scrambler.h"
#include "quest/QuestTestSupport.h"
#include "quest/script/Opcodes.h"

namespace {

using questtest::Script;

void Put16(std::vector<std::uint8_t>& b, std::size_t at, int v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(unsigned(v) >> 8);
}

void Put32(std::vector<std::uint8_t>& b, std::size_t at, int v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(std::uint32_t(v) >> (8 * i));
}

const QuestNode* Find(const QuestNode* n, int opcode) {
  for (; n; n = n->next) {
    if (n->opcode == opcode) return n;
    if (const QuestNode* c = Find(n->firstChild, opcode)) return c;
  }
  return nullptr;
}

TEST(QuestLoader, TextsNamesAndLiterals) {
  Script s;
  ASSERT_TRUE(s.Load(R"((string a) (string b) (string c) (string d)
    (text 5 "first") (text 5 "second") (text 0 "zero") (text 9000 "dropped")
    (startup (Assign a (TextRef 5)) (Assign b (op 106 7)) (Assign c (op 35 "")) (Assign d (TextRef 9))
      (SetRoomParameter "stage" (True) 1) (CallMethod "display")))",
                     false));
  s.script.RestartQuestProgram();
  // Two texts of one index: the first wins; a reference without its -1 word is text 0.
  EXPECT_EQ(s.String("a"), "first");
  EXPECT_EQ(s.String("b"), "zero");
  EXPECT_EQ(s.String("c"), "");
  EXPECT_EQ(s.String("d"), "ERROR");
  // A name keeps its case under the room-parameter opcodes, others are upper-cased.
  const QuestNode* body = s.script.RuleBody(s.script.RuleCount() - 2);
  ASSERT_TRUE(Find(body, opSetRoomParameter));
  EXPECT_EQ(Find(body, opSetRoomParameter)->text, "stage");
  EXPECT_EQ(Find(body, opCallMethod)->text, "DISPLAY");
}

TEST(QuestLoader, TwoRecordsMeanNoRules) {
  Script s;
  ASSERT_TRUE(s.Load("(int passes) (endpass (Assign passes (Add passes 1)))"));
  EXPECT_EQ(s.script.RuleCount(), 2);
  EXPECT_EQ(s.script.RunQuestRules(), 0);
  EXPECT_EQ(s.Int("passes"), 1);
}

TEST(QuestLoader, NoCodeFileLeavesTheOldProgram) {
  Script s;
  ASSERT_TRUE(s.Load("(int a) (startup (Assign a 4))"));
  QuestProgramFiles none;
  EXPECT_FALSE(s.script.LoadQuestProgramFiles(none, true, "none"));
  EXPECT_TRUE(s.script.IsLoaded());
  EXPECT_EQ(s.Int("a"), 4);
}

// A program with a group, a procedure, a room and a deep-enough tree to damage.
const char* kDamageable = R"((int stage) (list people) (string s)
  (proc p (Assign stage 2))
  (rule 9 (False) (Nop))
  (group 1 (True) (rule 2 (True) (Call p)) (rule 3 (True) (Nop)))
  (room "Camp" people (param "stage" int stage))
  (startup (Assign s "abc") (Assign stage 1)))";

struct Damage {
  const char* name;
  const char* file;  // the file the reason names
  std::function<void(QuestProgramFiles&)> edit;
};

TEST(QuestLoader, DamagedFilesRefuseTheWholeProgram) {
  const questasm::AsmOutput good = questtest::Build(kDamageable);
  const std::vector<Damage> cases = {
      {"negative integer count", ".gen", [](QuestProgramFiles& f) { Put32(f.gen, 0, -1); }},
      {"too many integers", ".gen", [](QuestProgramFiles& f) { Put32(f.gen, 0, 1048577); }},
      {"too many strings", ".gen", [](QuestProgramFiles& f) { Put32(f.gen, 4, 65537); }},
      {"header cut", ".gen", [](QuestProgramFiles& f) { f.gen.resize(10); }},
      {"body cut", ".gen", [](QuestProgramFiles& f) { f.gen.resize(f.gen.size() - 3); }},
      {"child count past the bytes", ".gen",
       // The enter tree (an empty block) claims 3000 children.
       [](QuestProgramFiles& f) { Put16(f.gen, 22, 3000); }},
      {"negative child count", ".gen", [](QuestProgramFiles& f) { Put16(f.gen, 22, -3); }},
      {"procedure offset outside", ".pht", [](QuestProgramFiles& f) { Put32(f.pht, 0, int(f.gen.size()) + 4); }},
      {"negative procedure offset", ".pht", [](QuestProgramFiles& f) { Put32(f.pht, 0, -8); }},
      {"one rule record", ".cht", [](QuestProgramFiles& f) { Put16(f.cht, 0, 1); }},
      {"8193 rule records", ".cht", [](QuestProgramFiles& f) { Put16(f.cht, 0, 8193); }},
      // Record 0 (a rule with the condition False) takes bytes 2..12; the group's word is at 15.
      {"group ends before itself", ".cht", [](QuestProgramFiles& f) { Put32(f.cht, 15, 0); }},
      {"group ends on the start-up record", ".cht", [](QuestProgramFiles& f) { Put32(f.cht, 15, 4); }},
      {"group ends past the table", ".cht", [](QuestProgramFiles& f) { Put32(f.cht, 15, 0xFFFF); }},
      {"room name too long", ".rht", [](QuestProgramFiles& f) { Put32(f.rht, 2, 128); }},
      {"room list outside", ".rht", [](QuestProgramFiles& f) { Put16(f.rht, 2 + 4 + 4, 9); }},
      {"parameter count past the bytes", ".rht", [](QuestProgramFiles& f) { Put32(f.rht, 2 + 4 + 4 + 2, 100); }},
      // The first rule's word (after the count, its id) points past the code.
      {"rule offset outside", ".cht", [](QuestProgramFiles& f) { Put32(f.cht, 4, int(f.gen.size())); }},
      // The room's one parameter: its name's length after the room's 16 bytes.
      {"parameter name too long", ".rht", [](QuestProgramFiles& f) { Put32(f.rht, 16, 200); }},
      {"missing procedure table", ".pht", [](QuestProgramFiles& f) { f.hasPht = false; }},
      {"missing rule table", ".cht", [](QuestProgramFiles& f) { f.hasCht = false; }},
      {"missing room table", ".rht", [](QuestProgramFiles& f) { f.hasRht = false; }},
  };
  for (const Damage& c : cases) {
    Script s;
    ASSERT_TRUE(s.Load("(int old) (startup (Assign old 8))"));
    QuestProgramFiles f = good.files;
    c.edit(f);
    EXPECT_FALSE(s.script.LoadQuestProgramFiles(f, true, "bad")) << c.name;
    EXPECT_NE(s.script.LoadError().find(std::string("bad") + c.file), std::string::npos)
        << c.name << ": " << s.script.LoadError();
    // The old program runs on.
    EXPECT_EQ(s.Int("old"), 8) << c.name;
  }
}

TEST(QuestLoader, NamesLiteralsAndDepthAreBounded) {
  // A tree 1001 deep.
  auto startupWith = [](const std::string& node) { return "(startup (tree " + node + "))"; };
  std::string deep = "(Nop)";
  for (int i = 0; i < 1000; ++i) deep = "(op 47 " + deep + ")";
  QuestInterpreter deepQ;
  EXPECT_FALSE(deepQ.LoadQuestProgramFiles(questtest::Build(startupWith(deep)).files, false, "bad"));
  EXPECT_NE(deepQ.LoadError().find("too deeply"), std::string::npos) << deepQ.LoadError();
  // A name of 4096 bytes: the length word of a 4095-byte name made one larger.
  questasm::AsmOutput named = questtest::Build(startupWith("(op 64 \"" + std::string(4095, 'a') + "\")"));
  for (std::size_t i = 20; i + 3 < named.files.gen.size(); ++i)
    if (named.files.gen[i] == 0xFE && named.files.gen[i + 1] == 0xFF && named.files.gen[i + 2] == 0xFF &&
        named.files.gen[i + 3] == 0x0F)
      named.files.gen[i + 2] = 0x00, named.files.gen[i + 3] = 0x10;
  QuestInterpreter nameQ;
  EXPECT_FALSE(nameQ.LoadQuestProgramFiles(named.files, false, "bad"));
  EXPECT_NE(nameQ.LoadError().find("4095"), std::string::npos) << nameQ.LoadError();
  // A literal's size word of 0, written over the start-up literal's.
  questasm::AsmOutput lit = questtest::Build("(string s) (startup (Assign s \"x\"))");
  auto& gen = lit.files.gen;
  for (std::size_t i = 20; i + 3 < gen.size(); ++i)
    if (gen[i] == opStringLiteral && gen[i + 1] == 0 && gen[i + 2] == 2 && gen[i + 3] == 0) gen[i + 2] = 0;
  QuestInterpreter q;
  EXPECT_FALSE(q.LoadQuestProgramFiles(lit.files, false, "bad"));
  EXPECT_NE(q.LoadError().find("size below 1"), std::string::npos) << q.LoadError();
  // 1000 deep is still fine.
  std::string ok = "(Nop)";
  for (int i = 0; i < 999; ++i) ok = "(op 47 " + ok + ")";
  EXPECT_TRUE(q.LoadQuestProgramFiles(questtest::Build(startupWith(ok)).files, true, "deep"));
}

TEST(QuestLoader, ScrambledNamesUseTheQuestKey) {
  const questasm::AsmOutput built = questtest::Build("(startup (CallMethod \"Talk\"))");
  // The name's bytes are scrambled with the quest key, not stored as they are.
  std::string plain = "Talk";
  ScrambleBytes(plain.data(), plain.size(), kQuestStringScrambleState);
  const std::string gen(built.files.gen.begin(), built.files.gen.end());
  EXPECT_NE(gen.find(plain), std::string::npos);
  EXPECT_EQ(gen.find("Talk"), std::string::npos);
}

TEST(QuestLoader, BodiesAreParsedOnceAndKept) {
  Script s;
  ASSERT_TRUE(s.Load("(int n) (proc p (Assign n (Add n 1))) (startup (Call p) (Call p))"));
  const QuestNode* first = s.script.ProcedureBody(0);
  s.script.RestartQuestProgram();
  EXPECT_EQ(s.script.ProcedureBody(0), first);
  EXPECT_EQ(s.Int("n"), 2);
}

}  // namespace
