// The computer sides in the game as "./run --level DEMO" starts it: the
// garrison holds the Outpost and the raiders their camp, as the scripts
// read; a raider squad sent out as the raiders' scene sends it walks from the camp
// toward the river crossing while the map's time runs (the demo's squad
// out on the road south of Base), and stands still while it is paused. The lines run in
// order on one game.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "E2eGame.h"
#include "E2eInput.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/HookTable.h"
#include "core/LocalStrings.h"
#include "inventory/pockets/PocketData.h"
#include "inventory/pockets/PocketSet.h"
#include "inventory/pockets/TradeHooks.h"
#include "inventory/windows/ItemInfoScreen.h"
#include "items/ItemHooks.h"
#include "models/SceneModel.h"
#include "platform/fs/FileSystem.h"
#include "quest/QuestHooks.h"
#include "quest/QuestSides.h"
#include "quest/QuestState.h"
#include "render/ScreenScale.h"
#include "strategic/CharacterList.h"
#include "strategic/StratMapScreen.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicWorld.h"
#include "strategic/ai/AIManager.h"
#include "strategic/ai/FacePortraits.h"
#include "strategic/ai/SquadLinks.h"
#include "strategic/screens/PersInfoScreen.h"
#include "strategic/screens/PreviewBody.h"
#include "tactical/hud/MainHud.h"
#include "tactical/hud/ModelPreview.h"
#include "ui/Control.h"
#include "ui/FacePictures.h"
#include "ui/MessageBox.h"
#include "ui/ScreenManager.h"
#include "ui/TableList.h"
#include "world/SectorZones.h"

namespace {

using namespace e2e;

void PressAndRelease(Control* c) {
  ASSERT_NE(c, nullptr);
  c->m_OnPress(c);
  c->m_OnRelease(c);
}

// The raiders' one squad on the road (null when none or more).
const AISquad* RaiderSquad() {
  const AISide* raiders = GetSideByCode(1007);
  if (!raiders) return nullptr;
  const AISquad* found = nullptr;
  for (const auto& q : raiders->squads)
    if (q->order && q->order->quest) found = q.get();
  return found;
}

// The map asks whether the squad standing in Base should enter it once its
// time runs: no, it stays where it is.
std::vector<std::string> g_asked;
int AnswerNo(const std::string& text, int) {
  g_asked.push_back(text);
  return mbNo;
}

const Line kStrategicAiLines[] = {
    // The sectors' owners from the world file, as the scripts read and set them.
    {"TheSidesHoldTheirSectorsAsTheScriptsSee",
     [](Game&) {
       QuestHooks& q = QuestNeighbours();
       EXPECT_EQ(q.SectorOwner("RaiderCamp"), 1007);
       EXPECT_EQ(q.SectorOwner("Outpost"), 1005);
       EXPECT_EQ(q.SectorOwner("Base"), 1001);
       EXPECT_EQ(q.SectorOwner("Nowhere"), -1);
       q.SetSectorOwner("Quarry", 1007);
       EXPECT_EQ(q.SectorOwner("Quarry"), 1007);
       q.SetSectorOwner("Quarry", -1);
       EXPECT_EQ(q.SectorOwner("Quarry"), 1001);
       EXPECT_FALSE(AnsweredDefault("SectorOwner"));
       EXPECT_FALSE(AnsweredDefault("SetSectorOwner"));
     }},

    // Seven sent from the camp to the crossing (as the raiders' scene sends
    // them); with the map's time running they leave the camp on the road
    // south.
    {"ARaiderSquadSentOutLeavesTheCamp",
     [](Game& g) {
       const std::vector<std::string> sent = g.Say("dev_aisquad 1007 RaiderCamp Crossing 7");
       ASSERT_TRUE(Has(sent, "leaves RaiderCamp for Crossing with 7")) << Joined(sent);
       const AISquad* raiders = RaiderSquad();
       ASSERT_NE(raiders, nullptr);
       // Found by its code from now on: it may change orders on the way.
       const int code = raiders->Code();
       const SectorInfo* camp = TheStrategicWorld()->FindSectorByName("RaiderCamp");
       ASSERT_NE(camp, nullptr);
       EXPECT_EQ(raiders->pos.y, camp->z);
       EXPECT_TRUE(Has(g.Say("dev_strat"), "normal, Patrol Crossing, strength 7 of 7")) << Joined(g.Say("dev_strat"));
       // The demo's squad walks out by the gate: the map opens with the
       // squad on the road south of Base, its time stopped.
       const SectorInfo* base = CurrentSectorInfo();
       ASSERT_NE(base, nullptr);
       const SectorZone* gate = FindSectorZone({0, 0, -30}, base->index);
       ASSERT_NE(gate, nullptr);
       int i = 0;
       for (auto& s : StratSquads())
         for (CharacterEntry* e : s->members)
           if (e->actor) {
             e->actor->m_Position = gate->Centre() + Vec3(float(i % 3) - 1.0f, 0, float(i / 3) - 0.5f);
             ++i;
           }
       ASSERT_TRUE(Has(g.Say("dev_leave"), "dev_leave:"));
       g.Seconds(9);
       ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::StrategicMap);
       StratMapScreen* map = StratMapScreen::instance;
       ASSERT_NE(map, nullptr);
       SetStratQuestion(&AnswerNo);
       ASSERT_TRUE(map->ClickPlay()) << Joined(g_asked);
       for (int i = 0; i < 900 && (raiders = FindAISquad(code)) && raiders->pos.y < camp->z + 20; ++i) g.Frames(1);
       ASSERT_NE(raiders, nullptr);
       EXPECT_GT(raiders->pos.y, camp->z + 20) << Joined(g_asked) << Joined(g.Say("dev_strat"));
       EXPECT_NEAR(raiders->pos.x, camp->x, 5.0f);
       // The map's pause stops the sides with the clock.
       PressAndRelease(map->m_Pause);
       const Point2 stopped = raiders->pos;
       const float money = GetSideByCode(1007)->Money;
       g.Frames(60);
       ASSERT_EQ(FindAISquad(code), raiders);
       EXPECT_EQ(raiders->pos.x, stopped.x);
       EXPECT_EQ(raiders->pos.y, stopped.y);
       EXPECT_EQ(GetSideByCode(1007)->Money, money);
       SetStratQuestion(nullptr);
     }},
};

