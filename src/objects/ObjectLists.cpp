/*
 * Holds the pointers to the loaded level's three object lists and the counter for ground ids, and
 * purges, saves and loads such lists. Objects flagged removed stay linked until
 * PurgeRemovedObjects takes them out, and saving passes over them meanwhile. SaveObjectList runs
 * Classify over the list twice, to count and then to write, so its answer must not change in
 * between. LoadWorldObjects reads plain records only.
 */
#include "objects/ObjectLists.h"

#include <string>

#include "core/Log.h"
#include "core/SafeList.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "objects/GroundItem.h"
#include "objects/ObjectServices.h"
#include "objects/TransientObjects.h"
#include "objects/WorldObject.h"

namespace {

LevelObjectLists g_lists;
int g_nextGroundId = 0;

WorldObject* Obj(void* v) { return static_cast<WorldObject*>(v); }

// How the list writer treats one object.
enum class SavedAs { kRecord, kGrenadeId, kSkipped };

// Ground items decide for themselves: a hidden one (its explosive owns it) is
// written as its id; one without its item cannot be read back, and a hidden
// empty one (its item rides the cursor) has nothing to refer to.
SavedAs Classify(WorldObject* o) {
  if (!o || o->m_Removed) return SavedAs::kSkipped;
  GroundItem* g = AsGroundItem(o);
  // Emptiness is tested before Hidden, so a hidden item without its m_Item is skipped and never
  // written as an id.
  if (!g || !g->m_Item) return g ? SavedAs::kSkipped : SavedAs::kRecord;
  return g->Hidden ? SavedAs::kGrenadeId : SavedAs::kRecord;
}

// An armed explosive's fuse still refers to its ground item: it is hidden,
// not destroyed.
bool KeepOnPurge(WorldObject* o) {
  GroundItem* g = AsGroundItem(o);
  if (!g || !IsItemArmed(g->m_Item, true)) return false;
  g->Hide();
  return true;
}

}  // namespace

LevelObjectLists& LevelLists() { return g_lists; }

void SetLevelObjectLists(SafeList* objects, SafeList* ground, SafeList* mines) {
  g_lists = {objects, ground, mines};
  ClearTransientRing();
}

WorldObject* FindObjectById(SafeList& list, int id) {
  for (SafeListNode* n = list.Head(); n; n = n->next)
    if (n->value && Obj(n->value)->m_Id == id) return Obj(n->value);
  return nullptr;
}

void PurgeRemovedObjects(SafeList& list) {
  SafeListNode* previous = nullptr;
  for (SafeListNode* n = list.Head(); n;) {
    SafeListNode* next = n->next;
    WorldObject* o = Obj(n->value);
    if (o && o->m_Removed) {
      list.Unlink(n, previous);
      // The node is already unlinked either way: a kept item lives on outside this list, and a
      // later purge does not meet it.
      if (!KeepOnPurge(o)) delete o;
    } else {
      // Moves only past nodes that stay, as Unlink needs the one before. For A, B, C with B
      // flagged, C is handled with A as previous.
      previous = n;
    }
    n = next;
  }
}

void DeleteAllObjects(SafeList& list) {
  list.DeleteAll([](void* v) { delete Obj(v); });
}

int NextGroundObjectId() { return g_nextGroundId++; }
int PeekNextGroundObjectId() { return g_nextGroundId; }
void SetNextGroundObjectId(int id) { g_nextGroundId = id; }

void SaveObjectList(TextWriter& w, SafeList& list, bool ground) {
  int count = 0;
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
    w.WriteKey("NextGOUID");
    w.WriteInt(g_nextGroundId);
  }
}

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
    if (!o->Load(r)) {
      delete o;
      // The dropped record still uses up its index: if the second of three fails, the others were
      // created with ids 0 and 2.
      continue;
    }
    // Only the level's own object list is filled through the transient ring; any other list is
    // appended to directly.
    if (LevelLists().objects == &list) {
      AddTransientObject(nullptr, o, false);
    } else {
      list.PushBack(o);
    }
  }
  return true;
}
