/*
 * Turns each .qsa file directly inside the quests folder into one build target. Source text is
 * read and hashed during the scan; assembly runs later, in the make function, on the captured copy
 * of that text. An unreadable source stops the scan with an error, while a source that does not
 * assemble fails only when its target is made.
 */
#include "demo/GenQuests.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "demo/BuildSupport.h"
#include "quest/QuestAsm.h"

namespace demo {

namespace fs = std::filesystem;

bool GenerateQuests(GeneratorContext& ctx, std::string& error) {
  const fs::path root = ctx.dataDir / "quests";
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return true;
  std::vector<fs::path> sources;
  for (const auto& e : fs::directory_iterator(root, ec))
    if (e.is_regular_file() && e.path().extension() == ".qsa") sources.push_back(e.path());
  std::sort(sources.begin(), sources.end());
  for (const fs::path& source : sources) {
    std::vector<std::uint8_t> text;
    if (!ReadHost(source, text)) {
      error = "cannot read " + source.string();
      return false;
    }
    // The stem keeps its case, unlike level names, which are upper-cased: "Intro.qsa" gives
    // "quest:Intro".
    const std::string name = source.stem().string();
    Hasher h;
    h.Add(kBuilderVersion);
    h.Add(questasm::kAssemblerVersion);
    h.Add(text);
    ctx.targets.push_back(BuildTarget{
        "quest:" + name, h.Hex(), [name, source, text](std::vector<BuiltFile>& out, std::string& err) {
          questasm::AsmOutput built;
          const std::string src(text.begin(), text.end());
          // Outputs are added only after the whole assembly succeeds, so a failed quest leaves
          // `out` as it was.
          if (!questasm::Assemble(src, source.string(), built, err)) return false;
          const std::string base = "Quests\\QST\\" + name;
          out.push_back(BuiltFile{base + ".gen", built.files.gen, {}});
          out.push_back(BuiltFile{base + ".txt", built.files.txt, {}});
          out.push_back(BuiltFile{base + ".pht", built.files.pht, {}});
          out.push_back(BuiltFile{base + ".cht", built.files.cht, {}});
          out.push_back(BuiltFile{base + ".rht", built.files.rht, {}});
          out.push_back(BuiltFile{base + ".sym", std::vector<std::uint8_t>(built.sym.begin(), built.sym.end()), {}});
          return true;
        }});
  }
  return true;
}

}  // namespace demo
