/*
 * Gives a developer console handlers that create, inspect, hurt and draw actors. Each handler
 * checks its words first and leaves early with a usage line or a reason, taking argv[0] as the
 * prefix of its messages. The two that bring in actors share one path: load, settle the side,
 * place, force the pose, then rebuild the sight table once everybody stands in position. The box
 * flag is the only state kept between calls: one handler and the registration write it, and the
 * per-frame overlay reads it.
 */
#include "app/ActorDevCommands.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Monster/actors/ActorDefs.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/StatsInfo.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SightTable.h"
#include "MultiPlayer/Manager.h"
#include "app/AppActorHooks.h"
#include "app/AppControllerHooks.h"
#include "app/DevArgs.h"
#include "app/GameApplication.h"
#include "app/Hooks.h"
#include "collision/CollisionWorld.h"
#include "collision/NavMark.h"
#include "console/Console.h"
#include "core/Maths.h"
#include "core/SafeList.h"
#include "core/TextReader.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "quest/QuestRelations.h"
#include "render/Overlay2D.h"
#include "render/RenderBatch.h"
#include "strategic/CharacterList.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicWorld.h"
#include "world/World.h"

namespace {

// Names used when dev_squad is given none; each doubles as the file name looked up under
// ActorsINI\Squad.
const char* const kSquad[] = {"Hale", "Quist", "Venn", "Brandt", "Rey", "Lorne"};
bool g_boxes = false;

// Side colours of the boxes: the player's side green, then a fixed wheel.
const std::uint32_t kSideColours[] = {0xFF40E040u, 0xFFE04040u, 0xFF4080FFu, 0xFFE0C040u,
                                      0xFFC040E0u, 0xFF40E0E0u, 0xFFFF8040u, 0xFFA0A0A0u};

// Takes the whole text as one decimal number or refuses it, leaving out untouched. "12x" fails on
// the leftover x, an empty text fails because strtol does not advance, and 1000001 fails the
// range. A number too big for long comes back clamped to the limit of long, so the range test
// catches that as well.
bool ReadBoundedInt(const char* text, int& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!end || end == text || *end || v < -1000000 || v > 1000000) return false;
  out = int(v);
  return true;
}

// The ground under the camera's view, else under the level's middle.
Vec3 CameraGroundPoint() {
  // The cursor's pick is tried first and the camera position only if that fails; with neither, the
  // origin is used. The drop starts 2 units higher so that a point lying on the ground, or
  // slightly under it, still meets the ground from above.
  Vec3 p;
  if (!PickCursorWorldPoint(&p) && !TacticalCameraPosition(&p)) p = Vec3();
  Vec3 ground = p;
  DropPointToGround(p + Vec3(0, 2, 0), ground);
  return ground;
}

// Where a group stands when no line out of sight is found: the open-air mark
// farthest from the local side's first actor (else from the camera's point).
Vec3 FarFromLocalSide() {
  Vec3 from = CameraGroundPoint();
  if (GameSide* local = gMultiPlayer ? gMultiPlayer->LocalSide() : nullptr; local && local->MemberCount() > 0)
    if (ZMonster* a = AsActor(static_cast<WorldObject*>(local->m_Members.Head()->value))) from = a->m_Position;
  CollisionWorld* world = CurrentCollisionWorld();
  // Starting from the reference point means a level without usable marks still yields a position.
  // The distance of -1 lets the first open-air mark win even at distance 0; with marks at 10, 40
  // and 25 the one at 40 is returned.
  Vec3 best = from;
  float bestDistance = -1;
  for (CPList* l = world ? world->m_Marks : nullptr; l; l = l->next) {
    const NavMark* m = l->mark;
    // Marks with a building number above 0 are indoors and would hide the group, so they are
    // passed over.
    if (!m || m->building > 0) continue;
    const Vec3 c = m->Centre(0.25f);
    const float d = Vec3Distance(c, from);
    if (d > bestDistance) {
      bestDistance = d;
      best = c;
    }
  }
  return best;
}

