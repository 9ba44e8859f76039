// sqtool h2h: one blow worked through the hand-to-hand rules: the strike
// row for the two poses, the defender's chance and answer, the damage and
// shock before and after the defence. Every draw is U (--draw).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "Monster/actions/HandToHand.h"
#include "Monster/actors/SkillInfo.h"
#include "Monster/actors/ZMonster.h"
#include "sqtool/ArgNumbers.h"
#include "sqtool/Commands.h"

namespace sqtool {
namespace {

// Sets up two soldiers one unit apart from the command line, then carries one blow through the
// rules and prints each stage. The words are parsed into plain numbers first, and these are copied
// into the attacker and the target before any rule is asked. ChooseStrikeMove gives a row index,
// and that index then feeds both the choice of a defence and the damage. DefenceChance decides
// whether a defence row is looked for at all. The one draw value is used for the defence test, the
// defence choice and the damage.
bool Pair(const std::string& s, long lo, long hi, long& a, long& b) {
  const std::size_t comma = s.find(',');
  return comma != std::string::npos && Whole(s.substr(0, comma), lo, hi, a) && Whole(s.substr(comma + 1), lo, hi, b);
}

// "HtH=40,STR=55" in any order.
bool ParseHandSkills(const std::string& s, long& hth, long& str) {
  // Later pairs overwrite earlier ones, and a skill that is not named keeps the caller's value.
  // With no further comma, end becomes the string's size, so at lands one past it and the loop
  // stops.
  std::size_t at = 0;
  while (at < s.size()) {
    std::size_t end = s.find(',', at);
    if (end == std::string::npos) end = s.size();
    const std::string part = s.substr(at, end - at);
    const std::size_t eq = part.find('=');
    if (eq == std::string::npos) return false;
    const std::string key = part.substr(0, eq);
    long* slot = key == "HtH" ? &hth : key == "STR" ? &str : nullptr;
    if (!slot || !Whole(part.substr(eq + 1), -100, 200, *slot)) return false;
    at = end + 1;
  }
  return true;
}

}  // namespace

int CmdHandToHand(const Args& args, std::ostream& out, std::ostream& err) {
  const char* usage =
      "usage: sqtool h2h [GAME] KIND(0 hand, 1 bayonet, 2 knife) [--poses A,T] [--skills HtH=a,STR=s]\n"
      "       [--target-hth b] [--side] [--unseen] [--down] [--draw U]\n";
  // kind starts at -1 to mean not given yet, which both the parsing below and the check after the
  // loop rely on.
  long kind = -1, pa = 2, pt = 2, hth = 50, str = 50, targetHth = 50;
  float draw = 0.5f;
  bool unseen = false, down = false, side = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool more = i + 1 < args.size();
    if (a == "--poses" && more) {
      if (!Pair(args[++i], 0, 2, pa, pt)) return err << usage, 2;
    } else if (a == "--skills" && more) {
      if (!ParseHandSkills(args[++i], hth, str)) return err << usage, 2;
    } else if (a == "--target-hth" && more) {
      if (!Whole(args[++i], -100, 200, targetHth)) return err << usage, 2;
    } else if (a == "--draw" && more) {
      if (!Float(args[++i], draw) || draw < 0 || draw >= 1) return err << usage, 2;
    } else if (a == "--unseen") {
      unseen = true;
    } else if (a == "--down") {
      down = true;
    } else if (a == "--side") {
      side = true;
    } else if (kind < 0 && Whole(a, 0, 2, kind)) {
    } else if (kind < 0 && i == 1) {
      // The game folder: the table is built in, nothing is read.
    } else {
      return err << usage, 2;
    }
  }
  if (kind < 0) return err << usage, 2;
  // Runs before either actor is constructed.
  InitActorStatics();
  ZMonster attacker(0, Vec3(0, 0, 0), "soldier.act", true);
  ZMonster target(0, side ? Vec3(-1, 0, 0) : Vec3(0, 0, 1), "soldier.act", true);
  attacker.m_Position = Vec3(0, 0, 0);
  target.m_Position = side ? Vec3(-1, 0, 0) : Vec3(0, 0, 1);
  attacker.CurrentPose = int(pa);
  target.CurrentPose = int(pt);
  target.m_Angles.y = 3.14159265f;  // facing the attacker
  attacker.SkillInfo.Set(skHandToHand, int(hth));
  attacker.SkillInfo.Set(skStrength, int(str));
  target.SkillInfo.Set(skHandToHand, int(targetHth));
  target.BodyInfo.SetHP(100);
  // Stamina of -10 is how --down puts the target on the ground for the rules; its health stays at
  // 100.
  target.BodyInfo.SetPHAll(down ? -10.0f : 100.0f);
  const int row = ChooseStrikeMove(attacker, target, 5, int(kind));
  if (row < 0) return err << "h2h: no strike row of kind " << kind << "\n", 1;
  const HandToHandMove& m = HandToHandRow(row);
  out << "strike row " << row << " \"" << m.name << "\" state " << m.state << ", damage base " << m.damage
      << ", shock base " << m.shock << "\n";
  const float h = DefenceChance(int(targetHth), int(hth));
  // A draw equal to the chance still defends: at chance 0.5 the default draw of 0.5 does.
  const bool defends = !unseen && draw <= h;
  out << "defence chance " << h << (unseen ? " (the defender does not see the blow)" : "") << ": "
      << (defends ? "defends" : "does not defend") << " at draw " << draw << "\n";
  // Stays -1 when the defender does not defend or no defence row fits, and the strike then keeps
  // its full damage and shock.
  int defence = -1;
  if (defends) {
    defence = ChooseDefenceMove(attacker, target, row, draw);
    if (defence >= 0)
      out << "defence row " << defence << " \"" << HandToHandRow(defence).name << "\" factors "
          << HandToHandRow(defence).damage << ", " << HandToHandRow(defence).shock << "\n";
  }
  float damage = 0, shock = 0;
  StrikeDamage(attacker, target, row, !unseen, draw, draw, &damage, &shock);
  out << "before the defence: damage " << damage << ", shock " << shock << "\n";
  if (defence >= 0) {
    damage *= HandToHandRow(defence).damage;
    shock *= HandToHandRow(defence).shock;
  }
  // Applied after the defence factors and to damage alone: damage 10 with factor 0.5 on a downed
  // target gives 10 * 0.5 * 12 = 60, while shock is unchanged.
  if (down) damage *= 12;
  char line[128];
  std::snprintf(line, sizeof line, "dealt: damage %.3f, shock %.3f%s\n", double(damage), double(shock),
                down ? " (down: twelve times the damage)" : "");
  out << line;
  return 0;
}

}  // namespace sqtool
