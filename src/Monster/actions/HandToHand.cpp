// Hand to hand (see HandToHand.h).
#include "Monster/actions/HandToHand.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ActorCommandRoutes.h"
#include "Monster/actions/Hits.h"
#include "Monster/actions/WalkBlocking.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseHooks.h"
#include "MultiPlayer/Manager.h"
#include "core/ByteCursor.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemTables.h"

namespace {

// A blow reaches up to 1.08 + 0.1 = 1.18, while an approach walk aims for 0.6, so a finished walk
// leaves room for the opponent to shift a little.
constexpr float kReach = 1.08f, kReachSlack = 0.1f, kApproach = 0.6f;
constexpr float kFacing = 0.1745329f;  // 10°
// These numbers tie the commands sent below to the routes installed at the end of the file. Sender
// and receiver must agree on the payload: 4 bytes for a re-approach, 5 for a defence, 17 for a
// blow.
constexpr int kCmdReapproach = 6, kCmdDefence = 7, kCmdBlow = 8;
// The event sound list of blows ("STROKE").
constexpr int kStrokeSounds = 11;

// clang-format off
constexpr HandToHandMove kTable[kHandToHandRows] = {
    {hhStrike, 163, 2, "Stand_Stand 2 AllBody  hand strike", skHand, 0, 2, 5, 2.0f, 25.0f},
    {hhStrike, 165, 2, "Stand_Lay   2 AllBody legs strike", skHand, 0, 0, 5, 2.5f, 27.0f},
    {hhStrike, 168, 1, "Sit_Stand   2 AllBody hand strike", skHand, 0, 2, 5, 1.5f, 18.0f},
    {hhStrike, 168, 1, "Sit_Sit     2 AllBody hand strike", skHand, 0, 1, 5, 1.5f, 18.0f},
    {hhStrike, 169, 1, "Sit_Lay     2 AllBody hand strike", skHand, 0, 0, 5, 1.5f, 18.0f},
    {hhStrike, 163, 2, "Stand_Stand 2 AllBody bayonet strike", skBayonet, 0, 2, 5, 28.0f, 50.0f},
    {hhStrike, 164, 2, "Stand_Sit   2 AllBody bayonet strike", skBayonet, 0, 1, 5, 28.0f, 50.0f},
    {hhStrike, 165, 2, "Stand_Lay   2 AllBody bayonet strike", skBayonet, 0, 0, 5, 28.0f, 50.0f},
    {hhStrike, 168, 1, "Sit_Stand  2 AllBody bayonet strike", skBayonet, 0, 2, 5, 28.0f, 50.0f},
    {hhStrike, 168, 1, "Sit_Sit    2 AllBody bayonet strike", skBayonet, 0, 1, 5, 28.0f, 50.0f},
    {hhStrike, 169, 1, "Sit_Lay    2 AllBody bayonet strike", skBayonet, 0, 0, 5, 28.0f, 50.0f},
    {hhStrike, 163, 2, "Stand_Stand 2 AllBody knife strike", skKnife, 0, 2, 5, 20.0f, 30.0f},
    {hhStrike, 164, 2, "Stand_Sit   2 AllBody knife strike", skKnife, 0, 1, 5, 20.0f, 30.0f},
    {hhStrike, 168, 1, "Sit_Stand   2 AllBody knife strike", skKnife, 0, 2, 5, 20.0f, 30.0f},
    {hhStrike, 168, 1, "Sit_Sit     2 AllBody knife strike", skKnife, 0, 1, 5, 20.0f, 30.0f},
    {hhStrike, 169, 1, "Sit_Lay     2 AllBody knife strike", skKnife, 0, 0, 5, 20.0f, 30.0f},
    {hhBodycheck, 167, 2, "Stand bodycheck", 0, 0, 0, 0, 0.2f, 0.2f},
    {hhBodycheck, 173, 1, "Sit   bodycheck", 0, 0, 0, 0, 0.2f, 0.2f},
    {hhDodge, 166, 2, "Stand left dodging", 0, 0, 0, 0, 0.01f, 0.01f},
    {hhDodge, 166, 2, "Stand right dodging", 1, 0, 0, 0, 0.01f, 0.01f},
    {hhDodge, 166, 2, "Stand Backward dodging", 2, 0, 0, 0, 0.01f, 0.01f},
    {hhDodge, 170, 1, "Sit left dodging", 0, 0, 0, 0, 0.01f, 0.01f},
    {hhDodge, 171, 1, "Sit right dodging", 1, 0, 0, 0, 0.01f, 0.01f},
    {hhDodge, 172, 1, "Sit Backward dodging", 2, 0, 0, 0, 0.01f, 0.01f},
};
// clang-format on

bool g_loaded = false;
// Counts the blows applied on this machine, including those that arrive as commands.
int g_blows = 0;

float Distance(const ZMonster& a, const ZMonster& b) { return Vec3Distance(a.m_Position, b.m_Position); }

// Gives 0 for empty hands and for a held item that is no weapon.
int WeaponClassInHands(const ZMonster& a) {
  const Item* held = a.BodyInfo.GetItemInHands();
  const WeaponInfo* w = held ? held->WeaponInfoOf() : nullptr;
  return w ? w->Class : 0;
}

// The angle between the actor's facing and the direction to the point.
float FacingAngle(const ZMonster& a, const Vec3& to) {
  const Vec3 d = to - a.m_Position;
  const float l = std::sqrt(d.x * d.x + d.z * d.z);
  // A point straight above, below or on the actor has no horizontal direction, so it counts as
  // faced; this also avoids dividing by zero.
  if (!(l > 1e-6f)) return 0;
  // Rounding can push the cosine slightly past 1, where acos would return NaN, hence the clamp.
  const float c = std::clamp(Dot(d, HeadingDirection(a.m_Angles.y)) / l, -1.0f, 1.0f);
  return std::acos(c);
}

// Null when the queue is empty or its head is another kind of action, so callers can pass the head
// unchecked.
HandToHandRecord* RecordOf(QueuedAction* n) {
  return n && n->WType == ActionKind::akHandToHand ? n->Options.AsRecord<HandToHandRecord>() : nullptr;
}

bool MustSend() { return IsMultiplayerGame() || IsRecordingGame(); }

// Writes the low byte first whatever the machine's byte order: 258 becomes 2, 1, 0, 0. The shift
// is done on an unsigned value so that negative numbers keep their bit pattern.
void PutI32(std::uint8_t* p, std::int32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(std::uint32_t(v) >> (8 * i));
}
void PutF32(std::uint8_t* p, float f) {
  std::uint32_t v;
  static_assert(sizeof v == sizeof f);
  std::memcpy(&v, &f, 4);
  PutI32(p, std::int32_t(v));
}

// Replaces the blow at the head by a fresh one that walks up first. The opponent, strike and part
// are copied before the pop, because the record hangs on the node being removed.
void RequeueHandToHand(ZMonster& attacker) {
  HandToHandRecord* r = RecordOf(attacker.m_Queue.Actions);
  if (!r) return;
  ZMonster* target = r->Opponent.AsActor();
  const int strike = r->Strike, part = r->BodyPart;
  attacker.m_Queue.PopAction();
  if (target) QueueHandToHand(attacker, target, strike, part, true);
}

// Facing the opponent within 10°, or turning first and striking again.
bool FaceOpponentOrRequeue(ZMonster& attacker, ZMonster& target) {
  if (FacingAngle(attacker, target.m_Position) <= kFacing) return true;
  HandToHandRecord* r = RecordOf(attacker.m_Queue.Actions);
  const int strike = r ? r->Strike : skHand, part = r ? r->BodyPart : 5;
  // The record has been read by now, so the head can go. The turn is queued before the new blow,
  // which is queued without an approach and so adds no walk.
  attacker.m_Queue.PopAction();
  attacker.m_Queue.TurnTo(target.m_Position, attacker.m_CurWalkType, false);
  QueueHandToHand(attacker, &target, strike, part, false);
  return false;
}

// Always returns false, so a command handler can log and refuse in one return statement.
bool RefuseCommand(const char* what, const char* why) {
  LogMessage(4, "%s command refused: %s", what, why);
  return false;
}

bool FromAuthority(const MessageSender& s) { return s.local || s.fromServer; }

}  // namespace

