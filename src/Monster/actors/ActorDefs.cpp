/*
 * Builds actors from definition text and finds places for groups of them in the level.
 * LoadActorDef reads one actor and LoadActorGroup several; both take the entries in file order, as
 * an optional keyword is looked for only at the reader's present place, and leave skills,
 * inventory and the closing texts to ReadDefinitionTail. A group is then handed to the AI with its
 * behaviour and route. The placement functions work on actors that already exist, because the
 * standing test needs their boxes, and put each one down through PutAt.
 */
#include "Monster/actors/ActorDefs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorPictures.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "collision/CollisionWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "collision/Routes.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "game/GameModes.h"
#include "items/InventoryNames.h"
#include "items/Item.h"
#include "objects/ObjectModels.h"
#include "platform/fs/FileSystem.h"

namespace {

constexpr const char* kInventoryEnd = "EndOfInventory";
constexpr int kScatterTries = 200;
// A ring mark lies below this height.
constexpr float kRingMarkTop = 5.0f;

// The rest of the line: up to a carriage return or, in files written with
// line feeds only, a line feed; trailing blanks dropped.
std::string ReadRestOfLine(TextReader& r) {
  std::string line = r.ReadLine();
  if (const auto lf = line.find('\n'); lf != std::string::npos) line.resize(lf);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.pop_back();
  return line;
}

// A string, or quoted strings joined by "OR" (one chosen).
std::string ReadChoice(TextReader& r) {
  const std::string next = r.PeekToken();
  r.Rewind();
  if (!next.empty() && next[0] == '"') return r.ReadRandomString();
  return r.ReadToken();
}

bool ReadOptionalVector(TextReader& r, const char* key, Vec3& out) {
  if (!r.IsKeyword(key, true)) return false;
  r.ReadVector(&out);
  return true;
}

// With the keyword absent the output keeps its value, which lets callers fill in a default
// beforehand.
bool ReadOptionalQuoted(TextReader& r, const char* key, std::string& out) {
  if (!r.IsKeyword(key, true)) return false;
  out = r.ReadQuoted();
  return true;
}

void FaceTarget(ZMonster* a, const Vec3& target) { a->WorldObject::SetAngles(0, Vec3YawTo(a->m_Position, target), 0); }

// "Weapon", "BodyArmour", "HeadArmour": an item entry into a doll pocket.
void PlaceInDoll(ZMonster* a, Item* item, int pocket, const char* what) {
  // Takes over the item: it ends in the pocket or is deleted, so the caller must not rely on it
  // afterwards.
  ActorHooks& h = ActorNeighbours();
  if (a->Inventory && h.PlaceInPocket(a->Inventory, pocket, item, 0, 0) == item) return;
  LogMessage(4, "Actor \"%s\": the %s has no place; it is destroyed", a->Name ? a->Name : "", what);
  delete item;
}

// Worn on arrival unless the entry says it is new.
void Wear(TextReader& r, Item* item, float lowBase, float lowSpan) {
  // Read before the multiplayer test, so the word is used up in each kind of game.
  const bool undamaged = r.IsKeyword("NotDamaged", true) || r.IsKeyword("NoDamaged", true);
  if (undamaged || IsMultiplayerGame()) return;
  const float r1 = RandomFloat();
  const float r2 = RandomFloat();
  // For a weapon, base 0.5 and span 0.4 give a first ratio of 0.5 to 0.9, and a draw of 0.5 gives
  // 0.7; the second lies between 0.8 and 1.
  item->SetConditionRatio(lowBase + lowSpan * r2, 0.8f + 0.2f * r1);
}

// After a variant's entries only its end (or the next variant or level block)
// may follow; any other word, such as a count after "Item "5.56 Ball"", would
// silently end the variant.
void ReportStrayInventoryWord(TextReader& in, const char* actor) {
  const std::string next = in.PeekToken();
  const std::uint64_t line = in.Line();
  in.Rewind();
  for (const char* end : {"END_VARIANT", kInventoryEnd, "LEVEL", "VARIANT", ""})
    if (next == end) return;
  LogMessage(5,
             "Actor \"%s\": \"%.40s\" on line %llu of %s belongs to no inventory entry; the variant's entries after "
             "it are not read",
             actor ? actor : "", next.c_str(), static_cast<unsigned long long>(line),
             in.Path().empty() ? "its definition" : in.Path().c_str());
}

}  // namespace

