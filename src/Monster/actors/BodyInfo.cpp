/*
 * Keeps an actor's health, stamina, wounds and carried items in order, and draws and saves the
 * health part. AddWound only records a hit; Update later turns wounds into lost health in ticks,
 * and passes changes such as collapse or standing up through SetHealth, which tells the network
 * and the log. Network clients and playback take back changes that would cross such a limit,
 * because the deciding message comes from elsewhere. Stamina goes through SetPH, which sends a
 * value only when it passes certain marks. The pocket functions work on the owner's inventory
 * through the neighbour hooks and do nothing without one.
 */
#include "Monster/actors/BodyInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/ActorPictures.h"
#include "Monster/actors/BodyModels.h"
#include "Monster/actors/StatsInfo.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/SideView.h"
#include "core/Colour.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/SmallBlockPool.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "game/GameModes.h"
#include "game/RecorderState.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "objects/GroundItem.h"
#include "objects/ObjectServices.h"
#include "render/ScreenScale.h"
#include "rules/Cheats.h"

namespace {

// Applied to a wound's bleeding after a tick while it has decay ticks left: 10 falls to 7.41, then
// 5.49.
constexpr float kBleedDecay = 0.740741f;
constexpr float kTickSeconds = 10.0f;
// The longest step the upkeep takes at once (a hundred thousand ticks of one
// wound); longer ones would only spin.
constexpr float kMaxUpkeepStep = 1000000.0f;

// A ratio's divisor: never below 1.
float Divisor(float v) { return std::max(v, 1.0f); }

// How the local side sees the actor's side.
enum class Seen { kHostile, kAlliedOther, kOwn, kNeutralOther };

// The own side is tested before any attitude is asked for. Without a multiplayer manager every
// other side is neutral.
Seen SeenFromLocal(const ZMonster* a) {
  if (a->IsOnLocalSide()) return Seen::kOwn;
  const int local = LocalSideIndex();
  const std::uint8_t att = gMultiPlayer ? gMultiPlayer->Attitude(local, a->SideIndex) : std::uint8_t(atNeutral);
  if (att == atHostile) return Seen::kHostile;
  if (att == atAllied) return Seen::kAlliedOther;
  return Seen::kNeutralOther;
}

// "[side]" for an attacker the local side holds hostile, "name [side]" for
// another, "" without one.
std::string AttackerLabel(const ZMonster* attacker) {
  if (!attacker) return {};
  const int local = LocalSideIndex();
  const bool hostile = gMultiPlayer && gMultiPlayer->Attitude(local, attacker->SideIndex) == atHostile;
  if (hostile) return FormatChecked("[%s]", {SidePlayerName(attacker->SideIndex)});
  return FormatChecked("%s [%s]", {attacker->Name ? attacker->Name : "", SidePlayerName(attacker->SideIndex)});
}

bool IsCountedSide(const ZMonster* a) {
  const GameSide* side = gMultiPlayer ? gMultiPlayer->Side(a->SideIndex) : nullptr;
  return side && side->m_Counted;
}

// The protection an armour gives: over its zones, the zone's strike chance
// times the item's current value of the zone; 0 without an armour.
float ArmourValue(const Item* item) {
  // Needs both the item's current zone values and its definition's chances. Two zones with chances
  // 0.5 and 0.3 and values 10 and 4 give 5 + 1.2 = 6.2.
  const ArmourData* data = item ? item->Armour() : nullptr;
  const ArmourInfo* info = item && item->This ? item->This->Armour() : nullptr;
  if (!data || !info) return 0.0f;
  float sum = 0;
  for (int z = 0; z < info->ZoneCount && z < kMaxArmourZones; ++z) sum += info->Zones[z].Value * data->ZoneValues[z];
  return sum;
}

}  // namespace

// Weapon classes 1 to 8 are their own damage kind and class 9 becomes 12. A family 6 item does
// damage of kind 7 only when launched. A null definition gives 0.
int GetDamageKind(const ItemDef* def, bool launched) {
  switch (def ? def->Family : -1) {
    case 0: {
      const int c = def->Weapon() ? def->Weapon()->Class : 0;
      if (c >= 1 && c <= 8) return c;
      return c == 9 ? 12 : 0;
    }
    case 6:
      return launched ? 7 : 0;
    case 9:
      return 9;
    default:
      return 0;
  }
}

