// Which faces an actor shows, by name: the pictures themselves are looked up
// by these names where they are drawn (ui/FacePictures.h), so the actor holds
// no picture. Every name here was checked safe for a path.
#pragma once
#include <string>

struct ActorFace {
  // What saves write and read back ("" for a face a scenario gave).
  std::string SavedName;
  // The portrait and its disabled form ("" none).
  std::string Face;
  // The large portrait ("" none).
  std::string Large;
  // The model whose corpse picture stands for the actor's body ("" none).
  std::string CorpseModel;
};
