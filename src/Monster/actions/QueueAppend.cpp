// The one door through which new actions enter a queue. Builders make their
// nodes for the ideal case; here they are fitted to the state the actor will
// be in when the queue reaches them: the turns, connecting steps and pose
// changes that are missing are put in front, nodes that cannot apply are
// dropped and open times are computed.
#include <cmath>
#include <cstring>

#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/AimExecutor.h"
#include "Monster/actions/QueueFitting.h"
#include "Monster/actors/AnimStates.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseHooks.h"
#include "MultiPlayer/Manager.h"
#include "collision/CollisionWorld.h"
#include "collision/NavMark.h"
#include "core/Maths.h"

// Appends a list at the queue's tail and walks it once beside a simulated actor state: place,
// heading, pose, gait and ladder. The state is seeded from the end of what is already queued, so
// it must be read before the list is linked in. Each node is checked against it, helper nodes are
// put in through a pointer to the current link, and the state then moves on to the node's own end.
// Stance levels place pose and gait on one scale, which lets a large pose change be split into
// neighbouring stages.
int StanceLevel(int pose, int walkType) {
  if (pose == 1) {
    if (walkType == 1 || walkType == 2 || walkType == 7) return 2;
    // Walk type 5 shares level 0 with pose 0, so a change between the two gets no stages in
    // between.
    if (walkType == 5) return 0;
    return 1;
  }
  if (pose == 2) {
    if (walkType == 1 || walkType == 7) return 4;
    if (walkType == 2) return 5;
    return 3;
  }
  return 0;
}

// The way back from a level to a pose and gait. The level only says slow or fast; the gait family
// comes from `current`. Level 4 with current 6 gives pose 2 and walk type 7, with current 0 it
// gives walk type 1.
void StanceFromLevel(int level, int& pose, int& walkType, int current) {
  auto slow = [current] {
    if (current == 6 || current == 7) return 6;
    if (current < 0 || current == 0 || current == 1 || current == 2) return 0;
    return current;
  };
  auto fast = [current] {
    if (current == 6 || current == 7) return 7;
    if (current < 0 || current == 0 || current == 1 || current == 2) return 1;
    return current;
  };
  switch (level) {
    case 1:
      pose = 1, walkType = slow();
      return;
    case 2:
      pose = 1, walkType = fast();
      return;
    case 3:
      pose = 2, walkType = slow();
      return;
    case 4:
      pose = 2, walkType = fast();
      return;
    case 5:
      // Level 5 ignores `current`: walk type 2 is the one gait that StanceLevel puts there.
      pose = 2, walkType = 2;
      return;
    default:
      pose = 0, walkType = 0;
      return;
  }
}

bool MovesAwayFrom(const Vec3& a, const Vec3& b) {
  // Tested axis by axis, not by length: an offset of 0.09 on all three axes is about 0.16 long and
  // still counts as the same place.
  return std::fabs(b.x - a.x) > 0.1f || std::fabs(b.y - a.y) > 0.1f || std::fabs(b.z - a.z) > 0.1f;
}

bool HeadingDiffers(const Vec3& a, const Vec3& b) {
  float ya = a.y, yb = b.y;
  // A yaw that is not finite counts as no difference, so the caller keeps its own value.
  if (!std::isfinite(ya) || !std::isfinite(yb)) return false;
  ya = std::fmod(ya, kTwoPi);
  // fmod keeps the sign of its input, so a negative yaw is lifted by one circle: -1.57 becomes
  // about 4.71.
  if (ya < 0) ya += kTwoPi;
  yb = std::fmod(yb, kTwoPi);
  if (yb < 0) yb += kTwoPi;
  return std::fabs(ya - yb) > 0.1f;
}

bool NeedsTurn(const Vec3& heading, const Vec3& from, const Vec3& to, int moveClass) {
  Vec3 start = heading, end;
  ComputeTurn(start, from, to, moveClass, end);
  return std::fabs(end.y - start.y) > 0.1f;
}

namespace {

// The simulated state at the end of the queue.
struct Sim {
  Vec3 position, heading;
  // A ladder of -1 means off any ladder; otherwise it is an index into the collision world's
  // ladders.
  int pose = 2, walk = 0, ladder = -1;
  // Pose and gait to return to once the ladder is left.
  int poseBeforeLadder = 2, walkBeforeLadder = 0;
};

// Makes helper nodes for one actor from the shared simulated state. PoseNode, TurnNode and
// StepNode neither link their node nor advance the state: the caller must insert the result and
// update the state itself. Connect does both.
class Fitter {
 public:
  Fitter(ZMonster& a, Sim& s) : a_(a), s_(s) {}

