// The HUD log's lines of a hit (see HitMessages.h).
#include "Monster/actions/HitMessages.h"

#include <cstdint>

#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/SideView.h"
#include "core/Colour.h"
#include "core/LocalStrings.h"
#include "game/GameModes.h"

namespace {

// How the local side sees the victim: 0 hostile, 1 allied (another side),
// 2 its own, 3 a neutral stranger.
int SeenByLocalSide(const ZMonster& v) {
  // Own men are settled first, so the attitude table below is read only for other sides.
  if (v.IsOnLocalSide()) return 2;
  const int local = LocalSideIndex();
  // Without a multiplayer manager the attitude counts as neutral, so the victim comes out as 3 and
  // only hits on the local side's own men are reported.
  const std::uint8_t att = gMultiPlayer ? gMultiPlayer->Attitude(local, v.SideIndex) : std::uint8_t(atNeutral);
  return att == atHostile ? 0 : att == atAllied ? 1 : 3;
}

// "?" without an attacker, "[side]" for one the local side holds hostile,
// else "name [side]".
std::string Label(const ZMonster* attacker) {
  if (!attacker) return "?";
  const int local = LocalSideIndex();
  // A hostile attacker is shown by side alone, which keeps his name from the local player. The
  // last line is left with allies, neutrals and own men, and a null name there becomes an empty
  // one.
  if (gMultiPlayer && gMultiPlayer->Attitude(local, attacker->SideIndex) == atHostile)
    return FormatChecked("[%s]", {SidePlayerName(attacker->SideIndex)});
  return FormatChecked("%s [%s]", {attacker->Name ? attacker->Name : "", SidePlayerName(attacker->SideIndex)});
}

}  // namespace

bool HitNewsText(HitNews news, const ZMonster& v, const ZMonster* attacker, int part, std::string* text,
                 unsigned* argb) {
  const int seen = SeenByLocalSide(v);
  // This leaves before text and argb are written, so a caller may use them only after a true
  // return.
  if (seen == 3) return false;
  const bool mp = IsMultiplayerGame();
  const std::string label = Label(attacker);
  const char* side = SidePlayerName(v.SideIndex);
  const char* name = v.Name ? v.Name : "";
  static const char* const kParts[5] = {"body", "head", "right arm", "left arm", "legs"};
  // An index outside 0 to 4 reads as the body. Part 5, the whole body in the hand to hand table,
  // gives p = 0 and string 443, while the legs, part 4, give string 447.
  const int p = part >= 0 && part <= 4 ? part : 0;
  const char* partName = GetLocalString(443 + p, kParts[p]);
  std::string t;
  // White stays for crippled or collapsed enemies and for collapsed allies. A crippled ally turns
  // it yellow, while a hit without harm, or an own man crippled or collapsed, turns it red.
  unsigned colour = kArgbWhite;
  switch (news) {
    case HitNews::kNoDamage:
      colour = kArgbRed;
      if (seen == 0) {
        // The multiplayer wording names the attacker through the label, and the single player one
        // leaves him out. The arguments must match the placeholders of each string in number and
        // order.
        t = mp ? FormatLocal(460, "%s hit [%s] in the %s: no harm", label.c_str(), side, partName)
               : FormatLocal(461, "Enemy hit in the %s: no harm", partName);
      } else if (seen == 1) {
        t = mp ? FormatLocal(462, "%s hit an ally of [%s] in the %s: no harm", label.c_str(), side, partName)
               : FormatLocal(463, "Ally hit in the %s: no harm", partName);
      } else {
        t = mp ? FormatLocal(464, "%s hit %s in the %s: no harm", label.c_str(), name, partName)
               : FormatLocal(465, "%s is hit in the %s: no harm", name, partName);
      }
      break;
    case HitNews::kLegs:
      if (seen == 0) {
        t = mp ? FormatLocal(448, "%s cripples a fighter of [%s]", label.c_str(), side)
               : FormatLocal(449, "An enemy cannot walk");
      } else if (seen == 1) {
        colour = kArgbYellow;
        t = mp ? FormatLocal(450, "%s cripples an ally of [%s]", label.c_str(), side)
               : FormatLocal(451, "An ally cannot walk");
      } else {
        colour = kArgbRed;
        t = mp ? FormatLocal(452, "%s cripples %s", label.c_str(), name) : FormatLocal(453, "%s cannot walk", name);
      }
      break;
    case HitNews::kCollapsed:
      if (seen == 0) {
        t = mp ? FormatLocal(454, "%s drops a fighter of [%s]", label.c_str(), side)
               : FormatLocal(455, "An enemy collapses");
      } else if (seen == 1) {
        t = mp ? FormatLocal(456, "%s drops an ally of [%s]", label.c_str(), side)
               : FormatLocal(457, "An ally collapses");
      } else {
        colour = kArgbRed;
        t = mp ? FormatLocal(458, "%s drops %s", label.c_str(), name) : FormatLocal(459, "%s collapses", name);
      }
      break;
  }
  // Either output may be null when the caller wants only the other one or the verdict.
  if (text) *text = t;
  if (argb) *argb = colour;
  return true;
}

void PostHitNews(HitNews news, const ZMonster& v, const ZMonster* attacker, int part) {
  std::string text;
  unsigned colour = 0;
  // The colour starts at 0 but is passed on only after HitNewsText has set it, and a neutral
  // stranger's hit posts nothing.
  if (HitNewsText(news, v, attacker, part, &text, &colour)) ActorNeighbours().HudMessage(text.c_str(), colour);
}