void LoadHandToHandTable() { g_loaded = true; }

int BlowsLanded() { return g_blows; }

// A blow's record holds nothing of its own to let go.
const HandToHandMove& HandToHandRow(int row) { return kTable[std::clamp(row, 0, kHandToHandRows - 1)]; }

bool IsInStrikeReach(const ZMonster& a, const QueuedAction& node) {
  const auto* r = node.WType == ActionKind::akHandToHand ? node.Options.AsRecord<HandToHandRecord>() : nullptr;
  const ZMonster* t = r ? r->Opponent.AsActor() : nullptr;
  return t && !t->IsIncapacitated() && Distance(a, *t) <= kReach + kReachSlack;
}

// Adds a blow, preceded by a walk if asked for and needed. False means that nothing was queued for
// the blow, although a walk queued before a failed allocation may remain.
bool QueueHandToHand(ZMonster& a, ZMonster* target, int strike, int bodyPart, bool approach) {
  if (!target || target == &a) return false;
  if (approach && Distance(a, *target) > kApproach) {
    // Walk to within reach of the opponent; the walk ends early once a blow reaches.
    Vec3 d = a.m_Position - target->m_Position;
    const float l = std::sqrt(d.x * d.x + d.z * d.z);
    // The stand point lies on the line from the opponent to the actor, at the opponent's height.
    // With the actor 3 units away along x, the offset (3, 0, 0) is scaled by 0.6 / 3 to (0.6, 0,
    // 0). If the two share a horizontal position there is no direction to use, and the actor's own
    // place is taken.
    const Vec3 stand = l > 1e-6f ? target->m_Position + Vec3(d.x, 0, d.z) * (kApproach / l) : a.m_Position;
    if (!a.m_Queue.QueueMoveTo(stand, a.m_CurWalkType, 0)) return false;
  }
  // The opponent already in the way ahead: no walk, the blow comes at once.
  const bool inTheWay = approach && FindBlockerAhead(a) == target;
  if (inTheWay) a.m_Queue.ClearActions(true);
  auto* rec = NewPayload<HandToHandRecord>();
  if (!rec) return false;
  rec->Strike = strike;
  // Row -1 leaves the choice of move to the handler, which makes it from the poses at the time the
  // blow starts, not those at queueing.
  rec->Row = -1;
  rec->BodyPart = bodyPart;
  rec->Opponent = ActionWord::Actor(target);
  // Zero makes ResolveHandToHand skip its reach and facing checks, which it does only on the first
  // step.
  rec->FirstStep = inTheWay ? 0 : 1;
  QueuedAction* n = NewQueuedAction(ActionKind::akHandToHand);
  if (!n) {
    // No node took the record, so it is wrapped as an owned word just to be released.
    ActionWord w = OwnedWord(rec);
    w.Release();
    return false;
  }
  n->Origin = n->Destination = a.m_Position;
  n->Options = OwnedWord(rec);
  n->Time = n->InitTime = EstimateActionDuration(&a, n);
  a.m_Queue.QueueActions(n);
  return true;
}

