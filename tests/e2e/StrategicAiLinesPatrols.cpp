// Computer squads coming into the level, in the game as "./run --level
// DEMO" starts it: a raider squad sent to Base comes in as a patrol when
// the player's squad enters the sector it stands in, its soldiers on the
// raiders' side with a commander first; each one killed costs the squad on
// the map a mercenary. The lines run in order on one game.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "app/CompositionRoot.h"
#include "core/HookTable.h"
#include "core/Maths.h"
#include "quest/QuestGroups.h"
#include "quest/QuestHooks.h"
#include "quest/QuestRelations.h"
#include "quest/QuestSides.h"
#include "strategic/StrategicWorld.h"
#include "strategic/ai/AIManager.h"
#include "strategic/ai/AIOrder.h"
#include "strategic/ai/AISide.h"
#include "strategic/ai/AISquad.h"
#include "strategic/ai/SquadLinks.h"

namespace {

using namespace e2e;

// The squad the first line sent (found by its code: it drops its order on
// arrival).
int g_code = -1;
// How many squads of seven the level took in under its limit.
int g_fit = 0;

// The raiders' squad sent by a script or a cheat (null when none).
AISquad* SentRaiders() {
  AISide* raiders = GetSideByCode(1007);
  if (!raiders) return nullptr;
  for (const auto& q : raiders->squads)
    if (q->order && q->order->quest) return q.get();
  return nullptr;
}

// The level's actors of the raiders' quest side, in side order.
std::vector<ZMonster*> RaiderPatrol() {
  std::vector<ZMonster*> out;
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s)
    for (SafeListNode* n = gMultiPlayer->Side(s)->m_Members.Head(); n; n = n->next)
      if (ZMonster* a = AsActor(static_cast<WorldObject*>(n->value)); a && FindSquadLinkByActor(a)) out.push_back(a);
  return out;
}