SQ_E2E_LINES(StrategicAiLines, kStrategicAiLines, "--level", "DEMO");

// The sides in a save: a game of its own (the suite starts one per table).
void DropSidesSave() {
  for (const char* ext : {".sav", ".dsc", ".qst"})
    std::filesystem::remove(plat::fs::Resolve(std::string("Saves\\e2e_sides") + ext));
  plat::fs::InvalidateCache();
}

const Line kSidesSaveLines[] = {
    // The raiders took the Outpost and sent a squad out; a save and a load
    // later the Outpost is still theirs and the same squad walks on under
    // its order (the side files only start a campaign).
    {"ACapturedSectorAndTheSquadsOnTheRoadSurviveALoad",
     [](Game& g) {
       DropSidesSave();
       QuestHooks& q = QuestNeighbours();
       q.SetSectorOwner("Outpost", 1007);
       ASSERT_EQ(q.SectorOwner("Outpost"), 1007);
       ASSERT_TRUE(Has(g.Say("dev_aisquad 1007 RaiderCamp Crossing 7"), "leaves RaiderCamp for Crossing with 7"));
       const AISquad* raiders = RaiderSquad();
       ASSERT_NE(raiders, nullptr);
       const int code = raiders->Code();
       const std::string before = Joined(g.Say("dev_strat"));
       const std::vector<std::string> said = g.Say("DoSave e2e_sides");
       ASSERT_TRUE(plat::fs::IsFile("Saves\\e2e_sides.sav")) << Joined(said);
       // The game moves on: the Outpost back to the garrison, the squad gone.
       q.SetSectorOwner("Outpost", 1005);
       GetSideByCode(1007)->squads.front()->destroyed = true;
       GetSideByCode(1007)->Cleanup();
       ASSERT_EQ(FindAISquad(code), nullptr);
       ASSERT_TRUE(Has(g.Say("LoadSave e2e_sides"), "loading"));
       g.Frames(3);
       EXPECT_EQ(q.SectorOwner("Outpost"), 1007);
       raiders = FindAISquad(code);
       ASSERT_NE(raiders, nullptr) << Joined(g.Say("dev_strat"));
       EXPECT_EQ(raiders->strength, 7);
       ASSERT_NE(raiders->order, nullptr);
       EXPECT_TRUE(raiders->order->quest);
       EXPECT_STREQ(raiders->order->GetName(), "Patrol");
       EXPECT_EQ(Joined(g.Say("dev_strat")), before);
       Unpause(g);
       DropSidesSave();
     }},
};
INSTANTIATE_TEST_SUITE_P(SidesSave, StrategicAiLines, ::testing::ValuesIn(kSidesSaveLines), ::e2e::LineName);

}  // namespace