// Lets files use words where ReadInt expects a number: "DefaultBehaviour Patrol" reads as 2 and
// "AILevel Smart" also as 2. The words are defined on one reader, so ReadInventory repeats the
// call for a file of its own.
void RegisterBehaviourKeywords(TextReader& r) {
  const std::pair<const char*, int> names[] = {
      {"NoReaction", 0},  {"Stand", 1},      {"Patrol", 2}, {"Search", 3},       {"Defend", 4},
      {"ForceSearch", 6}, {"MoveSearch", 7}, {"Basic", 0},  {"Intermediate", 1}, {"Smart", 2}};
  for (auto [name, value] : names) r.DefineInt(name, value);
  DefinePocketPlaces(r);
  DefinePocketKinds(r);
}

// ---- the inventory section ----

void ZMonster::ReadInventory(TextReader& r) {
  // Picks one variant, then one level block in it, and reads weapon, armour and items in that
  // order. The caller's reader ends up past EndOfInventory, even when the entries come from a
  // separate file or that file cannot be read.
  ActorHooks& h = ActorNeighbours();
  // The section follows the skills; searching further would take another
  // actor's inventory in a group.
  if (!r.IsKeyword("Inventory", true)) {
    LogMessage(4, "Actor \"%s\": no \"Inventory\" after the skills", Name ? Name : "");
    return;
  }
  TextReader file;
  TextReader* in = &r;
  if (r.IsKeyword("FromFile", true)) {
    const std::string path = r.ReadQuoted();
    if (IsSafeDataName(path.c_str(), "Inventory file") && file.Open(path, true)) {
      RegisterBehaviourKeywords(file);
      in = &file;
    } else {
      LogMessage(5, "Actor \"%s\": inventory file \"%s\" cannot be read", Name ? Name : "", path.c_str());
      file.Close();
      r.FindKeyword(kInventoryEnd, true);
      return;
    }
  }
  const int count = in->ReadInt();
  // Variant 2 means skipping two END_VARIANT words; a count of 0 or less takes the first.
  const int variant = count > 0 ? RandomInt(count) : 0;
  for (int k = 0; k < variant; ++k)
    if (!in->FindKeyword("END_VARIANT", true)) break;
  in->SkipToken();  // "VARIANT"
  m_Identity.DefinitionVariant = variant;
  m_Identity.DefinitionLevelBlock = -1;
  const int level = h.CurrentGameLevel();
  if (in->IsKeyword("LEVEL", true)) {
    int c = in->ReadInt();
    bool found = true;
    // Moves on while the block's number is at least the current level. At level 4, blocks 8, 5 and
    // 3 end at 3; a number below 1 ends the search too. Running out leaves DefinitionLevelBlock at
    // -1.
    while (c >= 1 && level <= c) {
      if (!in->FindKeyword("LEVEL", true)) {
        found = false;
        break;
      }
      c = in->ReadInt();
    }
    if (found) m_Identity.DefinitionLevelBlock = c;
  }
  if (in->IsKeyword("Weapon", true)) {
    if (Item* item = LoadItemSpec(*in)) {
      Wear(*in, item, 0.5f, 0.4f);
      PlaceInDoll(this, item, kHandsPocket, "weapon");
    }
  }
  // Armour keeps the condition it was loaded with; only the weapon and the items go through Wear.
  if (in->IsKeyword("BodyArmour", true))
    if (Item* item = LoadItemSpec(*in)) PlaceInDoll(this, item, kBodyArmourPocket, "body armour");
  if (in->IsKeyword("HeadArmour", true))
    if (Item* item = LoadItemSpec(*in)) PlaceInDoll(this, item, kHeadArmourPocket, "head armour");
  while (in->IsKeyword("Item", true)) {
    Item* item = LoadItemSpec(*in);
    if (!item) continue;
    // Wear takes its word first: in the file NotDamaged stands before Into.
    Wear(*in, item, 0.4f, 0.5f);
    bool placed = false;
    if (in->IsKeyword("Into", true)) {
      const int type = in->ReadInt();
      PocketData* pocket = Inventory ? h.FindPocketByType(Inventory, type) : nullptr;
      placed = pocket && h.FitsAnywhere(pocket, item);
    }
    // The last resort, both without an Into and when the named pocket has no room.
    if (!placed) placed = BodyInfo.TakeInHands(item, false, 0, false);
    if (!placed) {
      LogMessage(4, "Actor \"%s\": an item fits nowhere; it is destroyed", Name ? Name : "");
      delete item;
    }
  }
  ReportStrayInventoryWord(*in, Name);
  file.Close();
  r.FindKeyword(kInventoryEnd, true);
  if (Inventory) h.CentrePanel(Inventory);
}