const Line kPatrolLines[] = {
    // Before anyone comes: a quest sends a man of the squad to the dock.
    {"AQuestSendsAManToAKeyPlace",
     [](Game& g) {
       QuestHooks& quests = QuestNeighbours();
       ZMonster* quist = Actor("Quist");
       ASSERT_NE(quist, nullptr);
       const Vec3 dock(23, 1.2f, -16);
       const Vec3 start = quist->m_Position;
       Unpause(g);
       quests.GoToKeyPlace(quist, "Dock", true);
       // His walk ends on the dock; he is on his way.
       Vec3 end;
       quist->m_Queue.GetQueuedEndPosition(end);
       EXPECT_LT(std::hypot(end.x - dock.x, end.z - dock.z), 3.0f) << end.x << " " << end.z;
       g.Seconds(2);
       EXPECT_GT(Vec3Length(quist->m_Position - start), 2.0f);
       EXPECT_FALSE(AnsweredDefault("GoToKeyPlace"));
     }},
    {"ASquadInThePlayersSectorComesInAsAPatrol",
     [](Game& g) {
       const std::vector<std::string> sent = g.Say("dev_aisquad 1007 RaiderCamp Base 7");
       ASSERT_TRUE(Has(sent, "leaves RaiderCamp for Base with 7")) << Joined(sent);
       AISquad* squad = SentRaiders();
       ASSERT_NE(squad, nullptr);
       g_code = squad->Code();
       EXPECT_TRUE(RaiderPatrol().empty());
       // Standing on the map where Base is, it has not come in yet.
       const SectorInfo* base = CurrentSectorInfo();
       ASSERT_NE(base, nullptr);
       squad->pos = {base->x, base->z};
       g.Frames(2);
       EXPECT_TRUE(RaiderPatrol().empty());
       // The player's squad enters the sector it is in: the raiders come in.
       ASSERT_TRUE(Has(g.Say("dev_encounter Base"), "enters sector"));
       g.Frames(2);
       const std::vector<ZMonster*> patrol = RaiderPatrol();
       ASSERT_EQ(patrol.size(), 7u) << Joined(g.Say("dev_strat"));
       EXPECT_STREQ(patrol.front()->Name, "Commander");
       for (ZMonster* a : patrol) {
         // Away from the player's side (the relations sort the sides).
         EXPECT_NE(a->SideIndex, gMultiPlayer->LocalSideIndex());
         EXPECT_EQ(a->m_Identity.QuestSide, 1007);
         EXPECT_FALSE(a->m_Identity.Face.SavedName.empty());
         // Placed by the gate, inside the level.
         EXPECT_LT(Vec3Length(a->m_Position - Vec3(0, 0, -30)), 45.0f) << a->Name;
       }
       // A quest sends a raider to the dock: his AI walks him there.
       ZMonster* scout = patrol.back();
       QuestNeighbours().GoToKeyPlace(scout, "Dock", false);
       EXPECT_FALSE(AnsweredDefault("AiGoTo"));
       Unpause(g);
       const Vec3 dock(23, 1.2f, -16);
       for (int i = 0; i < 40 && std::hypot(scout->m_Position.x - dock.x, scout->m_Position.z - dock.z) > 4.0f; ++i)
         g.Seconds(1);
       EXPECT_LT(std::hypot(scout->m_Position.x - dock.x, scout->m_Position.z - dock.z), 4.0f)
           << scout->m_Position.x << " " << scout->m_Position.z;
       // Entering again brings in nobody new.
       g.Say("dev_encounter Base");
       g.Frames(2);
       EXPECT_EQ(RaiderPatrol().size(), 7u);
     }},
    {"AKilledRaiderCostsHisSquadOne",
     [](Game& g) {
       const int code = g_code;
       ASSERT_NE(FindAISquad(code), nullptr);
       std::vector<ZMonster*> patrol = RaiderPatrol();
       ASSERT_EQ(patrol.size(), 7u);
       patrol.back()->Kill();
       g.Seconds(1);
       EXPECT_TRUE(Has(g.Say("dev_strat"), "squad " + std::to_string(code) + ":")) << Joined(g.Say("dev_strat"));
       EXPECT_TRUE(Has(g.Say("dev_strat"), "strength 6 of 7")) << Joined(g.Say("dev_strat"));
       EXPECT_TRUE(Has(g.Say("dev_strat"), "link: squad " + std::to_string(code) + " in the level, 6 actors"));
       EXPECT_EQ(RaiderPatrol().size(), 6u);
     }},
    // Squads come in while the level holds at most 30 soldiers; one that
    // does not fit stays on the map.
    {"AtMostThirtyComeIn",
     [](Game& g) {
       int soldiers = 0;
       for (int s = 0; s < gMultiPlayer->SideCount(); ++s)
         for (SafeListNode* n = gMultiPlayer->Side(s)->m_Members.Head(); n; n = n->next)
           if (const ZMonster* a = AsActor(static_cast<WorldObject*>(n->value)); a && a->m_Identity.SideType == 1)
             ++soldiers;
       // The squad's six, six raiders and the level's own.
       ASSERT_GE(soldiers, 12);
       ASSERT_LE(soldiers, 23);
       g_fit = std::min(3, (30 - soldiers) / 7);
       AISide* raiders = GetSideByCode(1007);
       const SectorInfo* base = CurrentSectorInfo();
       std::vector<int> ids;
       for (int i = 0; i < 3; ++i) {
         AISquad* q = raiders->AddSquad(base->x, base->z, 7);
         ids.push_back(q->ID);
       }
       ASSERT_TRUE(Has(g.Say("dev_encounter Base"), "enters sector"));
       g.Frames(2);
       // Newest first, as long as seven more fit.
       for (int i = 0; i < 3; ++i) {
         const bool in = i >= 3 - g_fit;
         EXPECT_EQ(FindSquadLink(3, ids[std::size_t(i)]) != nullptr, in) << i << " of " << g_fit;
         ASSERT_NE(raiders->FindSquadById(ids[std::size_t(i)]), nullptr);
         EXPECT_FALSE(raiders->FindSquadById(ids[std::size_t(i)])->destroyed);
       }
       EXPECT_EQ(RaiderPatrol().size(), std::size_t(6 + 7 * g_fit));
       EXPECT_LT(g_fit, 3);  // one stayed out
     }},
    // A script brings the raiders' squads standing in Base in while their
    // total stays within 20 (the one already in stays as it is); those
    // beyond are lost. Then it turns the raiders hostile to the squad.
    {"AScriptBringsInSquadsUpToTwentyAndTurnsThemHostile",
     [](Game& g) {
       AISide* raiders = GetSideByCode(1007);
       const SectorInfo* base = CurrentSectorInfo();
       ASSERT_NE(raiders, nullptr);
       ASSERT_NE(base, nullptr);
       // By id: the side's clean-up deletes a lost squad.
       std::vector<int> added;
       for (int i = 0; i < 4; ++i) {
         AISquad* q = raiders->AddSquad(base->x, base->z, 8);
         q->sector = base->index;
         added.push_back(q->ID);
       }
       QuestHooks& quests = QuestNeighbours();
       quests.BringInSidePatrols(1007);
       ASSERT_NE(raiders->FindSquadById(added[0]), nullptr);
       EXPECT_TRUE(raiders->FindSquadById(added[0])->destroyed);
       g.Frames(2);
       EXPECT_FALSE(AnsweredDefault("BringInSidePatrols"));
       // Newest first: three of eight come in (0, 8, 16 stood before each),
       // the oldest finds 24 there and is lost, and so is the squad of seven
       // left on the map.
       EXPECT_EQ(RaiderPatrol().size(), std::size_t(6 + 7 * g_fit + 3 * 8));
       for (int i = 1; i < 4; ++i) EXPECT_NE(FindSquadLink(3, added[std::size_t(i)]), nullptr) << i;
       EXPECT_EQ(FindSquadLink(3, added[0]), nullptr);
       EXPECT_EQ(raiders->FindSquadById(added[0]), nullptr);

       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       const ZMonster* raider = RaiderPatrol().front();
       EXPECT_NE(GetPairRelation(raider->GUMID, hale->GUMID), 1);
       quests.SquadMembersHostile(1007);
       EXPECT_FALSE(AnsweredDefault("SquadMembersHostile"));
       EXPECT_EQ(GetPairRelation(raider->GUMID, hale->GUMID), 1);
       EXPECT_EQ(Relation(const_cast<ZMonster*>(raider), hale), 1);
       // Another quest side's members are left as they are.
       quests.SquadMembersHostile(1005);
     }},
    // The cheat: a squad of the garrison comes in by the nearest exit.
    {"ThePatrolCheatBringsASquadIn",
     [](Game& g) {
       const std::vector<std::string> said = g.Say("dev_patrol 1005 4");
       ASSERT_TRUE(Has(said, "came into Base with 4")) << Joined(said);
       EXPECT_TRUE(Has(g.Say("dev_patrol 1001 4"), "no computer side"));
       EXPECT_TRUE(Has(g.Say("dev_patrol 1005 40"), "a strength of 1 to 30"));
     }},
    // The quests end the patrols' quest group (its squads lose everyone)
    // and kill a character where he stands.
    {"QuestsEndGroupsAndKillCharacters",
     [](Game& g) {
       QuestHooks& quests = QuestNeighbours();
       const SquadLink* link = FindSquadLink(3, FindAISquad(g_code) ? FindAISquad(g_code)->ID : -1);
       ASSERT_NE(link, nullptr);
       quests.RunGroupTask(7, link->QuestGroupID);
       g.Frames(2);
       EXPECT_FALSE(AnsweredDefault("RunGroupTask"));
       // Every raider linked in that group fell, and his squad with him.
       EXPECT_EQ(FindSquadLink(3, g_code % 1000), nullptr);
       const AISquad* squad = FindAISquad(g_code);
       EXPECT_TRUE(!squad || squad->destroyed) << Joined(g.Say("dev_strat"));

       ZMonster* venn = Actor("Venn");
       ASSERT_NE(venn, nullptr);
       quests.KillCharacter(venn);
       g.Frames(2);
       EXPECT_TRUE(venn->IsDead());
       EXPECT_FALSE(AnsweredDefault("KillCharacter"));
     }},
    // A script dismisses a man of the squad: he takes the quest side the
    // scripts chose and stands on a side of his own.
    {"ADismissedManLeavesThePlayersSide",
     [](Game& g) {
       QuestHooks& quests = QuestNeighbours();
       ZMonster* brandt = Actor("Brandt");
       ASSERT_NE(brandt, nullptr);
       quests.SetDismissedQuestSide(99);  // no quest side: refused
       quests.SetDismissedQuestSide(1005);
       quests.Dismiss(brandt);
       g.Frames(2);
       EXPECT_EQ(brandt->m_Identity.QuestSide, 1005);
       EXPECT_NE(brandt->SideIndex, gMultiPlayer->LocalSideIndex());
       EXPECT_FALSE(AnsweredDefault("Dismiss"));
       EXPECT_FALSE(AnsweredDefault("SetDismissedQuestSide"));
     }},
    // Squads reaching the player's sector on their orders come in as a
    // patrol: an ambush, a defence (which then captures nothing) and a
    // chase of another computer squad standing there. The same orders ending
    // in another sector bring nobody in.
    {"OrdersEndingInThePlayersSectorBringTheirSquadsIn",
     [](Game& g) {
       AISide* raiders = GetSideByCode(1007);
       AISide* garrison = GetSideByCode(1005);
       const SectorInfo* base = CurrentSectorInfo();
       const SectorInfo* outpost = TheStrategicWorld()->FindSectorByName("Outpost");
       ASSERT_TRUE(raiders && garrison && base && outpost);
       // A side hostile to the squad would stay out before the war.
       ASSERT_NE(GetQuestSideRelation(1007, 1001), 1);
       const int baseOwner = base->OwnerSideId;
       struct Case {
         int type;
         bool here;
       };
       const Case cases[] = {{otAmbush, true},  {otDefend, true},  {otChase, true},
                             {otAmbush, false}, {otDefend, false}, {otChase, false}};
       for (const Case& c : cases) {
         SCOPED_TRACE(std::to_string(c.type) + (c.here ? " here" : " away"));
         const SectorInfo* at = c.here ? base : outpost;
         AISquad* squad = raiders->AddSquad(at->x, at->z, 3);
         int target = at->index;
         AISquad* quarry = nullptr;
         if (c.type == otChase) {
           quarry = garrison->AddSquad(at->x, at->z, 2);
           quarry->sector = at->index;
           target = quarry->Code();
         }
         AIOrder* order = raiders->CreateOrder(c.type, target, 0, 0);
         ASSERT_NE(order, nullptr);
         squad->SetOrder(order);
         order->OnArrived(*squad);
         EXPECT_EQ(FindSquadLink(3, squad->ID) != nullptr, c.here) << Joined(g.Say("dev_strat"));
         if (c.here) {
           EXPECT_EQ(FindSquadLink(3, squad->ID)->members.size(), 3u);
           EXPECT_EQ(squad->sector, base->index);
         }
         if (quarry) {
           EXPECT_EQ(squad->state, sqCombat);
           EXPECT_EQ(quarry->state, sqCombat);
         }
         g.Frames(2);
       }
       // Coming in took the place of capturing it.
       EXPECT_EQ(base->OwnerSideId, baseOwner);
     }},
    // What the quest scripts ask of the computer sides, through the hooks
    // the scripts call: orders by quest side (attack, defend, finish), a
    // squad made on an order, sent on and found where it stands, a defended
    // sector, a man sent to another, a squad's quest group.
    {"ScriptsOrderTheSidesAndAskAfterTheirSquads",
     [](Game& g) {
       QuestHooks& quests = QuestNeighbours();
       AISide* garrison = GetSideByCode(1005);
       const SectorInfo* base = CurrentSectorInfo();
       const SectorInfo* crossing = TheStrategicWorld()->FindSectorByName("Crossing");
       ASSERT_TRUE(garrison && base && crossing);
       const auto questOrder = [&](const char* text) -> AIOrder* {
         for (const auto& o : garrison->orders)
           if (o->quest && o->questText == text && !o->finished) return o.get();
         return nullptr;
       };
       struct OrderCase {
         int type;
         const char* sector;
         const char* text;
       };
       const OrderCase orders[] = {{otAttack, "RaiderCamp", "take the camp"}, {otDefend, "Crossing", "hold the ford"}};
       for (const OrderCase& c : orders) {
         SCOPED_TRACE(c.text);
         quests.GiveQuestOrder(1005, c.sector, c.type, 5, 200, 2, 6, 3, c.text);
         AIOrder* o = questOrder(c.text);
         ASSERT_NE(o, nullptr);
         EXPECT_EQ(o->type, c.type);
         EXPECT_EQ(o->targetSector, TheStrategicWorld()->FindSectorByName(c.sector)->index);
         EXPECT_EQ(o->MaxMercs, 6);
         EXPECT_EQ(o->questLosses, 3);
       }
       // A squad of the garrison holding the ford, where it stands.
       AISquad* holder = garrison->AddSquad(crossing->x, crossing->z, 4);
       holder->SetOrder(questOrder("hold the ford"));
       holder->pos = {crossing->x, crossing->z};
       EXPECT_EQ(quests.IsSectorDefended("Crossing", 1005), 1);
       EXPECT_EQ(quests.IsSectorDefended("Crossing", 1007), 0);
       EXPECT_EQ(quests.IsSectorDefended("RaiderCamp", 1005), 0);
       holder->SetOrder(nullptr);
       // Finishing one by its text leaves the other standing.
       quests.FinishQuestOrder(1005, "take the camp");
       EXPECT_EQ(questOrder("take the camp"), nullptr);
       EXPECT_NE(questOrder("hold the ford"), nullptr);
       quests.FinishQuestOrder(1005, "hold the ford");

       // A squad made on a patrol, on the road in no sector, then sent on.
       const int id = quests.CreateSquadWithOrder(1005, "Outpost", "Crossing", 3, "scouts");
       ASSERT_GE(id, 0);
       AISquad* scouts = garrison->FindSquadById(id);
       ASSERT_NE(scouts, nullptr);
       ASSERT_NE(scouts->order, nullptr);
       EXPECT_EQ(scouts->order->questText, "scouts");
       EXPECT_EQ(scouts->strength, 3);
       EXPECT_STREQ(quests.SquadSector(1005, id), "");
       quests.GiveSquadOrder(1005, id, "Crossing", "on to the ford");
       ASSERT_NE(scouts->order, nullptr);
       EXPECT_EQ(scouts->order->questText, "on to the ford");
       scouts->order->OnArrived(*scouts);
       EXPECT_STREQ(quests.SquadSector(1005, id), "Crossing");
       EXPECT_STREQ(quests.SquadSector(1007, id), "") << "another side's squad of that id";

       // The newest squad in the level: its quest group holds its soldiers.
       ASSERT_FALSE(SquadLinks().empty());
       const SquadLink& link = *SquadLinks().front();
       const int group = quests.SquadQuestGroup(link.SquadID);
       EXPECT_EQ(group, link.QuestGroupID);
       ASSERT_NE(FindQuestGroup(group), nullptr);
       EXPECT_TRUE(FindQuestGroup(group)->HasMember(link.members.front()));
       EXPECT_EQ(quests.SquadQuestGroup(999), -1);

       // A man of the squad sent to another, walking and running.
       ZMonster* quist = Actor("Quist");
       ZMonster* hale = Actor("Hale");
       ASSERT_TRUE(quist && hale);
       for (const bool run : {false, true}) {
         SCOPED_TRACE(run ? "run" : "walk");
         quests.GoToCharacter(quist, hale, run);
         Vec3 end;
         quist->m_Queue.GetQueuedEndPosition(end);
         EXPECT_LT(std::hypot(end.x - hale->m_Position.x, end.z - hale->m_Position.z), 4.0f) << end.x << " " << end.z;
       }
       g.Frames(2);
       for (const char* hook : {"GiveQuestOrder", "FinishQuestOrder", "IsSectorDefended", "CreateSquadWithOrder",
                                "GiveSquadOrder", "SquadSector", "SquadQuestGroup", "GoToCharacter"})
         EXPECT_FALSE(AnsweredDefault(hook)) << hook;
     }},
    // After all of the above, no hook of the strategic map answered with
    // its default.
    {"NoStrategicHookWasLeftToItsDefault",
     [](Game& g) {
       ASSERT_TRUE(IsBuiltSubsystem(Subsystem::Strategic));
       // The cheat's listing of one side, by quest side or slot.
       struct SideCase {
         const char* arg;
         const char* shown;
         const char* hidden;
       };
       const SideCase sides[] = {
           {"1007", "side 3 ", "side 1 "}, {"1005", "side 1 ", "side 3 "}, {"3", "side 3 ", "side 1 "}};
       for (const SideCase& c : sides) {
         const std::vector<std::string> said = g.Say(std::string("dev_strat ") + c.arg);
         EXPECT_TRUE(Has(said, c.shown)) << c.arg << ": " << Joined(said);
         EXPECT_FALSE(Has(said, c.hidden)) << c.arg << ": " << Joined(said);
       }
       for (const char* bad : {"dev_strat 1003", "dev_strat x", "dev_strat 9"})
         EXPECT_TRUE(Has(g.Say(bad), "no side")) << bad;
       const std::string waits = std::string(": waits for ") + SubsystemName(Subsystem::Strategic) + ";";
       const std::vector<std::string> out = g.Say("dev_hooks");
       ASSERT_FALSE(out.empty());
       for (const std::string& l : out) {
         EXPECT_EQ(l.find(waits), std::string::npos) << l;
         EXPECT_EQ(l.find("NOT CONNECTED"), std::string::npos) << l;
       }
     }},
};

SQ_E2E_LINES(StrategicAiLinesPatrols, kPatrolLines, "--level", "DEMO");

}  // namespace
