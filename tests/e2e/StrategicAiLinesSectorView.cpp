// The sector view in the game as "./run --level DEMO" starts it: the level's
// loading bar stands on the map's loading view of the base camp; the HUD's
// map button opens the map on the base camp's view, with the squad's signs
// where the camp's map parameters put each man on the level's picture, the
// dock by its own sign and the exits; a raider squad come in as a patrol
// shows in its side's sign, the raiders the squad sees in their enemy form
// once they are hostile, the others only under VisibleSectorCheat. The lines
// run in order on one game.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "E2eGame.h"
#include "E2eInput.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "quest/KeyPlaces.h"
#include "quest/QuestHooks.h"
#include "strategic/SectorMapData.h"
#include "strategic/StratMapScreen.h"
#include "strategic/StrategicWorld.h"
#include "tactical/hud/MainHud.h"
#include "ui/Control.h"
#include "ui/ScreenManager.h"
#include "ui/UiRender.h"
#include "world/SectorZones.h"

namespace {

using namespace e2e;

using Mark = StratMapScreen::SectorMark;

std::vector<Mark> MarksNamed(const std::string& sign) {
  std::vector<Mark> found;
  if (const StratMapScreen* map = StratMapScreen::instance)
    for (const Mark& m : map->m_SectorMarks)
      if (m.sign == sign) found.push_back(m);
  return found;
}

// Opens the map as the player does: a click on the HUD's map button.
void OpenByTheMapButton(Game& g) {
  MainHud* hud = MainHud::Instance();
  ASSERT_NE(hud, nullptr);
  const Control* button = hud->Widget(MainHud::hwCompBtn);
  ASSERT_NE(button, nullptr);
  Click(g, button->m_X + button->m_Width / 2, button->m_Y + button->m_Height / 2);
  g.Frames(2);
  ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::StrategicMap);
  ASSERT_NE(StratMapScreen::instance, nullptr);
  ASSERT_EQ(TheStratMapState().viewMode, 2) << "the map opens on the sector from the level";
}

void CloseTheMap(Game& g) {
  StratMapScreen* map = StratMapScreen::instance;
  ASSERT_NE(map, nullptr);
  map->m_Close->m_OnPress(map->m_Close);
  map->m_Close->m_OnRelease(map->m_Close);
  g.Frames(2);
  EXPECT_NE(ScreenManager::OpenScreen(), ScreenId::StrategicMap);
}

// The living raiders (quest side 1007) in the level.
std::vector<ZMonster*> RaidersInTheLevel() {
  std::vector<ZMonster*> found;
  for (int side = 0; side < gMultiPlayer->SideCount(); ++side)
    for (SafeListIter it(gMultiPlayer->Side(side)->m_Members); it.Next();)
      if (auto* a = dynamic_cast<ZMonster*>(it.As<WorldObject>()); a && !a->IsDead() && a->m_Identity.QuestSide == 1007)
        found.push_back(a);
  return found;
}