void ZMonster::ReadDefinitionTail(TextReader& r, bool skipInventory) {
  SkillInfo.Read(r);
  BodyInfo.SetHP(float(SkillInfo.InitialValues[skHP]));
  BodyInfo.SetPHAll(float(SkillInfo.InitialValues[skEnergy]));
  // Overrides the health SetHP gave, so the actor starts at its current value, not its initial
  // one; MaxPH is copied only after SetPHAll has set PH.
  BodyInfo.HP = float(SkillInfo.values[skHP]);
  BodyInfo.MaxPH = BodyInfo.PH;
  m_Vitals.MoveFactor = SkillInfo.GetMoveFactor();
  if (skipInventory) {
    // Still passed over, or Death, Room and Biography would not be found.
    if (r.IsKeyword("Inventory", true)) r.FindKeyword(kInventoryEnd, true);
  } else {
    ReadInventory(r);
  }
  std::string text;
  if (ReadOptionalQuoted(r, "Death", text)) SetDeathEvent(text);
  if (ReadOptionalQuoted(r, "Room", text)) SetRoomName(text);
  if (r.IsKeyword("Biography", true)) {
    m_Identity.Biography = ReadRestOfLine(r);
  }
}

// Needs ININame, which LoadActorDefFile sets. The old text stays when the file or its Biography is
// not found.
void ZMonster::ReloadBiography() {
  if (m_Identity.ININame.empty() || !IsSafeDataName(m_Identity.ININame.c_str(), "Actor definition")) return;
  TextReader r;
  if (!r.Open(std::string("ActorsINI\\") + m_Identity.ININame + ".ini", true)) return;
  if (!r.FindKeyword("Biography", true)) return;
  m_Identity.Biography = ReadRestOfLine(r);
}

// ---- single definitions ----

ZMonster* LoadActorDef(TextReader& r, int sideIndex, bool deferModel, int id) {
  RegisterBehaviourKeywords(r);
  Vec3 position, target;
  ReadOptionalVector(r, "Position", position);
  const bool hasTarget = ReadOptionalVector(r, "Target", target);
  r.SkipKeyword("ActorFile");
  const std::string model = ReadChoice(r);
  if (model.empty() || !IsSafeDataName(model.c_str(), "Actor file")) return nullptr;
  auto* a = new ZMonster(id, position, model.c_str(), deferModel);
  if (hasTarget) FaceTarget(a, target);
  if (gMultiPlayer && sideIndex >= 0 && sideIndex < gMultiPlayer->SideCount()) gMultiPlayer->AddMember(sideIndex, a);
  if (r.IsKeyword("Name", true)) a->SetName(ReadChoice(r).c_str());
  // The model's name serves for each picture the file does not name.
  std::string face = model, large = model, body = model;
  ReadOptionalQuoted(r, "Face", face);
  ReadOptionalQuoted(r, "LargeFace", large);
  ReadOptionalQuoted(r, "Body", body);
  NameActorFace(*a, face.c_str());
  NameActorLargeFace(*a, large.c_str());
  LoadActorDollPicture(*a, body.c_str());
  // An actor with a deferred model also gets no inventory from the file.
  a->ReadDefinitionTail(r, deferModel);
  a->m_Identity.Value = a->GetCombatRating();
  return a;
}

ZMonster* LoadActorDefFile(const char* name, int sideIndex, bool deferModel, int id) {
  if (!IsSafeDataName(name, "Actor definition")) return nullptr;
  TextReader r;
  const std::string path = std::string("ActorsINI\\") + name + ".ini";
  if (!r.Open(path, true)) {
    LogMessage(5, "Actor definition \"%s\" cannot be read", path.c_str());
    return nullptr;
  }
  ZMonster* a = LoadActorDef(r, sideIndex, deferModel, id);
  if (a) {
    a->m_Identity.ININame = name ? name : "";
  }
  return a;
}

// ---- groups ----