// Handlers call this before touching gMultiPlayer or the world, which they then use without
// further null checks.
bool NeedsLevel(const char* command) {
  if (gApp && gMultiPlayer && CurrentWorld()) return true;
  ConsolePrintf("%s: no level is loaded (try --level DEMO).", command);
  return false;
}

void DevSquad(int argc, char** argv) {
  if (!NeedsLevel(argv[0])) return;
  // An "at x y z" at the end names the point to stand around.
  Vec3 at;
  bool given = false;
  // Five words are the least that can hold the command and "at x y z". For "dev_squad Hale at 1 0
  // 2" argc is 6 and argv[2] is "at"; taking 4 off leaves 2, so Hale is the only name read below.
  // "dev_squad at 1 0 2" leaves 1, and the default names apply.
  if (argc >= 5 && std::string(argv[argc - 4]) == "at") {
    if (!DevFiniteNumber(argv[argc - 3], at.x) || !DevFiniteNumber(argv[argc - 2], at.y) ||
        !DevFiniteNumber(argv[argc - 1], at.z))
      return ConsolePrint("Usage: dev_squad [NAME...] [at x y z]");
    given = true;
    argc -= 4;
  }
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) names.push_back(argv[i]);
  if (names.empty()) names.assign(std::begin(kSquad), std::end(kSquad));
  std::vector<ZMonster*> squad;
  for (const std::string& n : names) {
    // A second actor of the same name is not loaded, so the command can be repeated to fill in
    // whoever is absent.
    if (FindMonsterByName(n.c_str())) {
      ConsolePrintf("%s: %s is already here.", argv[0], n.c_str());
      continue;
    }
    ZMonster* a = LoadActorDefFile(("Squad\\" + n).c_str(), gMultiPlayer->LocalSideIndex(), false, 0);
    if (!a) {
      ConsolePrintf("%s: ActorsINI\\Squad\\%s.ini could not be read.", argv[0], n.c_str());
      continue;
    }
    a->SetVisible(true);
    // The player's own quest side: a recompute of the relations keeps them on the local side.
    a->SetQuestSide(1001);
    // The campaign's characters: in the sector of the level.
    AddCharacter(a, false, CurrentSector());
    squad.push_back(a);
  }
  // Names skipped above do not stop the others; only when nobody was loaded is there nothing to
  // place.
  if (squad.empty()) return;
  // The player's first squad holds them (as a new game's placing does).
  CreateFirstSquad();
  Vec3 centre = at;
  if (given)
    DropPointToGround(at + Vec3(0, 2, 0), centre);
  else
    centre = CameraGroundPoint();
  // Placing comes before the pose and idle calls, so these start from the final position.
  PlaceGroupAround(squad, centre, 1.5f, 9.0f);
  for (ZMonster* a : squad) {
    a->ForcePose(a->CurrentPose, a->m_CurWalkType);
    a->StandIdle();
  }
  BuildSightTable();
  ConsolePrintf("%s: %d of the squad placed.", argv[0], int(squad.size()));
}

