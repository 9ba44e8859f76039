/*
 * Holds the one table of function pointers through which list code reaches world objects, screens,
 * music and portraits. The table starts as a copy of a constant set of do-nothing functions, so a
 * call through a slot nobody has filled still lands on a real function. Get returns the live table
 * by reference for installers to overwrite slot by slot, and Reset copies the constant set back
 * over it.
 */
#include "Monster/objects/ActorInterface.h"

#include "core/MathTypes.h"

namespace {

// Empty hooks: no actors exist before their subsystem installs its own.
void NoDestroy(WorldObject*) {}
void NoTick(WorldObject*, float) {}
bool NotVisible(const WorldObject*) { return false; }
int NoId(const WorldObject*) { return -1; }
// Leaves both corners unwritten, so a caller must test the result before reading them.
bool NoBounds(const WorldObject*, Vec3&, Vec3&) { return false; }
const void* NoHandler(const WorldObject*) { return nullptr; }
bool NoSettling(const WorldObject*) { return false; }
void NoSettle(WorldObject*) {}
bool NotActor(const WorldObject*) { return false; }
bool NotOut(const WorldObject*) { return false; }
bool NotDead(const WorldObject*) { return false; }
const char* NoName(const WorldObject*) { return nullptr; }
void NoUpdate(WorldObject*, float, float) {}
void NoTransform(WorldObject*) {}
void NoSelect(WorldObject*, bool) {}
void NoDeselect(WorldObject*) {}
int NoScreen() { return -1; }
int NoLocalSide() { return 0; }
bool NotHostile(int) { return false; }
bool NoneSelected() { return false; }
void NoMusic(int) {}
float UnitScale() { return 1.0f; }
void NoPortrait(WorldObject*) {}
void NoPortraitAt(WorldObject*, float, float) {}
void NoListHook(SafeList&) {}

// A slot left out of this list would be null and crash its callers, so a new hook needs an entry
// here, in the order the struct declares it.
constexpr WorldObjectHooks kEmpty = {
    .destroy = NoDestroy,
    .tick = NoTick,
    .step = NoTick,
    .isVisible = NotVisible,
    .id = NoId,
    .bounds = NoBounds,
    .handler = NoHandler,
    .needsSettling = NoSettling,
    .settle = NoSettle,
    .purge = NoListHook,
    .isActor = NotActor,
    .isIncapacitated = NotOut,
    .isDead = NotDead,
    .gumid = NoId,
    .name = NoName,
    .update = NoUpdate,
    .updateTransform = NoTransform,
    .select = NoSelect,
    .deselect = NoDeselect,
    .currentScreen = NoScreen,
    .localSideIndex = NoLocalSide,
    .isHostileToLocalSide = NotHostile,
    .anyActorSelected = NoneSelected,
    .postMusicEvent = NoMusic,
    .scaleX = UnitScale,
    .scaleY = UnitScale,
    .hidePortrait = NoPortrait,
    .drawPortrait = NoPortrait,
    .showPortraitAt = NoPortraitAt,
    .listRemoved = NoListHook,
};

WorldObjectHooks g_hooks = kEmpty;

}  // namespace

WorldObjectHooks& WorldObjectHooks::Get() { return g_hooks; }
void WorldObjectHooks::Reset() { g_hooks = kEmpty; }