std::vector<ZMonster*> LoadActorGroup(int sideIndex, TextReader& r, void* questGroup) {
  ActorHooks& h = ActorNeighbours();
  RegisterBehaviourKeywords(r);
  r.SkipKeyword("PlayersInGroup");
  int count = r.ReadInt();
  if (count > kMaxGroupActors || count < 0) {
    LogMessage(5, "Actor group of %d actors: at most %d are read", count, kMaxGroupActors);
    // A count of -3 becomes 0, one above the limit becomes the limit; the actors beyond it stay
    // unread.
    count = std::clamp(count, 0, kMaxGroupActors);
  }
  int behaviour = 3;
  std::vector<Vec3> checkpoints;
  if (r.IsKeyword("DefaultBehaviour", true)) behaviour = r.ReadInt();
  if (behaviour == 2) {
    while (r.IsKeyword("Point", true)) {
      Vec3 p;
      r.ReadVector(&p);
      checkpoints.insert(checkpoints.begin(), p);  // the route runs in reverse file order
    }
  }
  int aiLevel = 0;
  if (r.IsKeyword("AILevel", true)) aiLevel = std::clamp(r.ReadInt(), 0, 2);
  std::vector<ZMonster*> actors;
  for (int i = 0; i < count && !r.AtEnd(); ++i) {
    Vec3 position, target;
    r.SkipKeyword("Position");
    r.ReadVector(&position);
    const bool hasTarget = ReadOptionalVector(r, "Target", target);
    r.SkipKeyword("ActorFile");
    const std::string model = ReadChoice(r);
    const bool usable = !model.empty() && IsSafeDataName(model.c_str(), "Actor file");
    // A bad model name still gives an actor, unlike in LoadActorDef: its remaining entries must be
    // read for the next actor to start at the right place.
    auto* a = new ZMonster(0, position, usable ? model.c_str() : "", false);
    if (hasTarget) FaceTarget(a, target);
    if (gMultiPlayer && sideIndex >= 0 && sideIndex < gMultiPlayer->SideCount()) gMultiPlayer->AddMember(sideIndex, a);
    h.AddLinkButton(a);
    if (r.IsKeyword("Name", true)) a->SetName(ReadChoice(r).c_str());
    std::string face, large, body;
    const bool hasFace = ReadOptionalQuoted(r, "Face", face);
    const bool hasLarge = ReadOptionalQuoted(r, "LargeFace", large);
    const bool hasBody = ReadOptionalQuoted(r, "Body", body);
    NameActorFace(*a, hasFace ? face.c_str() : model.c_str());
    // A missing large face borrows the face, and a missing body the large face, then the face.
    // With none of them named, neither picture is set here.
    if (hasLarge)
      NameActorLargeFace(*a, large.c_str());
    else if (hasFace)
      NameActorLargeFace(*a, face.c_str());
    if (hasBody)
      LoadActorDollPicture(*a, body.c_str());
    else if (hasFace)
      LoadActorDollPicture(*a, hasLarge ? large.c_str() : face.c_str());
    a->ReadDefinitionTail(r, false);
    // An empty Death entry gets a general event name; with no entry at all DeathEvent is left as
    // it was.
    if (a->m_Identity.DeathEvent && a->m_Identity.DeathEvent->empty()) a->SetDeathEvent("Enemy death");
    a->m_Identity.Value = a->GetCombatRating();
    if (a->m_Model) SetModelVisible(a->m_Model, true);
    a->SetVisible(false);
    if (questGroup) h.QuestGroupAdd(questGroup, a);
    actors.push_back(a);
  }
  // If no line is found, the actors stay at the positions from the file.
  if (GameType() == GameKind::Skirmish) PlaceGroupOnLine(actors, true);
  if (!actors.empty()) {
    const int group = h.CreateAiGroup(sideIndex, actors.data(), int(actors.size()), behaviour, aiLevel,
                                      checkpoints.data(), int(checkpoints.size()));
    // NotifyAiOfRemoval later reports the loss of an actor under this number.
    for (ZMonster* a : actors) a->m_Identity.AssignedToGroup = group;
  }
  return actors;
}

// ---- placement ----

