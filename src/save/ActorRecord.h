// The actor record's helpers beside ZMonster::SaveRecord and LoadRecord.
#pragma once

class ZMonster;

// After the pending pass: drops blocker links whose actor was not found and
// links the watchers of the actor's sight record.
void SettleLoadedActor(ZMonster& actor);
