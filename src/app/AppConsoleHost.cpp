/*
 * Carries out the console's requests on the running game. Many of them act on the main selected
 * actor, others on the sides, the pause clock, the saves, the device or the sky. The host is a
 * single object made on first use; what it changes lives in gApp, gMultiPlayer and the actors.
 * Since these may be absent, members that need them test first and refuse, typically with false,
 * -1 or a reason in words. RegisterShellCommands gathers the developer commands of the different
 * areas into one console.
 */
#include "app/AppConsoleHost.h"
#include "Monster/actors/ActorRegistry.h"
#include "MultiPlayer/SideView.h"
#include "app/AppPocketHooks.h"
#include "app/AppRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <string>
#include <vector>

#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/Hits.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorDefs.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "Monster/senses/SenseHooks.h"
#include "MultiPlayer/Manager.h"
#include "ai/tasks/MoveTasks.h"
#include "app/ActorDevCommands.h"
#include "app/AiDevCommands.h"
#include "app/AppGroundHooks.h"
#include "app/AppScenario.h"
#include "app/AppTrade.h"
#include "app/CombatDevCommands.h"
#include "app/DevCommands.h"
#include "app/EffectsDevCommands.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/GraphDevCommands.h"
#include "app/Hooks.h"
#include "app/HudDevCommands.h"
#include "app/ItemActionDevCommands.h"
#include "app/NetDevCommands.h"
#include "app/PlanDevCommands.h"
#include "app/QuestDevCommands.h"
#include "app/SenseDevCommands.h"
#include "app/SmokeDevCommands.h"
#include "app/TalkDevCommands.h"
#include "app/ViewAreaDevCommands.h"
#include "audio/SoundManager.h"
#include "console/Console.h"
#include "core/Log.h"
#include "core/SafeList.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "game/GameModes.h"
#include "models/ModelRef.h"
#include "platform/d3d/Device.h"
#include "platform/fs/FileSystem.h"
#include "strategic/CharacterList.h"
#include "tactical/hud/LastPhrase.h"
#include "tactical/hud/NameLabels.h"
#include "ui/FacePictures.h"
#include "ui/KeyBindings.h"
#include "world/SkyParameters.h"
#include "world/World.h"

void RegisterShellCommands(Console& console) {
  RegisterDeveloperCommands(console);
  RegisterActorDevCommands(console);
  RegisterActionDevCommands(console);
  RegisterSenseDevCommands(console);
  RegisterQuestDevCommands(console);
  RegisterTalkDevCommands(console);
  RegisterHudDevCommands(console);
  RegisterViewAreaDevCommands(console);
  RegisterPocketDevCommands(console);
  RegisterTradeDevCommands(console);
  RegisterGroundDevCommands(console);
  RegisterEffectsDevCommands(console);
  RegisterSmokeDevCommands(console);
  RegisterItemActionDevCommands(console);
  RegisterCombatDevCommands(console);
  RegisterAiDevCommands(console);
  RegisterPlanDevCommands(console);
  RegisterGraphDevCommands(console);
  RegisterNetDevCommands(console);
  RegisterScenarioDevCommands(console);
  RegisterRecorderDevCommands(console);
}

void EnsureConsole() {
  // Makes repeated calls harmless: a console that exists is kept as it is.
  if (HasConsole()) return;
  CreateConsole();
}

AppConsoleHost& AppConsoleHost::Instance() {
  static AppConsoleHost host;
  return host;
}

void AppConsoleHost::MarkGameCheated() {
  // The base class sets the mark first and the labels are rebuilt after it; the other way round
  // they would still be built from the unmarked state.
  ConsoleHost::MarkGameCheated();
  // The main character's label now reads "CHEATER".
  for (int i = 0; ZMonster* a = LiveActor(i); ++i) TheNameLabels().Rebuild(*a);
}

const char* AppConsoleHost::SkillConstant(int skill) {
  // The position is the skill number: 0 gives "skHP" and 13 gives "skShooting". The order must
  // therefore follow the numbering of the skills. Numbers outside the table give null.
  static const char* const kNames[kSkillCount] = {
      "skHP",       "skEnergy",      "skEyeSight",     "skHearing",  "skLarkness",   "skTemper",     "skStrength",
      "skStamina",  "skDexterity",   "skAgility",      "skReaction", "skIntellect",  "skExperience", "skShooting",
      "skSniping",  "skGunfighting", "skHeavyWeapons", "skThrowing", "skHandToHand", "skCamouflage", "skSapper",
      "skMedicine", "skStealth",     "skLeader",       "skCharm",    "skTrade"};
  return skill >= 0 && skill < kSkillCount ? kNames[skill] : nullptr;
}

