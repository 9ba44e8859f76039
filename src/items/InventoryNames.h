// The names item, pocket and actor files use for numbers, defined in a reader
// before such a file is read: item kinds ("Weapon" 0 ... "Other" 10, "Key"
// 12), pocket-set kinds ("None" 0 ... "InfoScreen" 14) and pocket places
// ("None" 0 ... "AmmoPlace" 74).
#pragma once
#include "game/PocketPlaces.h"

class TextReader;

void DefineItemKinds(TextReader& reader);
void DefinePocketKinds(TextReader& reader);
void DefinePocketPlaces(TextReader& reader);

// The pocket-set kinds by number: the name, or null outside 0..kPocketSetKindNameCount-1.
inline constexpr int kPocketSetKindNameCount = 15;
const char* PocketSetKindName(int kind);
