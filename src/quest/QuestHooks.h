// What the quests' game side asks of the layers above it (the application's
// level and clock, the HUD and the automatic camera) and of the
// subsystems not built yet (the strategic map, the tactical AI, trade,
// menus, saves' pending references, the recorder). The actors, the level,
// the pockets and the sound are called directly (quest/QuestWorld.h). Each
// entry is named after the function it stands for; the defaults do nothing
// and answer "none", "no" or 0, logged once per run. The composition root
// installs the game's table; tests install recording ones.
#pragma once
#include <cstdint>
#include <string>
#include "core/HookTable.h"

class ZMonster;

class QuestHooks : public HookTable {
 public:
  QuestHooks() : HookTable("QuestHooks") {}

  // ---- The application ----
  SQ_HOOK_R(Shell, bool, IsLevelLoaded, (), false)

  // ---- Strategic map ----
  // The current sector's index (-1 without one).
  SQ_HOOK_R(Strategic, int, CurrentSector, (), -1)
  // The current sector's name; null without one.
  SQ_HOOK_R(Strategic, const char*, CurrentSectorName, (), nullptr)
  SQ_HOOK_R(Strategic, bool, IsPlayerInCurrentSector, (), false)
  // The name of the sector of that index; null for none.
  SQ_HOOK_R(Strategic, const char*, SectorName, (int /*sector*/), nullptr)
  // The character-list entry's actor of that name (dead ones not).
  SQ_HOOK_R(Strategic, ZMonster*, FindCharacterByName, (const char* /*name*/), nullptr)
  // The strategic AI manager exists (relations are recomputed only then).
  SQ_HOOK_R(Strategic, bool, StrategicAIManagerExists, (), false)
  // The character-list entry's actor whose definition file is `file` (any case).
  SQ_HOOK_R(Strategic, ZMonster*, FindCharacterByFile, (const char* /*file*/), nullptr)
  // The name of the last dead character with that file ("" for none).
  SQ_HOOK_R(Strategic, const char*, DeadCharacterName, (const char* /*file*/), "")
  // The character joins the player (local side, quest side 1001) or leaves it.
  SQ_HOOK(Strategic, JoinPlayer, (ZMonster*))
  SQ_HOOK(Strategic, Dismiss, (ZMonster*))
  SQ_HOOK(Strategic, RemoveFromStratSquads, (ZMonster*))
  SQ_HOOK(Strategic, SetDismissedQuestSide, (int))
  // Travel orders: to a character or a key place, walking or running.
  SQ_HOOK(Strategic, GoToCharacter, (ZMonster* /*who*/, ZMonster* /*to*/, bool /*run*/))
  SQ_HOOK(Strategic, GoToKeyPlace, (ZMonster* /*who*/, const char* /*place*/, bool /*run*/))
  SQ_HOOK(Strategic, LeaveSector, (ZMonster*))
  SQ_HOOK(Strategic, SetSector, (ZMonster*, const char* /*sector*/))
  // The name of the sector (town) where the character is; "" for none.
  SQ_HOOK_R(Strategic, const char*, CharacterSector, (ZMonster*), "")
  SQ_HOOK_R(Strategic, const char*, CharacterTown, (ZMonster*), "")
  // The character dies where it is (killed now in the current sector).
  SQ_HOOK(Strategic, KillCharacter, (ZMonster*))
  // A quest group's members leave (task 8) or die (task 7) in every sector.
  SQ_HOOK(Strategic, RunGroupTask, (int /*task*/, int /*group*/))
  SQ_HOOK(Strategic, BringInSidePatrols, (int /*questSide*/))
  // The squad links' actors of the quest side in the current sector turn on the player.
  SQ_HOOK(Strategic, SquadMembersHostile, (int /*questSide*/))
  SQ_HOOK_R(Strategic, int, SquadQuestGroup, (int /*squad*/), -1)
  // Orders of a strategic side: attack (6) or defend (7) a sector.
  SQ_HOOK(Strategic, GiveQuestOrder,
          (int /*questSide*/, const char* /*sector*/, int /*type*/, int /*priority*/, int /*urgency*/, int /*minMercs*/,
           int /*maxMercs*/, int /*losses*/, const char* /*text*/))
  SQ_HOOK(Strategic, FinishQuestOrder, (int /*questSide*/, const char* /*text*/))
  SQ_HOOK_R(Strategic, int, CreateSquadWithOrder,
            (int /*questSide*/, const char* /*from*/, const char* /*to*/, int /*strength*/, const char* /*text*/), -1)
  SQ_HOOK(Strategic, GiveSquadOrder, (int /*questSide*/, int /*squad*/, const char* /*sector*/, const char* /*text*/))
  SQ_HOOK_R(Strategic, const char*, SquadSector, (int /*questSide*/, int /*squad*/), "")
  SQ_HOOK_R(Strategic, int, IsSectorDefended, (const char* /*sector*/, int /*questSide*/), 0)
  // Sector flags: 0 "CanBeAttacked", 1 "Visible" (0 also "ForceHidden").
  SQ_HOOK(Strategic, SetSectorFlag, (const char* /*sector*/, int /*flag*/, int /*value*/))
  SQ_HOOK(Strategic, SetSectorOwner, (const char* /*sector*/, int /*questSide*/))
  SQ_HOOK_R(Strategic, int, SectorOwner, (const char* /*sector*/), -1)
  SQ_HOOK(Strategic, SetSectorMapPosition, (const char* /*sector*/, float /*x*/, float /*y*/))
  // A note of the strategic map's list: the seven texts and ints as the script gave them.
  SQ_HOOK(Strategic, AddMapNote, (int /*kind*/, const char* const* /*texts*/, const int* /*values*/))
  // The current sector's guard places; guards posted at `count` of them for the group.
  SQ_HOOK_R(Strategic, int, GuardPlaceCount, (), 0)
  SQ_HOOK_R(Strategic, int, PostGuards, (int /*group*/, int /*questSide*/, int /*count*/), 0)
  SQ_HOOK(Strategic, AddCarToPlayerSquad, (const char* /*car*/))
  SQ_HOOK(Strategic, MarkNpcWithSide, (ZMonster*, bool))

