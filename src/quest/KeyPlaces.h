// Key places: named boxes in the sectors where something happens. A quest
// place tells the scripts when a character enters and leaves it; a shop opens
// its trade screen when a character reaches it. Every tactical frame checks
// which characters of the current sector stand in which places.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/MathTypes.h"

class TextReader;
class TextWriter;
class ZMonster;

enum KeyPlaceType : int { kpShop = 1, kpQuest = 2, kpOther = 3 };

struct KeyPlace {
  int id = 0;
  int active = 0;
  int type = kpOther;
  std::string name;
  std::string stateText;
  bool hasStateText = false;
  int sector = -1;
  Vec3 center{0, 0, 0};
  Vec3 size{0, 0, 0};
  // Whether a point lies in the box (half a unit more on the vertical).
  bool Holds(const Vec3& p) const;
};

// Reads the places of one sector: "Place" blocks up to the first other token.
// Returns how many were read; a damaged block ends the list (logged).
int LoadKeyPlaces(TextReader& r, int sector);
KeyPlace* FindKeyPlace(const char* name);
KeyPlace* FindKeyPlaceById(int id);
const std::vector<std::unique_ptr<KeyPlace>>& KeyPlaces();
// Frees every place, forgets who stands where and clears the actors' CurPlace.
void FreeKeyPlaces();

// The per-frame check of the current sector's places (its events run after it).
void CheckKeyPlaces();
// The places an actor stands in, entered order (the check's memory).
std::vector<const KeyPlace*> PlacesOf(const ZMonster* actor);

// "KeyPlacesStates", per place its name, active flag and state text, "END_KeyPlacesStates".
void SaveKeyPlaceStates(TextWriter& w);
bool LoadKeyPlaceStates(TextReader& r);
