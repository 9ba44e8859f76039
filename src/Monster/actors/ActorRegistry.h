// Every actor that exists, the look-ups over them, and actor references in
// saved data.
#pragma once

class TextReader;
class TextWriter;
class ZMonster;

// While one lives, new actors stay out of the list of live actors (the
// selection screen's preview actors): no look-up, side, sight or save pass
// meets them. Their owner deletes them.
class UnlistedActors {
 public:
  UnlistedActors();
  ~UnlistedActors();
  UnlistedActors(const UnlistedActors&) = delete;
  UnlistedActors& operator=(const UnlistedActors&) = delete;
};

// Every actor alive, in creation order.
int LiveActorCount();
ZMonster* LiveActor(int index);
// Takes every actor out of the sides and the dead actors and deletes it.
void DeleteAllActors();

// Any actor that still exists (alive or dead, on a side or not) by GUMID;
// null when none carries it.
ZMonster* FindActorByGUMID(int gumid);
// Look-ups over the side table (and the dead actors).
ZMonster* FindMonsterByGUMID(int gumid, bool includeDead);
ZMonster* FindMonsterByName(const char* name);

// Actor references of saved data: the GUMID, -1 for none.
void WriteMonsterRef(TextWriter& w, const ZMonster* actor);
// Registers the slot to be filled once the whole save is read.
void ReadMonsterRef(TextReader& r, ZMonster** slot);
ZMonster* ReadMonsterRefNow(TextReader& r);
// The record of an actor away from the sector is older than (1 + rnd) days.
bool IsActorOverdue(const ZMonster* actor);
