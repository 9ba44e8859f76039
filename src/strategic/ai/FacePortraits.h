// A set of face portraits: per entry a model name and its three pictures
// (face, disabled face, large face). Patrols draw theirs from
// "Ini\ActorsBase.ini", read on first use and kept for the run.
#pragma once
#include <string>
#include <vector>

class Texture;
class TextReader;

class FacePortraitSet {
 public:
  struct Entry {
    std::string model;
    Texture* face = nullptr;
    Texture* disabled = nullptr;
    Texture* large = nullptr;
  };
  // "Count" n, n entries of "Model" and a quoted name, "END". A count
  // larger than the entries the file holds keeps the entries read; a name
  // not safe for a path is skipped; logged. False for a damaged file.
  bool Read(TextReader& r, bool loadPictures);
  bool Load(const char* path);
  // The entry of that model (case-insensitive), -1 for none.
  int FindByModel(const char* name) const;
  void Free() { entries.clear(); }
  int Count() const { return int(entries.size()); }

  std::vector<Entry> entries;
};

// "Ini\ActorsBase.ini", loaded on first use.
FacePortraitSet& PatrolPortraits();
void FreeFacePortraits();