// Picks the best-scoring row for the strike type. A row that fits both poses gets 3 for the exact
// body part, 2 for a row open to any part (5) or 1 otherwise, plus 1 for a matching weapon class.
// Empty hands, both standing (pose 2) and part 5 give row 0 a score of 1 + 3 = 4. Ties keep the
// earlier row. If no pose fits, the first row of that type still wins with 0, so -1 means the type
// has no rows.
int ChooseStrikeMove(const ZMonster& attacker, const ZMonster& target, int bodyPart, int strike) {
  const int weaponClass = WeaponClassInHands(attacker);
  int best = -1, bestScore = -1;
  for (int i = 0; i < kHandToHandRows; ++i) {
    const HandToHandMove& m = kTable[i];
    if (m.word0 != strike) continue;
    int score = 0;
    if (m.kind == hhStrike && m.pose == attacker.CurrentPose && m.word2 == target.CurrentPose)
      score = (m.word1 == weaponClass ? 1 : 0) + (m.word3 == bodyPart ? 3 : m.word3 == 5 ? 2 : 1);
    if (score > bestScore) {
      best = i;
      bestScore = score;
    }
  }
  return best;
}

// Chooses the defender's answer by where the attacker stands relative to the defender's facing.
// Within 45° it is a backward dodge (side 2), otherwise a dodge to the attacker's side, 0 for left
// and 1 for right. Only a hand strike from outside the front can be met with a body check, when
// the draw exceeds 0.5. A standing defender with a bayonet attacker at his right gets row 19.
// Poses other than 1 and 2 have no defence rows and give -1.
int ChooseDefenceMove(const ZMonster& attacker, const ZMonster& target, int strikeRow, float draw) {
  const float angle = FacingAngle(target, attacker.m_Position);
  const bool front = angle < 0.7853982f;
  // From the side: the attacker's side of the defender's facing.
  int side = 2;
  if (!front) {
    const Vec3 d = attacker.m_Position - target.m_Position;
    side = Dot(d, HeadingRight(target.m_Angles.y)) < 0 ? 0 : 1;
  }
  const HandToHandMove& strike = HandToHandRow(strikeRow);
  int kind = hhDodge;
  if (strike.word0 == skHand && !front) kind = draw > 0.5f ? hhBodycheck : hhDodge;
  const int weaponClass = WeaponClassInHands(attacker);
  int best = -1, bestScore = -1;
  for (int i = 0; i < kHandToHandRows; ++i) {
    const HandToHandMove& m = kTable[i];
    if (m.kind != kind || m.pose != target.CurrentPose) continue;
    const int score = kind == hhBodycheck ? (m.word0 == weaponClass ? 1 : 0) : (m.word0 == side ? 1 : 0);
    if (score > bestScore) {
      best = i;
      bestScore = score;
    }
  }
  return best;
}