bool AppConsoleHost::MainActorSkill(int skill, int* value) {
  ZMonster* a = MainSelected();
  if (!a || !value) return false;
  *value = a->SkillInfo.Get(skill);
  return true;
}

bool AppConsoleHost::SetMainActorSkill(int skill, int value) {
  ZMonster* a = MainSelected();
  if (!a) return false;
  a->SkillInfo.Set(skill, value);
  return true;
}

bool AppConsoleHost::ChangeMainActorModel(const char* model) {
  ZMonster* a = MainSelected();
  if (!a || !model) return false;
  // The name is taken relative to the MONSTERS folder.
  a->ChangeModel((std::string("MONSTERS\\") + model).c_str());
  return true;
}

bool AppConsoleHost::KnockOutMainActor() {
  ZMonster* a = MainSelected();
  if (!a) return false;
  a->BodyInfo.SetPH(-1.0f, false);
  return true;
}

bool AppConsoleHost::ShowMainActorPhrase(const char* text, float seconds, std::uint32_t argb, bool pause) {
  // The pause below is reached only when the phrase was really shown, so a refused line never
  // stops the game.
  ZMonster* a = MainSelected();
  if (!a || !text || !::ShowLastPhrase(FacePicture(a->m_Identity.Face, FaceKind::Face), text, seconds, argb, a->Name))
    return false;
  // In a multiplayer game the line is shown without a pause, and the command still counts as done.
  if (pause && gApp && !IsMultiplayerGame()) {
    // A pause the player asked for is his to lift: only an unpaused game, or
    // one already hard-paused, is held for the line.
    Pauser& p = gApp->m_Pauser;
    if (p.m_HardPause || !(p.m_Pause || p.m_SystemPause || p.m_PendingPause)) p.RequestHardPause(true);
  }
  return true;
}

bool AppConsoleHost::ShockMainActor() {
  ZMonster* a = MainSelected();
  if (!a) return false;
  // The queue is emptied first so that the shock does not wait behind earlier orders. They are
  // gone even if no new action can be made.
  a->m_Queue.ClearActions(true);
  QueuedAction* shock = NewQueuedAction(ActionKind::akHitReaction);
  if (!shock) return false;
  shock->Time = shock->InitTime = 10.0f;
  // The reaction starts and ends where he stands, so it leads him nowhere. The action is queued
  // only after its fields are filled in.
  shock->Origin = shock->Destination = a->m_Position;
  a->m_Queue.QueueActions(shock);
  return true;
}

bool AppConsoleHost::ReattachMainHandModel(bool dropAttachment) {
  ZMonster* a = MainSelected();
  if (!a) return false;
  // Either way the model goes and comes back from the item in hands; a
  // reset lets the add-ons' attachments go first.
  if (dropAttachment) AttachHandModel(*a, nullptr);
  RebuildHandModel(*a);
  return true;
}

bool AppConsoleHost::WriteHandAttachFile(const float rotation[3], const float offset[3], std::string* file) {
  ZMonster* a = MainSelected();
  // An attachment file belongs to a named model, so without a model in the hands, or with a
  // nameless one, there is nothing to write.
  if (!a || !a->InHandsModel || a->InHandsModel->Name().empty()) return false;
  // The file the model's attachment is read from: the model's name (an
  // extension dropped) under ACTORS, the two vectors on a line each.
  std::string name = a->InHandsModel->Name();
  const std::size_t slash = name.find_last_of("\\/");
  // Only a dot in the last part of the path starts an extension. "Pack.1\Rifle" keeps its dot,
  // because that dot stands before the slash, while "Pack.1\Rifle.mod" loses ".mod" and ends up as
  // "ACTORS\Pack.1\Rifle.att".
  if (const std::size_t dot = name.rfind('.');
      dot != std::string::npos && (slash == std::string::npos || dot > slash + 1))
    name.erase(dot);
  const std::string path = "ACTORS\\" + name + ".att";
  // The model's name may hold a folder, which has to be there before the writer opens the file.
  // Should making it fail, the failed write below reports it.
  if (const std::size_t folder = name.find_last_of("\\/"); folder != std::string::npos)
    plat::fs::MakeFolder("ACTORS\\" + name.substr(0, folder));
  TextWriter w(path, false);
  w.WriteVector(Vec3(rotation[0], rotation[1], rotation[2]));
  w.NewLine();
  w.WriteVector(Vec3(offset[0], offset[1], offset[2]));
  w.NewLine();
  // Judged after closing, since buffered text may reach the disk only then. *file is set only
  // after a successful write.
  if (!w.Close() || w.Failed()) {
    LogMessage(4, "%s could not be written", path.c_str());
    return false;
  }
  if (file) *file = path;
  return true;
}

