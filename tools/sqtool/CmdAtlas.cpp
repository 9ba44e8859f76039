// sqtool atlas FOLDER LIST [--recurse] [--local FILE]: the atlas list of a
// folder's layout pictures. Each ".sqb" picture gives one line to LIST.tgawr
// naming the part of its master picture it shows in this language; a picture
// with no such entry goes to TGAWR.log for a look by hand.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "core/LocalStrings.h"
#include "platform/text/Encoding.h"
#include "sqtool/AtlasList.h"
#include "sqtool/Commands.h"

namespace sqtool {
namespace {

namespace fs = std::filesystem;

// Number of the local string whose text is compared as the language of the entries.
constexpr int kLanguageString = 858;

void AtlasUsage(std::ostream& err) {
  err << "usage: sqtool atlas FOLDER LIST [--recurse] [--local FILE]\n"
         "  appends a line to LIST.tgawr for every .sqb picture of FOLDER (and, with --recurse,\n"
         "  of its subfolders): \"NAME\" MASTER \"MASTER\" X Y W H [NoScale], from the picture's\n"
         "  first entry without a language or in the language of local string 858 (from FILE,\n"
         "  default local.txt); pictures without one are appended to TGAWR.log beside LIST\n";
}

// Letter case is ignored, so "BACK.SQB" counts too.
bool IsLayoutPicture(const fs::path& p) { return plat::text::EqualNoCase(p.extension().string(), ".sqb"); }

// The pictures of the folder, in name order, as paths relative to it.
std::vector<fs::path> Layouts(const fs::path& folder, bool recurse, std::error_code& ec) {
  // A directory walk gives names in no fixed order; the sort makes two runs over the same folder
  // list them alike. If opening the folder or stepping on fails, the loop ends with ec set, and
  // the caller must check it before using the result.
  std::vector<fs::path> found;
  auto take = [&](const fs::directory_entry& e) {
    if (e.is_regular_file(ec) && IsLayoutPicture(e.path())) found.push_back(e.path().lexically_relative(folder));
  };
  if (recurse) {
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) take(*it);
  } else {
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) take(*it);
  }
  std::sort(found.begin(), found.end());
  return found;
}

// The subfolder in front, in the game's own path form.
std::string GamePath(const fs::path& relFolder, const std::string& name) {
  // Folder "ui/menu" and name "back" give "ui\menu\back". A picture directly in the folder gets
  // its bare name, with no separator in front.
  std::string p = relFolder.empty() ? name : relFolder.string() + "/" + name;
  std::replace(p.begin(), p.end(), '/', '\\');
  return p;
}

}  // namespace

int CmdAtlas(const Args& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> words;
  bool recurse = false;
  std::string localPath = "local.txt";
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--recurse") {
      recurse = true;
    } else if (args[i] == "--local" && i + 1 < args.size()) {
      localPath = args[++i];
    } else if (args[i].rfind("--", 0) == 0) {
      AtlasUsage(err);
      return 2;
    } else {
      words.push_back(args[i]);
    }
  }
  if (words.size() != 2) {
    AtlasUsage(err);
    return 2;
  }
  const fs::path folder = words[0], list = words[1];
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    err << "sqtool atlas: " << folder.string() << " is not a folder\n";
    return 1;
  }
  std::string language;
  if (LoadLocalStringsFrom(localPath)) language = GetLocalString(kLanguageString, "");
  LoggedReason();  // a missing file or text leaves the language empty, said below
  out << "language: " << (language.empty() ? "(none: only entries without a language match)" : language) << "\n";

  // The whole walk is done before the list is opened, so a folder that can't be walked leaves no
  // output behind.
  const std::vector<fs::path> pictures = Layouts(folder, recurse, ec);
  if (ec) {
    err << "sqtool atlas: cannot walk " << folder.string() << ": " << ec.message() << "\n";
    return 1;
  }
  // The ending is added to the name and replaces nothing: "ui.v2" becomes "ui.v2.tgawr". When LIST
  // has no folder part, the log goes to the current folder.
  const fs::path listPath = list.string() + ".tgawr", logPath = list.parent_path() / "TGAWR.log";
  // Opened to append, so lines from earlier runs stay and a second run over the same folder adds
  // its lines again. Binary mode keeps each line end a single "\n".
  std::ofstream listFile(listPath, std::ios::binary | std::ios::app);
  std::ofstream logFile;
  if (!listFile) {
    err << "sqtool atlas: cannot write " << listPath.string() << "\n";
    return 1;
  }
  int lines = 0, logged = 0;
  for (const fs::path& rel : pictures) {
    std::ifstream in(folder / rel, std::ios::binary);
    std::vector<std::uint8_t> bytes;
    char chunk[4096];
    // Reading stops once the size limit is passed, so a huge file costs at most the limit plus one
    // chunk of memory. The last read is usually short and gcount gives its true length: 5000 bytes
    // arrive as 4096 and then 904. A file that can't be opened gives no bytes.
    while (in && bytes.size() <= kMaxAtlasListBytes) {
      in.read(chunk, sizeof chunk);
      bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    }
    AtlasEntry e;
    // The subfolder goes in front of both names, as the master is named relative to the picture's
    // own folder. For "ui/back.sqb" with master "sheet" the line starts "ui\back" MASTER
    // "ui\sheet".
    const fs::path sub = rel.parent_path();
    if (ReadAtlasEntry(bytes.data(), bytes.size(), language, e)) {
      char numbers[64];
      std::snprintf(numbers, sizeof numbers, " %d %d %d %d", e.x, e.y, e.width, e.height);
      const std::string line = "\"" + GamePath(sub, rel.stem().string()) + "\" MASTER \"" + GamePath(sub, e.master) +
                               "\"" + numbers + (e.noScale ? " NoScale" : "") + "\n";
      listFile << line;
      out << line;
      ++lines;
    } else {
      // The log is opened at the first picture without an entry, so a run where all have one
      // doesn't create it.
      if (!logFile.is_open()) logFile.open(logPath, std::ios::binary | std::ios::app);
      const std::string path = (folder / rel).string();
      logFile << path << "\n";
      out << "no entry: " << path << "\n";
      ++logged;
    }
    LoggedReason();  // the reader's own warnings about a damaged list
  }
  // Closing writes out what is still buffered, so a full disk may show only now; the streams are
  // tested after it for that reason. The log counts only if something was to be written to it.
  listFile.close();
  if (logFile.is_open()) logFile.close();
  if (!listFile || (logged && !logFile)) {
    err << "sqtool atlas: could not finish writing " << listPath.string() << " or " << logPath.string() << "\n";
    return 1;
  }
  out << lines << " lines to " << listPath.string() << ", " << logged << " pictures to " << logPath.string() << "\n";
  return 0;
}

}  // namespace sqtool
