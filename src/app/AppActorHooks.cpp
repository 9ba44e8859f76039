#include "app/AppActorHooks.h"

#include <algorithm>

#include "Monster/actors/AnimStates.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SightTable.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/Hooks.h"
#include "app/TimeManager.h"
#include "console/ConsoleVariables.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "models/ActorModelInstance.h"
#include "models/ChooseMotions.h"
#include "models/ModelRef.h"
#include "models/MotionData.h"
#include "models/SceneModel.h"
#include "packages/Package.h"
#include "render/Overlay2D.h"
#include "render/Texture.h"
#include "render/TextureFont.h"
#include "world/SkyManager.h"

namespace {
// Actor name labels are drawn in this font.
constexpr int kLabelFont = 10;

SceneModel* Scene(const ModelRef* m) { return m ? m->Model() : nullptr; }

// The named points of actor and item models.
int PointBone(const SceneModel* s, const char* name) {
  static constexpr struct {
    const char* name;
    ScenePoint point;
  } kPoints[] = {{"CENTER", kPointCentre},          {"HEAD", kPointHead},         {"RHAND", kPointRightHand},
                 {"LHAND", kPointLeftHand},         {"FLASH", kPointFlash},       {"BACKPOINT", kPointBackPoint},
                 {"LEFTHAND", kPointLeftHandPoint}, {"LEFTSIDE", kPointLeftSide}, {"IRONSIGHT", kPointIronSight}};
  if (!s || !name) return -1;
  for (const auto& p : kPoints)
    if (std::string_view(name) == p.name) return s->Point(p.point);
  return -1;
}
}  // namespace

AppActorHooks& AppActorHooks::Instance() {
  static AppActorHooks hooks;
  return hooks;
}

bool AppActorHooks::IsAppRunning() { return gApp && gApp->m_Running; }
bool AppActorHooks::IsLevelChanging() { return gApp && gApp->IsLevelChanging(); }
bool AppActorHooks::IsGameCheated() { return gApp && gApp->m_WasDirtyCheat; }
int AppActorHooks::GameType() { return ::GameType; }
int AppActorHooks::HudState() { return HUDState; }
float AppActorHooks::GameTime() { return gTimeManager ? gTimeManager->m_GlobalTime : 0.0f; }

bool AppActorHooks::IsPaused() {
  if (!gApp) return false;
  const Pauser& p = gApp->m_Pauser;
  return p.m_Pause || p.m_HardPause || p.m_SystemPause;
}

void AppActorHooks::PostDeathCommand(int gumid, DeathRecord* record) {
  if (!gApp) {
    delete record;
    return;
  }
  AppCommand* c = gApp->PostCommand(acActorDied, gumid);
  c->killRecord = record;
}

SafeList* AppActorHooks::DeadActors() { return gApp ? gApp->m_DeadActors : nullptr; }
float AppActorHooks::ScreenScaleX() { return LayoutScaleX; }
float AppActorHooks::ScreenScaleY() { return LayoutScaleY; }
int AppActorHooks::ScreenWidth() { return ::ScreenWidth; }
int AppActorHooks::ScreenHeight() { return ::ScreenHeight; }
int AppActorHooks::ImmortalCheat() { return gConsoleVars.ImmortalCheat; }

MotionData* AppActorHooks::CreateMotionData(ZMonster*, ModelRef* model) {
  SceneModel* s = Scene(model);
  if (!s || !s->IsSkinned()) return nullptr;
  return new MotionData(s->skinned->Model().BoneCountPtr());
}

void AppActorHooks::DestroyMotionData(MotionData* data) { delete data; }

void AppActorHooks::LinkModelToActor(ModelRef* model, ZMonster* actor) {
  SceneModel* s = Scene(model);
  if (!s) return;
  s->owner = actor;
  if (s->skinned) s->skinned->SetOwner(actor);
}

SceneModel* AppActorHooks::SceneModelOf(const ModelRef* model) { return Scene(model); }

ActorModelInstance* AppActorHooks::ActorInstanceOf(const ModelRef* model) {
  SceneModel* s = Scene(model);
  return s ? s->skinned.get() : nullptr;
}

int AppActorHooks::ModelBoneCount(const ModelRef* model) {
  SceneModel* s = Scene(model);
  return s ? s->BoneCount() : 0;
}