// ---- stamina and health setting ----

void BodyInfo::SetPH(float value, bool immediate) {
  // Sets the announced value too, so later changes are measured from here.
  if (immediate) {
    PH = m_AnnouncedPH = value;
    return;
  }
  ActorHooks& h = ActorNeighbours();
  const bool recording = RecorderStateNow() == 1;
  // Nobody else has to be told, so the value is taken without looking at the marks.
  if (!IsMultiplayerGame() && !recording) {
    PH = value;
    return;
  }
  const float gaitMark =
      owner ? 3 * owner->SkillInfo.GetActionFactor(0, owner->m_CurWalkType, owner->CurrentPose) : 0.0f;
  // Other machines only need to know when stamina passes one of these levels. With InitPH 100 and
  // 52 last announced, 49 passes the mark at 50 and is sent; a following 45 passes none unless the
  // gait mark lies between.
  const float marks[7] = {0.1f * InitPH, 0, 7.0f, -InitPH, 0.5f * InitPH, 0.3f * InitPH, gaitMark};
  bool crossed = false;
  for (float t : marks)
    if ((m_AnnouncedPH < t && t < value) || (value < t && t < m_AnnouncedPH)) crossed = true;
  // Compared with the last announced value, not the current one, so many small steps cannot slip
  // over a mark unnoticed.
  if (!crossed) {
    PH = value;
    return;
  }
  const NetworkRole mode = CurrentNetworkRole();
  // The local value stays where it was until then, so callers must not expect SetPH to have taken
  // effect.
  if (mode == NetworkRole::Client) return;  // the server's message sets it
  if (mode == NetworkRole::Server || recording) {
    h.SendStamina(owner ? owner->GUMID : -1, value);
    // Stores the value as announced, so that the same crossing is not sent again.
    SetPH(value, true);
  }
}

void BodyInfo::SetHealth(float hp, float ph) {
  ActorHooks& h = ActorNeighbours();
  const NetworkRole mode = CurrentNetworkRole();
  // Sent before the fields change, with the leg flag as it stands; callers that change that flag
  // must do so before calling.
  if (owner && (mode == NetworkRole::Server || (RecorderStateNow() == 1 && mode != NetworkRole::Client)))
    h.SendHealth(owner, hp, ph, m_LegsDamaged);
  HP = hp;
  PH = ph;
  // All that follows concerns an actor that is down with the new values.
  if (!owner || !owner->IsIncapacitated()) return;
  const GameSide* side = gMultiPlayer ? gMultiPlayer->Side(owner->SideIndex) : nullptr;
  // Orders are dropped where this machine is in charge of the actor: without a network, on the
  // local side, or on the server for a counted side.
  if (mode == NetworkRole::None || mode == NetworkRole::Local || owner->IsOnLocalSide() ||
      (mode == NetworkRole::Server && side && side->m_Counted)) {
    owner->m_Queue.ClearActions(true);
    // Aiming is cancelled along with the queue, so that a fallen actor does not stay in a firing
    // stance.
    CancelAiming(*owner, true);
    if (owner->Selected) owner->Selected = 0;
  }
  // The message log tells that the actor went down.
  const bool mp = IsMultiplayerGame();
  const char* sideName = SidePlayerName(owner->SideIndex);
  const char* name = owner->Name ? owner->Name : "";
  std::string text;
  std::uint32_t colour = kLogDefaultColour;
  switch (SeenFromLocal(owner)) {
    case Seen::kHostile:
      text = mp ? FormatLocal(431, "[%s] is down", sideName) : FormatLocal(432, "Enemy down");
      break;
    case Seen::kAlliedOther:
      text = mp ? FormatLocal(433, "[%s] is down", sideName) : FormatLocal(434, "Ally down");
      break;
    case Seen::kOwn:
      text = mp ? FormatLocal(435, "%s [%s] is down", name, sideName) : FormatLocal(436, "%s is down", name);
      colour = kArgbRed;
      break;
    // Nothing is logged about neutral actors.
    case Seen::kNeutralOther:
      return;
  }
  h.HudMessage(text.c_str(), colour);
}

// ---- wounds ----