namespace {

// The personal info screen: a game of its own.
const Line kPersInfoLines[] = {
    // Screen 4 opens on the main character; another's panel selects him
    // once (the scripts are asked for his contract once); the wheel over
    // the model turns the zoom within its range; the inventory button
    // switches the layout of a man in this sector; closing forgets the
    // selection.
    {"ThePersonalInfoScreenShowsTheSquadStartingWithHale",
     [](Game& g) {
       ASSERT_TRUE(Has(g.Say("dev_screen 4"), "is open"));
       g.Frames(2);
       PersInfoScreen* s = PersInfoScreen::instance;
       ASSERT_NE(s, nullptr);
       ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::PersonalInfo);
       const CharacterEntry* hale = FindCharacterByGUMID(s->ShownCharacter());
       ASSERT_NE(hale, nullptr);
       ASSERT_NE(hale->actor, nullptr);
       EXPECT_STREQ(hale->actor->Name, "Hale");
       ASSERT_GE(s->m_Panels.size(), 2u);
       EXPECT_EQ(s->m_Panels.front().gumid, hale->GUMID);
       EXPECT_NE(s->m_Preview, nullptr) << "Hale turns in the model view";
       EXPECT_EQ(s->m_ContractAsks, 1);
       // The scripts supplied nothing: the main character's own line.
       EXPECT_EQ(TheQuestFlags().contract[3], -1);
       // Another's panel.
       const PersInfoScreen::Panel other = s->m_Panels[1];
       Control* area = other.area;
       area->m_OnPress(area);
       area->m_OnRelease(area);
       g.Frames(1);
       EXPECT_EQ(s->ShownCharacter(), other.gumid);
       EXPECT_EQ(s->m_ContractAsks, 2);
       area->m_OnPress(area);
       area->m_OnRelease(area);
       g.Frames(1);
       EXPECT_EQ(s->m_ContractAsks, 2) << "the same one again changes nothing";
       // The wheel over the model view.
       MoveMouse(s->m_ModelView->m_X + s->m_ModelView->m_Width / 2, s->m_ModelView->m_Y + s->m_ModelView->m_Height / 2);
       g.Frames(1);
       s->OnWheel(-20);
       EXPECT_FLOAT_EQ(s->m_Zoom, 0.5f);
       s->OnWheel(30);
       EXPECT_FLOAT_EQ(s->m_Zoom, 1.4f);
       // The inventory button of a man in this sector switches his layout.
       const CharacterEntry* e = FindCharacterByGUMID(other.gumid);
       ASSERT_TRUE(e && e->actor && e->actor->Inventory);
       const bool alt = e->actor->Inventory->m_AltLayout;
       other.inventory->m_OnPress(other.inventory);
       other.inventory->m_OnRelease(other.inventory);
       g.Frames(1);
       EXPECT_NE(e->actor->Inventory->m_AltLayout, alt);
       // A table's cell speaks its hint.
       const std::string hints = [&] {
         std::string all;
         for (const auto* t : {s->m_SkillsOne.get(), s->m_Stats.get()})
           if (const char* h = s->TableHintAt(t->m_X + t->m_Width - 1, t->m_Y + 2)) all += std::string(h) + "|";
         return all;
       }();
       EXPECT_NE(hints.find("Value: "), std::string::npos) << hints;
       EXPECT_NE(hints.find("Hits: "), std::string::npos) << hints;
       Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
       g.Frames(2);
       EXPECT_NE(ScreenManager::OpenScreen(), ScreenId::PersonalInfo);
       EXPECT_EQ(PersInfoScreen::instance, nullptr);
       // Closing forgot the selection: the next opening starts with Hale.
       ASSERT_TRUE(Has(g.Say("dev_screen 4"), "is open"));
       g.Frames(1);
       ASSERT_NE(PersInfoScreen::instance, nullptr);
       EXPECT_EQ(PersInfoScreen::instance->ShownCharacter(), hale->GUMID);
       Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
       g.Frames(2);
     }},
    // The context menu's Information on this screen: the item window opens
    // beside the cursor for the selected man, and an item the cursor then
    // rests on in his inventory takes its place.
    {"TheItemWindowOpensBesideTheCursorAndFollowsTheHover",
     [](Game& g) {
       ASSERT_TRUE(Has(g.Say("dev_screen 4"), "is open"));
       g.Frames(1);
       PersInfoScreen* s = PersInfoScreen::instance;
       ASSERT_NE(s, nullptr);
       ZMonster* hale = Actor("Hale");
       ASSERT_TRUE(hale && hale->Inventory);
       const std::vector<Item*> items = hale->Inventory->CollectItems(true, false);
       ASSERT_GE(items.size(), 2u);
       EXPECT_EQ(ShownInfoScreen(), nullptr);
       MoveMouse(120, 90);
       g.Frames(1);
       GetItemHooks().OpenInfoWindow(items[0]);
       ItemInfoScreen* info = ShownInfoScreen();
       ASSERT_NE(info, nullptr);
       EXPECT_EQ(info->m_Item, items[0]);
       EXPECT_EQ(info->m_Actor, hale);
       const Control* panel = info->m_MainPanel;
       // Right of the cursor; below it as far as the screen lets a tall window go.
       EXPECT_GT(panel->m_X, 120);
       EXPECT_EQ(panel->m_Y, std::max(0, std::min(90 + int(20 * UiScaleY()), UiScreenHeight() - panel->m_Height)));
       EXPECT_LE(panel->m_X + panel->m_Width, UiScreenWidth());
       EXPECT_LE(panel->m_Y + panel->m_Height, UiScreenHeight());
       // A second Information leaves the window where it stands.
       const int x = panel->m_X;
       MoveMouse(300, 300);
       g.Frames(1);
       GetItemHooks().OpenInfoWindow(items[0]);
       EXPECT_EQ(panel->m_X, x);
       // The cursor rests on another of his items: after a moment it is shown.
       PocketData* pocket = hale->Inventory->FindPocketOf(items[1]);
       ASSERT_NE(pocket, nullptr);
       GetTradeHooks().ShowItemInfo(items[1], pocket, false);
       EXPECT_EQ(info->m_Item, items[0]);
       g.Seconds(1);
       EXPECT_EQ(info->m_Item, items[1]);
       EXPECT_FALSE(AnsweredDefault("OpenInfoWindow"));
       Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
       g.Frames(2);
       EXPECT_EQ(PersInfoScreen::instance, nullptr);
     }},
    // Escape closes screen 4 with one press, however often it was opened
    // (a HUD built as it closed once remembered it to come back to).
    {"ScreenFourClosesAtOnceEveryTime",
     [](Game& g) {
       for (int round = 0; round < 3; ++round) {
         ASSERT_TRUE(Has(g.Say("dev_screen 4"), "is open")) << "round " << round;
         g.Frames(2);
         ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::PersonalInfo) << "round " << round;
         Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
         g.Frames(2);
         EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud) << "round " << round;
         EXPECT_EQ(PersInfoScreen::instance, nullptr) << "round " << round;
       }
     }},
    // The model view shows a body of the screen's own, not the man's in the
    // level: it plays the idle stance and moves with the frames, the right
    // button steps to the next demonstration (a walk), the left stops the
    // turning.
    {"TheModelViewPlaysTheDemonstrationsOnABodyOfItsOwn",
     [](Game& g) {
       ASSERT_TRUE(Has(g.Say("dev_screen 4"), "is open"));
       g.Frames(2);
       PersInfoScreen* s = PersInfoScreen::instance;
       ASSERT_NE(s, nullptr);
       ASSERT_NE(s->m_Body, nullptr);
       ASSERT_NE(s->m_Preview, nullptr);
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       SceneModel* body = s->m_Body->Model();
       ASSERT_NE(body, nullptr);
       EXPECT_NE(body, hale->BodyModel());
       EXPECT_EQ(s->m_Preview->Model(), body);
       EXPECT_EQ(s->m_Body->State(), 69);
       MoveMouse(s->m_ModelView->m_X + 10, s->m_ModelView->m_Y + 10);
       g.Frames(1);
       RightClick(s->m_ModelView->m_X + 10, s->m_ModelView->m_Y + 10);
       g.Frames(1);
       EXPECT_EQ(s->m_Animation, 1);
       EXPECT_EQ(s->m_Body->State(), 135);
       const std::vector<Matrix4> before = body->boneMatrices;
       g.Frames(10);
       EXPECT_NE(std::memcmp(before.data(), body->boneMatrices.data(), before.size() * sizeof(Matrix4)), 0)
           << "the walk moves his bones";
       // Seven presses bring the walk back round.
       for (int i = 0; i < 7; ++i) s->m_ModelView->m_OnRightRelease(s->m_ModelView);
       EXPECT_EQ(s->m_Body->State(), 135);
       const float speed = s->m_Speed;
       PressAndRelease(s->m_ModelView);
       EXPECT_NE(s->m_Speed, speed);
       Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
       g.Frames(2);
       EXPECT_EQ(PersInfoScreen::instance, nullptr);
     }},
    // A level change with screen 4 open, its item window showing: the level's
    // men are freed while the screen left behind still waits to be deleted,
    // and its closing (the layouts, the main selected man) finds them again
    // by their GUMIDs; the screen opened on the new level shows the men as
    // they are now. Nothing names an actor that is gone (the sanitizer
    // build checks).
    {"ALevelUnloadUnderScreenFourLeavesNothingDangling",
     [](Game& g) {
       ASSERT_TRUE(Has(g.Say("dev_screen 4"), "is open"));
       g.Frames(2);
       ASSERT_NE(PersInfoScreen::instance, nullptr);
       // Hale's item in the information window, owned by him.
       ZMonster* hale = Actor("Hale");
       ASSERT_TRUE(hale && hale->Inventory);
       const std::vector<Item*> items = hale->Inventory->CollectItems(true, false);
       ASSERT_FALSE(items.empty());
       GetItemHooks().OpenInfoWindow(items[0]);
       g.Frames(1);
       ASSERT_NE(ShownInfoScreen(), nullptr);
       const std::vector<std::string> entered = g.Say("dev_level FIELD");
       ASSERT_TRUE(Has(entered, "entered")) << Joined(entered);
       EXPECT_NE(Actor("Hale"), hale) << "the level's men were made anew";
       g.Frames(3);
       EXPECT_EQ(ShownInfoScreen(), nullptr);
       if (ScreenManager::OpenScreen() != ScreenId::PersonalInfo) {
         ASSERT_TRUE(Has(g.Say("dev_screen 4"), "is open"));
         g.Frames(3);
       }
       PersInfoScreen* s = PersInfoScreen::instance;
       ASSERT_NE(s, nullptr);
       for (const PersInfoScreen::Panel& p : s->m_Panels) {
         const CharacterEntry* e = FindCharacterByGUMID(p.gumid);
         if (!e || !e->actor) {
           EXPECT_TRUE(p.area->IsHidden()) << p.gumid;
         }
       }
       Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
       g.Frames(2);
       EXPECT_EQ(PersInfoScreen::instance, nullptr);
     }},
};
INSTANTIATE_TEST_SUITE_P(PersInfo, StrategicAiLines, ::testing::ValuesIn(kPersInfoLines), ::e2e::LineName);

}  // namespace

