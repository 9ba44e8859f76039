// Scenarios and matches in the running game: the scenario codec of the item,
// skill and model libraries, the sides and soldiers a scenario makes when its
// level has loaded, the objects dropped when the match starts, the match's
// messages (scenario file and request, start, timers, match over, results,
// chat) and its end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "MultiPlayer/Scenario.h"

class Console;
class MultiPlayerManager;
class ZMonster;

// The codec over the game's item definitions, skills and "Ini\ActorsBase.ini".
ScenarioCodec& GameScenarioCodec();

// Makes every side's soldiers, the attitudes by colour and the computer
// sides (with addComputerRoles, a side for every role nobody plays).
void StartScenarioGame(MultiPlayerManager& mp, bool addComputerRoles);
ZMonster* CreateScenarioSoldier(const ScenarioSoldier& soldier, int side);
// A computer side's skill value at its level: x0.9 at 0, x1.1 at 2, truncated.
int ComputerSkillValue(int value, int level);

// Every machine at the match start: the scenario's ground objects get ids
// startId, startId + 1, ..., the item (game type 2) the next one, at initial
// place startId mod count. The objects made.
int PlaceScenarioObjects(int startId);

// The server (or a game without a session) starts the current scenario: the
// scenario file goes to every player, then the start. False when no valid
// scenario is chosen.
// On a server, players without a role are given the free ones first.
bool HostStartMatch();
// After the frame's message dispatch: the boxes the messages asked for.
void AfterFrameMessages();
// A client loads the match its host started and says so (the lobby's
// countdown ends in it); false when nothing was loaded.
bool LoadHostsMatch();
// Chooses a scenario of the list by GUID or file name (the first when
// empty); false with a log line when there is none or it cannot be read.
bool ChooseScenario(const std::string& guidOrName);

// A client reads the summary at the end of the server's player list: the
// scenario it names is read from the list, or asked of the server.
void TakeLobbySummary(const std::uint8_t* data, std::size_t size);

// A player left while the match loads: when no player with a role is
// left, the match is decided and the session ends (string 673).
void DecideAfterLeaveWhileLoading();

// The chat: the text goes to everybody (or the sender's team).
void SendChat(const std::string& text, bool teamOnly);
// The match's end on this machine: back in the lobby, computer sides gone.
void EndMatch();
// An item the player holds on the cursor goes back to its man: no screen
// opens over it (a match's end, a lost session).
void PutCursorItemBack();

// The match's clocks on the HUD (time left; the item's holder and own-time).
void DrawMatchTimers();
// The check place's turning ring of markers: turned by the simulation with
// real time, queued with the level's quads as the last step left it.
void StepCheckPlaceRing(float real);
void QueueCheckPlaceRing();

// The receivers of the match's messages (on) or nowhere (off).
void ConnectMatchRoutes(bool on);
void RegisterScenarioDevCommands(Console& console);
