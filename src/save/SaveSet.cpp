/*
 * Puts the files of one save on the disk through a journal, and finishes or clears away what a
 * stopped commit left behind. Adding files, drops and the description only collects them in
 * memory; Commit then writes temporaries, the journal and the final names, in that order.
 * RecoverSaveFolder replays the same steps from the journal's text, so FormatSaveJournal and
 * ParseSaveJournal must change together. The parser checks every path against the folder, because
 * its steps rename and delete files.
 */
#include "save/SaveSet.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

#include "core/Log.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Encoding.h"

namespace {

constexpr std::string_view kJournalHead = "SQ save journal 1";
constexpr std::string_view kJournalEnd = "end";
constexpr std::string_view kJournalExt = ".journal";

// Each later step runs even after a failure, since `ok` stands on the right of the &&: the file is
// closed on every path. The flush must precede fsync, which knows nothing of bytes still in the
// stdio buffer.
bool WriteSyncedSaveFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  FILE* f = plat::fs::Open(path, "wb");
  if (!f) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fflush(f) == 0 && ok;
  ok = ::fsync(::fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

bool SyncExistingSaveFile(const std::string& path) {
  // "rb+" because the caller has already filled this file: "wb" would empty it before the sync.
  FILE* f = plat::fs::Open(path, "rb+");
  if (!f) return false;
  const bool ok = ::fsync(::fileno(f)) == 0;
  return std::fclose(f) == 0 && ok;
}

bool IsSlash(char c) { return c == '\\' || c == '/'; }

// Case-insensitive, either slash.
bool SamePathPrefix(std::string_view path, std::string_view prefix) {
  if (path.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char a = path[i], b = prefix[i];
    if (IsSlash(a) && IsSlash(b)) continue;
    if (plat::text::AsciiLower(a) != plat::text::AsciiLower(b)) return false;
  }
  // Only the prefix's length is compared, so "Saves2\a" matches "Saves"; IsJournalPathInFolder
  // therefore asks for a slash right after it.
  return true;
}

// The path stands in the folder or its "Shots" folder, names a file and
// holds no parent or empty step.
bool IsJournalPathInFolder(std::string_view path, std::string_view folder) {
  while (!folder.empty() && IsSlash(folder.back())) folder.remove_suffix(1);
  // The path needs at least one character after the folder and its slash: "Saves\" has 6, which is
  // 5 + 1, and is refused. An empty folder accepts nothing.
  if (folder.empty() || !SamePathPrefix(path, folder) || path.size() <= folder.size() + 1 ||
      !IsSlash(path[folder.size()]))
    return false;
  std::string_view rest = path.substr(folder.size() + 1);
  std::vector<std::string_view> steps;
  for (;;) {
    std::size_t cut = 0;
    while (cut < rest.size() && !IsSlash(rest[cut])) ++cut;
    const std::string_view step = rest.substr(0, cut);
    // A doubled slash gives an empty step, and so does a trailing one: after "a\" nothing is left
    // for the next turn.
    if (step.empty() || step == "." || step == "..") return false;
    for (char c : step)
      if (static_cast<unsigned char>(c) < 0x20) return false;
    steps.push_back(step);
    if (cut == rest.size()) break;
    rest.remove_prefix(cut + 1);
  }
  if (steps.size() == 1) return true;
  // With the length fixed at 5 the prefix test becomes an equality, so "Shots2" does not pass.
  return steps.size() == 2 && steps[0].size() == 5 && SamePathPrefix(steps[0], "shots");
}

std::string_view FileNameOf(std::string_view path) {
  std::size_t i = path.size();
  while (i > 0 && !IsSlash(path[i - 1])) --i;
  return path.substr(i);
}

}  // namespace

bool IsSaveTemporaryName(std::string_view name) {
  // The accepted form is a non-empty name, ".tmp", digits, "_", digits and perhaps ".qst", as in
  // "a.sav.tmp12_3". The last ".tmp" is taken, so the target's own name may contain one too.
  const std::size_t at = name.rfind(".tmp");
  if (at == std::string_view::npos || at == 0) return false;
  std::string_view rest = name.substr(at + 4);
  // Takes the leading digits off `rest` and tells whether there was at least one.
  auto digits = [&rest]() {
    std::size_t n = 0;
    while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
    rest.remove_prefix(n);
    return n > 0;
  };
  if (!digits() || rest.empty() || rest[0] != '_') return false;
  rest.remove_prefix(1);
  if (!digits()) return false;
  return rest.empty() || rest == ".qst";
}

std::string FormatSaveJournal(const SaveJournal& journal) {
  // One step a line: "D", tab, target for a deletion, or "R", tab, temporary, tab, target for a
  // rename. Nothing is escaped, so a path with a tab or line break would not read back.
  std::string text(kJournalHead);
  text += '\n';
  for (const SaveJournalStep& s : journal.steps) {
    if (s.temp.empty()) {
      text += "D\t" + s.target + '\n';
    } else {
      text += "R\t" + s.temp + '\t' + s.target + '\n';
    }
  }
  text += kJournalEnd;
  text += '\n';
  return text;
}

bool ParseSaveJournal(std::string_view text, std::string_view folder, SaveJournal& out) {
  // On false `out` may still hold the steps read before the bad line, so it is to be used only on
  // true.
  out.steps.clear();
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    if (nl == std::string_view::npos) return false;  // every line ends, the last one too
    lines.push_back(text.substr(0, nl));
    text.remove_prefix(nl + 1);
  }
  // The end line shows that the text is whole: a journal cut off at a line break still lacks it.
  if (lines.size() < 2 || lines.front() != kJournalHead || lines.back() != kJournalEnd) return false;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    std::string_view line = lines[i];
    SaveJournalStep step;
    if (line.substr(0, 2) == "D\t") {
      step.target.assign(line.substr(2));
    } else if (line.substr(0, 2) == "R\t") {
      line.remove_prefix(2);
      // The first tab divides the two paths; a further one stays in the target and gets the line
      // refused below.
      const std::size_t tab = line.find('\t');
      if (tab == std::string_view::npos) return false;
      step.temp.assign(line.substr(0, tab));
      step.target.assign(line.substr(tab + 1));
      // The temporary is the target's own: its name and a temporary ending.
      if (step.temp.size() <= step.target.size() || step.temp.compare(0, step.target.size(), step.target) != 0 ||
          !IsSaveTemporaryName(FileNameOf(step.temp)) || !IsJournalPathInFolder(step.temp, folder))
        return false;
    } else {
      return false;
    }
    if (step.target.find('\t') != std::string::npos || !IsJournalPathInFolder(step.target, folder)) return false;
    out.steps.push_back(std::move(step));
  }
  // A journal without steps is refused as well; Commit always records at least the description's
  // rename.
  return !out.steps.empty();
}