// An empty text means that the walk was ordered; any other text says why it was not. It never
// returns an empty optional.
std::optional<std::string> AppConsoleHost::WalkToMainCharacter() {
  ZMonster* walker = MainSelected();
  if (!walker) return std::string("nobody is selected");
  const CharacterEntry* main = FindCharacterByGUMID(0);
  ZMonster* target = main ? main->actor : nullptr;
  // Being in the character list is not enough: the registry must know the same actor under GUMID
  // 0, otherwise he is not here to walk to.
  if (!target || target->IsDead() || FindMonsterByGUMID(0, false) != target)
    return std::string("the main character is not in the sector");
  if (target == walker) return std::string("the main character is the one selected");
  if (!ApproachActor(walker, target, 2.0f, false, false)) return std::string("no way leads there");
  return std::string();
}

int AppConsoleHost::KillAllHostiles() {
  const int local = senses::LocalSide();
  // -1 says that there is no local side to judge from, while 0 further down says that no hostile
  // was found.
  if (!gMultiPlayer || local < 0) return -1;
  GameSide* own = gMultiPlayer->Side(local);
  const std::vector<ZMonster*> ours = senses::SideActors(own);
  // The first actor of the local side is named as the killer; a side without actors strikes with
  // no killer at all.
  ZMonster* killer = ours.empty() ? nullptr : ours.front();
  int struck = 0;
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s) {
    // What counts is the local side's attitude towards the other one, not the other's towards it.
    if (s == local || senses::AttitudeOf(local, s) != atHostile) continue;
    for (ZMonster* victim : senses::SideActors(gMultiPlayer->Side(s), true)) {
      // The count is of actors struck. Whether a hit was fatal is not asked.
      TakeHit(*victim, killer, 7, 500.0f, 500.0f, 1, true);
      ++struck;
    }
  }
  return struck;
}

int AppConsoleHost::LoadActorGroupFile(const char* file, int* placed) {
  // Zeroed before the first refusal, so the caller reads a valid count whatever is returned.
  if (placed) *placed = 0;
  // The name becomes part of a path below, so it is checked before it is joined to the folder.
  if (!gMultiPlayer || !file || !IsSafeDataName(file, "Actor group")) return -1;
  TextReader r;
  if (!r.Open(std::string("ActorsINI\\") + file, true)) return -1;
  // Added only once the file is open: a missing file leaves no empty side behind.
  const int side = gMultiPlayer->AddSide(true);
  if (side < 0) return -1;
  // Has to come before the loading, which reads the behaviour words through this same reader.
  RegisterBehaviourKeywords(r);
  const std::vector<ZMonster*> group = LoadActorGroup(side, r, nullptr);
  for (std::size_t i = 0; i < group.size(); ++i) {
    // The group stands in a row along x, 2.5 apart: the first at -40, the third at -35. The
    // transform is updated after each move to match the new position.
    group[i]->m_Position = {-40 + 2.5f * float(i), 0.1f, -40};
    group[i]->UpdateTransform(true);
  }
  // Attitudes are kept for each direction separately, so both sides have to be told.
  gMultiPlayer->SetAttitude(side, gMultiPlayer->LocalSideIndex(), atAllied);
  gMultiPlayer->SetAttitude(gMultiPlayer->LocalSideIndex(), side, atAllied);
  if (placed) *placed = int(group.size());
  return side;
}

int AppConsoleHost::RemoveSide(int side) {
  GameSide* s = gMultiPlayer ? gMultiPlayer->Side(side) : nullptr;
  if (!s) return -1;
  // The side's actors go with it instead of lingering on no side.
  const std::vector<ZMonster*> members = senses::SideActors(s);
  // Each actor leaves the selection, the side and the world's objects first, and the deleting
  // waits for a second loop, so that no removal runs among actors already freed. The loops use a
  // separate list, as RemoveMember changes the side's own.
  for (ZMonster* a : members) {
    if (MainSelected() == a) SetMainSelected(nullptr);
    gMultiPlayer->RemoveMember(side, a);
    if (gApp && gApp->m_Objects) gApp->m_Objects->Remove(static_cast<WorldObject*>(a));
  }
  for (ZMonster* a : members) delete a;
  // The side goes last, because its members were taken out of it by its number.
  gMultiPlayer->RemoveSide(side);
  return int(members.size());
}

void AppConsoleHost::SetShowFps(bool on) {
  if (gApp) gApp->m_ShowFps = on;
}

NetworkRole AppConsoleHost::NetworkMode() { return CurrentNetworkRole(); }

