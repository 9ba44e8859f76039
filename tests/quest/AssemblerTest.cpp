// The quest assembler and its dump.
#include <filesystem>

#include "quest/QuestTestSupport.h"
#include "quest/script/Opcodes.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Assembles a source that must be refused and returns the message. If the source is accepted, the
// expectation fails here and names it. The fixed file name is what each expected message starts
// with.
std::string ErrorOf(const std::string& source) {
  questasm::AsmOutput out;
  std::string error;
  EXPECT_FALSE(questasm::Assemble(source, "bad.qsa", out, error)) << source;
  return error;
}

// Lines and columns count from 1, and the position is that of the offending token. In the first
// case the second line has two spaces, then "(Say " in columns 3 to 7, so the unclosed string is
// reported at column 8, where its quote opens. The Restart case fails because p is the first
// procedure and has number 0, which cannot carry the sign that a restart needs.
TEST(QuestAssembler, ErrorsNameLineAndColumn) {
  struct Case {
    const char* source;
    const char* error;
  } cases[] = {
      {"(startup\n  (Say \"open)", "bad.qsa:2:8: this string is never closed"},
      {"(startup (Frob 1))", "bad.qsa:1:11: unknown form Frob"},
      {"(int a)\n(int a)", "bad.qsa:2:6: a is declared twice"},
      {"(startup (Assign nothing 1))", "bad.qsa:1:18: unknown name nothing"},
      {"(proc p (params (int x)) (Nop))\n(startup (Call p 1 2))", "bad.qsa:2:10: procedure p takes 1 arguments, not 2"},
      {"(startup (Say))", "bad.qsa:1:10: (Say e): too few arguments"},
      {"(startup (Say 1 2))", "bad.qsa:1:17: (Say e): too many arguments"},
      {"(startup (op 30 99999999999))", "bad.qsa:1:17: the value 99999999999 does not fit 32 bits"},
      {"(startup (UserFunc 40000))", "bad.qsa:1:20: the value 40000 does not fit 16 bits"},
      {"(proc p (Nop)) (startup (Restart p))", "bad.qsa:1:34: procedure 0 cannot be restarted: its number has no sign"},
      {"(text 1 \"say \\\"hi\\\"\")", "bad.qsa:1:9: a quest text cannot hold a double quote"},
      {"(startup (DisplayRoom \"Nowhere\"))", "bad.qsa:1:23: no room \"Nowhere\""},
      {"(startup 5)", "bad.qsa:1:10: a statement is a form: (Name ...)"},
      {"(startup (Nop)) )", "bad.qsa:1:17: a ')' without its '('"},
      {"(startup (Nop)) (startup (Nop))", "bad.qsa:1:17: a second (startup)"},
  };
  // Compares the complete message, so any change to its wording or position has to be made in the
  // table as well.
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.source), c.error) << c.source;
}

// Assembles each .qsa file found directly in the two folders, checks that it survives a rebuild,
// and loads the result into a new interpreter. A program added to either folder is picked up
// without a change here.
TEST(QuestAssembler, EveryProgramInTheRepositoryRebuildsTheSame) {
  int programs = 0;
  for (const char* folder : {"data/quests", "tests/quest/programs"}) {
    const fs::path dir = sqtest::SourceDir() / folder;
    // A missing folder is passed over; the count at the end notices if too little was found.
    if (!fs::is_directory(dir)) continue;
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.path().extension() != ".qsa") continue;
      SCOPED_TRACE(e.path().string());
      const std::string source = sqtest::ReadFile(e.path());
      questasm::AsmOutput built;
      std::string error;
      // An assert, because the steps below need the built output. It ends the whole test, so
      // programs after the first failing one are not tried.
      ASSERT_TRUE(questasm::Assemble(source, e.path().string(), built, error)) << error;
      questtest::ExpectRebuildsSame(built, source);
      QuestInterpreter q;
      EXPECT_TRUE(q.LoadQuestProgramFiles(built.files, false, e.path().string()));
      ++programs;
    }
  }
  // Without a minimum, a wrong source directory would leave both loops empty and the test would
  // pass.
  EXPECT_GE(programs, 2);
}

