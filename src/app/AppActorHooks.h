// What actors ask of the game, answered by the shell: the application's
// state, deferred deaths, the dead actors, the clock, the screen, the console
// variables, textures and label pictures, and the shell's hooks of the
// subsystems not built yet (quest events, the HUD log, the recorder).
#pragma once
#include "Monster/actors/ActorHooks.h"

class AppActorHooks : public ActorHooks {
 public:
  static AppActorHooks& Instance();

  bool IsAppRunning() override;
  bool IsLevelChanging() override;
  bool IsGameCheated() override;
  int GameType() override;
  int HudState() override;
  float GameTime() override;
  bool IsPaused() override;
  void PostDeathCommand(int gumid, DeathRecord* record) override;
  SafeList* DeadActors() override;

  // Sound (defined in AppAudio.cpp): phrases, the death cry (a positional
  // sound of the sound manager) and the fall (a sound of the effect list).
  void SayPhrase(ZMonster* actor, const char* event) override;
  void PlaySoundAt(const char* name, const Vec3& at, float a, float b, float c, ZMonster* owner) override;
  const char* PickDeathCry(bool female) override;
  const char* PickBodyFall(int material) override;
  float ScreenScaleX() override;
  float ScreenScaleY() override;
  int ScreenWidth() override;
  int ScreenHeight() override;
  int ImmortalCheat() override;

  // The actor side of the body models: motion data, the scene model and its
  // skinned instance, bones and named points.
  MotionData* CreateMotionData(ZMonster* actor, ModelRef* model) override;
  void DestroyMotionData(MotionData* data) override;
  void LinkModelToActor(ModelRef* model, ZMonster* actor) override;
  SceneModel* SceneModelOf(const ModelRef* model) override;
  ActorModelInstance* ActorInstanceOf(const ModelRef* model) override;
  int ModelBoneCount(const ModelRef* model) override;
  bool BoneWorldMatrix(const ModelRef* model, int bone, Matrix4* out) override;
  int BoneParent(const ModelRef* model, int bone) override;
  bool ModelPointPosition(const ModelRef* model, const char* point, Vec3* out) override;
  bool ModelPointMatrix(const ModelRef* model, const char* point, Matrix4* out) override;

  // Items for what actors throw, drop and are given.
  Item* CreateItemByName(const char* definition) override;
  void DestroyItem(Item* item) override;
  int ItemFamily(const Item* item) override;
  float ItemWeight(const Item* item) override;
  void ForgetExplosiveCarrier(Item* item) override;
  bool HasLiveFuse(Item* item) override;

  Texture* LoadTexture(const char* path) override;
  bool ResourceExists(const char* path) override;
  Texture* MakeTextLabel(const char* text, std::uint32_t argb, Texture** master) override;
  void ReleaseTextLabel(Texture* sub, Texture* master) override;
  void DrawPictureRows(Texture* picture, float top, float bottom, float x, float y, float width, float yScale) override;
  Texture* HealthBarPicture(int which) override;
  float PictureHeight(Texture* picture) override;

  // The shell's input routing stands in for the controller: there is one,
  // and it never holds an item on the cursor.
  bool HasController() override { return true; }
  bool IsNight() override;

  void HudMessage(const char* text, std::uint32_t argb) override;
  void RaiseQuestEvent(const char* name) override;
  void RaiseTutorialEvent(const char* name) override;
  int RecorderState() override;
  void RebuildSightTable() override;

  // Ground items (GroundItemHooks.cpp).
  WorldObject* DropItemAt(ZMonster* owner, Item* item, const Vec3& at, bool shown) override;
  Item* GroundObjectItem(WorldObject* object) override;
  void MarkTakenFromGround(WorldObject* object) override;
  Item* DetachGroundItem(WorldObject* object) override;
  bool IsItemArmed(Item* item, bool checkPlanning) override;
  WorldObject* ItemGroundObject(Item* item) override;
  void ClearItemGroundObject(Item* item) override;
  void HideItemGroundModel(Item* item) override;
};

// A placed actor takes its pose's idle state once and stands so until the
// action code moves it.
void StandIdle(ZMonster* actor);
