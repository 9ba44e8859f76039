// What the quests' game side asks of the application above it and of the
// subsystems not built yet (the strategic map, trade, the HUD's later parts,
// saves' pending references, the recorder). Each entry is named after the
// function it stands for; the defaults do nothing and answer "none", "no" or
// 0, logged once per run. The composition root installs the game's subclass;
// tests install recording ones.
#pragma once
#include <cstdint>
#include "core/HookTable.h"

class ZMonster;

class QuestHooks : public HookTable {
 public:
  QuestHooks() : HookTable("QuestHooks") {}

  // ---- The application ----
  SQ_HOOK_R(Shell, int, GameType, (), -1)
  SQ_HOOK(Shell, SetGameType, (int))
  // The open screen's number (-1 for none).
  SQ_HOOK_R(Shell, int, OpenScreen, (), -1)
  SQ_HOOK_R(Shell, bool, IsMainSelectedPlanning, (), false)
  SQ_HOOK_R(Shell, bool, IsLevelLoaded, (), false)

  // ---- Strategic map ----
  // The current sector's index (-1 without one).
  SQ_HOOK_R(Strategic, int, CurrentSector, (), -1)
  // The current sector's name; null without one.
  SQ_HOOK_R(Strategic, const char*, CurrentSectorName, (), nullptr)
  SQ_HOOK_R(Strategic, bool, IsPlayerInCurrentSector, (), false)
  // The character-list entry's actor of that name (dead ones not).
  SQ_HOOK_R(Strategic, ZMonster*, FindCharacterByName, (const char* /*name*/), nullptr)
  // The strategic AI manager exists (relations are recomputed only then).
  SQ_HOOK_R(Strategic, bool, StrategicAIManagerExists, (), false)

  // ---- Tactical AI ----
  SQ_HOOK(TacticalAi, FreeTacticalAI, ())
  // No AI group shared between two counted sides; members without a group get one.
  SQ_HOOK(TacticalAi, RebuildSidesFromAI, ())

  // ---- Controller and HUD ----
  // A line of the HUD's message log (the console shows it already).
  SQ_HOOK(Controller, HudLogLine, (const char* /*text*/))

  // ---- Trade ----
  // The trade screen for a shop, the trader's name and the customer.
  SQ_HOOK(Inventory, OpenTradeScreen, (const char* /*shop*/, const char* /*trader*/, ZMonster* /*customer*/))

  // ---- Saves ----
  // A team slot's actor, resolved by name once the save's actors are read.
  SQ_HOOK(Saves, RegisterPendingTeamMonster, (int /*slot*/, const char* /*name*/))

  // ---- Recorder ----
  SQ_HOOK(Network, RecordScriptCall, (int /*idCode*/, int /*argCount*/, const char* /*serialisedArgs*/))
};

// The hooks in use (never null: the defaults unless replaced).
QuestHooks& QuestNeighbours();
// Replaces the hooks (null restores the defaults); the caller keeps ownership.
void SetQuestHooks(QuestHooks* hooks);