Wound* BodyInfo::AddWound(ZMonster* attacker, int damageKind, int bodyPart, float damage, float bleed) {
  // Health is not touched here: the damage waits in the wound until Update ticks it. What is
  // spoken and logged is therefore judged by the health before the hit.
  ActorHooks& h = ActorNeighbours();
  if (owner && owner->IsOnLocalSide()) {
    // Measured partly against current health, unlike the severity below. With InitHP 100, HP 50
    // and damage 12 the actor cries "Severely Wounded", as 12 exceeds 10, while the log gets
    // severity 1.
    const char* phrase = damage > HP || HP < 0.3f * InitHP ? "Close to Death "
                         : damage > 0.2f * HP              ? "Severely Wounded "
                                                           : "Slightly Wounded ";
    h.SayPhrase(owner, phrase);
  }
  // Runs from 0 to 5 and picks one of the strings from 419 to 424. The tests go from the worst
  // down, so the first match wins.
  int severity = 0;
  if (damage > HP)
    severity = 5;
  else if (damage > 0.4f * InitHP)
    severity = 4;
  else if (damage > 0.3f * InitHP)
    severity = 3;
  else if (damage > 0.25f * InitHP)
    severity = 2;
  else if (damage > 0.11f * InitHP)
    severity = 1;
  // Scratches of 1 or less are recorded as wounds but not logged.
  if (damage > 1 && owner) {
    const std::string label = AttackerLabel(attacker);
    const char* sev = GetLocalString(419 + severity, "wound");
    // A part outside 0 to 4 is logged without a name.
    const char* part = bodyPart >= 0 && bodyPart <= 4 ? GetLocalString(443 + bodyPart, "body") : "";
    const bool mp = IsMultiplayerGame();
    const char* sideName = SidePlayerName(owner->SideIndex);
    const char* name = owner->Name ? owner->Name : "";
    std::string text;
    std::uint32_t colour = kLogDefaultColour;
    bool post = true;
    switch (SeenFromLocal(owner)) {
      case Seen::kHostile:
        text = mp ? FormatLocal(425, "%s hit [%s]: %s, %s", label.c_str(), sideName, sev, part)
                  : FormatLocal(426, "Enemy hit: %s, %s", sev, part);
        break;
      case Seen::kAlliedOther:
        text = mp ? FormatLocal(427, "%s hit [%s]: %s, %s", label.c_str(), sideName, sev, part)
                  : FormatLocal(428, "Ally hit: %s, %s", sev, part);
        break;
      case Seen::kOwn:
        text = mp ? FormatLocal(429, "%s hit %s [%s]: %s, %s", label.c_str(), name, sideName, sev, part)
                  : FormatLocal(430, "%s hit: %s, %s", name, sev, part);
        colour = kArgbRed;
        break;
      case Seen::kNeutralOther:
        post = false;
        break;
    }
    if (post) h.HudMessage(text.c_str(), colour);
  }
  // Built in a pool block, so it must be released with PoolDelete, as RemoveWound and ClearWounds
  // do. Callers must expect null when the pool gives none.
  void* block = SmallBlockPool::Alloc(sizeof(Wound));
  if (!block) return nullptr;
  Wound* w = new (block) Wound;
  w->bodyPart = bodyPart;
  w->pendingDamage = damage;
  w->bleed = bleed;
  w->attacker = attacker;
  w->damageKind = damageKind;
  // The newest wound heads the list; Save relies on this order.
  w->next = wounds;
  wounds = w;
  return w;
}

void BodyInfo::RemoveWound(Wound* w) {
  // Walks the links rather than the wounds, so that the head needs no case of its own. A wound
  // that is not in the list is left alone.
  for (Wound** p = &wounds; *p; p = &(*p)->next) {
    if (*p == w) {
      *p = w->next;
      PoolDelete(w);
      return;
    }
  }
}

void BodyInfo::ClearWounds() {
  while (wounds) {
    // Read before the wound is freed.
    Wound* next = wounds->next;
    PoolDelete(wounds);
    wounds = next;
  }
}

int BodyInfo::WoundCount() const {
  int n = 0;
  for (const Wound* w = wounds; w; w = w->next) ++n;
  return n;
}