  // `timePose` is the pose the change starts from and matters only when the duration comes from
  // the animation. Returns null when the node or its record cannot be had.
  QueuedAction* PoseNode(int pose, int walk, int timePose) {
    QueuedAction* n = NewQueuedAction(ActionKind::akPose);
    if (!n) return nullptr;
    auto* change = NewPayload<PoseChange>();
    if (!change) {
      DestroyQueuedAction(n, true);
      return nullptr;
    }
    change->Pose = pose;
    change->WalkType = walk;
    n->Options = OwnedWord(change);
    n->Options1 = 0;
    // A pose change goes nowhere, so both ends are the simulated place.
    n->Origin = n->Destination = s_.position;
    SetActionDuration(&a_, n);
    if (n->Time == kTimeFromAnimation) a_.ComputeActionAnimTime(n, timePose);
    return n;
  }

  QueuedAction* TurnNode(const Vec3& from, const Vec3& to, int moveClass, int state) {
    QueuedAction* t = BuildTurnAction(s_.heading, from, to, moveClass);
    if (!t) return nullptr;
    t->Options = state;
    SetActionDuration(&a_, t);
    if (t->Time == kTimeFromAnimation) a_.ComputeActionAnimTime(t, s_.pose);
    return t;
  }

  QueuedAction* StepNode(const Vec3& from, const Vec3& to, int state) {
    QueuedAction* n = NewQueuedAction(ActionKind::akStep);
    if (!n) return nullptr;
    n->Options = state;
    n->Origin = from;
    n->Destination = to;
    SetActionDuration(&a_, n);
    return n;
  }

  // Turn and step from the simulated place to `start` when it lies away.
  void Connect(QueuedAction**& link, const Vec3& start, int moveClass, int state) {
    // Gaps of up to 0.1 on each axis are left alone, and the simulated position then stays where
    // it was.
    if (!MovesAwayFrom(s_.position, start)) return;
    if (QueuedAction* t = TurnNode(s_.position, start, moveClass, state)) {
      Insert(link, t);
      // In a turn node Destination holds the final heading, not a place.
      s_.heading = t->Destination;
    }
    if (QueuedAction* st = StepNode(s_.position, start, state)) Insert(link, st);
    s_.position = start;
  }

  // Puts n in front of the node at `link` and moves `link` behind n, so it still leads to the same
  // node as before. Null is ignored, which lets a failed PoseNode be passed straight in.
  static void Insert(QueuedAction**& link, QueuedAction* n) {
    if (!n) return;
    n->next = *link;
    *link = n;
    link = &n->next;
  }

 private:
  ZMonster& a_;
  Sim& s_;
};

// Unlinks and destroys the node at `link`. Afterwards `link` already leads to the following node,
// so the caller must not advance it again.
void DropNode(QueuedAction**& link) {
  QueuedAction* n = *link;
  *link = n->next;
  n->next = nullptr;
  DestroyQueuedAction(n, true);
}

// Returns false, with both outputs untouched, when there is no world, the index is out of range or
// an end is missing.
bool LadderEnds(int ladder, Vec3& lower, Vec3& upper) {
  CollisionWorld* world = CurrentCollisionWorld();
  if (!world || ladder < 0 || ladder >= int(world->m_Ladders.size())) return false;
  const CollisionWorld::Ladder& l = world->m_Ladders[std::size_t(ladder)];
  if (!l.ends[0] || !l.ends[1]) return false;
  lower = l.ends[0]->position;
  upper = l.ends[1]->position;
  return true;
}

// The centre of the target model's box.
Vec3 BoxCentre(ZMonster* t) {
  Vec3 mn, mx;
  t->GetBounds(mn, mx);
  return (mn + mx) * 0.5f;
}

}  // namespace