SaveSet::SaveSet(std::string descriptionPath) : descriptionPath_(std::move(descriptionPath)) {
  // The ending is added to the full name, "a.dsc" giving "a.dsc.journal", which puts the journal
  // in the folder where RecoverSaveFolder searches.
  journal_ = descriptionPath_ + std::string(kJournalExt);
}

// The returned reference points into files_, so the next file added may invalidate it.
SaveSetFile& SaveSet::Add(std::string target, std::vector<std::uint8_t> bytes) {
  SaveSetFile file;
  file.target = std::move(target);
  file.bytes = std::move(bytes);
  file.temp = plat::fs::TempNameFor(file.target);
  files_.push_back(std::move(file));
  return files_.back();
}

// The extra ending is one that IsSaveTemporaryName accepts; without that the journal's parser
// would refuse the file's rename.
std::string SaveSet::CallerTempFor(const std::string& target) { return plat::fs::TempNameFor(target) + ".qst"; }

// Nothing is checked here: the temporary must exist by the time Commit runs, or the commit fails.
void SaveSet::AddWrittenFile(std::string target, std::string temp) {
  SaveSetFile file;
  file.target = std::move(target);
  file.writtenByCaller = true;
  file.temp = std::move(temp);
  files_.push_back(std::move(file));
}

// For failures before the journal stands only. After that point the temporaries hold the new save,
// and the journal still needs them.
void SaveSet::DeleteTemporaries() {
  for (const SaveSetFile& f : files_)
    if (plat::fs::Exists(f.temp)) plat::fs::Remove(f.temp);
  if (!descriptionTemp_.empty() && plat::fs::Exists(descriptionTemp_)) plat::fs::Remove(descriptionTemp_);
}