void DevGroup(int argc, char** argv) {
  const char* usage =
      "Usage: dev_group <file under ActorsINI> [line|here] [hostile|allied|neutral] [calm] [side <actor>]";
  // Seven words cover the command, the file and five options, counting "side" and its actor as
  // two.
  if (argc < 2 || argc > 7) return ConsolePrint(usage);
  if (!NeedsLevel(argv[0])) return;
  std::string where = "line", attitude;
  bool calm = false;
  // "side <actor>": a further group of that actor's (computer) side, with
  // its quest side and attitudes, instead of a side of its own.
  ZMonster* mate = nullptr;
  // Options come in any order and a later one overrides an earlier one of its kind: "line here"
  // ends as "here". "side" also consumes the following word; as the last word it has no actor and
  // falls through to the error.
  for (int i = 2; i < argc; ++i) {
    const std::string w = argv[i];
    if (w == "line" || w == "here") {
      where = w;
    } else if (w == "hostile" || w == "allied" || w == "neutral") {
      attitude = w;
    } else if (w == "calm") {
      calm = true;
    } else if (w == "side" && i + 1 < argc) {
      mate = DevActorNamed(argv[0], argv[++i]);
      if (!mate) return;
    } else {
      return ConsolePrintf("%s: \"%s\" is neither a placement, an attitude, \"calm\" nor \"side <actor>\".", argv[0],
                           argv[i]);
    }
  }
  const int local = gMultiPlayer->LocalSideIndex();
  // The existing side's attitude applies to all its actors, so changing it for one new group would
  // alter the others too.
  if (mate && (!attitude.empty() || calm))
    return ConsolePrintf("%s: a group on %s's side keeps that side's attitude.", argv[0], DevActorName(mate));
  if (mate && (mate->SideIndex == local || !gMultiPlayer->Side(mate->SideIndex)))
    return ConsolePrintf("%s: %s is not on a computer side.", argv[0], DevActorName(mate));
  // The name is checked before it is joined to the ActorsINI path.
  if (!IsSafeDataName(argv[1], "Actor group")) return ConsolePrintf("%s: not a file under ActorsINI.", argv[0]);
  TextReader r;
  // Opened before a side is added, so that a file that cannot be read does not use one up.
  if (!r.Open(std::string("ActorsINI\\") + argv[1], true))
    return ConsolePrintf("%s: ActorsINI\\%s could not be read.", argv[0], argv[1]);
  const int side = mate ? int(mate->SideIndex) : gMultiPlayer->AddSide(true);
  if (side < 0) return ConsolePrintf("%s: no side is free.", argv[0]);
  std::uint8_t att;
  int questSide;
  if (mate) {
    // The text is set from the stored attitude only for the closing message; the number is what
    // the actors get.
    att = gMultiPlayer->Attitude(side, local);
    questSide = mate->m_Identity.QuestSide;
    attitude = att == atHostile ? "hostile" : att == atAllied ? "allied" : "neutral";
  } else {
    if (attitude.empty()) attitude = "hostile";
    // The option loop lets through just three words, so whatever is left here is "neutral".
    att = attitude == "hostile"  ? std::uint8_t(atHostile)
          : attitude == "allied" ? std::uint8_t(atAllied)
                                 : std::uint8_t(atNeutral);
    // Attitudes are kept per direction, so both are set; with one alone, one side would regard the
    // other differently from how it is regarded.
    gMultiPlayer->SetAttitude(side, local, att);
    gMultiPlayer->SetAttitude(local, side, att);
    // A calm side is a scripted one: its groups take the calm plan, and an
    // actor stays calm until something alarms him.
    if (calm) gMultiPlayer->Side(side)->m_Kind = 2;
    // Raiders ("Contra") hostile to the player, NPCs on the player's side,
    // or bystanders ("None"): a recompute of the relations keeps the side
    // and its attitude.
    questSide = attitude == "hostile" ? 1007 : attitude == "allied" ? 1003 : 1002;
  }
  const std::vector<ZMonster*> group = LoadActorGroup(side, r, nullptr);
  for (ZMonster* a : group) {
    // Each actor also gets the attitude towards quest side 1001, the one DevSquad gives its
    // actors, so the quest relations agree with the side attitudes.
    a->SetQuestSide(questSide);
    SetActorSideRelation(a, 1001, att);
    if (calm) a->m_Identity.SideType = 2;
  }
  if (where == "line") {
    // A false result means no suitable line was found; the group then gathers around the distant
    // mark instead.
    if (!PlaceGroupOnLine(group, true)) PlaceGroupAround(group, FarFromLocalSide(), 1.5f, 9.0f);
  } else {
    PlaceGroupAround(group, CameraGroundPoint(), 1.5f, 9.0f);
  }
  // Nobody looks for them yet: shown so that they can be seen.
  for (ZMonster* a : group) {
    a->SetVisible(true);
    a->ForcePose(a->CurrentPose, a->m_CurWalkType);
    a->StandIdle();
  }
  BuildSightTable();
  ConsolePrintf("%s: %d actors on side %d (%s%s, %s).", argv[0], int(group.size()), side, attitude.c_str(),
                calm ? ", calm" : "", where.c_str());
}

