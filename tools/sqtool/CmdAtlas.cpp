// sqtool atlas: the picture atlas list of a folder: for each "*.sqb"
// sub-picture description, the entry of the game's language as a line of
// LIST.tgawr; a description without one is named in TGAWR.log.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "core/LocalStrings.h"
#include "core/TextReader.h"
#include "sqtool/Commands.h"

namespace sqtool {

namespace {

namespace fs = std::filesystem;

int AtlasUsage(std::ostream& err) {
  err << "usage: sqtool atlas FOLDER LIST [--recurse] [--language NAME]\n"
         "  Appends a line to LIST.tgawr for every *.sqb of FOLDER (and its subfolders with --recurse): the\n"
         "  first entry without a language or of the language (local string 858 unless --language); a\n"
         "  description without such an entry is appended to TGAWR.log in the current folder.\n";
  return 2;
}

bool IsSqb(const fs::path& p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext == ".sqb";
}

std::string Unquoted(std::string s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

// The description's line for the language, or "" when it has none.
std::string AtlasLine(const fs::path& file, const std::string& prefix, const std::string& language) {
  TextReader r(file.string(), false);
  if (r.Failed()) return "";
  while (!r.AtEnd()) {
    if (r.IsKeyword("Resolution", true) || !r.IsKeyword("MasterName", true)) return "";
    const std::string master = r.ReadQuoted();
    int v[4] = {};
    const char* keys[4] = {"StartX", "StartY", "Width", "Height"};
    for (int i = 0; i < 4; ++i) {
      if (!r.IsKeyword(keys[i], true)) return "";
      v[i] = r.ReadInt();
    }
    if (r.Failed() || r.IsKeyword("SetSizeX", false) || r.IsKeyword("DisableAutoScale", false)) return "";
    bool scale = false;
    if (r.IsKeyword("Scale", true)) {
      r.ReadFloat();
      scale = true;
    } else if (r.IsKeyword("ScaleX", true)) {
      r.ReadFloat();
      if (r.IsKeyword("ScaleY", true)) r.ReadFloat();
    }
    std::string lang;
    if (r.IsKeyword("Language", true)) lang = Unquoted(r.ReadToken());
    if (r.Failed()) return "";
    if (lang.empty() || lang == language) {
      char numbers[64];
      std::snprintf(numbers, sizeof numbers, " %d %d %d %d", v[0], v[1], v[2], v[3]);
      return "\"" + prefix + file.stem().string() + "\" MASTER \"" + prefix + master + "\"" + numbers +
             (scale ? " NoScale" : "");
    }
  }
  return "";
}

}  // namespace

int CmdAtlas(const Args& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> words;
  bool recurse = false;
  std::string language = GetLocalString(858, "");
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--recurse")
      recurse = true;
    else if (args[i] == "--language" && i + 1 < args.size())
      language = args[++i];
    else if (!args[i].empty() && args[i][0] != '-')
      words.push_back(args[i]);
    else
      return AtlasUsage(err);
  }
  if (words.size() != 2) return AtlasUsage(err);
  const fs::path folder = words[0];
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    err << "atlas: " << folder.string() << " is not a folder\n";
    return 1;
  }
  std::vector<fs::path> files;
  if (recurse) {
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (it->is_regular_file(ec) && IsSqb(it->path())) files.push_back(it->path());
  } else {
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
      if (it->is_regular_file(ec) && IsSqb(it->path())) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  std::ofstream list(words[1] + ".tgawr", std::ios::app);
  std::ofstream log("TGAWR.log", std::ios::app);
  if (!list || !log) {
    err << "atlas: cannot write " << words[1] << ".tgawr or TGAWR.log\n";
    return 1;
  }
  int lines = 0, logged = 0;
  for (const fs::path& file : files) {
    std::string prefix;
    if (recurse) {
      const fs::path sub = file.parent_path().lexically_relative(folder);
      if (!sub.empty() && sub != ".") {
        prefix = sub.string();
        std::replace(prefix.begin(), prefix.end(), '/', '\\');
        prefix += "\\";
      }
    }
    const std::string line = AtlasLine(file, prefix, language);
    if (line.empty()) {
      log << file.string() << "\n";
      ++logged;
    } else {
      list << line << "\n";
      ++lines;
    }
  }
  out << lines << " lines to " << words[1] << ".tgawr, " << logged << " to TGAWR.log\n";
  return 0;
}

}  // namespace sqtool
