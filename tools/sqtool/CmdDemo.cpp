/*
 * Builds a demo folder or writes a contact sheet as a PNG. Both forms share one option loop and
 * then part: build fills a BuildOptions and prints the counts of the returned BuildReport, while
 * sheet renders an image, encodes it in memory and writes the bytes out.
 */
#include <fstream>
#include <ostream>

#include "demo/Builder.h"
#include "demo/Image.h"
#include "sqtool/Commands.h"

namespace sqtool {

namespace {

const char* kDemoUsage =
    "usage: sqtool demo build OUT [--data DIR] [--force] [--verbose]\n"
    "       sqtool demo sheet OUT.png [--data DIR]\n";

}  // namespace

int CmdDemo(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 3 || (args[1] != "build" && args[1] != "sheet")) {
    err << kDemoUsage;
    return 2;
  }
  std::string data;
  bool force = false, verbose = false;
  for (std::size_t i = 3; i < args.size(); ++i) {
    // As the last argument, --data has no value to take and falls through to the unknown option
    // error; so do --force and --verbose under sheet.
    if (args[i] == "--data" && i + 1 < args.size())
      data = args[++i];
    else if (args[i] == "--force" && args[1] == "build")
      force = true;
    else if (args[i] == "--verbose" && args[1] == "build")
      verbose = true;
    else {
      err << "sqtool demo: unknown option '" << args[i] << "'\n" << kDemoUsage;
      return 2;
    }
  }

  // The builder loads its models as the game does: their material ids are
  // the world scene's answer (the game's connection gives it).

  if (args[1] == "build") {
    demo::BuildOptions opt;
    opt.dataDir = data;
    opt.outDir = args[2];
    opt.force = force;
    demo::BuildReport report;
    bool ok = demo::BuildDemoFolder(opt, report);
    // Comes before the result is tested, so a failed build still shows the lines its report holds.
    if (verbose)
      for (const auto& line : report.lines) out << "  " << line << "\n";
    if (!ok) {
      err << "sqtool demo build: " << report.error << "\n";
      return 1;
    }
    out << "demo folder " << args[2] << ": " << report.built << " made, " << report.upToDate << " up to date";
    if (report.removed) out << ", " << report.removed << " removed";
    out << "\n";
    return 0;
  }

  demo::Image sheet;
  std::string error;
  if (!demo::RenderContactSheet(data, sheet, error)) {
    err << "sqtool demo sheet: " << error << "\n";
    return 1;
  }
  std::vector<std::uint8_t> png = demo::EncodePng(sheet);
  std::ofstream file(args[2], std::ios::binary | std::ios::trunc);
  // A stream that did not open fails the write too, so opening needs no test of its own.
  if (png.empty() || !file.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()))) {
    err << "sqtool demo sheet: cannot write " << args[2] << "\n";
    return 1;
  }
  out << "contact sheet " << args[2] << ": " << sheet.width << " x " << sheet.height << "\n";
  return 0;
}

}  // namespace sqtool