namespace {

// The level's living actors of the strategic squad of that code, in side order.
std::vector<ZMonster*> SquadInTheLevel(int code) {
  std::vector<ZMonster*> out;
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s)
    for (SafeListNode* n = gMultiPlayer->Side(s)->m_Members.Head(); n; n = n->next)
      if (ZMonster* a = AsActor(static_cast<WorldObject*>(n->value)); a && !a->IsDead())
        if (const SquadLink* l = FindSquadLinkByActor(a); l && l->SideID * 1000 + l->SquadID == code) out.push_back(a);
  return out;
}

std::vector<std::string> g_chaseBoxes;
int AnswerChase(const std::string& text, int) {
  g_chaseBoxes.push_back(text);
  return mbNo;  // "enter the sector?" no; an OK box takes any answer
}

// The chase: a game of its own.
const Line kChaseLines[] = {
    // The raiders' scene takes the squad out of Base with its flag on the
    // road south of the crossing; one press of play and the rest follows
    // with no further cheat: the raiders see the squad, give chase and
    // catch it in the open. The fight is in FIELD with the seven, their
    // commander first; each one killed costs their squad on the map one,
    // the last ends it.
    {"TheRaidersChaseTheSquadIntoTheFieldAndDieThere",
     [](Game& g) {
       const std::vector<std::string> scene = g.Say("dev_exec Demo\\Raiders");
       ASSERT_TRUE(Has(scene, "leaves RaiderCamp for Crossing with 7")) << Joined(scene);
       ASSERT_TRUE(Has(scene, "goes to")) << Joined(scene);
       const AISquad* raiders = RaiderSquad();
       ASSERT_NE(raiders, nullptr);
       const int code = raiders->Code();
       g.Seconds(9);
       ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::StrategicMap);
       g_chaseBoxes.clear();
       SetStratQuestion(&AnswerChase);
       StratMapScreen* map = StratMapScreen::instance;
       ASSERT_NE(map, nullptr);
       ASSERT_FALSE(StratSquads().empty());
       ASSERT_FALSE(StratSquads().front()->wayPoints.empty()) << "the scene gave the squad its flag";
       // The scene's hostility: the campaign's from now on.
       ASSERT_EQ(GetQuestSideRelation(1007, 1001), 1);
       ASSERT_TRUE(map->ClickPlay()) << Joined(g_chaseBoxes);
       bool chased = false;
       std::string trace;
       for (int f = 0; f < 20000 && ScreenManager::OpenScreen() == ScreenId::StrategicMap; ++f) {
         g.Frames(1);
         const AISquad* q = FindAISquad(code);
         if (q && q->order && q->order->type == otChase) chased = true;
         // Where the raiders and the squad stood, north to south, for a failure.
         if (f % 50 == 0 && q && !StratSquads().empty())
           trace += std::to_string(int(q->pos.y)) + "/" + std::to_string(int(StratSquads().front()->Pos.y)) + " ";
       }
       trace += Joined(g.Say("dev_strat"));
       SetStratQuestion(nullptr);
       EXPECT_TRUE(chased) << trace;
       EXPECT_TRUE(Has(g_chaseBoxes, "ambushed on the road")) << Joined(g_chaseBoxes);
       g.Seconds(3);
       const SectorInfo* field = CurrentSectorInfo();
       ASSERT_NE(field, nullptr) << Joined(g.Say("dev_strat"));
       EXPECT_EQ(field->Pack, "FIELD");
       // The level's loading kept the ambushed squad on the map's list.
       ASSERT_EQ(StratSquads().size(), 1u);
       EXPECT_EQ(StratSquads().front()->sector, field->index);
       const std::vector<ZMonster*> patrol = SquadInTheLevel(code);
       ASSERT_EQ(patrol.size(), 7u) << Joined(g.Say("dev_strat"));
       EXPECT_STREQ(patrol.front()->Name, "Commander");
       // Their faces come from the six of the portrait set, pictures and all.
       ASSERT_EQ(PatrolPortraits().Count(), 6);
       for (const FacePortraitSet::Entry& e : PatrolPortraits().entries)
         EXPECT_TRUE(e.face && e.disabled && e.large) << e.model;
       for (const ZMonster* a : patrol) EXPECT_NE(FacePicture(a->m_Identity.Face, FaceKind::Face), nullptr) << a->Name;
       // Each death costs the squad one; the last ends it.
       for (std::size_t k = 0; k < patrol.size(); ++k) {
         patrol[k]->Kill();
         g.Frames(2);
         const AISquad* q = FindAISquad(code);
         if (k + 1 < patrol.size()) {
           ASSERT_NE(q, nullptr);
           EXPECT_EQ(q->strength, int(patrol.size() - k - 1));
         } else {
           EXPECT_TRUE(!q || q->destroyed) << Joined(g.Say("dev_strat"));
         }
       }
     }},
};
INSTANTIATE_TEST_SUITE_P(Chase, StrategicAiLines, ::testing::ValuesIn(kChaseLines), ::e2e::LineName);

}  // namespace