void BodyInfo::Update(float dt) {
  // A NaN or infinite step would spoil every timer, so it is dropped whole.
  if (!owner || !std::isfinite(dt)) return;
  dt = std::min(dt, kMaxUpkeepStep);
  ActorHooks& h = ActorNeighbours();
  // Wounds are kept and their timers stand still while the cheat is on.
  if (!IsMultiplayerGame() && Cheats().immortal && owner->IsOnLocalSide()) {
    HP = InitHP;
    PH = InitPH;
    return;
  }
  const bool showDigits = h.CharacterEntry(owner->GUMID) != nullptr;
  // Clients and playback may lower health but not decide a death, a collapse or a recovery; such a
  // step is undone and left to the incoming messages.
  const bool giveBack = IsNetworkClient() || IsPlayingBack();
  const bool counted = IsCountedSide(owner);

  // Each wound is visited once; a tick takes its 10 s out of the step that
  // the wounds after it still have to subtract.
  bool walkEnded = false;
  for (Wound* w = wounds; w && !walkEnded;) {
    // Taken before the ticks, since a tick may free this wound.
    Wound* next = w->next;
    w->timer -= dt;
    // A long step can hold several ticks. With 5 s left and a step of 12 the timer goes to -7, one
    // tick brings it to 3, and 2 s of the step remain.
    while (w->timer <= 0) {
      w->timer += kTickSeconds;
      dt -= kTickSeconds;
      float amount;
      // The hit itself is applied whole by the first tick; bleeding starts with the one after.
      if (w->pendingDamage > 0) {
        amount = w->pendingDamage;
        w->pendingDamage = 0;
      } else {
        amount = w->bleed;
        if (w->decayTicks > 0) {
          w->bleed *= kBleedDecay;
          --w->decayTicks;
        }
      }
      // Taken before the health changes, to notice a tick that knocks the actor down.
      const bool wasDown = owner->IsIncapacitated();
      // Counts every tick, also one whose health loss is given back below; it feeds the digits and
      // the blood.
      m_DamageAccum += amount;
      HP -= amount;
      if (owner->IsDead()) {
        if (giveBack) {
          // The actor is kept alive until its death is reported, and no further wound is applied
          // in this step.
          HP += amount;
          walkEnded = true;
          break;
        }
        // The wound that gave the last tick names the killer. The function leaves at once, so
        // neither the wounds nor the actor are used after the death.
        owner->PostDeath(w->attacker, w->damageKind);
        return;
      }
      // Crossing the line goes through SetHealth, which sends it, clears the orders and writes the
      // log.
      if (owner->IsIncapacitated() != wasDown) {
        if (giveBack)
          HP += amount;
        else
          SetHealth(HP, PH);
      } else {
        // Surviving a loss without a change of state trains the health skill by the amount lost.
        owner->SkillInfo.Exercise(skHP, amount);
      }
      // A wound that no longer bleeds goes after the tick that applied it,
      // also when that tick knocked the actor out: left open it would later
      // apply its no-bleeding mark as damage.
      const bool spent = w->decayTicks <= 0 && (w->bleed <= 1 || counted);
      if (w->bleed == kNoBleed || w->bleed <= 0 || spent) {
        RemoveWound(w);
        // The wound is freed, so its loop must end here; the walk goes on with the saved next one.
        break;
      }
    }
    w = next;
  }

  // Small ticks add up until a whole point can be shown: 2.75 shows 2 and keeps 0.75 for later.
  if (m_DamageAccum >= 1) {
    const float whole = std::floor(m_DamageAccum);
    if (showDigits) {
      char digits[32];
      // The limit keeps the conversion to int within range.
      std::snprintf(digits, sizeof digits, "%d", int(std::min(whole, 2.0e9f)));
      const Vec3 at = owner->m_Position + Vec3(0, owner->GetCollisionBox()->max.y + 0.2f, 0);
      h.ShowDamageDigits(digits, at, kArgbRed);
    }
    // The actor's position serves when there is no model to ask.
    Vec3 centre = owner->m_Position;
    if (owner->m_Model) ModelPointPosition(owner->m_Model, "CENTER", &centre);
    h.SplashBlood(whole, centre, {0, 1, 0}, owner);
    m_DamageAccum -= whole;
  }

  // Healing waits until the last wound is gone.
  if (!wounds && HP < InitHP) {
    const float before = HP;
    const bool wasDown = owner->IsIncapacitated();
    // With InitHP 100 this gives 0.0001 a second. The ticks above may have taken more than the
    // step held, so a negative rest counts as zero instead of draining health.
    const float r = std::max(dt, 0.0f) * InitHP * 1e-6f;
    HP = std::min(HP + r, InitHP);
    // Standing up again is announced the same way as the collapse.
    if (wasDown && !owner->IsIncapacitated()) {
      if (giveBack)
        HP -= r;
      else
        SetHealth(HP, PH);
    }
    // Damaged legs mend only when health is almost full.
    if (m_LegsDamaged && HP > 0.99f * InitHP) {
      if (giveBack) {
        // Health goes back to its value before this healing while the flag is still set, so the
        // mending is not run ahead of the message that brings it.
        HP = before;
      } else {
        // Cleared before SetHealth, which sends the flag along.
        m_LegsDamaged = false;
        SetHealth(HP, PH);
      }
    }
  }
}