// Takes over the list. Nodes in it may be destroyed during fitting, so the caller should not keep
// pointers to them.
void ActionQueueState::QueueActions(QueuedAction* list) {
  if (!list) return;
  // Must come before the end state is read and the tail is sought, as both depend on the nodes
  // that remain.
  RemoveHoldActions();
  if (m_Actor.IsStunned() && m_Actor.CurrentPose != 0) {
    const NetworkRole mode = CurrentNetworkRole();
    // Recording alone would also let a client send this command; the last test rules that out.
    if ((mode == NetworkRole::Server || IsRecordingGame()) && mode != NetworkRole::Client) {
      std::uint8_t payload[4];
      const std::int32_t id = m_Actor.GUMID;
      std::memcpy(payload, &id, 4);
      SendActorCommand(m_Actor.SideIndex, 5, payload, 4);
    }
    m_Actor.ForcePose(0, 0);
  }
  Sim s;
  GetQueuedEndPosition(s.position);
  GetQueuedEndHeading(s.heading);
  s.pose = GetQueuedEndPose();
  s.walk = GetQueuedEndWalkType();
  s.ladder = GetQueuedEndLadder();
  // These also serve when the queue already ends on a ladder, because the entry block that saves
  // them is skipped then.
  s.poseBeforeLadder = s.pose;
  s.walkBeforeLadder = s.walk;
  Fitter fit(m_Actor, s);

  // A pointer to the link instead of the node: an empty queue needs no special case, and nodes can
  // be put in front without knowing the previous one.
  QueuedAction** link = &Actions;
  while (*link) link = &(*link)->next;
  *link = list;

  bool aimInList = false;
  while (QueuedAction* n = *link) {
    if (n->Time == kTimeFromAnimation) m_Actor.ComputeActionAnimTime(n, s.pose);
    RebaseAction(n);
    // On a ladder only holds and ladder nodes survive; a pick-up queued in mid-climb, for example,
    // is dropped.
    if (s.ladder >= 0 && n->WType != ActionKind::akHold && n->WType != ActionKind::akLadderClimb &&
        n->WType != ActionKind::akLadderEnd) {
      DropNode(link);
      continue;
    }
    switch (n->WType) {
      case ActionKind::akStep:
      case ActionKind::akStepTurn: {
        int actionClass = 0, moveClass = 0, pose = 2;
        std::uint8_t side = 0;
        GetAnimStateTraits(n->Options.Int(), actionClass, moveClass, pose, side);
        // A step-turn cannot start from pose 0, so the actor is brought to pose 1 before it.
        if (n->WType == ActionKind::akStepTurn && s.pose == 0) {
          Fitter::Insert(link, fit.PoseNode(1, 0, s.pose));
          s.pose = 1;
          s.walk = 0;
        }
        fit.Connect(link, n->Origin, moveClass, n->Options.Int());
        // Checked after Connect, which may have changed both the heading and the position.
        if (n->WType == ActionKind::akStep && NeedsTurn(s.heading, n->Origin, n->Destination, moveClass)) {
          if (QueuedAction* t = fit.TurnNode(n->Origin, n->Destination, moveClass, n->Options.Int())) {
            // An owned word is not shared, since two nodes would then hold the same record.
            t->Options1 = n->Options1.IsOwned() ? ActionWord() : n->Options1;
            Fitter::Insert(link, t);
            s.heading = t->Destination;
          }
        }
        s.position = n->Destination;
        if (n->WType == ActionKind::akStepTurn)
          if (const auto* angles = n->Options1.AsRecord<TurnAngles>()) s.heading = angles->DestinationAngle;
        break;
      }
      case ActionKind::akTurn: {
        if (HeadingDiffers(n->Origin, s.heading)) n->Origin = s.heading;
        float start = std::fmod(n->Origin.y, kTwoPi);
        float end = std::fmod(n->Destination.y, kTwoPi);
        if (std::isfinite(start) && std::isfinite(end)) {
          // Shifts the end by a full circle so the turn takes the short way: from 6.0 to 0.2 the
          // end becomes about 6.48, a turn of 0.48 instead of -5.8.
          if (end - start > kPi) end -= kTwoPi;
          if (end - start < -kPi) end += kTwoPi;
          n->Origin.y = start;
          n->Destination.y = end;
        }
        SetActionDuration(&m_Actor, n);
        s.heading = n->Destination;
        break;
      }
      case ActionKind::akPose: {
        auto* change = n->Options.AsRecord<PoseChange>();
        if (!change) break;
        // Pose 0 has no gait. Clearing it here and in the state keeps the comparison below from
        // seeing a change that is none.
        if (change->Pose == 0) change->WalkType = 0;
        if (s.pose == 0) s.walk = 0;
        // A stunned actor may still go down to pose 0, but a change to a higher pose is dropped.
        if ((change->Pose == s.pose && change->WalkType == s.walk) || (change->Pose > 0 && m_Actor.IsStunned())) {
          DropNode(link);
          continue;
        }
        const int d = StanceLevel(s.pose, s.walk);
        const int c = StanceLevel(change->Pose, change->WalkType);
        int before = s.pose;  // pose of the level just before c
        if (d != c) {
          const int dir = c > d ? 1 : -1;
          int prevPose = s.pose;
          // Adds a node for each level strictly between the two. From pose 0 to pose 2 with walk
          // type 0 is level 0 to 3, so pose 1 slow and pose 1 fast go in front.
          for (int level = d + dir; level != c; level += dir) {
            int p = 0, w = 0;
            StanceFromLevel(level, p, w, s.walk);
            QueuedAction* mid = fit.PoseNode(p, w, prevPose);
            if (mid) mid->Options1 = 1;
            Fitter::Insert(link, mid);
            prevPose = p;
          }
          before = prevPose;
        }
        // The time from the top of the loop assumed the old pose; the change now starts from the
        // last stage inserted.
        m_Actor.ComputeActionAnimTime(n, before);
        n->Options1 = 1;
        s.pose = change->Pose;
        s.walk = change->WalkType;
        break;
      }
      case ActionKind::akAim: {
        aimInList = true;
        auto* order = n->Options.AsRecord<AimOrder>();
        if (!order || order->Absolute) break;
        // The target of the shot right behind the aim takes precedence over the one in the order.
        ZMonster* target = n->next && n->next->WType == ActionKind::akShot ? n->next->Options.AsActor() : nullptr;
        if (!target) target = order->Target.AsActor();
        if (!target) {
          order->Absolute = 1;
          order->Target = ActionWord();
          break;
        }
        // An aim that would not look at its target is frozen on the
        // target's middle as it stands now, with every round behind it.
        const QueuedAction* after = n->next ? n->next : n;
        const bool precise = order->AimKind == WeaponAim::Aimed || order->AimKind == WeaponAim::Optic;
        // For precise aims the following node's Destination is an offset from the target's
        // position; other aims use the middle of its box.
        const Vec3 point = precise ? target->m_Position + after->Destination : BoxCentre(target);
        if (!IsPointTowardTarget(m_Actor, target, point)) {
          const Vec3 centre = BoxCentre(target);
          n->Destination = centre;
          order->Point = centre;
          order->Absolute = 1;
          order->Target = ActionWord();
          for (QueuedAction* q = n->next; q && q->WType == ActionKind::akShot; q = q->next) {
            q->Destination = centre;
            q->Options = ActionWord();
          }
        }
        break;
      }
      case ActionKind::akShot: {
        // An aim earlier in this list, or one still queued before this node, already covers the
        // shot. Only a shot without one gets a turn here.
        if (aimInList) break;
        bool inBurst = false;
        for (QueuedAction* q = Actions; q && q != n; q = q->next)
          if (q->WType == ActionKind::akAim) inBurst = true;
        if (inBurst) break;
        Vec3 point = n->Destination;
        if (ZMonster* target = n->Options.AsActor()) {
          // Destination is read in two ways. With the target at (50, 0, 30), a value of (0, 1.5,
          // 0) lies far from it and is added as an offset, while (50, 1, 30) lies within 2 and
          // gives way to the box centre.
          if (Vec3Distance(n->Destination, target->m_Position) >= 2.0f) {
            point = target->m_Position + n->Destination;
          } else {
            point = BoxCentre(target);
            n->Options = ActionWord();
          }
        }
        if (NeedsTurn(s.heading, s.position, point, 0)) {
          if (QueuedAction* t = fit.TurnNode(s.position, point, 0,
                                             m_Actor.SelectMoveAnimState(ActionKind::akTurn, 0, s.pose, false))) {
            Fitter::Insert(link, t);
            s.heading = t->Destination;
          }
        }
        break;
      }
      case ActionKind::akSetTrap:
      case ActionKind::akDisarm:
      case ActionKind::akPickUp:
      case ActionKind::akUseKit:
      case ActionKind::akFirstAid:
        // These actions are done from pose 1 or 0, so only a standing actor is brought down.
        if (s.pose == 2) {
          Fitter::Insert(link, fit.PoseNode(1, 0, s.pose));
          s.pose = 1;
          s.walk = 0;
        }
        break;
      case ActionKind::akPrepareFire: {
        const WeaponAim aimKind = WeaponAimOr(n->Options.Int(), WeaponAim::None);
        int needed = -1;
        if (aimKind == WeaponAim::Launcher && s.pose == 0) needed = 1;
        if (aimKind == WeaponAim::Snap && s.pose != 2) needed = 2;
        if (needed < 0 || needed == s.pose) break;
        // Must be tested before a pose change is made: the akPose case would drop it for a stunned
        // actor, and this node would then ask for it again without end.
        if (m_Actor.IsStunned()) {
          DropNode(link);
          while (*link && ((*link)->WType == ActionKind::akAim || (*link)->WType == ActionKind::akShot ||
                           (*link)->WType == ActionKind::akPrepareFire))
            DropNode(link);
          continue;
        }
        // The pose change is walked next, then this node again.
        QueuedAction* change = fit.PoseNode(needed, 0, s.pose);
        if (change) {
          // `link` is not moved past the change, so the akPose case adds its stages and updates
          // the state. On the second visit the pose fits.
          change->next = n;
          *link = change;
          continue;
        }
        break;
      }
      case ActionKind::akLadderClimb:
      case ActionKind::akLadderEnd: {
        const bool climb = n->WType == ActionKind::akLadderClimb;
        // A ladder end with a nonzero option leaves the ladder; a climb with option 0 is the last
        // leg and leaves it too.
        const bool leaving = !climb && n->Options.Int() != 0;
        const bool lastLeg = climb && n->Options.Int() == 0;
        // Runs for the node that brings the actor onto the ladder: save the stance, walk to the
        // start, take the needed pose, then face along the ladder.
        if (s.ladder < 0 && !leaving) {
          s.poseBeforeLadder = s.pose;
          s.walkBeforeLadder = s.walk;
          fit.Connect(link, n->Origin, 0, m_Actor.SelectMoveAnimState(ActionKind::akStep, 0, s.pose, false));
          if (climb && !lastLeg && s.pose != 2) {
            Fitter::Insert(link, fit.PoseNode(2, 0, s.pose));
            s.pose = 2;
            s.walk = 0;
          }
          if (!climb && s.pose != 1) {
            Fitter::Insert(link, fit.PoseNode(1, 0, s.pose));
            s.pose = 1;
            s.walk = 0;
          }
          Vec3 lower, upper;
          if (LadderEnds(n->Options1.Int(), lower, upper)) {
            // Faces the farther end: from the bottom that is the upper one, from the top the lower
            // one.
            const Vec3 toward = Vec3Distance(lower, s.position) < Vec3Distance(upper, s.position) ? upper : lower;
            if (NeedsTurn(s.heading, s.position, toward, 0))
              if (QueuedAction* t = fit.TurnNode(s.position, toward, 0,
                                                 m_Actor.SelectMoveAnimState(ActionKind::akTurn, 0, s.pose, false))) {
                Fitter::Insert(link, t);
                s.heading = t->Destination;
              }
          }
        }
        if (lastLeg) s.walk = 0;
        s.position = n->Destination;
        if (!leaving && !lastLeg) {
          s.ladder = n->Options1.Int();
          break;
        }
        s.ladder = -1;
        const int offPose = leaving ? 1 : 2;
        s.pose = offPose;
        s.walk = 0;
        // An actor that came at pose 2 with walk type 1 comes off the last leg at pose 2 with walk
        // type 0, so a node restoring the gait is added.
        if (s.poseBeforeLadder != offPose || s.walkBeforeLadder != 0) {
          // Back to the pose and gait of before the ladder, after this node.
          if (QueuedAction* back = fit.PoseNode(s.poseBeforeLadder, s.walkBeforeLadder, offPose)) {
            back->Options1 = 1;
            back->next = n->next;
            n->next = back;
            s.pose = s.poseBeforeLadder;
            s.walk = s.walkBeforeLadder;
            // Skips the restoring node, which is why the state was set by hand above.
            link = &back->next;
            continue;
          }
        }
        break;
      }
      default:
        break;
    }
    link = &n->next;
  }
}
