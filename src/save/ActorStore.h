// The actor store "Saves\Actors.sav": the records of the tracked characters
// away from the current sector, at most one per GUMID. Every edit is one
// temporary and rename of the whole store.
#pragma once
#include <string>
#include <string_view>

class ZMonster;

// Replaces the actor's record with its summary ("Monster" + record without
// details); a missing store is made. False when the store could not be written.
bool StoreToActorsSav(ZMonster& actor, std::string_view store);
// Cuts the actor's record; false when the store is empty or holds none.
bool RemoveMonsterRecord(std::string_view store, int gumid);
bool FindMonsterRecord(std::string_view store, int gumid);
// Reads the actor's pockets back from its record in the store into its doll;
// false without a record or when the pockets are refused.
bool LoadInventoryFromStore(ZMonster& actor, std::string_view store);
// A character that left a sector the player is not in: its stored record
// takes the live actor's side index, quest group and quest side (the values
// after the record's first bare "SideIndex", "AssignedToGroup" and
// "QuestSide"). False (nothing written) without a record or those keys.
bool RefreshStoredRecord(std::string_view store, int gumid, int sideIndex, int group, int questSide);
// The same on a store's text.
bool RefreshStoredRecordText(std::string& text, int gumid, int sideIndex, int group, int questSide);
// The text of "Monster" + the actor's record.
std::string ActorRecordText(ZMonster& actor, bool detailed);