void BodyInfo::RecoverPH(float dt) {
  // An actor at or below -InitPH no longer recovers by itself.
  if (!std::isfinite(dt) || PH <= -InitPH) return;
  // One hundredth of InitPH a second, so from empty to full takes 100 s. The step is not
  // immediate, so in a network game it may be held back.
  SetPH(PH + InitPH * dt * 0.01f, false);
  // Exhaustion ends only well above the middle, so it does not flicker on and off around one
  // value.
  if (PH > 0.7f * InitPH && owner) {
    owner->m_Vitals.Exhausted = 0;
    if (owner->SpeechState) owner->SpeechState->exhausted = 0;
  }
  if (PH > InitPH) SetPH(InitPH, false);
  if (PH > MaxPH) SetPH(MaxPH, false);
  if (PH > HP) {
    // Stamina cannot exceed health, and the ceiling sinks with it: at HP 60 and PH 61 both MaxPH
    // and PH become 60.
    MaxPH = HP;
    SetPH(HP, false);
  }
}

// ---- pockets ----

Item* BodyInfo::PocketItem(int pocket) const {
  // The pocket getters below come through here, so an actor without an inventory reads as carrying
  // nothing.
  if (!owner || !owner->Inventory) return nullptr;
  return ActorNeighbours().PocketItem(owner->Inventory, pocket);
}

Item* BodyInfo::GetItemInHands() const { return PocketItem(kHandsPocket); }

Item* BodyInfo::GetBodyArmour() const {
  Item* item = PocketItem(kBodyArmourPocket);
  // Other items may lie in this pocket; they do not count as armour.
  return item && item->Family() == ifBodyArmour ? item : nullptr;
}

Item* BodyInfo::GetHeadArmour() const { return PocketItem(kHeadArmourPocket); }
Item* BodyInfo::GetPocket2Item() const { return PocketItem(kLightPocket); }

PocketData* BodyInfo::FindHandsPocket() const {
  if (!owner || !owner->Inventory) return nullptr;
  return ActorNeighbours().FindPocketByType(owner->Inventory, kHandsPocketType);
}

bool BodyInfo::TakeInHands(Item* item, bool toHands, int, bool force) {
  ActorHooks& h = ActorNeighbours();
  if (!item || !owner || !owner->Inventory) return false;
  PocketSet* set = owner->Inventory;
  // Tries the gentle ways first: free hands if asked for, then any place the inventory finds. Only
  // with force is something dropped to make room.
  if (toHands && !GetItemInHands()) {
    if (h.PlaceInPocket(set, kHandsPocket, item, 0, 0) == item) return true;
  }
  if (h.AutoPlace(set, item)) return true;
  if (!force) return false;
  if (toHands) {
    if (Item* old = GetItemInHands()) {
      // The old item must leave the set before it is dropped and before the new one can take its
      // place.
      h.RemoveFromSet(set, old);
      h.DropItemFromCursor(owner, old);
    }
    return h.PlaceInPocket(set, kHandsPocket, item, 0, 0) == item;
  }
  PocketData* hands = FindHandsPocket();
  if (!hands) return true;
  // Each occupant the placement hands back goes to the ground; a pocket that
  // keeps answering with the same item would never empty, so that stops it.
  Item* last = nullptr;
  for (int tries = 0; tries < 64; ++tries) {
    Item* got = h.PlaceInPocketData(hands, item, 0, 0);
    // Null or the item itself means there is no other occupant to clear away.
    if (!got || got == item || got == last) break;
    h.RemoveFromPocketData(hands, got);
    h.DropItemFromCursor(owner, got);
    last = got;
  }
  return true;
}