bool AppActorHooks::BoneWorldMatrix(const ModelRef* model, int bone, Matrix4* out) {
  SceneModel* s = Scene(model);
  return s && s->GetBoneWorldMatrix(bone, out);
}

int AppActorHooks::BoneParent(const ModelRef* model, int bone) {
  SceneModel* s = Scene(model);
  return s ? s->GetBoneParent(bone) : -1;
}

bool AppActorHooks::ModelPointPosition(const ModelRef* model, const char* point, Vec3* out) {
  Matrix4 m;
  SceneModel* s = Scene(model);
  if (!out || !s || !s->GetPointWorldMatrix(PointBone(s, point), &m, true)) return false;
  *out = {m.m[3][0], m.m[3][1], m.m[3][2]};
  return true;
}

bool AppActorHooks::ModelPointMatrix(const ModelRef* model, const char* point, Matrix4* out) {
  SceneModel* s = Scene(model);
  return s && s->GetPointWorldMatrix(PointBone(s, point), out, false);
}

Item* AppActorHooks::CreateItemByName(const char* definition) {
  ItemDef* def = definition ? FindItemDef(definition) : nullptr;
  return def ? (new Item(0, 0, def, nullptr, 0))->InitSpecificData(0) : nullptr;
}

void AppActorHooks::DestroyItem(Item* item) { delete item; }
int AppActorHooks::ItemFamily(const Item* item) { return item ? item->Family() : -1; }
float AppActorHooks::ItemWeight(const Item* item) { return item ? item->GetWeight() : 0.0f; }

void AppActorHooks::ForgetExplosiveCarrier(Item* item) {
  if (item && item->Grenade) item->Grenade->Owner = nullptr;
}

bool AppActorHooks::HasLiveFuse(Item* item) { return item && item->Grenade && item->Grenade->ExplosionTimer; }

void StandIdle(ZMonster* actor) {
  if (!actor || !actor->MotionData) return;
  SceneModel* s = actor->BodyModel();
  if (!s || !s->IsSkinned()) return;
  const int pose = actor->CurrentPose >= 0 && actor->CurrentPose <= 2 ? actor->CurrentPose : 2;
  static constexpr int kIdle[3] = {asIdleLay, asIdleSit, asIdleStand};
  PlayAnimState(*actor, kIdle[pose], false);
  actor->MotionData->Advance(0.01f, 0.01f);
  actor->MotionData->Apply(s->boneMatrices.data());
  actor->UpdateTransform();
  s->UpdateBoneMatrices();
  s->UpdateWorldBounds(false);
  s->MarkBonesChanged(true);
  // The box follows the pose's bones, as it does after every animation step.
  actor->UpdateBounds();
}

Texture* AppActorHooks::LoadTexture(const char* path) { return ::LoadTexture(path ? path : "", {}, true, -1); }
bool AppActorHooks::ResourceExists(const char* path) { return path && ::ResourceExists(path); }

Texture* AppActorHooks::MakeTextLabel(const char* text, std::uint32_t argb, Texture** master) {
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

void AppActorHooks::ReleaseTextLabel(Texture* sub, Texture* master) {
  delete sub;
  delete master;
}

void AppActorHooks::DrawPictureRows(Texture* picture, float top, float bottom, float x, float y, float width,
                                    float yScale) {
  if (!picture || bottom <= top || picture->displayWidth <= 0) return;
  const TexRect rect{0, picture->displayWidth, top, bottom};
  DrawSpriteUV(picture, rect, x, y, width / picture->displayWidth, yScale);
}

Texture* AppActorHooks::HealthBarPicture(int which) {
  ItemDefTable& t = ItemDefs();
  return which == 0 ? t.healthColPicture : which == 1 ? t.woundColPicture : t.energyColPicture;
}

float AppActorHooks::PictureHeight(Texture* picture) { return picture ? picture->displayHeight : 0.0f; }

bool AppActorHooks::IsNight() { return gSkyManager && gSkyManager->IsNight(); }

void AppActorHooks::HudMessage(const char* text, std::uint32_t argb) { Hooks().ShowHudMessage(text, argb); }
void AppActorHooks::RaiseQuestEvent(const char* name) { Hooks().RaiseQuestEvent(name); }
void AppActorHooks::RaiseTutorialEvent(const char* name) { Hooks().RaiseTutorialEvent(name); }
int AppActorHooks::RecorderState() { return Hooks().RecorderState(); }
void AppActorHooks::RebuildSightTable() { BuildSightTable(); }
