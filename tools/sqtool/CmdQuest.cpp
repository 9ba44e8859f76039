// sqtool quest: the quest assembler and the interpreter without the game.
//   build SRC.qsa OUTBASE         the five program files and OUTBASE.sym
//   dump BASE|GAMEDIR [--tree]    a program in the assembler's form (or its loaded trees)
//   run BASE|GAMEDIR [steps...]   start-up, events, ticks, passes and talks through a recording host
//   state BASE F.qst [--text]     a saved quest state as the program reads it
//   parse "TEXT"                  the condition tree of a text condition
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Random.h"
#include "core/TextReader.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Encoding.h"
#include "quest/QuestAsm.h"
#include "quest/RecordingHost.h"
#include "quest/SExpr.h"
#include "quest/script/ExpressionParser.h"
#include "quest/script/Interpreter.h"
#include "sqtool/Commands.h"

namespace sqtool {
namespace {

namespace fs = std::filesystem;

// Builds, dumps, runs and inspects quest programs from the command line. CmdQuest picks a handler
// by the first word; dump, run and state turn their argument into a base path with QuestBaseOf and
// read the files through ReadProgramOf, and run and state then load them into a QuestInterpreter
// that has a RecordingHost. The symbol text read beside the program feeds SymbolNames and NameOf,
// which put names to variable numbers. Handlers return 2 for bad usage, 1 for input that fails or
// is refused, and 0 otherwise.
void QuestUsage(std::ostream& err) {
  err << "usage: sqtool quest build SRC.qsa OUTBASE\n"
         "       sqtool quest dump BASE|GAMEDIR [--tree]\n"
         "       sqtool quest run BASE|GAMEDIR [--event NAME] [--fire R G] [--tick C N] [--pass] [--talk ROOM]\n"
         "                        [--answer N]... [--result ID=V]... [--seed N] [--load F.qst] [--save F.qst]\n"
         "       sqtool quest state BASE F.qst [--text]\n"
         "       sqtool quest parse \"TEXT\"\n"
         "  BASE is a program's path without extension; a game folder stands for its\n"
         "  Quests\\QST\\QAll_Demo. The form of SRC.qsa is described in docs/quests.md.\n";
}

// Binary mode keeps line ends as they are in the file; only a failed open returns false.
bool ReadText(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), {});
  return true;
}

// A program's base path: as given, or the demo program of a game folder.
std::string QuestBaseOf(const std::string& arg) {
  std::error_code ec;
  // The error_code form makes a path that does not exist count as "no folder" instead of throwing,
  // so a plain base path falls through unchanged.
  if (fs::is_directory(arg, ec)) {
    // The folder is converted to code page 1251 and joined with backslashes before Resolve sees
    // it. The four characters of ".gen" are then cut off again, because callers want the base that
    // all the program files share.
    const fs::path p = plat::fs::Resolve(plat::text::Utf8ToCp1251(arg) + "\\Quests\\QST\\QAll_Demo.gen");
    std::string s = p.string();
    return s.size() > 4 ? s.substr(0, s.size() - 4) : s;
  }
  return arg;
}

// Reads the compiled program at `base`; says why not on `err`.
bool ReadProgramOf(const std::string& base, QuestProgramFiles& files, std::string& sym, std::ostream& err) {
  std::string error;
  if (questasm::ReadProgram(base, files, sym, error)) return true;
  err << "sqtool: " << error << "\n";
  return false;
}

// Names of global variables, objects, object references and lists from the
// symbol file (a procedure's parameters as "procedure.parameter").
std::map<std::pair<std::string, int>, std::string> SymbolNames(const std::string& sym) {
  // Keyed by kind and number together, since the same number can stand for an int in one line and
  // a string in another.
  std::map<std::pair<std::string, int>, std::string> names;
  std::map<int, std::string> procs;
  std::istringstream in(sym);
  std::string line;
  std::vector<std::string> params;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string kind, name;
    int id = 0;
    // Parameter lines wait until the whole text is read, because their names need the procedure's
    // name, which may come later.
    if (line.rfind("param ", 0) == 0) {
      params.push_back(line);
      continue;
    }
    // A line that is not "kind number name" is skipped without an error, so comments or blank
    // lines do no harm.
    if (!(ls >> kind >> id >> name)) continue;
    if (kind == "proc") procs[id] = name;
    names.emplace(std::make_pair(kind, id), name);
  }
  for (const std::string& p : params) {
    std::istringstream ls(p);
    std::string word, kind, name;
    int proc = 0, id = 0;
    // With "proc 3 greet", the line "param 3 int 12 who" names int 12 "greet.who"; without that
    // proc line it becomes "proc3.who". emplace keeps the first entry, so a name already given to
    // int 12 is not replaced.
    if (ls >> word >> proc >> kind >> id >> name)
      names.emplace(std::make_pair(kind, id),
                    (procs.count(proc) ? procs[proc] : "proc" + std::to_string(proc)) + "." + name);
  }
  return names;
}

