/*
 * Keeps the pointers to the level's object lists and does the whole-list work: stepping, ticking,
 * settling, purging, saving and loading. InstallWorldObjectHooks puts functions from here into the
 * shared hook table, so code that knows only the hooks reaches the real WorldObject members.
 * Removal takes two stages: an object marked m_Removed is passed over by the step, tick, settle
 * and save passes, and PurgeRemovedObjects later unlinks it and deletes it unless the keeper
 * claims it.
 */
#include "Monster/objects/ObjectLists.h"

#include <string>

#include "Monster/objects/ActorInterface.h"
#include "Monster/objects/GroundItem.h"
#include "Monster/objects/ObjectServices.h"
#include "Monster/objects/TransientObjects.h"
#include "Monster/objects/WorldObject.h"
#include "core/Log.h"
#include "core/SafeList.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

namespace {

LevelObjectLists g_lists;
int g_nextGroundId = 0;
SaveClassifier g_classify = nullptr;
PurgeKeeper g_keep = nullptr;

WorldObject* Obj(void* v) { return static_cast<WorldObject*>(v); }

// Removed objects are skipped before the classifier is asked, so it never sees null or a removed
// object. With no classifier set, the rest are saved as full records.
SavedAs Classify(WorldObject* o) {
  if (!o || o->m_Removed) return SavedAs::kSkipped;
  return g_classify ? g_classify(o) : SavedAs::kRecord;
}

// ---- the shell's object hooks ----
void HookDestroy(WorldObject* o) { delete o; }
void HookTick(WorldObject* o, float dt) {
  if (!o->m_Removed) o->Tick(dt);
}
void HookStep(WorldObject* o, float dt) {
  if (!o->m_Removed) o->Step(dt);
}
bool HookVisible(const WorldObject* o) { return o->IsVisible(); }
int HookId(const WorldObject* o) { return o->m_Id; }
// m_Bounds is relative to the position: a minimum of -1 on an object at 10 gives 9 in the world.
// The answer is always true, so callers get a box for every object.
bool HookBounds(const WorldObject* o, Vec3& mn, Vec3& mx) {
  mn = o->m_Bounds.min + o->m_Position;
  mx = o->m_Bounds.max + o->m_Position;
  return true;
}
bool HookNeedsSettling(const WorldObject* o) { return o->m_PhysicsActive && !o->m_Removed; }
void HookSettle(WorldObject* o) { SettleObject(o); }
void HookTransform(WorldObject* o) { o->UpdateTransform(true); }

}  // namespace

LevelObjectLists& LevelLists() { return g_lists; }

void SetLevelObjectLists(SafeList* objects, SafeList* ground, SafeList* mines) {
  // Swaps the pointers only; this assignment frees neither the old lists nor their objects.
  g_lists = {objects, ground, mines};
  ClearTransientRing();
}

void InstallWorldObjectHooks() {
  // The assignments below leave the other slots, such as isActor and select, as they were.
  WorldObjectHooks& h = WorldObjectHooks::Get();
  h.destroy = HookDestroy;
  h.tick = HookTick;
  h.step = HookStep;
  h.isVisible = HookVisible;
  h.id = HookId;
  h.bounds = HookBounds;
  h.needsSettling = HookNeedsSettling;
  h.settle = HookSettle;
  h.updateTransform = HookTransform;
  h.purge = PurgeRemovedObjects;
  InstallGroundItemRules();
}

// Also finds objects marked removed that have not been purged yet.
WorldObject* FindObjectById(SafeList& list, int id) {
  for (SafeListNode* n = list.Head(); n; n = n->next)
    if (n->value && Obj(n->value)->m_Id == id) return Obj(n->value);
  return nullptr;
}

void StepObjects(SafeList& list, float dt) {
  for (SafeListIter it(list); it.Next();)
    if (WorldObject* o = it.As<WorldObject>(); o && !o->m_Removed) o->Step(dt);
}