void PrintActor(const ZMonster* a) {
  const BodyInfo& b = a->BodyInfo;
  ConsolePrintf("%s  GUMID %d  side %d  quest side %d  model %s", a->Name ? a->Name : "(no name)", a->GUMID,
                int(a->SideIndex), a->m_Identity.QuestSide, a->ModelName());
  ConsolePrintf("  at %.2f %.2f %.2f  pose %d  %s%s%s", a->m_Position.x, a->m_Position.y, a->m_Position.z,
                a->CurrentPose, a->Selected ? "selected " : "", MainSelected() == a ? "main " : "",
                a->IsDead()            ? "dead"
                : a->IsIncapacitated() ? "down"
                                       : "");
  ConsolePrintf("  HP %.1f/%.1f  PH %.1f/%.1f  MaxPH %.1f  wounds %d  pulse %.0f", b.HP, b.InitHP, b.PH, b.InitPH,
                b.MaxPH, b.WoundCount(), b.GetPulse());
  // Wounds form a linked list. kNoBleed is a marker rather than a rate, so it is printed as 0.
  for (const Wound* w = b.wounds; w; w = w->next)
    ConsolePrintf("    part %d: pending %.1f, bleed %.2f, next tick in %.1f s", w->bodyPart, w->pendingDamage,
                  w->bleed == kNoBleed ? 0.0f : w->bleed, w->timer);
  std::string skills;
  for (int i = 0; i < kSkillCount; ++i)
    skills += std::string(SkillKey(i)) + " " + std::to_string(a->SkillInfo.values[i]) + "  ";
  ConsolePrintf("  %s", skills.c_str());
  // Not every actor need have statistics; the kill and shot lines are left out without them.
  if (const StatsInfo* s = a->StatsInfo.get()) {
    ConsolePrintf("  kills %d  shots %d  hits %d  nickname \"%s\"", s->TotalKills(), s->shots, s->hits, s->Nickname());
    if (*s->Explanation()) ConsolePrintf("  (%s)", s->Explanation());
  }
  if (!a->m_Identity.Biography.empty()) ConsolePrintf("  %s", a->m_Identity.Biography.c_str());
}

void DevActor(int argc, char** argv) {
  if (argc > 2) return ConsolePrint("Usage: dev_actor [name]");
  // A null from the lookup ends the command with no further message here. Without a name, the loop
  // below walks the live actors by index until LiveActor returns null.
  if (argc == 2) {
    if (ZMonster* a = DevActorNamed(argv[0], argv[1])) PrintActor(a);
    return;
  }
  if (LiveActorCount() == 0) return ConsolePrintf("%s: no actors.", argv[0]);
  for (int i = 0; ZMonster* a = LiveActor(i); ++i)
    ConsolePrintf("%s  side %d  HP %.0f/%.0f%s", a->Name ? a->Name : "(no name)", int(a->SideIndex), a->BodyInfo.HP,
                  a->BodyInfo.InitHP, a->IsDead() ? "  dead" : "");
}

