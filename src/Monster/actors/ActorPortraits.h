// What the actor shows of itself on the screen: its portraits and corpse
// picture (through the texture cache, not owned) and the name label over its
// head (a texture of its own, drawn by a label effect).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

class ZMonster;
class Texture;
struct EffItem;

class ActorPortraits {
 public:
  explicit ActorPortraits(ZMonster& actor);
  ActorPortraits(const ActorPortraits&) = delete;
  ActorPortraits& operator=(const ActorPortraits&) = delete;
  ~ActorPortraits();

  // ---- the name label ----
  void RebuildNameLabel();
  // What the label shows: the name, or "CHEATER" for the main character of a
  // cheated game.
  const char* NameLabelText() const;
  void MakeNameLabel(const char* text, std::uint32_t argb);
  void TakeDownNameLabel();
  // The tick's label step: placed over the head, running or suspended.
  void PlaceNameLabel();
  // The selection's: running while selected; a deselected member of the
  // local side keeps his label, suspended.
  void OnSelected();
  void OnDeselected();

  // ---- portraits ----
  void LoadFace(const char* name);
  void LoadLargeFace(const char* name);
  void LoadDummyPicture(const char* name);
  void SetPortraits(Texture* face, Texture* disabled, Texture* large);
  // The corpse picture beside the model's file, when there is one.
  void LoadCorpsePicture(const std::string& modelName);

  // ---- state ----
  // The face's name in the definition ("" for pictures set directly).
  std::string FaceMapName;
  Texture* Face = nullptr;
  Texture* FaceDisabled = nullptr;
  Texture* LargeFace = nullptr;
  Texture* CorpseTexture = nullptr;
  EffItem* NameLabelEffect = nullptr;
  std::unique_ptr<Texture> NameLabelTexture;
  std::unique_ptr<Texture> NameLabelMaster;

 private:
  ZMonster& m_Actor;
};