bool BodyInfo::RemoveItem(Item* item) {
  if (!item || !owner || !owner->Inventory) return false;
  return ActorNeighbours().RemoveFromSet(owner->Inventory, item);
}

void BodyInfo::UpdateHandsModel(Item* newItem) {
  if (!owner) return;
  ActorHooks& h = ActorNeighbours();
  // Aiming cannot outlast the weapon, so it is cancelled before the models are changed.
  if (IsAiming(*owner) && (!newItem || newItem->Family() != ifWeapon)) CancelAiming(*owner, true);
  if (Item* current = GetItemInHands()) {
    current->DetachModels();
    // The light goes off with its model, and on again when it was on.
    const bool lit = current->IsLightOn();
    current->SetLightOn(false);
    if (lit) current->SetLightOn(true);
  }
  if (owner->InHandsModel) {
    // The old model is released before a new one is attached, and the pointer is cleared because
    // the branches below may attach none.
    ReleaseHandModel(owner->InHandsModel);
    owner->InHandsModel = nullptr;
  }
  if (!newItem) {
    // Empty hands slow nothing down, so the factor goes back to neutral.
    owner->m_Vitals.HandsWeightFactor = 1.0f;
  } else {
    ClearItemGroundObject(newItem);
    // The model name depends on the item's mode, so a change of AltMode needs this function to be
    // run again to show.
    const std::string model = newItem->This ? newItem->This->GetModelName(newItem->AltMode != 0) : std::string();
    if (owner->m_Model && !model.empty()) AttachHandModel(*owner, model.c_str());
    HideItemGroundModel(newItem);
  }
  // The fire button follows what is now in the hands, but only while the main HUD is on screen.
  if (h.HudState() == ScreenId::MainHud && h.HasMainHud()) h.UpdateFireTrigger(owner);
}

int BodyInfo::GetLoad() const {
  if (!owner || !owner->Inventory) return 0;
  const float w = ActorNeighbours().PocketSetWeight(owner->Inventory);
  // Converting a NaN or a value beyond int is undefined, so the weight is checked and limited
  // first; the fraction is cut off.
  return std::isfinite(w) ? int(std::clamp(w, -2.0e9f, 2.0e9f)) : 0;
}

int BodyInfo::GetHandsWeight() const {
  PocketData* hands = FindHandsPocket();
  if (!hands) return 0;
  const float w = ActorNeighbours().PocketDataWeight(hands);
  return std::isfinite(w) ? int(std::clamp(w, -2.0e9f, 2.0e9f)) : 0;
}

float BodyInfo::GetHeadArmourValue() const {
  const Item* head = GetHeadArmour();
  return ArmourValue(head);
}

float BodyInfo::GetArmourRating() const {
  const Item* body = GetBodyArmour();
  const float bodyValue = ArmourValue(body);
  // Body armour weighs 0.7 and head armour 0.3: values of 10 and 5 rate 8.5. A missing piece
  // counts as 0.
  return 0.7f * bodyValue + 0.3f * GetHeadArmourValue();
}

float BodyInfo::GetPulse() const {
  const float a = owner ? owner->m_Vitals.Adrenaline[0] / 6 : 0.0f;
  // Maps stamina from -InitPH to InitPH onto 0 to 1; Divisor keeps a tiny or zero InitPH from
  // blowing up the ratio.
  const float r = std::max((PH / Divisor(InitPH) + 1) * 0.5f, 0.0f);
  float pulse;
  if (owner && owner->IsIncapacitated()) {
    // A fallen actor has a slow pulse: without adrenaline and at zero stamina r is 0.5, which
    // gives 28 + 12.8 = 40.8.
    pulse = 28 + 32 * r * (0.8f + 0.3f * a);
  } else {
    pulse = 60 + 73.8f * a * a;
    // Without adrenaline the pulse is 60 at full stamina and 88.7 at half. Below 0.4 of InitPH the
    // other rule applies and it falls with stamina, to 76.4 at zero.
    pulse += PH < 0.4f * InitPH ? 32.8f * r : 114.8f * (1 - r);
  }
  return std::clamp(pulse, 28.0f, 142.0f);
}

// ---- health bar ----