void DevThrow(int argc, char** argv) {
  if (argc != 3) return ConsolePrint("Usage: dev_throw <name> <item key>");
  if (!NeedsLevel(argv[0])) return;
  ZMonster* a = DevActorNamed(argv[0], argv[1]);
  if (!a) return;
  // A network client or a playback must not create objects of its own, as these come from the
  // server or the recording.
  if (IsNetworkClient() || IsPlayingBack()) return ConsolePrintf("%s: only the server throws items.", argv[0]);
  // Looked up before an item is made, so an unknown key creates nothing. The new item is then
  // released from its owning pointer into the throw call, and this function no longer owns it.
  ItemDef* def = FindItemDef(argv[2]);
  if (!def) return ConsolePrintf("%s: no item is called \"%s\".", argv[0], argv[2]);
  // The thrown object holds it.
  WorldObject* o = a->m_Carried.ThrowItemOut(MakeItem(def).release(), nullptr, nullptr, nullptr, true);
  if (!o) return ConsolePrintf("%s: %s could not be thrown.", argv[0], argv[2]);
  ConsolePrintf("%s: %s threw %s (object %d).", argv[0], a->Name ? a->Name : "", argv[2], o->m_Id);
}

void DevSelect(int argc, char** argv) {
  if (argc != 2) return ConsolePrint("Usage: dev_select <name>");
  ZMonster* a = DevActorNamed(argv[0], argv[1]);
  if (!a) return;
  SelectOnly(a);
  // SelectOnly's outcome is checked by reading the main selection back: if it is not this actor,
  // the selection was refused.
  if (MainSelected() != a) ConsolePrintf("%s: only living actors of your side can be selected.", argv[0]);
}

void DevWound(int argc, char** argv) {
  // bleed keeps the kNoBleed marker unless a fifth word replaces it, which is how the message
  // below knows whether to mention bleeding.
  float damage = 0, bleed = kNoBleed;
  int part = 0;
  // The order of the tests matters: argc comes first so that no absent word is read, and argv[4]
  // is looked at only when argc is 5. "dev_wound Hale 2 15 1.5" passes with part 2, damage 15 and
  // bleed 1.5; part 6 or a negative damage gets the usage line.
  if ((argc != 4 && argc != 5) || !ReadBoundedInt(argv[2], part) || part < 0 || part > 5 ||
      !DevFiniteNumber(argv[3], damage) || damage < 0 || (argc == 5 && (!DevFiniteNumber(argv[4], bleed) || bleed < 0)))
    return ConsolePrint("Usage: dev_wound <name> <part 0..5> <damage> [bleed per 10 s]");
  ZMonster* a = DevActorNamed(argv[0], argv[1]);
  if (!a) return;
  // The wound goes straight into the body record with a null first argument, and the statistics,
  // if present, are told separately.
  a->BodyInfo.AddWound(nullptr, 12, part, damage, bleed);
  if (a->StatsInfo) a->StatsInfo->RecordWound(nullptr);
  ConsolePrintf("%s: %s takes %.1f%s.", argv[0], argv[1], damage,
                bleed == kNoBleed ? "" : (" and bleeds " + std::to_string(bleed) + " every 10 s").c_str());
}

void DevKill(int argc, char** argv) {
  int kind = 0;
  // A killer and a kind go together: three words in all are refused, and without a killer the kind
  // stays 0.
  if ((argc != 2 && argc != 4) || (argc == 4 && (!ReadBoundedInt(argv[3], kind) || kind < 0 || kind > 12)))
    return ConsolePrint("Usage: dev_kill <name> [killer kind 0..12]");
  ZMonster* a = DevActorNamed(argv[0], argv[1]);
  if (!a) return;
  ZMonster* killer = nullptr;
  if (argc == 4 && !(killer = DevActorNamed(argv[0], argv[2]))) return;
  // Stops a second death from being posted for the same actor.
  if (a->IsDead()) return ConsolePrintf("%s: %s is dead already.", argv[0], argv[1]);
  a->PostDeath(killer, kind);
  if (killer)
    ConsolePrintf("%s: %s is dead, killed by %s (kind %d).", argv[0], argv[1], argv[2], kind);
  else
    ConsolePrintf("%s: %s is dead.", argv[0], argv[1]);
}

void DevBoxes(int argc, char** argv) {
  if (argc != 2 || (std::string(argv[1]) != "0" && std::string(argv[1]) != "1"))
    return ConsolePrint("Usage: dev_boxes 0|1");
  // The first character is enough, since the whole word has been checked to be "0" or "1".
  g_boxes = argv[1][0] == '1';
  ConsolePrintf("%s: pose boxes and names %s.", argv[0], g_boxes ? "shown" : "hidden");
}