// A number without a name is shown as its kind and index, for example "int[12]", so a program
// without symbols can still be read.
std::string NameOf(const std::map<std::pair<std::string, int>, std::string>& names, const char* kind, int id) {
  auto it = names.find({kind, id});
  return it != names.end() ? it->second : std::string(kind) + "[" + std::to_string(id) + "]";
}

// A tree on one line: (opcode value "text" children...).
std::string OneLine(const QuestNode* n) {
  // Siblings are handled by the loop and children by recursion, so a null node gives an empty
  // string. A node 5 with value 0 and two children prints as (5 0 (7 1) (7 2)).
  std::string out;
  for (; n; n = n->next) {
    if (!out.empty()) out += ' ';
    out += "(" + std::to_string(n->opcode) + " " + std::to_string(n->value);
    if (n->hasText) out += " " + questasm::QuoteString(n->text);
    if (n->firstChild) out += " " + OneLine(n->firstChild);
    out += ")";
  }
  return out;
}

// A counter at -1 sets no condition and is left out: with 5 in slot 0 and -1 elsewhere the result
// is " T0=5". The text carries its own leading space, so callers add none before it.
std::string Requirements(const std::array<int, kTimerCounters>& r) {
  std::string out;
  for (int i = 0; i < kTimerCounters; ++i)
    if (r[std::size_t(i)] != -1) out += " T" + std::to_string(i) + "=" + std::to_string(r[std::size_t(i)]);
  return out.empty() ? " none" : out;
}

// The interpreter's saved state, readable.
void DescribeState(QuestInterpreter& q, const std::string& sym, std::ostream& out) {
  // Zero integers, empty strings, missing objects, zero references and empty lists are left out
  // below; the table sizes printed first show how many entries there are in all.
  const auto names = SymbolNames(sym);
  out << "tables: " << q.IntCount() << " integers, " << q.StringCount() << " strings, " << q.ObjectCount()
      << " objects, " << q.ObjectRefCount() << " object references, " << q.ListCount() << " lists\n";
  out << "room " << q.CurrentRoom() << ", procedure " << q.CurrentProcedure() << ", rule " << q.CurrentRule() << "\n";
  for (int i = 0; i < q.IntCount(); ++i)
    if (const int v = q.IntVariable(i)) out << "int " << NameOf(names, "int", i) << " = " << v << "\n";
  for (int i = 0; i < q.StringCount(); ++i)
    if (!q.StringVariable(i).empty())
      out << "string " << NameOf(names, "string", i) << " = " << questasm::QuoteString(q.StringVariable(i)) << "\n";
  for (int i = 0; i < q.ObjectCount(); ++i) {
    const ScriptObject* o = q.Object(i);
    if (!o) continue;
    out << "object " << NameOf(names, "object", i) << "\n";
    // Attributes and methods are stored as several chains per object, so two loops are needed to
    // reach them all.
    for (const auto& chain : o->attributes)
      for (const ObjectAttribute& a : chain) {
        out << "  " << a.name << " = ";
        // The reference flag is tested before the string flag, here and for list elements, so an
        // entry with both set prints as a reference.
        if (a.isReference)
          out << "reference " << a.referenceKind << " " << a.intValue;
        else if (a.isString)
          out << questasm::QuoteString(a.stringValue);
        else
          out << a.intValue;
        out << "\n";
      }
    for (const auto& chain : o->methods)
      for (const ObjectMethod& m : chain)
        out << "  method " << m.name << ": word " << m.procedureWord << ", call type " << m.callType << "\n";
  }
  for (int i = 0; i < q.ObjectRefCount(); ++i)
    if (q.ObjectRef(i)) out << "objref " << NameOf(names, "objref", i) << " = " << q.ObjectRef(i) << "\n";
  for (int i = 0; i < q.ListCount(); ++i) {
    const ScriptList* l = q.List(i);
    if (!l || l->elements.empty()) continue;
    out << "list " << NameOf(names, "list", i) << ":";
    for (const ListElement& e : l->elements) {
      if (e.isReference)
        out << " (reference " << e.referenceKind << " " << e.referenceIndex << ")";
      else if (e.isString)
        out << " " << questasm::QuoteString(e.text);
      else
        out << " " << e.value;
    }
    out << "\n";
  }
  for (const ChoiceMemo* m : q.Memos())
    out << "memo " << m->key << ": chose " << m->chosen << ", until" << Requirements(m->requirement) << " "
        << OneLine(m->forget) << "\n";
  // Both task lists share one print loop; the pair supplies the label that tells them apart.
  for (const auto& [what, list] :
       {std::pair<const char*, const std::vector<ScriptTask*>*>{"event task", &q.EventTasks()},
        {"timed task", &q.TimedTasks()}})
    for (const ScriptTask* t : *list)
      out << what << " " << t->id << (t->repeating ? " repeating" : "") << ", count " << t->count << ", needs"
          << Requirements(t->requirement) << "\n  when " << OneLine(t->condition) << "\n  runs " << OneLine(t->body)
          << "\n";
}

