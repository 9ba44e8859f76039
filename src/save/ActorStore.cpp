#include "save/ActorStore.h"

#include "Monster/actors/ZMonster.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "inventory/pockets/PocketSet.h"
#include "save/SaveStores.h"

std::string ActorRecordText(ZMonster& actor, bool detailed) {
  std::string text;
  TextWriter w(&text);
  w.WriteKey("Monster");
  actor.SaveRecord(w, detailed);
  w.Close();
  return text;
}

bool StoreToActorsSav(ZMonster& actor, std::string_view store) {
  std::string text = ReadStore(store);
  CutStoreRecord(text, actor.GUMID);
  text += ActorRecordText(actor, false);
  return WriteStore(store, text);
}

bool RemoveMonsterRecord(std::string_view store, int gumid) {
  std::string text = ReadStore(store);
  if (text.empty() || !CutStoreRecord(text, gumid)) return false;
  return WriteStore(store, text);
}

bool FindMonsterRecord(std::string_view store, int gumid) {
  StoreRecord r;
  return FindStoreRecord(ReadStore(store), gumid, r);
}

bool LoadInventoryFromStore(ZMonster& actor, std::string_view store) {
  const std::string text = ReadStore(store);
  StoreRecord rec;
  if (!actor.Inventory || !FindStoreRecord(text, actor.GUMID, rec)) return false;
  TextReader r(text.data() + rec.begin, rec.end - rec.begin, false);
  if (!r.FindKeyword("Inventory", true)) return false;
  actor.Inventory->SetOwner(&actor);
  std::string error;
  const bool ok = actor.Inventory->Load(r, &error) && r.IsKeyword("EndOfInventory", true);
  actor.Inventory->SetOwner(&actor);
  if (!ok) LogMessage(5, "Actor store: the pockets of GUMID %d refused: %s", actor.GUMID, error.c_str());
  return ok;
}
