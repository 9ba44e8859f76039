// The quest parts of a save on any bytes: the quest groups, the relation
// pairs, "GlobalSides", "KeyPlacesStates", the key places of a sector
// ("Place" blocks) and the serialised script value of a recorded call.
#include <cstddef>
#include <cstdint>

#include "core/ByteCursor.h"
#include "core/TextReader.h"
#include "quest/KeyPlaces.h"
#include "quest/QuestGroups.h"
#include "quest/QuestSides.h"
#include "quest/QuestState.h"
#include "quest/script/ScriptValue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    TextReader r(data, size, false);
    LoadQuestGroups(r);
    LoadPairRelations(r);
    LoadGlobalSides(r);
    LoadKeyPlaces(r, 0);
    LoadKeyPlaceStates(r);
    LoadMainCharacter(r);
  }
  {
    // A whole quest section; its quest-state file is never there.
    TextReader r(data, size, false);
    LoadQuestState(r, "Saves\\__fuzz__.sav");
  }
  for (const auto& p : KeyPlaces()) FindKeyPlace(p->name.c_str());
  {
    ByteCursor c(data, size);
    QuestScriptString v;
    while (v.Deserialise(c)) v.GetString();
  }
  FreeQuestGroups();
  ClearPairRelations();
  ResetQuestSides();
  FreeKeyPlaces();
  return 0;
}
