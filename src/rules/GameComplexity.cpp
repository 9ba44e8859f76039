/*
 * Keeps the difficulty level and its rule flags in two globals and the player's choice in a small
 * file. The fixed levels take their flags from a table, Custom takes them from the file. Each save
 * reads the file first, so that the part it does not change is written back with it.
 */
#include "rules/GameComplexity.h"

#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "platform/fs/FileSystem.h"

int GameComplexity = gcMedium;
int ComplexityFlags[kComplexityFlagCount] = {};

namespace {

// The row is picked by the level, so the order must follow gcEasy to gcHard.
constexpr int kPresets[3][kComplexityFlagCount] = {
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // Easy
    {1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1},  // Medium
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // Hard
};

struct StoredComplexity {
  bool exists = false;
  int level = 0;
  bool hasFlags = false;
  int flags[kComplexityFlagCount] = {};
};

StoredComplexity ReadStored() {
  StoredComplexity s;
  if (!plat::fs::IsFile(kComplexityFile)) return s;
  TextReader reader;
  if (!reader.Open(kComplexityFile, false)) return s;
  s.exists = true;
  s.level = reader.ReadInt();
  int read = 0;
  while (read < kComplexityFlagCount) {
    bool more = !reader.PeekToken().empty();
    reader.Rewind();
    if (!more) break;
    s.flags[read++] = reader.ReadBool() ? 1 : 0;
  }
  // Fewer than eleven flags count as none, so a cut file never gives a mixed set.
  s.hasFlags = read == kComplexityFlagCount;
  if (read > 0 && !s.hasFlags)
    LogMessage(5, "Difficulty: \"%s\" holds %d of the %d custom flags; they are not used", kComplexityFile, read,
               kComplexityFlagCount);
  return s;
}

// Replaces the file as a whole: a failed write leaves the old one.
bool WriteStored(int level, const int* flags) {
  TextWriter writer(kComplexityFile, false, 1024);
  writer.WriteInt(level);
  if (flags)
    for (int i = 0; i < kComplexityFlagCount; ++i) writer.WriteByte(flags[i] != 0 ? 1 : 0);
  bool ok = writer.Close();
  if (!ok) LogMessage(5, "Difficulty: could not write \"%s\"; the old file stays", kComplexityFile);
  return ok;
}

}  // namespace

void SetGameComplexity(int level) {
  if (level < gcEasy || level > gcCustom) {
    LogMessage(5, "Difficulty: level %d does not exist; the difficulty stays %d", level, GameComplexity);
    return;
  }
  GameComplexity = level;
  if (level == gcCustom) {
    // Without a full set in the file the flags of the former level stay: from Easy to Custom all
    // eleven remain 1.
    LoadCustomComplexity();
    return;
  }
  for (int i = 0; i < kComplexityFlagCount; ++i) ComplexityFlags[i] = kPresets[level][i];
}

int LoadGameComplexity() {
  StoredComplexity s = ReadStored();
  if (!s.exists) return gcMedium;
  if (s.level < gcEasy || s.level > gcCustom) {
    LogMessage(5, "Difficulty: \"%s\" holds the level %d; Medium is used", kComplexityFile, s.level);
    return gcMedium;
  }
  return s.level;
}

bool LoadCustomComplexity() {
  StoredComplexity s = ReadStored();
  if (!s.hasFlags) return false;
  for (int i = 0; i < kComplexityFlagCount; ++i) ComplexityFlags[i] = s.flags[i];
  return true;
}

// Only the file changes, not the level in play. The level is not checked here; LoadGameComplexity
// turns an unknown one into Medium.
bool SaveGameComplexity(int level) {
  StoredComplexity s = ReadStored();
  return WriteStored(level, s.hasFlags ? s.flags : nullptr);
}

bool SaveCustomComplexity() {
  StoredComplexity s = ReadStored();
  return WriteStored(s.exists ? s.level : 0, ComplexityFlags);
}