const Line kSectorViewLines[] = {
    // The level's loading stood on the map's loading view: the base camp's
    // sector view (its dock and exits) behind the bar, with no map opened
    // and game time left running.
    {"TheLoadingBarStoodOnTheSectorsView",
     [](Game& g) {
       const StratMapScreen* loading = StrategicLoadingBackground();
       ASSERT_NE(loading, nullptr) << "the level's loading drew no background";
       EXPECT_EQ(StratMapScreen::instance, nullptr);
       EXPECT_NE(ScreenManager::OpenScreen(), ScreenId::StrategicMap);
       const std::vector<std::string> said = g.Say("dev_sectorview");
       EXPECT_TRUE(Has(said, "the loading view drew")) << Joined(said);
       EXPECT_TRUE(Has(said, "place: Dock")) << Joined(said);
       EXPECT_TRUE(Has(said, "exit")) << Joined(said);
       // Drawn again now: the base camp with its squad, the map's view untouched.
       const int view = TheStratMapState().viewMode;
       DrawStrategicLoadingBackground();
       EXPECT_EQ(TheStratMapState().viewMode, view);
       EXPECT_TRUE(Has(g.Say("dev_sectorview"), "OurSquadSign: "));
     }},
    // Each of the squad where the camp's entry of the map parameters puts
    // him on the picture, the dock by its own sign, one sign per exit, and
    // the level's own picture under them.
    {"TheMapButtonShowsTheSquadTheDockAndTheExits",
     [](Game& g) {
       OpenByTheMapButton(g);
       const SectorInfo* base = CurrentSectorInfo();
       ASSERT_NE(base, nullptr);
       const SectorMapEntry* frame = SectorMapParams::Current();
       ASSERT_NE(frame, nullptr) << "the base camp has its map parameters";
       EXPECT_EQ(frame->sector, base->index);
       EXPECT_EQ(frame->sizeX, 120.0f);
       const float ax = kMapAreaX * UiScaleX(), ay = kMapAreaY * UiScaleY();
       const float aw = kMapAreaSize * UiScaleX(), ah = kMapAreaSize * UiScaleY();
       const std::vector<Mark> ours = MarksNamed("OurSquadSign");
       int members = 0;
       for (SafeListIter it(gMultiPlayer->LocalSide()->m_Members); it.Next();) {
         const auto* a = dynamic_cast<const ZMonster*>(it.As<WorldObject>());
         if (!a || a->IsDead()) continue;
         ++members;
         const auto mark =
             std::find_if(ours.begin(), ours.end(), [&](const Mark& m) { return a->Name && m.name == a->Name; });
         ASSERT_NE(mark, ours.end()) << a->Name;
         // x runs mirrored: u = (size / 2 - x + centre x) / size.
         const float u = (frame->sizeX / 2 - a->m_Position.x + frame->centreX) / frame->sizeX;
         const float v = (frame->sizeY / 2 + a->m_Position.z - frame->centreY) / frame->sizeY;
         EXPECT_NEAR(mark->at.x, ax + aw * u, 0.5f) << a->Name;
         EXPECT_NEAR(mark->at.y, ay + ah * v, 0.5f) << a->Name;
       }
       EXPECT_GT(members, 0);
       EXPECT_EQ(int(ours.size()), members);
       // The dock's own sign (placed by the key place pictures, in the
       // picture's units) stands over the dock as the map parameters map it.
       const std::vector<Mark> places = MarksNamed("place");
       const auto dock = std::find_if(places.begin(), places.end(), [](const Mark& m) { return m.name == "Dock"; });
       ASSERT_NE(dock, places.end());
       ASSERT_NE(KeyPlaceBitmaps::Find("Dock"), nullptr);
       const KeyPlace* dockPlace = FindKeyPlace("Dock");
       ASSERT_NE(dockPlace, nullptr);
       const float du = (frame->sizeX / 2 - dockPlace->center.x + frame->centreX) / frame->sizeX;
       const float dv = (frame->sizeY / 2 + dockPlace->center.z - frame->centreY) / frame->sizeY;
       EXPECT_NEAR(dock->at.x, ax + aw * du, 3 * UiScaleX());
       EXPECT_NEAR(dock->at.y, ay + ah * dv, 3 * UiScaleY());
       int exits = 0;
       for (const auto& z : SectorZonesOf(base->index)) exits += z != nullptr;
       EXPECT_GT(exits, 0);
       EXPECT_EQ(int(MarksNamed("exit").size()), exits);
       // The picture painted from the level, not the placeholder.
       Texture* picture = UiRender().LoadBmpTexture("LevelPics\\DEMO.sqb", "HUD\\");
       ASSERT_NE(picture, nullptr);
       EXPECT_NE(picture, UiRender().LoadBmpTexture("LevelPics\\NOWHERE.sqb", "HUD\\"));
       PictureInfo info;
       ASSERT_TRUE(UiRender().Info(picture, &info));
       EXPECT_TRUE(info.subPicture) << "the layout's rectangle of the painted picture";
       CloseTheMap(g);
     }},

    // A raider patrol by the gate, turned hostile: those of it the squad
    // sees show in the raiders' enemy form, the unseen ones not at all, and
    // under the cheat in the plain form.
    {"RaidersTheSquadSeesShowInTheirEnemyForm",
     [](Game& g) {
       const std::vector<ZMonster*> before = RaidersInTheLevel();
       const std::vector<std::string> said = g.Say("dev_patrol 1007 7");
       ASSERT_TRUE(Has(said, "came into Base with 7")) << Joined(said);
       QuestNeighbours().SquadMembersHostile(1007);
       std::vector<ZMonster*> patrol;
       for (ZMonster* r : RaidersInTheLevel())
         if (std::find(before.begin(), before.end(), r) == before.end()) patrol.push_back(r);
       ASSERT_EQ(patrol.size(), 7u);
       // The squad looks around.
       g.Frames(120);
       OpenByTheMapButton(g);
       const SectorMapEntry* frame = SectorMapParams::Current();
       ASSERT_NE(frame, nullptr);
       // The sign drawn where a raider stands, "" when none.
       const auto signOf = [&](const ZMonster* r) {
         const float x = kMapAreaX * UiScaleX() + kMapAreaSize * UiScaleX() *
                                                      (frame->sizeX / 2 - r->m_Position.x + frame->centreX) /
                                                      frame->sizeX;
         const float y = kMapAreaY * UiScaleY() + kMapAreaSize * UiScaleY() *
                                                      (frame->sizeY / 2 + r->m_Position.z - frame->centreY) /
                                                      frame->sizeY;
         for (const Mark& m : StratMapScreen::instance->m_SectorMarks)
           if (m.sign.find("SquadSign") != std::string::npos && std::abs(m.at.x - x) < 0.5f &&
               std::abs(m.at.y - y) < 0.5f)
             return m.sign;
         return std::string();
       };
       const int local = gMultiPlayer->LocalSide()->m_Index;
       int seen = 0;
       for (const ZMonster* r : patrol) {
         ASSERT_TRUE(r->IsHostileToLocalSide());
         const bool sees = senses::IsSeenBy(*r, local);
         seen += sees;
         EXPECT_EQ(signOf(r), sees ? "SmugSquadSign_enemy" : "") << r->Name;
       }
       EXPECT_GT(seen, 0) << "the patrol stands by the gate, in the squad's sight";
       g.Say("VisibleSectorCheat 1");
       g.Frames(1);
       for (const ZMonster* r : patrol)
         EXPECT_EQ(signOf(r), senses::IsSeenBy(*r, local) ? "SmugSquadSign_enemy" : "SmugSquadSign") << r->Name;
       g.Say("VisibleSectorCheat 0");
       CloseTheMap(g);
     }},
};

SQ_E2E_LINES(StrategicAiLinesSectorView, kSectorViewLines, "--level", "DEMO");

}  // namespace