float BodyInfo::ProjectedLoss() const {
  // Plays the ticks of the next 60 s on copies, so the wounds stay unchanged. A first tick in 5 s,
  // 20 pending and a steady bleeding of 4 make six ticks: 20 + 5 * 4 = 40.
  float loss = 0;
  for (const Wound* w = wounds; w; w = w->next) {
    float pending = w->pendingDamage;
    float bleed = w->bleed;
    int decay = w->decayTicks;
    for (float t = w->timer; t <= 60; t += kTickSeconds) {
      if (pending > 0) {
        loss += pending;
        pending = 0;
        // A hit that does not bleed ends with its first tick.
        if (bleed == kNoBleed || bleed <= 0) break;
        continue;
      }
      if (bleed == kNoBleed || bleed <= 0) break;
      loss += bleed;
      if (decay > 0) {
        bleed *= kBleedDecay;
        --decay;
      }
    }
  }
  // No more can be lost than there is, and an actor already below zero loses nothing.
  return std::min(loss, std::max(HP, 0.0f));
}

void BodyInfo::DrawHealthBar(int x, int y, float xs, float ys) const {
  Texture* health = HealthBarPicture(0);
  Texture* bleeding = HealthBarPicture(1);
  Texture* stamina = HealthBarPicture(2);
  const float height = PictureRows(health);
  // Without a picture there is nothing to scale by.
  if (height <= 0) return;
  const float sx = UiScaleX();
  const float sy = UiScaleY();
  const float initHP = Divisor(InitHP);
  const float initPH = Divisor(InitPH);
  // Whole rows only, kept within the picture even when health lies outside 0 to InitHP.
  auto rows = [height](float v) { return std::clamp(std::trunc(v), 0.0f, height); };
  // The rows missing from the top. With 50 rows and 75 of 100 health this is 12.5, cut to 12, so
  // rows 12 to 50 are drawn.
  const float lost = rows((InitHP - HP) * height / initHP);
  DrawPictureRows(health, lost, height, float(x), float(y) + lost * ys, 14 * sx, ys);
  const float loss = ProjectedLoss();
  // Where the bar's top will be after the projected loss; the rows between that and the present
  // top are drawn as bleeding.
  float w = std::trunc((InitHP - (HP - loss)) * height / initHP);
  if (w > 0) {
    // Stops short of the last row, so the marking does not run over the bar's lower edge.
    w = std::min(w, height - sy);
    if (w > lost) DrawPictureRows(bleeding, lost, w, float(x) + sx, float(y) + lost * ys, 15 * sx, ys);
  }
  // The stamina column starts at its ceiling MaxPH, not at the present stamina.
  const float m = rows((InitPH - MaxPH) * height / initPH);
  const float columnX = float(x) + 14 * sx * xs;
  DrawPictureRows(stamina, m, height, columnX, float(y) + m * ys, 7 * sx, ys);
  // Spent stamina is laid over the column from its top down, so it must be drawn after it.
  // Negative stamina shows as zero.
  const float tired = rows((MaxPH - std::max(PH, 0.0f)) * height / initPH);
  if (tired > 0) DrawPictureRows(bleeding, 0, tired, columnX, float(y) + m * ys, 7 * sx, ys);
}

// ---- save block ----

void BodyInfo::Save(TextWriter& w) const {
  // Load reads the fields in exactly this order, so a change here needs the same change there.
  w.WriteKey("HP");
  w.WriteFloat(HP);
  w.WriteKey("InitHP");
  w.WriteFloat(InitHP);
  w.WriteKey("PH");
  w.WriteFloat(PH);
  w.WriteKey("InitPH");
  w.WriteFloat(InitPH);
  w.WriteKey("MaxPH");
  w.WriteFloat(MaxPH);
  w.WriteKey("IsSleepingNow");
  w.WriteByte(IsSleepingNow ? 1 : 0);
  // Oldest first, so that reading (which puts each at the head) keeps the order.
  std::vector<const Wound*> list;
  for (const Wound* wd = wounds; wd; wd = wd->next) list.push_back(wd);
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    const Wound* wd = *it;
    w.WriteKey("Wound");
    w.WriteInt(wd->bodyPart);
    w.WriteFloat(wd->pendingDamage);
    w.WriteFloat(wd->bleed);
    w.WriteFloat(wd->timer);
    w.WriteInt(wd->decayTicks);
    // A pointer means nothing in a file, so the attacker's number is written, or -1 without one.
    w.WriteInt(wd->attacker ? wd->attacker->GUMID : -1);
    w.WriteKey("KnifeGOID", false);
    w.WriteInt(wd->KnifeGOID);
  }
  w.NewLine();
  // These two values have no key of their own; Load finds them by their place after the last
  // wound.
  w.WriteFloat(m_DamageAccum);
  w.WriteByte(m_LegsDamaged ? 1 : 0);
  w.WriteKey("Damages");
  w.WriteByte(m_LeftArmDamaged ? 1 : 0);
  w.WriteByte(m_RightArmDamaged ? 1 : 0);
  w.WriteByte(m_HeadDamaged ? 1 : 0);
}

