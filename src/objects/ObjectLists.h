// The level's world-object lists (the shell's SafeLists "m_Objects",
// "GroundObjects" and "Mines") and what is done with them: stepping, ticking
// and purging in the tactical frame, settling after travel, ids of ground
// objects, and writing and reading them in the level section of a save.
#pragma once

class SafeList;
class TextReader;
class TextWriter;
class WorldObject;

// The lists of the loaded level (null while none is loaded).
struct LevelObjectLists {
  SafeList* objects = nullptr;
  SafeList* ground = nullptr;
  SafeList* mines = nullptr;
};
LevelObjectLists& LevelLists();
void SetLevelObjectLists(SafeList* objects, SafeList* ground, SafeList* mines);

WorldObject* FindObjectById(SafeList& list, int id);
// Unlinks flagged objects and destroys them; a ground item whose explosive
// is still armed is hidden instead (its fuse refers to it).
void PurgeRemovedObjects(SafeList& list);
void DeleteAllObjects(SafeList& list);

// The ground-object id counter.
int NextGroundObjectId();
int PeekNextGroundObjectId();
void SetNextGroundObjectId(int id);

// "Objects", "Count" and the records that follow; the count is the number
// actually written (removed objects and items that cannot be read back are
// left out). ground: hidden ground items as "GrenadeID" and their id, and
// "NextGOUID" after the list.
void SaveObjectList(TextWriter& w, SafeList& list, bool ground);
// The plain world objects' list: each a new object at the origin with the
// saved model and its index as id, handed to the transient ring, then its
// record. A record that cannot be read drops its object. False when the
// section is damaged (what was read stays).
bool LoadWorldObjects(TextReader& r, SafeList& list);