  // ---- Tactical AI ----
  SQ_HOOK(TacticalAi, FreeTacticalAI, ())
  // No AI group shared between two counted sides; members without a group get one.
  SQ_HOOK(TacticalAi, RebuildSidesFromAI, ())
  SQ_HOOK(TacticalAi, ResetEmergencyPlan, (ZMonster*))
  // Every AI group holding a member of `group` (or the actor) hunts the target.
  SQ_HOOK(TacticalAi, SetAiGroupTarget, (ZMonster* /*target*/, int /*questGroup*/, ZMonster* /*member*/))

  // ---- Controller and HUD ----
  // A line of the HUD's message log (the console shows it already).
  SQ_HOOK(Controller, HudLogLine, (const char* /*text*/))
  // An actor's spoken line in its panel for some seconds.
  SQ_HOOK(Controller, ShowLastPhrase, (ZMonster*, const char* /*text*/, float /*seconds*/, int /*colour*/))
  SQ_HOOK(Controller, SetInfoText, (const char* /*text*/, int))
  SQ_HOOK(Controller, LoadAutoCamera, (const char* /*file*/))
  // "%d %s, %d, %.2d:%.2d." of the game clock.
  SQ_HOOK_R(Shell, const char*, GameDate, (), "")

  // ---- Front end ----
  SQ_HOOK(Menus, OpenHireScreen, (const char* const* /*names*/, int /*count*/))
  SQ_HOOK(Menus, ShowOutro, (int /*ending*/))
  SQ_HOOK(Menus, ShowGameOver, (int /*ending*/))
  // The game ends with the death video and that text: the game is no longer
  // in progress, the music plays its game-over event.
  SQ_HOOK(Shell, EndWithDeathVideo, (const char* /*text*/))

  // ---- Trade ----
  // The trade screen for a shop, the trader's name and the customer.
  SQ_HOOK(Trade, OpenTradeScreen, (const char* /*shop*/, const char* /*trader*/, ZMonster* /*customer*/))
  SQ_HOOK(Trade, SetTradeMode, (int /*kind*/, float /*first*/, float /*second*/))
  SQ_HOOK_R(Trade, int, GetMoney, (), 0)
  SQ_HOOK(Trade, SetMoney, (int))
  // Adds to one of the economy's six coefficients (0-based).
  SQ_HOOK(Trade, AddEconomyCoefficient, (int /*index*/, int /*amount*/))
  SQ_HOOK(Trade, SetRarityLimit, (float))
  SQ_HOOK(Trade, ChangeShopStock, (const char* /*shop*/, const char* /*item*/, int, int))
  SQ_HOOK_R(Trade, int, ShopValue, (const char* /*shop*/, const char* /*item*/), 0)
  SQ_HOOK(Trade, SetShopItem, (const char* /*shop*/, const char* /*item*/, int, int))

  // ---- Saves ----
  // A team slot's actor, resolved by name once the save's actors are read.
  SQ_HOOK(Saves, RegisterPendingTeamMonster, (int /*slot*/, const char* /*name*/))

  // ---- Recorder ----
  // A call the recording keeps (the arguments in the script value form):
  // true while recording, with the seed the call then runs on.
  SQ_HOOK_R(Recorder, bool, RecordScriptCall,
            (int /*idCode*/, int /*argCount*/, const std::string& /*serialisedArgs*/, std::uint32_t* /*seed*/), false)
};

// The hooks in use (never null: the defaults unless replaced).
QuestHooks& QuestNeighbours();
// Replaces the hooks (null restores the defaults); the caller keeps ownership.
void SetQuestHooks(QuestHooks* hooks);