TEST(QuestAssembler, RawFormsReachEveryEncoding) {
  // Prefixes in any order and repeated, names with any byte, pairs, int32
  // values, literals holding a terminator, text references with and without
  // their -1 word, nodes of opcodes no named form has.
  const char* source = R"((string s)
    (startup
      (op 47 "b" 3 "\x00\xff" -2 (op 0) (op 4 5 -6) (op 52 7 8))
      (op 0 0)
      (op 26 (op 5 1) (op 35 "a\x00b"))
      (op 26 (op 5 1) (op 106 -1 3 9))
      (op 26 (op 5 1) (op 106 12))
      (op 68 -70000)
      (op 999 1 2 3 (op 998) (op 997 "n"))
      (op 8)))";
  const questasm::AsmOutput built = questtest::Build(source);
  questtest::ExpectRebuildsSame(built, source);
  std::string text, error;
  ASSERT_TRUE(questasm::DumpProgram(built.files, built.sym, text, error)) << error;
  // The dump has to write the bytes 0x00 and 0xff as escapes again, or the text could not be
  // assembled back to the same name.
  EXPECT_NE(text.find("(op 47 \"b\" 3 \"\\x00\\xff\" -2"), std::string::npos) << text;
  // This node was written without the -1 word, and the dump must not add one.
  EXPECT_NE(text.find("(op 106 12)"), std::string::npos) << text;
}

TEST(QuestAssembler, DumpUsesNamesAndReadableForms) {
  // Covers many of the named forms in one program. The procedure first does nothing, but it takes
  // number 0, so that talk gets number 1 and can be restarted.
  const char* source = R"((int stage) (string who) (object guard) (list campList) (objref other) (intarray hp 0 5)
    (text 3 "Hello")
    (room "Camp" campList (param "stage" int stage))
    (proc first (Nop))
    (proc talk (locals (int i) (string line)) (params (int times))
      (For i 0 (Less i times) (Assign i (Add i 1)) (Say (TextRef 3)))
      (Assign (At hp 2) (ListLength campList))
      (Switch stage ((1 (Range 2 4)) (Ask)) (Show))
      (RaiseEvent (Event "TALKED")))
    (rule met 10 (Equal who "Rey") (Call talk 2) (DisableRule met))
    (group 20 (Greater stage 1) (rule 21 (All (True) (EventPattern "X")) (Restart talk 1)))
    (startup (Task 4 (Or (Event "GO") (Timer "T1" 3)) (CallMethod "DISPLAY") 0)
      (Assign stage (RandomChoice 2 (1 (When (Less stage 3) 5)) (Event "X")))
      (DefineMethod guard "DISPLAY" talk) (PushThis guard) (PopThis) (DisplayRoom "Camp")))";
  const questasm::AsmOutput built = questtest::Build(source);
  std::string text, error;
  ASSERT_TRUE(questasm::DumpProgram(built.files, built.sym, text, error)) << error;
  // Looks for fragments and not the whole text, so layout and order between the forms are free to
  // change.
  for (const char* expected :
       {"(room \"Camp\" campList (param \"stage\" int stage))", "(For i 0 (Less i times)",
        "(Assign (At hp 2) (ListLength campList))", "(Switch stage ((1 (Range 2 4)) (Ask)) (Show))",
        "(RaiseEvent (Event \"TALKED\"))", "(rule met 10 (Equal who \"Rey\")", "(DisableRule met)", "(Restart talk 1)",
        "(Or (Event \"GO\") (Timer \"T1\" 3))", "(When (Less stage 3) 5)", "(DefineMethod guard \"DISPLAY\" talk)",
        "(DisplayRoom \"Camp\")", "(Say (TextRef 3))"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  // A raw op form in the dump would mean that a node was not recognised as one of the named forms.
  EXPECT_EQ(text.find("(op "), std::string::npos) << text;
  questtest::ExpectRebuildsSame(built, source);
  // Without the symbol file the dump still rebuilds the same program.
  std::string bare;
  // With an empty symbol text, the dump has to do without the names from the source.
  ASSERT_TRUE(questasm::DumpProgram(built.files, "", bare, error)) << error;
  questasm::AsmOutput again;
  ASSERT_TRUE(questasm::Assemble(bare, "bare", again, error)) << error << bare;
  // Compares the two program files only; the symbol output of the second build is left out.
  EXPECT_EQ(again.files.gen, built.files.gen) << bare;
  EXPECT_EQ(again.files.cht, built.files.cht) << bare;
}

}  // namespace
