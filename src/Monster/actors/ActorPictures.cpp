#include "Monster/actors/ActorPictures.h"

#include <string>

#include "Monster/actors/ActorDefs.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorPortraits.h"
#include "Monster/actors/ZMonster.h"
#include "items/ItemDefs.h"
#include "packages/Package.h"
#include "render/Overlay2D.h"
#include "render/Texture.h"
#include "render/TextureFont.h"
#include "rules/Cheats.h"

namespace {
// Actor name labels are drawn in this font and colour.
constexpr int kLabelFont = 10;
constexpr std::uint32_t kNameLabelColour = 0xFFFFFF00u;
// The label floats this far above the top of the collision box when made,
// and this far above the head point while it follows the actor.
constexpr float kNameLabelLift = 0.33f;
constexpr float kNameLabelHeadLift = 0.375f;
}  // namespace

Texture* LoadActorPicture(const char* path) { return path ? LoadTexture(path, {}, true, -1) : nullptr; }

Texture* MakeTextLabel(const char* text, std::uint32_t argb, Texture** master) {
  if (master) *master = nullptr;
  if (!text) return nullptr;
  const int w = GetTextWidth(text, kLabelFont) + 2;
  const int h = GetTextHeight(text, kLabelFont) + 2;
  Texture* blank = Texture::CreateBlank(LabelTextureEdge(w), LabelTextureEdge(h), 1);
  if (!blank) return nullptr;
  RenderTextToTexture(1, 1, text, argb, blank, kLabelFont);
  if (master) *master = blank;
  return Texture::CreateSubPicture(blank, 0, float(w), 0, float(h));
}

void DrawPictureRows(Texture* picture, float top, float bottom, float x, float y, float width, float yScale) {
  if (!picture || bottom <= top || picture->displayWidth <= 0) return;
  const TexRect rect{0, picture->displayWidth, top, bottom};
  DrawSpriteUV(picture, rect, x, y, width / picture->displayWidth, yScale);
}

Texture* HealthBarPicture(int which) {
  ItemDefTable& t = ItemDefs();
  return which == 0 ? t.healthColPicture : which == 1 ? t.woundColPicture : t.energyColPicture;
}

float PictureRows(const Texture* picture) { return picture ? picture->displayHeight : 0.0f; }

// ---- the actor's portraits and name label ----

ActorPortraits::ActorPortraits(ZMonster& actor) : m_Actor(actor) {}

ActorPortraits::~ActorPortraits() {
  if (NameLabelEffect) TakeDownNameLabel();
}

void ActorPortraits::TakeDownNameLabel() {
  ActorHooks& h = ActorNeighbours();
  if (NameLabelEffect && h.IsEffectAlive(NameLabelEffect)) h.DestroyEffect(NameLabelEffect);
  NameLabelEffect = nullptr;
  NameLabelTexture.reset();
  NameLabelMaster.reset();
}

void ActorPortraits::RebuildNameLabel() {
  const ZMonster& a = m_Actor;
  const bool qualifies = a.Name && (a.m_Identity.QuestSide == ZMonster::kFirstQuestSide || a.IsOnLocalSide());
  // A label stays only while its actor qualifies: one that left the player's
  // side takes its label down instead of leaving it drawn.
  TakeDownNameLabel();
  if (!qualifies) return;
  MakeNameLabel(NameLabelText(), kNameLabelColour);
}

const char* ActorPortraits::NameLabelText() const {
  return Cheats().used && m_Actor.GUMID == 0 ? "CHEATER" : m_Actor.Name;
}

void ActorPortraits::MakeNameLabel(const char* text, std::uint32_t argb) {
  ActorHooks& h = ActorNeighbours();
  TakeDownNameLabel();
  Texture* master = nullptr;
  NameLabelTexture.reset(MakeTextLabel(text, argb, &master));
  NameLabelMaster.reset(master);
  if (!NameLabelTexture) return;
  const BoundBox* box = m_Actor.GetCollisionBox();
  const Vec3 anchor = m_Actor.m_Position + Vec3(0, box->max.y + kNameLabelLift, 0);
  NameLabelEffect = h.SpawnLabelEffect(anchor, NameLabelTexture.get(), &m_Actor);
}

void ActorPortraits::PlaceNameLabel() {
  ActorHooks& h = ActorNeighbours();
  if (!NameLabelEffect) return;
  if (!h.IsEffectAlive(NameLabelEffect)) {
    NameLabelEffect = nullptr;
    return;
  }
  const Vec3& at = m_Actor.m_Position;
  h.SetEffectPosition(NameLabelEffect, {at.x, m_Actor.GetHeadHeight() + kNameLabelHeadLift, at.z});
  const bool show = m_Actor.IsOnLocalSide() ? m_Actor.Selected != 0 : m_Actor.IsVisible();
  h.SetEffectRunning(NameLabelEffect, show);
}

void ActorPortraits::OnSelected() {
  if (NameLabelEffect) ActorNeighbours().SetEffectRunning(NameLabelEffect, true);
}

void ActorPortraits::OnDeselected() {
  ActorHooks& h = ActorNeighbours();
  if (NameLabelTexture) {
    if (!NameLabelEffect || !h.IsEffectAlive(NameLabelEffect)) {
      const Vec3 anchor = m_Actor.m_Position + Vec3(0, m_Actor.GetCollisionBox()->max.y + kNameLabelLift, 0);
      NameLabelEffect = h.SpawnLabelEffect(anchor, NameLabelTexture.get(), &m_Actor);
    }
    if (NameLabelEffect) h.SetEffectRunning(NameLabelEffect, false);
  } else if (m_Actor.IsOnLocalSide()) {
    RebuildNameLabel();
  }
}

void ActorPortraits::LoadFace(const char* name) {
  FaceMapName = name ? name : "";
  Face = FaceDisabled = nullptr;
  if (!IsSafeDataName(name, "Portrait")) return;
  Face = LoadActorPicture((std::string("bmp\\hud\\faces\\") + name + ".sqb").c_str());
  FaceDisabled = LoadActorPicture((std::string("bmp\\hud\\faces\\") + name + "_Disabled.sqb").c_str());
}

void ActorPortraits::LoadLargeFace(const char* name) {
  LargeFace = nullptr;
  if (!IsSafeDataName(name, "Large portrait")) return;
  LargeFace = LoadActorPicture((std::string("bmp\\hud\\LargeFaces\\") + name + "_big.sqb").c_str());
}

void ActorPortraits::LoadDummyPicture(const char* name) {
  if (!m_Actor.Inventory || !IsSafeDataName(name, "Doll picture")) return;
  ActorNeighbours().SetDollPicture(m_Actor.Inventory, (std::string("bmp\\hud\\Dummies\\") + name + ".sqb").c_str());
}

void ActorPortraits::SetPortraits(Texture* face, Texture* disabled, Texture* large) {
  Face = face;
  FaceDisabled = disabled;
  LargeFace = large;
  FaceMapName.clear();
}

void ActorPortraits::LoadCorpsePicture(const std::string& modelName) {
  const std::string corpse = "bmp\\hud\\" + modelName + "_Corpse.sqb";
  CorpseTexture = nullptr;
  if (!modelName.empty() && ResourceExists(corpse)) CorpseTexture = LoadActorPicture(corpse.c_str());
}