int Build(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 4) {
    QuestUsage(err);
    return 2;
  }
  std::string source;
  if (!ReadText(args[2], source)) {
    err << "sqtool: cannot read " << args[2] << "\n";
    return 1;
  }
  questasm::AsmOutput built;
  std::string error;
  // WriteProgram runs only if Assemble succeeded, so a source with errors leaves the output files
  // untouched. Both report through the same `error`.
  if (!questasm::Assemble(source, args[2], built, error) || !questasm::WriteProgram(built, args[3], error)) {
    err << error << "\n";
    return 1;
  }
  // The procedure count takes four bytes of `pht` for each procedure. The rule count is the first
  // two bytes of `cht`, low byte first: 0x2C and 0x01 give 300. A `cht` shorter than that prints
  // 0.
  out << args[3] << ": " << built.files.gen.size() << " bytes of code, " << built.files.pht.size() / 4
      << " procedures, " << (built.files.cht.size() >= 2 ? built.files.cht[0] | built.files.cht[1] << 8 : 0)
      << " rule records\n";
  return 0;
}

// Without --tree the text is made straight from the program files; with it the program is first
// loaded into an interpreter and the trees that result are printed, so a program the loader
// refuses can only fail in that form.
int Dump(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 3 || args.size() > 4 || (args.size() == 4 && args[3] != "--tree")) {
    QuestUsage(err);
    return 2;
  }
  const std::string base = QuestBaseOf(args[2]);
  QuestProgramFiles files;
  std::string sym, error;
  if (!ReadProgramOf(base, files, sym, err)) return 1;
  if (args.size() == 4) {
    QuestInterpreter script;
    // No host is attached here, and the second argument is false where run and state pass true.
    if (!script.LoadQuestProgramFiles(files, false, base)) {
      err << "sqtool: refused: " << script.LoadError() << "\n";
      return 1;
    }
    out << "; enter\n" << PrintQuestTree(script.EnterTree()) << "; leave\n" << PrintQuestTree(script.LeaveTree());
    for (int i = 0; i < script.ProcedureCount(); ++i)
      out << "; procedure " << i << "\n" << PrintQuestTree(script.ProcedureBody(i));
    for (int i = 0; i < script.RuleCount(); ++i) {
      const QuestRule& r = script.Rules()[std::size_t(i)];
      // The last two records have fixed roles: of 10 records, 8 is the start-up and 9 the end of
      // pass. They are tested by position before isGroup is looked at, so the order of these cases
      // matters.
      const char* what = i == script.RuleCount() - 2   ? "start-up"
                         : i == script.RuleCount() - 1 ? "end of pass"
                         : r.isGroup                   ? "group"
                                                       : "rule";
      out << "; record " << i << " (" << what << ", id " << r.id << ", word " << r.word << ")\n";
      out << PrintQuestTree(r.condition, 2);
      // A record whose body is null prints only its heading and condition.
      if (const QuestNode* body = script.RuleBody(i)) out << PrintQuestTree(body);
    }
    return 0;
  }
  std::string text;
  if (!questasm::DumpProgram(files, sym, text, error)) {
    err << "sqtool: " << error << "\n";
    return 1;
  }
  out << text;
  return 0;
}

// The host must stay declared before the script: members are built in this order, the script is
// given the host's address, and on destruction the script goes first while the host still exists.
struct QuestRun {
  questasm::RecordingHost host;
  QuestInterpreter script{&host};
  std::ostream& out;
  explicit QuestRun(std::ostream& o) : out(o) {}
  // Prints what the host has recorded and empties the trace, so each line appears once and under
  // the heading of the step that caused it.
  void Flush() {
    for (const std::string& line : host.trace) out << line << "\n";
    host.trace.clear();
  }
};