namespace {

// Where an actor stands on a mark.
Vec3 PointOn(const NavMark* mark, ZMonster* a) { return mark->ApproachPoint(a->GetCollisionBox()->diagonal); }

void PutAt(ZMonster* a, const Vec3& p) {
  a->m_Position = p;
  a->WorldObject::SetAngles(0, Vec3YawTo(p, Vec3()), 0);
  a->UpdateTransform(true);
}

// A way leads from the point to the centre for the actor's box: a group is
// never split by a wall or a fence.
bool HasRouteTo(ZMonster* a, const Vec3& from, const Vec3& centre, CollisionWorld* world) {
  if (!world) return true;
  const std::uint8_t saved = a->m_Path.MoveFreely;
  a->m_Path.MoveFreely = 1;
  RoutePoint* route = nullptr;
  // The same 1000000 is the limit given to the search and the mark of failure; the route itself is
  // not wanted and is freed at once.
  const float cost = FindRoute(from, centre, *a->GetCollisionBox(), 1000000, nullptr, &route, world);
  RoutePoint::FreeList(route);
  a->m_Path.MoveFreely = saved;
  return cost < 1000000;
}

// Compares squares to save the root: limits 3 and 18 admit 9 to 324. Height counts in the
// distance.
bool InBand(const Vec3& p, const Vec3& centre, float inner, float outer) {
  const float d = LengthSq(p - centre);
  return d >= inner * inner && d <= outer * outer;
}

}  // namespace

// Works in three stages: marks outside buildings, marks inside for those left over, and random
// spots in the ring if someone still has no place. A mark taken or refused is gone for the rest of
// its stage, so place ends when the candidates have run out.
void PlaceGroupAround(const std::vector<ZMonster*>& actors, const Vec3& centre, float inner, float outer) {
  // Who is placed is kept here, not in the positions: an actor's standing
  // box is measured from its model where it stands now.
  std::vector<char> done(actors.size(), 0);
  int unplaced = int(actors.size());
  CollisionWorld* world = CurrentCollisionWorld();
  std::vector<NavMark*> candidates;
  if (world)
    for (CPList* l = world->m_Marks; l; l = l->next) {
      NavMark* m = l->mark;
      if (m && m->building <= 0 && m->Centre(0.25f).y < kRingMarkTop && InBand(m->Centre(0.25f), centre, inner, outer))
        candidates.push_back(m);
    }
  auto place = [&](std::size_t i) {
    ZMonster* a = actors[i];
    while (!candidates.empty()) {
      const int pick = RandomInt(int(candidates.size()));
      NavMark* m = candidates[std::size_t(pick)];
      candidates.erase(candidates.begin() + pick);
      const Vec3 p = PointOn(m, a);
      if (!a->CanStandAt(p) || !HasRouteTo(a, p, centre, world)) continue;
      PutAt(a, p);
      done[i] = 1;
      --unplaced;
      // 2.25 is 1.5 squared: points nearer than 1.5 to the placed actor are given up, so the next
      // one does not stand against it.
      std::erase_if(candidates, [&](NavMark* o) { return LengthSq(PointOn(o, a) - a->m_Position) < 2.25f; });
      return;
    }
  };
  for (std::size_t i = 0; i < actors.size(); ++i) place(i);
  // Someone unplaced means place used up the candidates, so the list starts empty here.
  if (unplaced > 0 && world) {
    for (CPList* l = world->m_Marks; l; l = l->next) {
      NavMark* m = l->mark;
      if (!m || m->building <= 0 || !InBand(m->Centre(0.25f), centre, inner, outer)) continue;
      bool nearPlaced = false;
      for (std::size_t i = 0; i < actors.size(); ++i)
        if (done[i] && LengthSq(PointOn(m, actors[i]) - actors[i]->m_Position) < 2.25f) nearPlaced = true;
      if (!nearPlaced) candidates.push_back(m);
    }
    for (std::size_t i = 0; i < actors.size(); ++i)
      if (!done[i]) place(i);
  }
  // A single actor left over sends the whole group through the scatter, also those with a place.
  if (unplaced <= 0) return;
  // Scatter everyone in the ring. A try counts only where it meets the level;
  // one where the actor fits and that leads back to the centre ends the
  // tries; failing that the last fitting try stands, else the centre.
  for (ZMonster* a : actors) {
    bool placed = false, fits = false;
    Vec3 fallback;
    for (int t = 0; t < kScatterTries && !placed; ++t) {
      const float angle = RandomFloat() * kTwoPi;
      const float radius = inner + (outer - inner) * RandomFloat();
      // The probe starts 2.2 above the centre's height and goes 200 down, so ground higher than
      // that start is not found.
      Vec3 from{centre.x + std::cos(angle) * radius, centre.y + 2.2f, centre.z + std::sin(angle) * radius};
      Vec3 to = from - Vec3(0, 200, 0);
      SegmentHit hit;
      if (!world || !world->TestSegment(from, to, 8223, 0xFFFFFFFFu, hit) || hit.m_T >= 1) continue;
      const Vec3 ground = hit.m_Point;
      if (!a->CanStandAt(ground)) continue;
      fits = true;
      fallback = ground;
      // Without a route the loop goes on, and a later fitting spot replaces this one.
      placed = HasRouteTo(a, ground, centre, world);
    }
    if (!fits) DropPointToGround(centre, fallback, world);
    PutAt(a, fallback);
  }
}

