// The camera view that last showed an actor well (kept inside the actor
// record and saved with it): the view of the last order given at a target,
// a view relative to the actor, and the view at the moment it was selected.
#pragma once
#include "core/MathTypes.h"

class TextReader;
class TextWriter;

struct LastLookAtMe {
  // 0 no view, 1 view from an order, 2 from an order of type 2, 3 relative to the actor.
  enum : int { kNone = 0, kOrder = 1, kOrderType2 = 2, kRelative = 3 };

  Vec3 Pos;    // absolute for statuses 1 and 2; an offset from the actor for 3
  Vec3 Angle;  // pitch, yaw, roll
  int Status = kNone;
  bool AutomaticOffsetValid = false;
  Vec3 AutomaticPos;  // camera position minus the actor's at selection
  Vec3 AutomaticAngle;

  // "LastLookAtMe", "Pos", "Angle", "Status", "AutomaticOffsetValid", then
  // "AutomaticPos" and "AutomaticAngle" when that is set.
  void Save(TextWriter& w) const;
  // A status outside 0..3, or a view that is no number, loads as no view; a
  // selection view that is no number is dropped. False when the data ended.
  bool Load(TextReader& r);
};