// Goes through the arguments twice. The first round collects answers, results and the seed, so
// they are in place before the program loads, wherever they stand on the line. The second carries
// out the steps in the order given, then the variables are printed.
int RunProgram(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 3) {
    QuestUsage(err);
    return 2;
  }
  const std::string base = QuestBaseOf(args[2]);
  QuestProgramFiles files;
  std::string sym;
  if (!ReadProgramOf(base, files, sym, err)) return 1;
  QuestRun run(out);
  // Options that are no steps.
  for (std::size_t i = 3; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--answer" && i + 1 < args.size()) {
      run.host.picks.push_back(std::atoi(args[++i].c_str()));
    } else if (a == "--result" && i + 1 < args.size()) {
      const std::string& r = args[++i];
      // The split is at the first equals sign, so a text value may contain others.
      const std::size_t eq = r.find('=');
      if (eq == std::string::npos) {
        err << "sqtool: --result ID=VALUE\n";
        return 2;
      }
      const std::string v = r.substr(eq + 1);
      // Decides between number and text by the characters used: "7=-5" stores the number -5 for id
      // 7, while "7=yes" and "7=" store text.
      const bool number = !v.empty() && v.find_first_not_of("-0123456789") == std::string::npos;
      run.host.results[std::atoi(r.substr(0, eq).c_str())] =
          number ? ScriptValue(std::atoi(v.c_str())) : ScriptValue(v);
    } else if (a == "--seed" && i + 1 < args.size()) {
      // Seeding happens before the load, so random draws during start-up already follow the given
      // seed.
      SeedRandom(std::uint32_t(std::strtoul(args[++i].c_str(), nullptr, 10)));
    }
  }
  out << "-- start-up\n";
  if (!run.script.LoadQuestProgramFiles(files, true, base)) {
    err << "sqtool: the program is refused: " << run.script.LoadError() << "\n";
    return 1;
  }
  // What start-up recorded is printed now, under its own heading, and not with the first step.
  run.Flush();
  for (std::size_t i = 3; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Checks that `n` values follow the current option, before anything is printed or run for it.
    // A final "--fire 2" has only one value left, so it reports the need for 2 and the command
    // exits with 2.
    auto need = [&](std::size_t n) {
      if (i + n < args.size()) return true;
      err << "sqtool: " << a << " needs " << n << " value(s)\n";
      return false;
    };
    // These were handled in the first round; only their value is stepped over here, or it would be
    // taken for an unknown step.
    if (a == "--answer" || a == "--result" || a == "--seed") {
      ++i;
    } else if (a == "--event") {
      if (!need(1)) return 2;
      out << "-- event " << questasm::QuoteString(args[i + 1]) << "\n";
      run.script.FireNamedEvent(args[++i].c_str());
    } else if (a == "--fire") {
      if (!need(2)) return 2;
      out << "-- fire " << args[i + 1] << " " << args[i + 2] << "\n";
      run.script.FireQuestEvent(std::atoi(args[i + 1].c_str()), std::atoi(args[i + 2].c_str()));
      i += 2;
    } else if (a == "--tick") {
      if (!need(2)) return 2;
      out << "-- tick " << args[i + 1] << " " << args[i + 2] << "\n";
      run.script.FireQuestEventSlot(std::atoi(args[i + 1].c_str()), std::atoi(args[i + 2].c_str()));
      i += 2;
    } else if (a == "--pass") {
      out << "-- pass\n";
      const int r = run.script.RunQuestRules();
      // Flushed here as well as at the end of the loop, so the pass's own lines come before the
      // "ended" line.
      run.Flush();
      out << "-- pass ended " << (r ? "by an unwind" : "after the end-of-pass procedure") << "\n";
    } else if (a == "--talk") {
      if (!need(1)) return 2;
      out << "-- talk " << questasm::QuoteString(args[i + 1]) << "\n";
      // Talking is two steps: the room is displayed, then a pass over the rules follows at once
      // without a separate --pass.
      run.script.DisplayQuestRoom(args[++i].c_str());
      run.script.RunQuestRules();
    } else if (a == "--load") {
      if (!need(1)) return 2;
      std::vector<std::uint8_t> bytes;
      std::ifstream f(args[++i], std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(f), {});
      std::string why;
      out << "-- load " << args[i] << "\n";
      // Only a file that did not open stops the run here; an empty file that opened goes on to
      // LoadScriptState, which decides about it.
      if (!f.good() && bytes.empty()) {
        err << "sqtool: cannot read " << args[i] << "\n";
        return 1;
      }
      // A refused state is printed as part of the run and does not end it: later steps still
      // execute and the exit code is not changed.
      if (!run.script.LoadScriptState(bytes.data(), bytes.size(), &why)) out << "refused: " << why << "\n";
    } else if (a == "--save") {
      if (!need(1)) return 2;
      std::vector<std::uint8_t> bytes;
      run.script.SaveScriptState(bytes);
      std::ofstream f(args[++i], std::ios::binary | std::ios::trunc);
      f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
      out << "-- save " << args[i] << " (" << bytes.size() << " bytes)\n";
      if (!f) {
        err << "sqtool: cannot write " << args[i] << "\n";
        return 1;
      }
    } else {
      QuestUsage(err);
      return 2;
    }
    // Every step that gets this far has its trace printed before the next heading.
    run.Flush();
  }
  out << "-- variables\n";
  const auto names = SymbolNames(sym);
  auto name = [&](const char* kind, int id) { return NameOf(names, kind, id); };
  // Zero integers and empty strings are left out, so a variable missing from this list holds its
  // empty value.
  for (int id = 0; id < run.script.IntCount(); ++id)
    if (const int v = run.script.IntVariable(id)) out << name("int", id) << " = " << v << "\n";
  for (int id = 0; id < run.script.StringCount(); ++id)
    if (const std::string& v = run.script.StringVariable(id); !v.empty())
      out << name("string", id) << " = " << questasm::QuoteString(v) << "\n";
  return 0;
}

