#include "app/AppQuestHooks.h"
#include "app/AppMenus.h"

#include "Monster/actions/AimOrders.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/OrderPlanning.h"
#include "app/AppActionHooks.h"
#include "app/AppActorHooks.h"
#include "app/AppConsoleHost.h"
#include "app/AppHudHooks.h"
#include "app/AppUiHooks.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/LevelEntry.h"
#include "app/TimeManager.h"
#include "audio/VideoScreen.h"
#include "game/GameModes.h"
#include "objects/ObjectModels.h"
#include "quest/GameScriptHost.h"
#include "quest/KeyPlaces.h"
#include "quest/NpcTeams.h"
#include "quest/QuestEvents.h"
#include "quest/QuestGroups.h"
#include "quest/QuestHooks.h"
#include "quest/QuestRelations.h"
#include "quest/QuestSides.h"
#include "quest/QuestState.h"
#include "quest/Talk.h"
#include "quest/TalkScreen.h"
#include "quest/script/Interpreter.h"
#include "tactical/camera/AutoCamera.h"
#include "tactical/hud/LastPhrase.h"
#include "tactical/hud/MainHud.h"
#include "ui/ScreenManager.h"

namespace {

class AppQuestHooks : public QuestHooks {
 public:
  static AppQuestHooks& Instance() {
    static AppQuestHooks hooks;
    return hooks;
  }
  bool IsLevelLoaded() override { return ::IsLevelLoaded(); }
  // Until the strategic map is built, its AI manager counts as made with the
  // game outside multiplayer.
  bool StrategicAIManagerExists() override { return gApp && !IsMultiplayerGame(); }
  // Until the strategic map is built, the sector is the one whose package is
  // the entered level's.
  int CurrentSector() override { return ::IsLevelLoaded() ? SectorOfPackage(DeveloperLevelPath()) : -1; }
  const char* CurrentSectorName() override { return SectorName(CurrentSector()); }
  // The player is where the level is.
  bool IsPlayerInCurrentSector() override { return CurrentSector() >= 0; }
  // White, as the script's other lines.
  void ShowLastPhrase(ZMonster* a, const char* text, float seconds, int colour) override {
    if (a && text) ::ShowLastPhrase(a->m_Portraits.Face, text, seconds, std::uint32_t(colour), a->Name);
  }
  void HudLogLine(const char* text) override { hud_shell::ShowHudMessage(text ? text : "", 0xffffffff); }
  void SetInfoText(const char* text, int colour) override {
    if (MainHud* h = MainHud::Instance()) h->SetInfoText(text, std::uint32_t(colour));
  }
  void LoadAutoCamera(const char* file) override { TheAutoCamera().Load(file); }
  const char* GameDate() override { return gTimeManager ? gTimeManager->FormatGameDate(false, true) : ""; }
  // The front end: an outro outside a game over, the game's end.
  void ShowOutro(int ending) override { menus_shell::ShowOutro(ending); }
  void ShowGameOver(int ending) override { menus_shell::ShowGameOver(ending); }
  void EndWithDeathVideo(const char* text) override {
    if (gApp) gApp->PlayVideoByName(text);
  }
};

}  // namespace

// ---- The actors' quest entries ----
void AppActorHooks::RaiseQuestEvent(const char* name) { ::RaiseQuestEvent(name); }
int AppActionHooks::ScriptHitRule() { return TheQuestFlags().hitRuleFlag; }
void AppActorHooks::RaiseTutorialEvent(const char* name) { ::RaiseTutorialEvent(name); }
void AppActorHooks::HoldQuestEvents() { ::HoldQuestEvents(); }
void AppActorHooks::FlushQuestEvents() { ::FlushQuestEvents(); }
void AppActorHooks::QuestGroupAdd(void* group, ZMonster* actor) {
  if (group && actor) static_cast<QuestGroup*>(group)->AddMember(actor->GUMID);
}
void AppActorHooks::LeaveQuestGroups(ZMonster* actor) {
  if (actor) OnActorRemovedFromQuestGroups(actor->GUMID);
}
int AppActorHooks::CurrentGameLevel() { return TheQuestFlags().CurrentGameLevel; }
void AppActorHooks::RecomputeRelations() { ::RecomputeRelations(); }
void AppActorHooks::SetSideRelation(ZMonster* actor, int questSide, std::uint8_t relation) {
  SetActorSideRelation(actor, questSide, relation);
}
void AppActorHooks::RemoveRelationPairs(ZMonster* actor) {
  if (actor) RemoveActorPairs(actor->GUMID);
}
// A member of the player's team who dies leaves it.
void AppActorHooks::QuestDeathByName(const char* name) { RemoveQuestCharacter(name); }
void AppActorHooks::OnAttackQuestHook(ZMonster* victim, ZMonster* attacker) { ::OnAttackQuestHook(victim, attacker); }

// ---- The screens' quest entries ----
bool AppUiHooks::RestartTalk() { return ::RestartTalk(); }

// ---- The console's quest commands ----
bool AppConsoleHost::SetGlobalRelation(int a, int b, int relation) {
  if (!SetQuestSideRelation(a, b, relation)) return false;
  ::RecomputeRelations();
  return true;
}
bool AppConsoleHost::RaiseQuestEvent(const char* name) {
  ::RaiseQuestEvent(name);
  return true;
}

void StartLevelQuests() {
  LoadWorldSectors();
  if (GameType() != GameKind::Campaign && GameType() != GameKind::Tutorial) return;
  FreeQuestScripts();
  // The start-up knows where it runs (it populates that sector).
  ::UpdateScriptSectorName(false);
  LoadQuestScripts();
}

QuestHooks& GameQuestHooks() { return AppQuestHooks::Instance(); }

void ConnectQuests() {
  ResetQuestSides();
  RegisterQuestIdCodes();
  RegisterTalkScreen();
}

void DisconnectQuests() {
  ScreenManager::RegisterScreen(ScreenId::Talk, nullptr);
  FreeWorldSectors();
}
