// The files of one save go to the disk as one set: each is written to a
// temporary beside its target and synced; a journal naming the renames is
// then written (the commit point); the renames follow, the description file
// last, so an unfinished set is never listed; the journal is deleted last.
// Whoever lists or loads saves, and the game at start-up, first finishes a
// journal it finds and deletes orphan temporaries: a kill at any moment
// leaves the old set or the new one, whole.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SaveSetFile {
  std::string target;               // game path
  std::vector<std::uint8_t> bytes;  // as they go to the disk (scrambled already)
  // Written by the caller into `temp` (the quest-state file): bytes unused.
  bool writtenByCaller = false;
  std::string temp;  // filled by SaveSet::Commit for each file
};

// Where Commit stands, for tests that stop a commit on the way.
enum class SaveSetStep : int {
  kTemporaries = 1,  // every temporary written and synced
  kJournal = 2,      // the journal stands: the commit point
  kRenamed = 3,      // every file but the description renamed
  kDescription = 4,  // the description renamed: the set is listed
  kDone = 5,         // the journal deleted
};

class SaveSet {
 public:
  // The description file (renamed last) and the save itself are required.
  explicit SaveSet(std::string descriptionPath);
  // A file of the set. Add order is rename order; the description comes last anyway.
  SaveSetFile& Add(std::string target, std::vector<std::uint8_t> bytes);
  // A file the caller writes itself into a temporary named first
  // (CallerTempFor); a writer that ends up writing nothing adds nothing.
  static std::string CallerTempFor(const std::string& target);
  void AddWrittenFile(std::string target, std::string temp);
  // Old files of the set that the new set has not (a missing thumbnail or
  // quest-state file): deleted in the same commit.
  void Drop(std::string target) { drops_.push_back(std::move(target)); }
  // Sets the description's bytes.
  void SetDescription(std::vector<std::uint8_t> bytes) { description_ = std::move(bytes); }

  // Writes the set; false (with a log line) when any file could not be
  // written or renamed before the commit point: the old set stays, every
  // temporary is deleted. stopAfter ends the commit early (tests of a kill).
  bool Commit(SaveSetStep stopAfter = SaveSetStep::kDone);
  // The bytes written, every file together.
  std::uint64_t Bytes() const { return bytes_; }
  const std::vector<SaveSetFile>& Files() const { return files_; }

 private:
  void DeleteTemporaries();

  std::string descriptionPath_;
  std::vector<std::uint8_t> description_;
  std::vector<SaveSetFile> files_;
  std::vector<std::string> drops_;
  std::string descriptionTemp_;
  std::string journal_;
  std::uint64_t bytes_ = 0;
};

// The journal's text for renames (temporary, target) and deletions; the
// reader refuses anything else (a damaged journal is dropped, never obeyed).
struct SaveJournalStep {
  std::string temp;  // empty: delete the target
  std::string target;
};
struct SaveJournal {
  std::vector<SaveJournalStep> steps;  // in the order they run
};
std::string FormatSaveJournal(const SaveJournal& journal);
// False for a journal that is not whole or names a path outside the
// journal's folder, a temporary that is not its target's, or a parent step.
bool ParseSaveJournal(std::string_view text, std::string_view folder, SaveJournal& out);

// Finishes every journal in the folder (and its "Shots" folder) and deletes
// orphan temporaries of the save files. Returns the journals finished.
int RecoverSaveFolder(std::string_view folder);
// Whether the name is one of the temporaries a save set writes.
bool IsSaveTemporaryName(std::string_view name);