bool PlaceGroupOnLine(const std::vector<ZMonster*>& actors, bool awayFromEnemy) {
  if (actors.empty()) return false;
  CollisionWorld* world = CurrentCollisionWorld();
  NavGraph* graph = world ? world->m_Graph.get() : nullptr;
  // The last two nodes of the graph are left out, so one with three nodes leaves a single mark and
  // is refused.
  const int real = graph ? graph->m_Count - 2 : 0;
  if (real < 2) {
    LogMessage(4, "A group is placed on a line only over at least two marks; it stays where it is");
    return false;
  }
  ZMonster* reference = nullptr;
  // The first hostile side with members gives the actor to keep away from; failing that, the local
  // side's first member does. Without a reference the distance and sight tests below fall away.
  if (awayFromEnemy && gMultiPlayer) {
    const int own = actors.front()->SideIndex;
    for (int s = 0; s < gMultiPlayer->SideCount() && !reference; ++s) {
      GameSide* side = gMultiPlayer->Side(s);
      if (gMultiPlayer->Attitude(own, s) == atHostile && side->MemberCount() > 0)
        reference = AsActor(static_cast<WorldObject*>(side->m_Members.Head()->value));
    }
    if (!reference)
      if (GameSide* local = gMultiPlayer->LocalSide(); local && local->MemberCount() > 0)
        reference = AsActor(static_cast<WorldObject*>(local->m_Members.Head()->value));
  }
  auto farFromReference = [&](const NavMark* m) {
    return !reference || Vec3Distance(m->position, reference->m_Position) >= 60;
  };
  // A random start with wrap-around still reaches each node once: of 5 marks, start 3 gives 3, 4,
  // 0, 1, 2.
  const int start = RandomInt(real);
  NavMark* from = nullptr;
  NavMark* to = nullptr;
  for (int i = 0; i < real && !from; ++i) {
    NavNode* node = graph->Node((start + i) % real);
    if (!node || !node->mark || !farFromReference(node->mark)) continue;
    for (NavEdge* e = node->edges; e; e = e->next) {
      NavMark* t = e->target ? e->target->mark : nullptr;
      if (!t || t == node->mark) continue;
      const float length = Vec3Distance(node->mark->position, t->position);
      // The edge must be longer than 10, shorter than 30 and nearly level, which leaves room for
      // the line.
      if (!(length > 10 && length < 30) || std::fabs(t->position.y - node->mark->position.y) >= 0.5f) continue;
      if (!farFromReference(t)) continue;
      if (reference) {
        // The middle stands for the whole line in the sight test.
        const Vec3 mid = (PointOn(node->mark, actors.front()) + PointOn(t, actors.front())) * 0.5f;
        // Seen in any direction: the reference actor may turn.
        if (reference->m_Perception.CanSeePoint(mid, false, nullptr)) continue;
      }
      from = node->mark;
      to = t;
      break;
    }
  }
  if (!from) return false;
  const float length = Vec3Distance(from->position, to->position);
  // Three actors on 20 units get a step of 4 and stand at 4, 8 and 12, or 0.2, 0.4 and 0.6 of the
  // way; both ends stay free.
  const float step = length / float(actors.size() + 2);
  for (std::size_t i = 0; i < actors.size(); ++i) {
    ZMonster* a = actors[i];
    const Vec3 p0 = PointOn(from, a);
    const Vec3 p1 = PointOn(to, a);
    const float t = length > 0 ? step * float(i + 1) / length : 0;
    PutAt(a, Vec3Lerp(p0, p1, t));
  }
  return true;
}

void PlaceGroupAtSectorEntry(const std::vector<ZMonster*>& actors, bool secondKind) {
  Vec3 point;
  float radius = 0;
  if (!ActorNeighbours().SectorEntryPoint(secondKind, &point, &radius)) return;
  // A sector radius of 10 gives a ring from 3 to 18 around the entry point.
  PlaceGroupAround(actors, point, 0.3f * radius, 1.8f * radius);
}
