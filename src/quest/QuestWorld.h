// What the quests' game functions do to the level, the actors, their pockets
// and the sound.
#pragma once
#include "core/MathTypes.h"

class ZMonster;

namespace quest_world {

// A model file under "Monsters\" (the folder added when missing); an actor
// whose model waits for its next load gets the new name instead.
void ChangeModel(ZMonster* actor, const char* model);
// A health change of that cause, then the per-second state stepped by a second.
void HurtActor(ZMonster* actor, int cause, float amount);
// Every actor of the sides hostile to `side` is no longer seen by it.
void ForgetSeenSide(int side);
// A scene object file ("objects\NAME" or NAME) placed on the current level.
void SpawnWorldObject(const char* path, Vec3 position, float angle);
void SetLights(bool on);
// Two-state objects whose box centre is within `radius` of the point are
// blocked or let go; with `nearPlace` only those whose lowest point is
// within a unit of the point's height.
void LockDoorsNear(Vec3 point, float radius, bool block, bool nearPlace);
// A new item of the definition in the actor's hands (an empty weapon loaded).
void GiveItemInHands(ZMonster* actor, const char* item, float condition);
void TakeItem(ZMonster* actor, const char* item);
bool HasItem(ZMonster* actor, const char* item);
void SetHitReaction(ZMonster* actor, bool on);
// "Sounds\NAME" on the speech slot of the stream player.
void PlayStreamedSound(const char* path);
float StreamLength(const char* path);

}  // namespace quest_world