bool BodyInfo::Load(TextReader& r) {
  auto finite = [](float v) { return std::isfinite(v); };
  // Done before anything is read, so even a refused record leaves the actor without its former
  // wounds.
  ClearWounds();
  r.SkipKeyword("HP");
  const float hp = r.ReadFloat();
  r.SkipKeyword("InitHP");
  const float initHP = r.ReadFloat();
  // Each optional value falls back on one already read: PH on HP, InitPH on InitHP, MaxPH on
  // InitPH.
  float ph = hp;
  if (r.IsKeyword("PH", true)) ph = r.ReadFloat();
  float initPH = initHP;
  if (r.IsKeyword("InitPH", true)) initPH = r.ReadFloat();
  float maxPH = initPH;
  if (r.IsKeyword("MaxPH", true)) maxPH = r.ReadFloat();
  r.SkipKeyword("IsSleepingNow");
  const bool sleeping = r.ReadBool();
  // The values stay in locals until all have passed, so a refused record does not leave half of
  // them in the actor.
  if (!finite(hp) || !finite(initHP) || !finite(ph) || !finite(initPH) || !finite(maxPH)) {
    LogMessage(5, "Actor record: health values are not numbers; the \"BodyInfo\" block is refused");
    return false;
  }
  HP = hp;
  InitHP = initHP;
  // Set together, so that loading does not count as a change to announce.
  PH = m_AnnouncedPH = ph;
  InitPH = initPH;
  MaxPH = maxPH;
  IsSleepingNow = sleeping;
  bool ok = true;
  while (r.IsKeyword("Wound", true)) {
    Wound w;
    w.bodyPart = r.ReadInt();
    w.pendingDamage = r.ReadFloat();
    w.bleed = r.ReadFloat();
    w.timer = r.ReadFloat();
    w.decayTicks = r.ReadInt();
    const int attacker = r.ReadInt();
    if (r.IsKeyword("KnifeGOID", true)) w.KnifeGOID = r.ReadInt();
    // By now every field of the wound has been read, so skipping it leaves the reader at the next
    // key.
    if (!finite(w.pendingDamage) || !finite(w.bleed) || !finite(w.timer) || w.bodyPart < 0 || w.bodyPart > 5) {
      LogMessage(5, "Actor record: a damaged wound is left out");
      ok = false;
      continue;
    }
    void* block = SmallBlockPool::Alloc(sizeof(Wound));
    if (!block) break;
    Wound* nw = new (block) Wound(w);
    // Put at the head; as Save wrote the oldest first, the list ends up in its former order.
    nw->next = wounds;
    wounds = nw;
    // The attacker may not be loaded yet, so the address of the field is registered to be filled
    // in later. The wound has to stay in its block until then.
    if (attacker != -1)
      Services().RegisterPendingRef(attacker, reinterpret_cast<void**>(&nw->attacker), "MonsterGUMID");
  }
  const float accum = r.ReadFloat();
  m_DamageAccum = finite(accum) ? accum : 0;
  m_LegsDamaged = r.ReadBool();
  // A record without the "Damages" key means arms and head are unhurt, whatever the actor had
  // before.
  m_LeftArmDamaged = m_RightArmDamaged = m_HeadDamaged = false;
  if (r.IsKeyword("Damages", true)) {
    m_LeftArmDamaged = r.ReadBool();
    m_RightArmDamaged = r.ReadBool();
    m_HeadDamaged = r.ReadBool();
  }
  // Also false when a single wound was left out, although everything else has been taken over.
  return ok && !r.Failed();
}