// An actor already reacting to a hit cannot defend. Sight is reported separately through the
// optional pointer, whatever the result, since it also affects the shock.
bool CanDefendHandToHand(ZMonster& attacker, ZMonster& target, bool* sees) {
  const bool can = !target.IsIncapacitated() && !target.IsDead() &&
                   !(target.m_Queue.Actions && target.m_Queue.Actions->WType == ActionKind::akHitReaction);
  if (sees) *sees = target.m_Perception.CanSee(&attacker, false);
  return can;
}

// The chance grows linearly with the skill difference: 60 against 40 gives (20 + 50) * 0.01 = 0.7,
// equal skills give 0.5, and a gap of 50 either way makes it certain or impossible.
float DefenceChance(int defender, int attacker) {
  const int d = defender - attacker;
  if (d >= 50) return 1.0f;
  if (d > -50) return float(d + 50) * 0.01f;
  return 0.0f;
}

void StrikeDamage(const ZMonster& attacker, const ZMonster& target, int row, bool seen, float u1, float u2,
                  float* damage, float* shock) {
  (void)target;
  const HandToHandMove& m = HandToHandRow(row);
  // Skill scales the table value from 0.7 at 0 to 1.7 at 100. With skill 50, row 0 gives 1.2 * 2 =
  // 2.4 damage; u1 = 0.5 raises it to 2.64, and the factor 4 below, which shock does not get, to
  // 10.56.
  float d = (float(attacker.SkillInfo.Get(skHandToHand)) * 0.01f + 0.7f) * m.damage;
  float s = (float(attacker.SkillInfo.Get(skStrength)) * 0.01f + 0.7f) * m.shock;
  d *= 1 + 0.2f * u1;
  s *= 1 + 0.2f * u2;
  d *= 4;
  if (m.word0 == skHand) {
    if (const Item* held = attacker.BodyInfo.GetItemInHands()) {
      const float w = std::max(0.0f, held->GetWeight());
      // A heavier item in hand makes a hand strike harder, from a factor of 1 at no weight towards
      // 2: weight 3 gives 2 - 1/4 = 1.75. The clamp above keeps the divisor at 1 or more.
      d *= 2 - 1 / (w + 1);
    }
  }
  if (!seen) s *= 1.4f;
  *damage = d;
  *shock = s;
}