void TickObjects(SafeList& list, float dt) {
  for (SafeListIter it(list); it.Next();)
    if (WorldObject* o = it.As<WorldObject>(); o && !o->m_Removed) o->Tick(dt);
}

void PurgeRemovedObjects(SafeList& list) {
  SafeListNode* previous = nullptr;
  for (SafeListNode* n = list.Head(); n;) {
    // Read before Unlink, after which the node must not be relied on. previous stays put when a
    // node is unlinked, so it still names the last node kept.
    SafeListNode* next = n->next;
    WorldObject* o = Obj(n->value);
    if (o && o->m_Removed) {
      list.Unlink(n, previous);
      // A keeper that returns true takes over the object: it has left the list but is not deleted,
      // so the keeper's side must free it.
      if (!(g_keep && g_keep(o))) delete o;
    } else {
      previous = n;
    }
    n = next;
  }
}

void SettleObjects(SafeList& list) {
  for (SafeListIter it(list); it.Next();)
    if (WorldObject* o = it.As<WorldObject>(); o && o->m_PhysicsActive && !o->m_Removed) SettleObject(o);
}

void DeleteAllObjects(SafeList& list) {
  // Deletes removed and live objects alike, without asking the purge keeper.
  list.DeleteAll([](void* v) { delete Obj(v); });
}

// Returns the current value and then advances: at 7 it hands out 7 and the next call gives 8.
int NextGroundObjectId() { return g_nextGroundId++; }
int PeekNextGroundObjectId() { return g_nextGroundId; }
void SetNextGroundObjectId(int id) { g_nextGroundId = id; }
void SetSaveClassifier(SaveClassifier classify) { g_classify = classify; }
void SetPurgeKeeper(PurgeKeeper keep) { g_keep = keep; }

void SaveObjectList(TextWriter& w, SafeList& list, bool ground) {
  int count = 0;
  // The count is written ahead of the entries, so the list is classified twice; the classifier
  // must give the same answers both times or the count will not match.
  for (SafeListNode* n = list.Head(); n; n = n->next)
    if (Classify(Obj(n->value)) != SavedAs::kSkipped) ++count;
  w.WriteKey("Objects");
  w.WriteKey("Count");
  w.WriteInt(count);
  for (SafeListNode* n = list.Head(); n; n = n->next) {
    WorldObject* o = Obj(n->value);
    switch (Classify(o)) {
      case SavedAs::kSkipped:
        break;
      case SavedAs::kGrenadeId:
        w.WriteKey("GrenadeID");
        w.WriteInt(o->m_Id);
        break;
      case SavedAs::kRecord:
        w.NewLine();
        o->Save(w);
        break;
    }
  }
  if (ground) {
    // LoadWorldObjects does not read this key, so whoever loads a ground list has to read it
    // afterwards.
    w.WriteKey("NextGOUID");
    w.WriteInt(g_nextGroundId);
  }
}

// On false, objects read before the failure stay in the list.
bool LoadWorldObjects(TextReader& r, SafeList& list) {
  if (!r.IsKeyword("Objects", true) || !r.IsKeyword("Count", true)) {
    LogMessage(5, "Saved world objects: \"Objects\" \"Count\" expected");
    return false;
  }
  int count = r.ReadInt();
  if (count < 0) {
    LogMessage(5, "Saved world objects: count %d", count);
    return false;
  }
  for (int index = 0; index < count; ++index) {
    if (r.AtEnd()) {
      LogMessage(5, "Saved world objects: %d of %d records present", index, count);
      return false;
    }
    std::string model = r.ReadQuoted();
    auto* o = new WorldObject(index, Vec3(), model.c_str(), false, 0, false);
    // A record that fails to load is dropped and reading goes on with the next one, so the list
    // can end up shorter than the count while the result is still true.
    if (!o->Load(r)) {
      delete o;
      continue;
    }
    if (LevelLists().objects == &list) {
      AddTransientObject(nullptr, o, false);
    } else {
      list.PushBack(o);
    }
  }
  return true;
}