namespace {

// The raiders' quest order of that text (null: none).
AIOrder* RaidersOrder(const char* text) {
  AISide* raiders = GetSideByCode(1007);
  if (raiders)
    for (const auto& o : raiders->orders)
      if (o->quest && o->questText == text) return o.get();
  return nullptr;
}

// The messages of the attack among those the map asked.
int Attacks(const std::vector<std::string>& asked) {
  const std::string attacked = GetLocalString(502, "The squad was attacked!");
  int n = 0;
  for (const std::string& a : asked) n += a == attacked;
  return n;
}

void DropHeldSave() {
  for (const char* ext : {".sav", ".dsc", ".qst"})
    std::filesystem::remove(plat::fs::Resolve(std::string("Saves\\e2e_held") + ext));
  plat::fs::InvalidateCache();
}

// The player's side holding sectors and the raiders meeting his squads where
// they stand: a game of its own.
const Line kPlayerHeldLines[] = {
    // The scripts give the Quarry to the player's side: it reads back as
    // his. Rey stands in it with a squad of his own; a raider squad
    // arriving to defend it keeps watch instead of taking it. Once Rey has
    // set out, the next arrival takes it. A save keeps the player's hold.
    {"ASectorThePlayerHoldsIsNotTakenFromUnderHisSquad",
     [](Game& g) {
       Unpause(g);
       QuestHooks& q = QuestNeighbours();
       const SectorInfo* quarry = TheStrategicWorld()->FindSectorByName("Quarry");
       ASSERT_NE(quarry, nullptr);
       q.SetSectorOwner("Quarry", 1001);
       EXPECT_EQ(quarry->OwnerSideId, 0);
       ASSERT_NE(SideInSlot(0), nullptr);
       EXPECT_TRUE(SideInSlot(0)->OwnsSector(quarry->index));
       EXPECT_EQ(q.SectorOwner("Quarry"), 1001);
       EXPECT_TRUE(Has(g.Say("dev_strat 0"), "holds Quarry")) << Joined(g.Say("dev_strat 0"));
       ASSERT_EQ(StratSquads().size(), 1u);
       ZMonster* rey = Actor("Rey");
       ASSERT_NE(rey, nullptr);
       SplitAtExit(rey, quarry->x, quarry->z);
       ASSERT_EQ(StratSquads().size(), 2u);
       StratSquad& there = *StratSquads().back();
       there.sector = quarry->index;
       there.state = ssInSector;
       q.GiveQuestOrder(1007, "Quarry", otDefend, 1, 50, 1, 30, 3, "hold the quarry");
       EXPECT_FALSE(AnsweredDefault("GiveQuestOrder"));
       AIOrder* defend = RaidersOrder("hold the quarry");
       ASSERT_NE(defend, nullptr);
       AISquad* squad = GetSideByCode(1007)->AddSquad(quarry->x, quarry->z + 1, 7);
       ASSERT_NE(squad, nullptr);
       const int code = squad->Code();
       auto arrive = [&] {
         AISquad* s = FindAISquad(code);
         if (!s) return false;
         s->pos = {quarry->x, quarry->z + 1};
         s->state = sqNormal;
         s->SetOrder(RaidersOrder("hold the quarry"));
         for (int f = 0; f < 120 && (s = FindAISquad(code)) && !s->arrived; ++f) g.Frames(1);
         return s && s->arrived;
       };
       ASSERT_TRUE(arrive()) << Joined(g.Say("dev_strat"));
       EXPECT_EQ(quarry->OwnerSideId, 0) << "Rey's squad stands in it";
       // Rey sets out on the road: the next arrival takes the Quarry.
       there.state = ssTravelling;
       there.sector = -1;
       g.Frames(1);
       ASSERT_TRUE(arrive()) << Joined(g.Say("dev_strat"));
       EXPECT_EQ(q.SectorOwner("Quarry"), 1007);
       // Given back to the player, the hold survives a save and a load.
       DropHeldSave();
       q.SetSectorOwner("Quarry", 1001);
       const std::vector<std::string> said = g.Say("DoSave e2e_held");
       ASSERT_TRUE(plat::fs::IsFile("Saves\\e2e_held.sav")) << Joined(said);
       q.SetSectorOwner("Quarry", -1);
       ASSERT_TRUE(Has(g.Say("LoadSave e2e_held"), "loading"));
       g.Frames(3);
       quarry = TheStrategicWorld()->FindSectorByName("Quarry");
       ASSERT_NE(quarry, nullptr);
       EXPECT_EQ(quarry->OwnerSideId, 0);
       Unpause(g);
       DropHeldSave();
     }},
    // Once the war is on, raiders catching the squad where it stands in
    // Base fall on it there: the attack's message once, the seven come into
    // the level, and standing on the squad afterwards starts nothing more.
    {"RaidersCatchingTheSquadStandingInBaseAttackItThereOnce",
     [](Game& g) {
       Unpause(g);
       g.Say("glb_relation 1007 1001");
       ASSERT_EQ(GetQuestSideRelation(1007, 1001), 1);
       TheQuestFlags().WarStarted = true;
       const SectorInfo* base = CurrentSectorInfo();
       ASSERT_NE(base, nullptr);
       ASSERT_FALSE(StratSquads().empty());
       StratSquad* squad = nullptr;
       for (auto& s : StratSquads())
         if (s->sector == base->index && s->state == ssInSector) squad = s.get();
       ASSERT_NE(squad, nullptr);
       g.Frames(1);
       ASSERT_NE(FindAISquad(squad->aiCode), nullptr);
       AISide* raiders = GetSideByCode(1007);
       AISquad* r = raiders->AddSquad(squad->Pos.x, squad->Pos.y + 1, 7);
       ASSERT_NE(r, nullptr);
       const int code = r->Code();
       g_chaseBoxes.clear();
       SetStratQuestion(&AnswerChase);
       auto catchUp = [&] {
         AISquad* c = FindAISquad(code);
         if (!c) return;
         c->state = sqNormal;
         c->pos = {squad->Pos.x, squad->Pos.y + 1};
         c->SetOrder(raiders->CreateOrder(otChase, squad->aiCode, 0, 0));
         for (int f = 0; f < 120 && (c = FindAISquad(code)) && c->state != sqCombat; ++f) g.Frames(1);
       };
       catchUp();
       g.Frames(2);
       EXPECT_EQ(Attacks(g_chaseBoxes), 1) << Joined(g_chaseBoxes);
       EXPECT_EQ(CurrentSectorInfo(), base);
       EXPECT_EQ(SquadInTheLevel(code).size(), 7u) << Joined(g.Say("dev_strat"));
       for (int i = 0; i < 3; ++i) catchUp();
       g.Frames(2);
       EXPECT_EQ(Attacks(g_chaseBoxes), 1) << Joined(g_chaseBoxes);
       EXPECT_EQ(SquadInTheLevel(code).size(), 7u);
       SetStratQuestion(nullptr);
       TheQuestFlags().WarStarted = false;
     }},
};
INSTANTIATE_TEST_SUITE_P(PlayerHeld, StrategicAiLines, ::testing::ValuesIn(kPlayerHeldLines), ::e2e::LineName);

}  // namespace
