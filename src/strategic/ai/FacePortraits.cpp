/*
 * Reads lists of portrait names, loads three pictures for each, and keeps one shared set for
 * patrols. PatrolPortraits loads that set on first use, and FreeFacePortraits empties it so that
 * the next call reads the file again. The entries hold plain texture pointers, and clearing them
 * deletes no texture.
 */
#include "strategic/ai/FacePortraits.h"

#include <strings.h>

#include "Monster/actors/ActorDefs.h"
#include "Monster/actors/ActorPictures.h"
#include "core/Log.h"
#include "core/TextReader.h"

namespace {
// More than any portrait folder holds; a larger count is damage.
constexpr int kMaxPortraits = 1000;
FacePortraitSet g_patrolPortraits;
bool g_patrolPortraitsRead = false;
}  // namespace

bool FacePortraitSet::Read(TextReader& r, bool loadPictures) {
  entries.clear();
  r.DefineInt("Male", 1);
  r.DefineInt("Female", 0);
  r.SkipKeyword("Count");
  const int n = r.ReadInt();
  if (n < 0 || n > kMaxPortraits) {
    LogMessage(5, "Portrait set: count %d refused", n);
    return false;
  }
  for (int i = 0; i < n; ++i) {
    if (!r.IsKeyword("Model", true)) {
      LogMessage(4, "Portrait set: %d of %d portraits found", i, n);
      return false;
    }
    Entry e;
    e.model = r.ReadQuoted();
    // A skipped name still uses up one of the n, so Count() can be smaller than the count in the
    // file.
    if (!IsSafeDataName(e.model.c_str(), "Portrait")) continue;
    if (loadPictures) {
      e.face = LoadActorPicture(("bmp\\HUD\\Faces\\" + e.model + ".sqb").c_str());
      e.disabled = LoadActorPicture(("bmp\\HUD\\Faces\\" + e.model + "_Disabled.sqb").c_str());
      e.large = LoadActorPicture(("bmp\\HUD\\LargeFaces\\" + e.model + "_big.sqb").c_str());
    }
    entries.push_back(std::move(e));
  }
  return true;
}

bool FacePortraitSet::Load(const char* path) {
  TextReader r;
  if (!r.Open(path, true)) {
    LogMessage(5, "Portrait set \"%s\" cannot be read", path);
    entries.clear();
    return false;
  }
  return Read(r, true);
}

int FacePortraitSet::FindByModel(const char* name) const {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (name && strcasecmp(entries[i].model.c_str(), name) == 0) return int(i);
  return -1;
}

FacePortraitSet& PatrolPortraits() {
  if (!g_patrolPortraitsRead) {
    // Set before loading, so a file that cannot be read is tried and logged once, not at every
    // call.
    g_patrolPortraitsRead = true;
    g_patrolPortraits.Load("Ini\\ActorsBase.ini");
  }
  return g_patrolPortraits;
}

void FreeFacePortraits() {
  g_patrolPortraits.Free();
  g_patrolPortraitsRead = false;
}