// The victim is taken from the attacker's current record, so the blow must still head his queue.
// The seed governs the random draws made while the hit is applied, and it travels in the blow
// command so that other machines can draw the same numbers.
void ApplyHandToHandHit(ZMonster& attacker, float damage, float shock, int part, std::uint32_t seed) {
  HandToHandRecord* r = RecordOf(attacker.m_Queue.Actions);
  ZMonster* target = r ? r->Opponent.AsActor() : nullptr;
  if (!target) return;
  SeededRandomScope scope(seed);
  ++g_blows;
  TakeHit(*target, &attacker, hkBlow, damage, shock, part, damage > 0);
}

void StartDefenceMove(ZMonster& attacker, int row) {
  HandToHandRecord* ar = RecordOf(attacker.m_Queue.Actions);
  ZMonster* target = ar ? ar->Opponent.AsActor() : nullptr;
  if (!target || row < 0 || row >= kHandToHandRows) return;
  auto* rec = NewPayload<HandToHandRecord>();
  if (!rec) return;
  // The row is already decided, so the handler never looks for a strike move; Strike -1 marks that
  // there is none.
  rec->Strike = -1;
  rec->Row = row;
  rec->BodyPart = 5;
  rec->Opponent = ActionWord::Actor(&attacker);
  rec->FirstStep = 0;
  QueuedAction* n = NewQueuedAction(ActionKind::akHandToHand);
  if (!n) {
    ActionWord w = OwnedWord(rec);
    w.Release();
    return;
  }
  n->Origin = n->Destination = target->m_Position;
  n->Options = OwnedWord(rec);
  n->Time = n->InitTime = target->GetAnimStateDuration(kTable[row].state);
  // The defence goes in front of whatever the target was doing, and the rest of the queue stays
  // linked behind it.
  n->next = target->m_Queue.Actions;
  target->m_Queue.Actions = n;
}

