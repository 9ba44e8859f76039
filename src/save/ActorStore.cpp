/*
 * Keeps actor records in a text store, handled as one string: each edit reads the whole store,
 * changes the span of one record found by GUMID, and writes everything back. A store path goes in
 * and out through ReadStore and WriteStore, while RefreshStoredRecordText does its work on text
 * alone. Searches that find no record return before any write.
 */
#include "save/ActorStore.h"

#include <algorithm>
#include <iterator>
#include <vector>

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
  // Cutting first keeps one record per GUMID. The result is ignored because an actor stored for
  // the first time has nothing to cut.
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
  // The reader gets just this record's bytes, so the search for "Inventory" cannot run on into the
  // next actor's pockets.
  TextReader r(text.data() + rec.begin, rec.end - rec.begin, false);
  if (!r.FindKeyword("Inventory", true)) return false;
  actor.Inventory->SetOwner(&actor);
  std::string error;
  const bool ok = actor.Inventory->Load(r, &error) && r.IsKeyword("EndOfInventory", true);
  actor.Inventory->SetOwner(&actor);
  if (!ok) LogMessage(5, "Actor store: the pockets of GUMID %d refused: %s", actor.GUMID, error.c_str());
  return ok;
}

bool RefreshStoredRecordText(std::string& text, int gumid, int sideIndex, int group, int questSide) {
  StoreRecord rec;
  if (!FindStoreRecord(text, gumid, rec)) return false;
  const std::string_view record(text.data() + rec.begin, rec.end - rec.begin);
  const std::vector<SaveToken> tokens = BareSaveTokens(record);
  struct Field {
    std::string_view key;
    int value;
    std::size_t begin = 0, end = 0;
    bool found = false;
  } fields[] = {{"SideIndex", sideIndex}, {"AssignedToGroup", group}, {"QuestSide", questSide}};
  // A key needs a token after it, so one standing last in the record stays unfound.
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i)
    for (Field& f : fields)
      if (!f.found && record.substr(tokens[i].begin, tokens[i].end - tokens[i].begin) == f.key) {
        f.found = true;
        // Token places count from the record's start: with the record at 100, a value at 20 to 22
        // becomes 120 to 122 in the store's text.
        f.begin = rec.begin + tokens[i + 1].begin;
        f.end = rec.begin + tokens[i + 1].end;
      }
  // Checked before the first replace, so a false return leaves the text untouched.
  for (const Field& f : fields)
    if (!f.found) return false;
  // From the last value back, so the earlier places stay where they are.
  std::sort(std::begin(fields), std::end(fields), [](const Field& a, const Field& b) { return a.begin > b.begin; });
  for (const Field& f : fields) text.replace(f.begin, f.end - f.begin, std::to_string(f.value));
  return true;
}

bool RefreshStoredRecord(std::string_view store, int gumid, int sideIndex, int group, int questSide) {
  std::string text = ReadStore(store);
  if (!RefreshStoredRecordText(text, gumid, sideIndex, group, questSide)) return false;
  return WriteStore(store, text);
}