// Loads the program first, since a saved state is read into an interpreter that already holds it,
// and then lists the state with names from the symbols. The host's trace is not printed.
int State(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 4 || args.size() > 5 || (args.size() == 5 && args[4] != "--text")) {
    QuestUsage(err);
    return 2;
  }
  const std::string base = QuestBaseOf(args[2]);
  QuestProgramFiles files;
  std::string sym;
  if (!ReadProgramOf(base, files, sym, err)) return 1;
  // Declared before the script, which keeps a pointer to it, so that it is destroyed after the
  // script.
  questasm::RecordingHost host;
  QuestInterpreter script(&host);
  if (!script.LoadQuestProgramFiles(files, true, base)) {
    err << "sqtool: the program is refused: " << script.LoadError() << "\n";
    return 1;
  }
  std::vector<std::uint8_t> bytes;
  std::ifstream f(args[3], std::ios::binary);
  if (!f) {
    err << "sqtool: cannot read " << args[3] << "\n";
    return 1;
  }
  bytes.assign(std::istreambuf_iterator<char>(f), {});
  std::string why;
  bool ok;
  // The argument check above lets a fifth argument through only if it is --text, so the count
  // alone selects the text reader.
  if (args.size() == 5) {
    TextReader r(bytes.data(), bytes.size(), false);
    ok = script.LoadScriptStateText(r, &why);
  } else {
    ok = script.LoadScriptState(bytes.data(), bytes.size(), &why);
  }
  if (!ok) {
    // A refusal is this command's answer about the file, so it goes to `out`, while a file that
    // cannot be opened is reported on `err`; both exit with 1.
    out << "refused: " << why << "\n";
    return 1;
  }
  DescribeState(script, sym, out);
  return 0;
}

int QuestParse(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 3) {
    QuestUsage(err);
    return 2;
  }
  std::string error;
  // The tree belongs to this function and is freed after printing. A null result means the text
  // did not parse, and the message goes to `out` as the answer.
  QuestNode* tree = ParseQuestExpression(args[2].c_str(), &error);
  if (!tree) {
    out << error << "\n";
    return 1;
  }
  out << PrintQuestTree(tree);
  FreeQuestTree(tree);
  return 0;
}

}  // namespace

// The handlers get the full argument list, so their own operands start at args[2] and their size
// checks count the command and subcommand words too: "quest build SRC.qsa OUTBASE" makes four.
int CmdQuest(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 2) {
    QuestUsage(err);
    return 2;
  }
  const std::string& sub = args[1];
  if (sub == "build") return Build(args, out, err);
  if (sub == "dump") return Dump(args, out, err);
  if (sub == "run") return RunProgram(args, out, err);
  if (sub == "state") return State(args, out, err);
  if (sub == "parse") return QuestParse(args, out, err);
  QuestUsage(err);
  return 2;
}

}  // namespace sqtool