namespace {

// A target controlled elsewhere gets the move by command. Only the attacker is named in it, since
// the receiver finds the target through the record at the head of the attacker's queue.
void SendDefence(ZMonster& attacker, ZMonster& target, int row) {
  if (MustSend() && !IsControlledHere(&target)) {
    std::uint8_t p[5];
    PutI32(p, attacker.GUMID);
    p[4] = std::uint8_t(row);
    SendActorCommand(target.SideIndex, kCmdDefence, p, 5);
    return;
  }
  StartDefenceMove(attacker, row);
}

// The blow itself: false when abandoned or put back in the queue.
bool ResolveHandToHand(ZMonster& a, ZMonster& target, int row, bool firstStep, bool timeOver) {
  // Clients and playback work out nothing themselves: they just let the animation play, and the
  // results reach them as commands.
  if (IsNetworkClient() || IsPlayingBack()) return true;
  const HandToHandMove& m = HandToHandRow(row);
  const bool strike = m.kind == hhStrike;
  if (strike && firstStep && Distance(a, target) > kReach + kReachSlack) {
    if (MustSend() && !IsControlledHere(&a)) {
      std::uint8_t p[4];
      PutI32(p, a.GUMID);
      SendActorCommand(a.SideIndex, kCmdReapproach, p, 4);
    } else {
      RequeueHandToHand(a);
    }
    return false;
  }
  if (strike && firstStep && !FaceOpponentOrRequeue(a, target)) return false;
  // The blow lands only once the action's time has run out; earlier frames just play the move, and
  // rehearsed orders never hurt anyone.
  if (!timeOver || a.m_Queue.IsPlanningOrders()) return true;
  // The blow's own sound, drawn from the strokes' list.
  const char* stroke = GetActionHooks().PickEventSound(kStrokeSounds);
  if (stroke && *stroke) ActorNeighbours().PlaySoundAt(stroke, a.m_Position, 0.5f, 400.0f, 0, &a);
  // Dodges and body checks run through the same handler, but they end here without harming the
  // opponent.
  if (!strike) return true;
  bool seen = false;
  const bool can = CanDefendHandToHand(a, target, &seen);
  const float h = DefenceChance(target.SkillInfo.Get(skHandToHand), a.SkillInfo.Get(skHandToHand));
  int defence = -1;
  // An unseen blow cannot be defended against, and the random number is drawn only when a defence
  // is possible.
  if (can && seen && RandomFloat() <= h) {
    defence = ChooseDefenceMove(a, target, row, m.word0 == skHand ? RandomFloat() : 0.0f);
    if (defence >= 0) SendDefence(a, target, defence);
  }
  // The two draws are separate statements because the order in which function arguments are
  // evaluated is not fixed.
  const float u1 = RandomFloat();
  const float u2 = RandomFloat();
  float damage = 0, shock = 0;
  StrikeDamage(a, target, row, seen, u1, u2, &damage, &shock);
  const float undefendedShock = shock;
  if (defence >= 0) {
    // The defence row's amounts act as multipliers here: a dodge leaves 0.01 of the blow and a
    // body check 0.2, so 10 damage becomes 0.1 or 2.
    damage *= kTable[defence].damage;
    shock *= kTable[defence].shock;
  }
  // A target with PH below zero takes twelvefold damage, and the multiplayer reduction does not
  // apply to him.
  if (target.BodyInfo.PH < 0) {
    damage *= 12;
  } else if (IsMultiplayerGame()) {
    damage *= 0.4f;
    shock *= 0.6f;
  }
  const int part = m.word3 == 5 ? 0 : m.word3;
  const std::uint32_t seed = std::uint32_t(RandomNext());
  // The amounts go out after all scaling, so the receiver applies them unchanged. The 17 bytes are
  // the attacker's id, damage, shock, one byte of body part and the seed, in the order
  // ApplyBlowCommand reads them.
  if (MustSend()) {
    std::uint8_t p[17];
    PutI32(p, a.GUMID);
    PutF32(p + 4, damage);
    PutF32(p + 8, shock);
    p[12] = std::uint8_t(part);
    PutI32(p + 13, std::int32_t(seed));
    SendActorCommand(target.SideIndex, kCmdBlow, p, 17);
  }
  ApplyHandToHandHit(a, damage, shock, part, seed);
  if (damage > 1 && can) a.SkillInfo.Exercise(skHandToHand, (damage + shock) / 2);
  // The defender's practice is measured with the shock from before the defence cut it, so a good
  // dodge still teaches him something.
  if (defence >= 0) target.SkillInfo.Exercise(skHandToHand, (undefendedShock + damage) / 2);
  return true;
}

// Runs on the head of the queue. Setting Time to 0 gives up the action when there is no living
// opponent or no fitting move.
bool HandToHandHandler(ZMonster& a, QueuedAction& head, float, bool) {
  HandToHandRecord* r = RecordOf(&head);
  ZMonster* opponent = r ? r->Opponent.AsActor() : nullptr;
  if (!r || !opponent || opponent->IsDead()) {
    head.Time = 0;
    return true;
  }
  const bool first = r->FirstStep != 0;
  r->FirstStep = 0;
  if (r->Row < 0) r->Row = ChooseStrikeMove(a, *opponent, r->BodyPart, r->Strike);
  if (r->Row < 0) {
    head.Time = 0;
    return true;
  }
  // Copied out because ResolveHandToHand may pop this very node; after that call neither the head
  // nor its record may be touched.
  const int row = r->Row;
  if (ResolveHandToHand(a, *opponent, row, first, head.Time <= 0)) a.PlayAnimState(kTable[row].state);
  return true;
}

}  // namespace

// ---- actor commands ----

