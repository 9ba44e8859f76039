/*
 * Assembles quest source, loads it into an interpreter and hands back what the recording host saw.
 * Load goes through Build and ExpectRebuildsSame before LoadFiles, so a source loaded this way
 * also checks that its dump assembles to the same bytes. Int and String find variables by name in
 * the symbols that Load kept in program. LoadFiles alone does not replace those symbols, so after
 * it the names still follow the last Load.
 */
#include "quest/QuestTestSupport.h"

#include <sstream>

namespace questtest {

questasm::AsmOutput Build(const std::string& source) {
  questasm::AsmOutput out;
  std::string error;
  EXPECT_TRUE(questasm::Assemble(source, "test.qsa", out, error)) << error;
  return out;
}

void ExpectRebuildsSame(const questasm::AsmOutput& built, const std::string& source) {
  std::string text, error;
  // A failed ASSERT leaves only this helper. Load still goes on to load the program, with the
  // failure recorded.
  ASSERT_TRUE(questasm::DumpProgram(built.files, built.sym, text, error)) << error;
  questasm::AsmOutput again;
  ASSERT_TRUE(questasm::Assemble(text, "dump", again, error)) << error << "\n" << text;
  EXPECT_EQ(again.files.gen, built.files.gen) << "source:\n" << source << "\ndump:\n" << text;
  EXPECT_EQ(again.files.pht, built.files.pht) << text;
  EXPECT_EQ(again.files.cht, built.files.cht) << text;
  EXPECT_EQ(again.files.rht, built.files.rht) << text;
  EXPECT_EQ(again.files.txt, built.files.txt) << text;
  EXPECT_EQ(again.sym, built.sym) << text;
}

bool Script::Load(const std::string& source, bool startup) {
  program = Build(source);
  ExpectRebuildsSame(program, source);
  return LoadFiles(program.files, startup);
}

bool Script::LoadFiles(const QuestProgramFiles& files, bool startup) {
  return script.LoadQuestProgramFiles(files, startup, "test");
}

std::vector<std::string> Script::Take() {
  std::vector<std::string> t = std::move(host.trace);
  // A moved-from vector has no promised content, so it is emptied for the next Take.
  host.trace.clear();
  return t;
}

namespace {

int IdOf(const std::string& sym, const std::string& kind, const std::string& name) {
  std::istringstream in(sym);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string k, n;
    int id = 0;
    if (ls >> k >> id >> n && k == kind && n == name) return id;
  }
  // An unknown name fails the test but does not stop it: the caller goes on with variable 0.
  ADD_FAILURE() << "no " << kind << " " << name;
  return 0;
}

}  // namespace

int Script::Int(const std::string& name) { return script.IntVariable(IdOf(program.sym, "int", name)); }

std::string Script::String(const std::string& name) { return script.StringVariable(IdOf(program.sym, "string", name)); }

std::vector<std::string> StartupTrace(const std::string& source) {
  Script s;
  EXPECT_TRUE(s.Load(source)) << source;
  return s.Take();
}

std::vector<std::uint8_t>& FileOf(QuestProgramFiles& f, const std::string& ext) {
  if (ext == ".gen") return f.gen;
  if (ext == ".txt") return f.txt;
  if (ext == ".pht") return f.pht;
  if (ext == ".cht") return f.cht;
  return f.rht;
}

}  // namespace questtest
