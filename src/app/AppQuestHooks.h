// The quests in the running game: what the quests' game side asks of the
// application, and the application's and the actors' quest entries.
#pragma once

class QuestHooks;
// What the quests' game side asks of the layers above it (ConnectGame
// installs it).
QuestHooks& GameQuestHooks();

// The quest sides, the game functions and the talk screen.
void ConnectQuests();
void DisconnectQuests();

// After a level is entered by --level or dev_level: a game folder with a quest
// program plays it as a campaign; the program (freed first when one runs) is
// loaded once the level's start file has run. Nothing in skirmish.
void StartLevelQuests();
