// The shell's calls into the actors.
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/StatsInfo.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "app/GameApplication.h"
#include "app/Hooks.h"
#include "core/SafeList.h"

// AsActor gives null for an object that is no actor, and the call then does nothing; the other
// hooks here follow the same pattern.
void ShellHooks::BodyUpdate(WorldObject* actor, float game) {
  Called("BodyUpdate");
  if (ZMonster* a = AsActor(actor)) a->BodyInfo.Update(game);
}

WorldObject* ShellHooks::FindMonsterByGUMID(int gumid, bool includeDead) {
  Called("FindMonsterByGUMID");
  // The leading :: picks the free function; without it the member would call itself.
  return ::FindMonsterByGUMID(gumid, includeDead);
}

// The cast is unchecked, so the caller must pass a DeathRecord or null.
void ShellHooks::KillActor(WorldObject* actor, void* killRecord) {
  Called("KillActor");
  if (ZMonster* a = AsActor(actor)) a->Die(static_cast<const DeathRecord*>(killRecord));
}

// Cast back first, because deleting through a void pointer would not run the record's destructor.
void ShellHooks::FreeKillRecord(void* record) {
  Called("FreeKillRecord");
  delete static_cast<DeathRecord*>(record);
}

void ShellHooks::DeleteActor(WorldObject* actor) {
  Called("DeleteActor");
  delete AsActor(actor);
}

// Works in three passes: gather, unlink, delete. Gathering first keeps the lists unchanged while
// they are iterated. Side members found in the character list are left alone and outlive the
// sector.
void ShellHooks::UnloadActorsOfSector() {
  Called("UnloadActorsOfSector");
  std::vector<ZMonster*> gone;
  if (gMultiPlayer)
    for (int s = 0; s < gMultiPlayer->SideCount(); ++s)
      for (SafeListIter it(gMultiPlayer->Side(s)->m_Members); it.Next();)
        if (ZMonster* a = AsActor(it.As<WorldObject>()); a && !IsInCharacterList(a)) gone.push_back(a);
  if (gApp && gApp->m_DeadActors)
    for (SafeListIter it(*gApp->m_DeadActors); it.Next();)
      if (ZMonster* a = AsActor(it.As<WorldObject>())) gone.push_back(a);
  // Out of every list first: a release looks at the other actors.
  for (ZMonster* a : gone) {
    // The selection is cleared too, or it would point at a deleted actor.
    if (MainSelectedActor() == a) ClearMainSelected();
    if (gMultiPlayer) gMultiPlayer->RemoveMember(a->SideIndex, a);
    if (gApp && gApp->m_DeadActors) gApp->m_DeadActors->Remove(static_cast<WorldObject*>(a));
    if (gApp && gApp->m_Objects) gApp->m_Objects->Remove(static_cast<WorldObject*>(a));
  }
  // Runs only after the last actor is unlinked, so no destructor can reach an already deleted one
  // through these lists.
  for (ZMonster* a : gone) delete a;
}

void ShellHooks::InitStatisticsTables() {
  Called("InitStatisticsTables");
  LoadNickNames();
}

void ShellHooks::FreeStatisticsTables() {
  Called("FreeStatisticsTables");
  FreeNickNames();
}

void ShellHooks::InitStaticBoxes() {
  Called("InitStaticBoxes");
  InitActorStatics();
}

void ShellHooks::FreeGlobalActors() {
  Called("FreeGlobalActors");
  DeleteAllActors();
}

void ShellHooks::GrowTimeSinceDeath(WorldObject* actor, float dt) {
  Called("GrowTimeSinceDeath");
  if (ZMonster* a = AsActor(actor)) a->TimeIAmDead += dt;
}

// A side below 0, or kMaxSides and above, is stored as kNoSide; the check comes before the
// narrowing to 8 bits, which would otherwise turn 256 into 0.
void ShellHooks::SetActorSide(WorldObject* actor, int side) {
  Called("SetActorSide");
  if (ZMonster* a = AsActor(actor)) a->SideIndex = std::uint8_t(side >= 0 && side < kMaxSides ? side : kNoSide);
}

int ShellHooks::ActorSideIndex(WorldObject* actor) {
  Called("ActorSideIndex");
  const ZMonster* a = AsActor(actor);
  return a ? a->SideIndex : kNoSide;
}

int ShellHooks::ActorSideId(WorldObject* actor) {
  Called("ActorSideId");
  const ZMonster* a = AsActor(actor);
  return a ? a->QuestSide : 0;
}

// On false, out is left unwritten.
bool ShellHooks::ActorPosition(WorldObject* actor, Vec3* out) {
  Called("ActorPosition");
  const ZMonster* a = AsActor(actor);
  if (!a || !out) return false;
  *out = a->m_Position;
  return true;
}

WorldObject* ShellHooks::MainSelectedActor() {
  Called("MainSelectedActor");
  return MainSelected();
}

void ShellHooks::ClearMainSelected() {
  Called("ClearMainSelected");
  SetMainSelected(nullptr);
  ForgetMainSelected(MainSelected());
}