bool ApplyReapproachCommand(const std::uint8_t* data, std::size_t size, const MessageSender& sender) {
  constexpr const char* kWhat = "Re-approach";
  ByteCursor c(data, size);
  const int gumid = c.I32();
  // The reads come first and are judged together: a short payload fails the cursor, and a long one
  // leaves bytes over.
  if (c.Failed() || !c.AtEnd()) return RefuseCommand(kWhat, "wrong size");
  if (!FromAuthority(sender)) return RefuseCommand(kWhat, "not from the server");
  ZMonster* a = FindMonsterByGUMID(gumid, false);
  if (!a || a->IsDead()) return RefuseCommand(kWhat, "unknown actor");
  // The queue may have moved on while the command was under way, so the blow has to be at the head
  // still.
  if (!RecordOf(a->m_Queue.Actions)) return RefuseCommand(kWhat, "no blow at the head of the queue");
  RequeueHandToHand(*a);
  return true;
}

bool ApplyDefenceCommand(const std::uint8_t* data, std::size_t size, const MessageSender& sender) {
  constexpr const char* kWhat = "Defence";
  ByteCursor c(data, size);
  const int gumid = c.I32();
  const int row = c.U8();
  if (c.Failed() || !c.AtEnd()) return RefuseCommand(kWhat, "wrong size");
  if (!FromAuthority(sender)) return RefuseCommand(kWhat, "not from the server");
  // Rows 16 to 23 are the body checks and dodges; the rows before them are strikes and must not be
  // started as a defence. This range has to follow any change to the table's order.
  if (row < 16 || row > 23) return RefuseCommand(kWhat, "not a defence row");
  ZMonster* a = FindMonsterByGUMID(gumid, false);
  if (!a || a->IsDead()) return RefuseCommand(kWhat, "unknown actor");
  if (!RecordOf(a->m_Queue.Actions)) return RefuseCommand(kWhat, "the attacker's head is no blow");
  StartDefenceMove(*a, row);
  return true;
}

bool ApplyBlowCommand(const std::uint8_t* data, std::size_t size, const MessageSender& sender) {
  constexpr const char* kWhat = "Blow";
  ByteCursor c(data, size);
  const int gumid = c.I32();
  const float damage = c.F32();
  const float shock = c.F32();
  const int part = c.U8();
  const std::uint32_t seed = std::uint32_t(c.I32());
  if (c.Failed() || !c.AtEnd()) return RefuseCommand(kWhat, "wrong size");
  if (!FromAuthority(sender)) return RefuseCommand(kWhat, "not from the server");
  // Written as negated range tests so that NaN, which fails every comparison, is refused too.
  if (!(damage >= 0 && damage <= 1e4f) || !(shock >= 0 && shock <= 1e4f))
    return RefuseCommand(kWhat, "amount out of range");
  if (part > 5) return RefuseCommand(kWhat, "bad body part");
  ZMonster* a = FindMonsterByGUMID(gumid, false);
  // Unlike the other two commands, this one accepts a dead attacker, so a blow already struck
  // still counts while its record heads his queue.
  if (!a) return RefuseCommand(kWhat, "unknown actor");
  if (!RecordOf(a->m_Queue.Actions)) return RefuseCommand(kWhat, "the attacker's head is no blow");
  ApplyHandToHandHit(*a, damage, shock, part, seed);
  return true;
}

void InstallHandToHand() {
  LoadHandToHandTable();
  SetActionKindHandler(ActionKind::akHandToHand, HandToHandHandler);
}

void InstallHandToHandRoutes() {
  SetActorCommandRoute(kCmdReapproach, ApplyReapproachCommand);
  SetActorCommandRoute(kCmdDefence, ApplyDefenceCommand);
  SetActorCommandRoute(kCmdBlow, ApplyBlowCommand);
}

void RemoveHandToHandRoutes() {
  // A null handler clears the route; the list must match the routes installed above.
  for (int sub : {kCmdReapproach, kCmdDefence, kCmdBlow}) SetActorCommandRoute(sub, nullptr);
}