void QueueBox(const Vec3& mn, const Vec3& mx, std::uint32_t c) {
  // Corners 0 to 3 go round the bottom and 4 to 7 round the top in the same order, so corner i + 4
  // stands directly above corner i. The edge table relies on this: four bottom edges, four top
  // edges, then four uprights.
  const Vec3 p[8] = {{mn.x, mn.y, mn.z}, {mx.x, mn.y, mn.z}, {mx.x, mn.y, mx.z}, {mn.x, mn.y, mx.z},
                     {mn.x, mx.y, mn.z}, {mx.x, mx.y, mn.z}, {mx.x, mx.y, mx.z}, {mn.x, mx.y, mx.z}};
  const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                            {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  LineVertex3D v[24];
  for (int e = 0; e < 12; ++e)
    for (int k = 0; k < 2; ++k) {
      const Vec3& q = p[edges[e][k]];
      // Edge e fills slots 2e and 2e + 1, so edge 8, the upright from corner 0 to 4, goes to v[16]
      // and v[17]; 12 edges fill the 24 exactly.
      v[e * 2 + k] = {q.x, q.y, q.z, c};
    }
  QueueLineBatch3D(v, 24, 2 /* line list */, true, false);
}

}  // namespace

// Must be called each frame the boxes are to appear, since it only queues lines and text.
void QueueActorDevOverlay() {
  if (!g_boxes) return;
  Matrix4 view;
  const bool hasView = controller_shell::GetViewMatrix(&view);
  for (int i = 0; ZMonster* a = LiveActor(i); ++i) {
    if (!a->m_Model) continue;
    // The range test keeps actors without a real side grey; the remainder by 8, the length of the
    // colour wheel, keeps the index inside it.
    std::uint32_t c = a->SideIndex < ZMonster::kSides ? kSideColours[a->SideIndex % 8] : 0xFF808080u;
    if (a->IsDead()) c = 0xFF505050u;
    const BoundBox* box = a->GetCollisionBox();
    // The box bounds are relative to the actor, so adding the position moves them into the world;
    // the edges stay parallel to the world axes.
    QueueBox(a->m_Position + box->min, a->m_Position + box->max, a->Selected ? (c | 0x00404040u) : c);
    // Only the name depends on the view and the application; the box is already queued by now.
    if (!hasView || !gApp || !a->Name) continue;
    Vec3 screen;
    const Viewport vp{0, 0, gApp->m_BackBufferWidth, gApp->m_BackBufferHeight, 0, 1};
    // The name is anchored 0.2 above the top of the box, so it follows changes in the box's
    // height.
    const Vec3 top = a->m_Position + Vec3(0, box->max.y + 0.2f, 0);
    Vec3Project(screen, top, vp, gApp->m_Projection, view, Matrix4::Identity());
    // A projected depth outside 0 to 1 lies beyond the near or far plane; without this test, names
    // behind the camera could show on screen.
    if (screen.z > 0 && screen.z < 1) gOverlay.QueueText(int(screen.x), int(screen.y), a->Name, c, 3);
  }
}

void RegisterActorDevCommands(Console& console) {
  // A new console (a new game) starts with the boxes hidden.
  g_boxes = false;
  console.RegisterCommand(DevSquad, "dev_squad", true);
  console.RegisterCommand(DevGroup, "dev_group", true);
  console.RegisterCommand(DevActor, "dev_actor", true);
  console.RegisterCommand(DevSelect, "dev_select", true);
  console.RegisterCommand(DevWound, "dev_wound", true);
  console.RegisterCommand(DevKill, "dev_kill", true);
  console.RegisterCommand(DevBoxes, "dev_boxes", true);
  console.RegisterCommand(DevThrow, "dev_throw", true);
}