bool AppConsoleHost::AddPauseTime(float seconds) {
  // Pause time is handed out only in a multiplayer game whose match is in phase 2.
  if (!gApp || !IsMultiplayerGame() || !gMultiPlayer || gMultiPlayer->m_MatchPhase != 2) return false;
  // A NaN or an infinity is turned away before it can reach the pause clock.
  if (!std::isfinite(seconds)) return false;
  gApp->m_Pauser.AddPauseTime(seconds);
  return true;
}

bool AppConsoleHost::SendChat(const std::string& text, bool teamOnly) {
  if (!gMultiPlayer) return false;
  ::SendChat(text, teamOnly);
  return true;
}

// The first match wins, so of two players with the same name the one on the lower side number is
// found.
int AppConsoleHost::SideOfPlayerName(const char* name) {
  if (!gMultiPlayer || !name) return -1;
  for (int i = 0; i < gMultiPlayer->SideCount(); ++i)
    if (gMultiPlayer->Side(i)->m_Player.name == name) return i;
  return -1;
}

float AppConsoleHost::OwnPauseTime() {
  const int local = LocalSideIndex();
  // The local side may be -1, and its number indexes m_Sides, so both ends are checked before the
  // read.
  if (!gApp || local < 0 || local >= kMaxSides) return 0;
  return std::max(0.0f, gApp->m_Pauser.m_Sides[local].remaining);
}

// The server moves the time itself; a client asks the server (actor command 3).
bool AppConsoleHost::SharePauseTime(int side, float seconds) {
  if (!gApp || !gMultiPlayer) return false;
  const int local = gMultiPlayer->LocalSideIndex();
  if (!IsNetworkClient()) return gApp->m_Pauser.TransferPauseTime(local, side, seconds);
  // Six bytes: the giving side, the receiving side, then the seconds as a raw float. From side 1
  // to side 3 the message starts with 1, 3. The float begins at offset 2 and is copied bytewise
  // because it is not aligned there.
  std::uint8_t payload[6] = {std::uint8_t(local), std::uint8_t(side)};
  std::memcpy(payload + 2, &seconds, 4);
  // For a client true means only that the request went out; the server's decision is not waited
  // for.
  SendActorCommand(0, 3, payload, 6);
  return true;
}

bool AppConsoleHost::SetMouseSensitivity(float value) {
  if (!gApp || !std::isfinite(value)) return false;
  gApp->m_MouseSensitivity = value;
  // Kept in "keys.cfg" for the next run.
  if (value > 0) {
    KeyBindings::SetMouseSensitivity(value);
    // A failed save is only logged: the new value is already in use, so the command still
    // succeeds.
    if (!KeyBindings::Save()) LogMessage(5, "The mouse sensitivity could not be saved in \"%s\"", kKeyBindingsFile);
  }
  return true;
}

void AppConsoleHost::PlayUiSound(const char* name) { ::PlayUiSound(name); }

bool AppConsoleHost::SaveGameAs(const char* name) {
  if (!gApp) return false;
  // With a name: that save, no question; without: the autosave rotation.
  if (name && *name) return gApp->SaveGame(name, nullptr, 0, false) == 1;
  return gApp->SaveGame("ConsoleSave", nullptr, 1, false) == 1;
}

bool AppConsoleHost::LoadGameNamed(const char* name) { return gApp && gApp->LoadGameByName(name); }

bool AppConsoleHost::AvailableTextureMemory(std::uint64_t* bytes, bool* estimate) {
  plat::d3d::Device* device = gApp ? gApp->GetDevice() : nullptr;
  if (!device) return false;
  std::uint32_t free = device->GetAvailableTextureMem();
  if (bytes) *bytes = free;
  // Plain OpenGL does not say how much texture memory is free; some drivers do.
  if (estimate) *estimate = !device->TextureMemoryIsMeasured();
  return true;
}

bool AppConsoleHost::SetSkyParameter(const char* name, float value) { return ::SetSkyParameter(name, value); }

bool AppConsoleHost::UnblockDoors() {
  World* w = CurrentWorld();
  if (!w) return false;
  // Clears the block on every two-state entry of the world; the list is not narrowed down to
  // doors.
  for (TwoStateEntry& e : w->m_TwoStates) e.blocked = 0;
  return true;
}

void AppConsoleHost::ResetDevice() {
  if (gApp && gApp->GetDevice()) gApp->ResetDevice();
}

// Before the application exists the global width answers instead; the :: is needed because this
// member has the same name. ScreenHeight works alike.
int AppConsoleHost::ScreenWidth() { return gApp ? gApp->m_BackBufferWidth : ::ScreenWidth; }

int AppConsoleHost::ScreenHeight() { return gApp ? gApp->m_BackBufferHeight : ::ScreenHeight; }