bool SaveSet::Commit(SaveSetStep stopAfter) {
  bytes_ = 0;
  // 1. Temporaries, each synced.
  for (SaveSetFile& f : files_) {
    bool ok;
    if (f.writtenByCaller) {
      ok = plat::fs::Exists(f.temp) && SyncExistingSaveFile(f.temp);
      if (ok) bytes_ += plat::fs::FileSize(f.temp).value_or(0);
    } else {
      ok = WriteSyncedSaveFile(f.temp, f.bytes);
      bytes_ += f.bytes.size();
    }
    if (!ok) {
      LogMessage(5, "Save \"%s\": \"%s\" could not be written; the old save is kept", descriptionPath_.c_str(),
                 f.target.c_str());
      DeleteTemporaries();
      return false;
    }
  }
  // Kept in a member before the write starts, so that DeleteTemporaries also finds a half-written
  // description.
  descriptionTemp_ = plat::fs::TempNameFor(descriptionPath_);
  if (!WriteSyncedSaveFile(descriptionTemp_, description_)) {
    LogMessage(5, "Save \"%s\": the description could not be written; the old save is kept", descriptionPath_.c_str());
    DeleteTemporaries();
    return false;
  }
  bytes_ += description_.size();
  if (stopAfter == SaveSetStep::kTemporaries) return true;

  // 2. The journal: once it stands, the new set is the save.
  SaveJournal journal;
  // Two files and one drop give four steps: two renames, the deletion, then the description's
  // rename. FinishSaveJournal follows the same order.
  for (const SaveSetFile& f : files_) journal.steps.push_back({f.temp, f.target});
  for (const std::string& d : drops_) journal.steps.push_back({std::string(), d});
  journal.steps.push_back({descriptionTemp_, descriptionPath_});
  const std::string text = FormatSaveJournal(journal);
  // No target has been touched up to here, so a failure costs only the temporaries.
  if (!plat::fs::WriteAtomic(journal_, text.data(), text.size())) {
    LogMessage(5, "Save \"%s\": the journal could not be written; the old save is kept", descriptionPath_.c_str());
    DeleteTemporaries();
    return false;
  }
  if (stopAfter == SaveSetStep::kJournal) return true;

  // 3. The renames and deletions in journal order, the description last.
  bool ok = true;
  for (std::size_t i = 0; i < journal.steps.size(); ++i) {
    const SaveJournalStep& s = journal.steps[i];
    const bool last = i + 1 == journal.steps.size();
    // Stops just before the description's step; `ok` is still true here, as any failed step has
    // already returned.
    if (last && stopAfter == SaveSetStep::kRenamed) return ok;
    if (s.temp.empty()) {
      // A target that is already missing counts as deleted.
      if (plat::fs::Exists(s.target) && !plat::fs::Remove(s.target)) ok = false;
    } else if (!plat::fs::ReplaceFile(s.temp, s.target)) {
      ok = false;
    }
    // Unlike the failures above, this one comes after the commit point, so the temporaries are not
    // deleted.
    if (!ok) {
      // The journal stays: the next listing or load finishes the set.
      LogMessage(5, "Save \"%s\": \"%s\" could not be put in place", descriptionPath_.c_str(), s.target.c_str());
      return false;
    }
  }
  if (stopAfter == SaveSetStep::kDescription) return true;
  // Goes only after every step has succeeded: without it, a kill between two renames would leave a
  // mixed set that nothing could finish.
  plat::fs::Remove(journal_);
  plat::fs::SyncFolderOf(journal_);
  return true;
}

namespace {

void FinishSaveJournal(const std::string& path, std::string_view folder) {
  std::vector<std::uint8_t> bytes;
  SaveJournal journal;
  if (!plat::fs::ReadWhole(path, bytes) ||
      !ParseSaveJournal(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), folder, journal)) {
    LogMessage(5, "Save journal \"%s\" is damaged; dropped (the old save stays)", path.c_str());
    plat::fs::Remove(path);
    return;
  }
  int done = 0;
  // The replay may start with part of the set already in place: a rename whose temporary is gone
  // is taken as done, and a deletion whose target is gone needs nothing.
  for (const SaveJournalStep& s : journal.steps) {
    if (s.temp.empty()) {
      if (plat::fs::Exists(s.target)) plat::fs::Remove(s.target);
    } else if (plat::fs::Exists(s.temp)) {
      if (!plat::fs::ReplaceFile(s.temp, s.target)) {
        LogMessage(5, "Save journal \"%s\": \"%s\" could not be put in place; kept for later", path.c_str(),
                   s.target.c_str());
        return;
      }
      // Counts the renames made in this run, not deletions or steps found already done.
      ++done;
    }
  }
  plat::fs::Remove(path);
  plat::fs::SyncFolderOf(path);
  LogMessage(4, "Save journal \"%s\" finished (%d files put in place)", path.c_str(), done);
}

std::string JoinSavePath(std::string_view folder, std::string_view name) {
  std::string p(folder);
  if (!p.empty() && !IsSlash(p.back())) p += '\\';
  p += name;
  return p;
}

}  // namespace

int RecoverSaveFolder(std::string_view folder) {
  plat::fs::InvalidateCache();
  int finished = 0;
  // Journals come before the sweep below, which goes by name alone and would delete temporaries
  // that a journal has yet to rename.
  for (const plat::fs::FoundEntry& e : plat::fs::Find(JoinSavePath(folder, "*.journal"))) {
    if (e.folder || IsSaveTemporaryName(e.name)) continue;
    FinishSaveJournal(JoinSavePath(folder, e.name), folder);
    ++finished;
  }
  // Whatever temporary is left belongs to no journal: a set that never reached its commit point.
  for (const std::string& sub : {std::string(folder), JoinSavePath(folder, "Shots")}) {
    for (const plat::fs::FoundEntry& e : plat::fs::Find(JoinSavePath(sub, "*.tmp*"))) {
      // The search pattern is wider than the temporaries' form: a file such as "a.tmp" matches it
      // but is left alone here.
      if (e.folder || !IsSaveTemporaryName(e.name)) continue;
      // A temporary of this very process may belong to a commit running in
      // another thread; the game saves on its main thread only.
      plat::fs::Remove(JoinSavePath(sub, e.name));
    }
  }
  plat::fs::InvalidateCache();
  return finished;
}
