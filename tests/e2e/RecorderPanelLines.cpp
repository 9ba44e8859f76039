// The playback panel in the running demo: the firefight recorded (the HUD
// marks the recording), then "Rec play" opens the panel paused over the
// level; the mouse plays, pauses, drags the speed knob and seeks forward on
// the progress bar; the recorded camera is followed, recorded again over
// the playback and saved; Escape leaves for the main menu.
#include <filesystem>
#include <string>
#include <vector>

#include "E2eGame.h"
#include "E2eInput.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/Recorder.h"
#include "app/GameState.h"
#include "objects/ObjectModels.h"
#include "platform/fs/FileSystem.h"
#include "tactical/camera/TacticalCamera.h"
#include "tactical/hud/MainHud.h"
#include "tactical/hud/RecorderPanel.h"
#include "ui/HintPopup.h"
#include "ui/LinkButton.h"
#include "ui/ScreenManager.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

std::string PanelFile(const std::string& name) {
  return plat::fs::Resolve(std::string(kRecordingFolder) + "\\" + name).string();
}

void DropPanelRecording(const std::string& name) {
  for (const char* ext : {".sav", ".dsc", ".rcm"}) fs::remove(PanelFile(name + ext));
  plat::fs::InvalidateCache();
}

GamePlayRecorder& PanelRec() { return TheRecorder(); }

void ClickPanelControl(Game& g, const Control* c);

// "Rec play NAME": the save loads, and the panel opens paused. A playback
// still open is closed on its panel first: "Rec play" never cuts into one.
RecorderPanel* OpenPanel(Game& g, const std::string& name) {
  if (RecorderPanel* open = RecorderPanel::Instance(); open && PanelRec().IsPlayingBack()) {
    ClickPanelControl(g, open->Widget(RecorderPanel::rwStop));
    EXPECT_EQ(PanelRec().GetState(), GamePlayRecorder::kIdle);
  }
  const std::vector<std::string> out = g.Say("Rec play " + name);
  for (const char* refusal : {"does not exist", "already in use", "cannot be played"})
    EXPECT_FALSE(Has(out, refusal)) << Joined(out);
  for (int i = 0; i < 60 && PanelRec().GetState() != GamePlayRecorder::kPaused; ++i) g.Frames(1);
  EXPECT_EQ(PanelRec().GetState(), GamePlayRecorder::kPaused) << g.RunLog();
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::RecorderPanel);
  EXPECT_EQ(HUDState, ScreenId::RecorderPanel) << "the game's screen state is not the panel's";
  return RecorderPanel::Instance();
}

// A click in the middle of a control of the panel, with the mouse.
void ClickPanelControl(Game& g, const Control* c) {
  ASSERT_TRUE(c);
  Click(g, c->m_X + c->m_Width / 2, c->m_Y + c->m_Height / 2);
}

// The camera flown along x while the firefight is recorded.
void RecordPanelFight(Game& g, const std::string& name, float seconds) {
  DropPanelRecording(name);
  Unpause(g);
  TacticalCamera& cam = TheTacticalCamera();
  cam.SetPosition({-10, 12, -20}, true);
  cam.SetAngles({-0.6f, 0.2f, 0});
  ASSERT_TRUE(Has(g.Say("Rec start " + name), "Recording started - "));
  g.Exec("Demo\\Firefight");
  const int frames = int(seconds / kFrameSeconds);
  for (int i = 0; i < frames; ++i) {
    cam.SetPosition({-10 + 8.0f * float(i) / float(frames), 12, -20}, true);
    g.Frames(1);
  }
  ASSERT_TRUE(Has(g.Say("Rec stop"), "Recording stopped."));
}

const Line kPanelLines[] = {
    // While the game is recorded the HUD shows the blinking mark; not after.
    {"TheHudMarksARecordingGame",
     [](Game& g) {
       ASSERT_TRUE(MainHud::Instance());
       EXPECT_FALSE(MainHud::Instance()->RecordingMarkShown());
       RecordPanelFight(g, "panel", 8.0f);
       EXPECT_EQ(g.RunLog().find("Recording.ifl"), std::string::npos) << "the mark's picture is missing";
       g.Frames(2);
       ASSERT_TRUE(MainHud::Instance());
       EXPECT_FALSE(MainHud::Instance()->RecordingMarkShown());
       ASSERT_TRUE(Has(g.Say("Rec start mark"), "Recording started - "));
       g.Frames(2);
       EXPECT_TRUE(MainHud::Instance()->RecordingMarkShown());
       g.Say("Rec stop");
       DropPanelRecording("mark");
     }},

    // Play and Pause by the mouse; the knob dragged to the right end plays at twice the speed.
    {"ThePanelPlaysPausesAndChangesSpeed",
     [](Game& g) {
       RecorderPanel* panel = OpenPanel(g, "panel");
       ASSERT_TRUE(panel);
       g.Frames(5);
       EXPECT_FLOAT_EQ(PanelRec().PlayPosition(), 0.0f) << "the panel opens paused";
       ClickPanelControl(g, panel->Widget(RecorderPanel::rwPlay));
       EXPECT_EQ(PanelRec().GetState(), GamePlayRecorder::kPlaying);
       g.Seconds(1);
       const float played = PanelRec().PlayPosition();
       EXPECT_NEAR(played, 1.0f, 0.3f);
       ClickPanelControl(g, panel->Widget(RecorderPanel::rwPause));
       EXPECT_EQ(PanelRec().GetState(), GamePlayRecorder::kPaused);
       const float paused = PanelRec().PlayPosition();
       g.Seconds(1);
       EXPECT_FLOAT_EQ(PanelRec().PlayPosition(), paused);

       // The knob held and moved to the right end of its track.
       float kx = 0, ky = 0;
       panel->KnobPixel(&kx, &ky);
       const int y = int(ky) + 4;
       const Control* track = panel->VelocityTrack();
       MoveMouse(int(kx) + 2, y);
       g.Frames(2);
       Button(int(kx) + 2, y, true);
       g.Frames(2);
       MoveMouse(track->m_X + track->m_Width + 20, y);
       g.Frames(3);
       Button(track->m_X + track->m_Width + 20, y, false);
       g.Frames(2);
       EXPECT_NEAR(PanelRec().Velocity(), 2.0f, 0.01f);
       EXPECT_EQ(panel->ShownSpeed(), "2,0X");
       Key(SDL_SCANCODE_SPACE, SDLK_SPACE);
       g.Frames(1);
       ASSERT_EQ(PanelRec().GetState(), GamePlayRecorder::kPlaying);
       const float before = PanelRec().PlayPosition();
       g.Seconds(1);
       EXPECT_NEAR(PanelRec().PlayPosition() - before, 2.0f, 0.3f) << "a second plays two";
       Key(SDL_SCANCODE_SPACE, SDLK_SPACE);
       g.Frames(1);
       EXPECT_EQ(PanelRec().GetState(), GamePlayRecorder::kPaused);
     }},

    // A click on the progress bar ahead of the time played seeks there;
    // one behind it does nothing.
    {"TheProgressBarSeeksForward",
     [](Game& g) {
       RecorderPanel* panel = RecorderPanel::Instance();
       ASSERT_TRUE(panel);
       ASSERT_EQ(PanelRec().GetState(), GamePlayRecorder::kPaused);
       const Control* bar = panel->ProgressArea();
       const float total = PanelRec().TotalTime();
       const int y = bar->m_Y + bar->m_Height / 2;
       const float now = PanelRec().PlayPosition();
       ASSERT_LT(now, 0.5f * total);
       Click(g, bar->m_X + int(0.75f * float(bar->m_Width)), y);
       EXPECT_NEAR(PanelRec().PlayPosition(), 0.75f * total, 0.2f) << Joined(g.Say("dev_recorder"));
       EXPECT_EQ(PanelRec().GetState(), GamePlayRecorder::kPaused);
       const float seeked = PanelRec().PlayPosition();
       Click(g, bar->m_X + int(0.25f * float(bar->m_Width)), y);
       EXPECT_FLOAT_EQ(PanelRec().PlayPosition(), seeked) << "a seek went back";
     }},

    // The camera flies the recorded path; with PlayCamera off it is the
    // player's; RecordCamera records it again over the playback and
    // SaveCamera writes the new path.
    {"ThePanelFollowsAndRecordsTheCameraAgain",
     [](Game& g) {
       RecorderPanel* panel = OpenPanel(g, "panel");
       ASSERT_TRUE(panel);
       ASSERT_TRUE(PanelRec().m_FollowCamera);
       TacticalCamera& cam = TheTacticalCamera();
       cam.SetPosition({40, 20, 40}, true);
       ClickPanelControl(g, panel->Widget(RecorderPanel::rwPlay));
       g.Seconds(2);
       EXPECT_NEAR(cam.m_Position.z, -20.0f, 0.1f) << "the camera is on the recorded path";
       EXPECT_NEAR(cam.m_Position.x, -8.0f, 1.0f);

       // PlayCamera off: the camera stays where the player puts it.
       ClickPanelControl(g, panel->Widget(RecorderPanel::rwPlayCamera));
       EXPECT_FALSE(PanelRec().m_FollowCamera);
       cam.SetPosition({40, 20, 40}, true);
       g.Seconds(1);
       EXPECT_NEAR(cam.m_Position.x, 40.0f, 0.01f);

       // RecordCamera on: the rest of the path is where the camera is now.
       ClickPanelControl(g, panel->Widget(RecorderPanel::rwRecordCamera));
       EXPECT_TRUE(PanelRec().m_RecordCamera);
       g.Seconds(2);
       ClickPanelControl(g, panel->Widget(RecorderPanel::rwSaveCamera));
       ClickPanelControl(g, panel->Widget(RecorderPanel::rwRecordCamera));
       EXPECT_FALSE(PanelRec().m_RecordCamera);
       int moved = 0;
       for (const CameraKey& k : PanelRec().CameraKeys()) moved += k.position.x == 40.0f && k.position.z == 40.0f;
       EXPECT_GE(moved, 2) << "no key of the new path";
       EXPECT_NE(g.RunLog().find("panel.rcm saved"), std::string::npos);
       // The saved path plays the next time.
       ClickPanelControl(g, panel->Widget(RecorderPanel::rwPlayCamera));
       // Each playback opens on the recorded camera, recording none, whatever
       // the last one was left at.
       ClickPanelControl(g, panel->Widget(RecorderPanel::rwPlayCamera));
       ClickPanelControl(g, panel->Widget(RecorderPanel::rwRecordCamera));
       ASSERT_FALSE(PanelRec().m_FollowCamera);
       ASSERT_TRUE(PanelRec().m_RecordCamera);
       ClickPanelControl(g, panel->Widget(RecorderPanel::rwStop));
       EXPECT_EQ(PanelRec().GetState(), GamePlayRecorder::kIdle);
       panel = OpenPanel(g, "panel");
       ASSERT_TRUE(panel);
       EXPECT_TRUE(PanelRec().m_FollowCamera);
       EXPECT_FALSE(PanelRec().m_RecordCamera);
       EXPECT_EQ(panel->Widget(RecorderPanel::rwPlayCamera)->m_On, 1);
       EXPECT_EQ(panel->Widget(RecorderPanel::rwRecordCamera)->m_On, 0);
       int saved = 0;
       for (const CameraKey& k : PanelRec().CameraKeys()) saved += k.position.x == 40.0f && k.position.z == 40.0f;
       EXPECT_EQ(saved, moved);
     }},

    // At the end the recorder stops and the panel stays; Play opens the
    // same recording again from its start.
    {"AtTheEndPlayOpensTheRecordingAgain",
     [](Game& g) {
       RecorderPanel* panel = RecorderPanel::Instance();
       ASSERT_TRUE(panel);
       ASSERT_EQ(PanelRec().GetState(), GamePlayRecorder::kPaused);
       const Control* bar = panel->ProgressArea();
       Click(g, bar->m_X + bar->m_Width - 2, bar->m_Y + bar->m_Height / 2);
       Key(SDL_SCANCODE_SPACE, SDLK_SPACE);
       for (int i = 0; i < 60 && PanelRec().GetState() != GamePlayRecorder::kIdle; ++i) g.Frames(1);
       ASSERT_EQ(PanelRec().GetState(), GamePlayRecorder::kIdle) << Joined(g.Say("dev_recorder"));
       ASSERT_EQ(RecorderPanel::Instance(), panel) << "the panel went with the end";
       ClickPanelControl(g, panel->Widget(RecorderPanel::rwPlay));
       for (int i = 0; i < 60 && PanelRec().GetState() != GamePlayRecorder::kPaused; ++i) g.Frames(1);
       ASSERT_EQ(PanelRec().GetState(), GamePlayRecorder::kPaused) << g.RunLog();
       EXPECT_FLOAT_EQ(PanelRec().PlayPosition(), 0.0f);
       EXPECT_EQ(PanelRec().Name(), "panel");
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::RecorderPanel);
       EXPECT_EQ(HUDState, ScreenId::RecorderPanel);
     }},

    // ShowAll (its key A) shows the actors the squad does not see; off
    // again, they hide again with what they hold.
    {"ShowAllShowsTheActorsTheSquadDoesNotSee",
     [](Game& g) {
       ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::RecorderPanel);
       // The squad sees every raider at this point of the fight: they are
       // made unseen (the paused playback runs no sight rules).
       std::vector<ZMonster*> unseen;
       for (int i = 0; ZMonster* a = LiveActor(i); ++i) {
         const int local = gMultiPlayer ? gMultiPlayer->LocalSideIndex() : -1;
         if (local < 0 || a->SideIndex == local || !a->m_Model) continue;
         a->m_Perception.SeenBySide[std::size_t(local)] = 0;
         a->SetVisible(false);
         if (!a->IsVisible() && !IsModelVisible(a->m_Model)) unseen.push_back(a);
       }
       ASSERT_FALSE(unseen.empty()) << "no actor of another side to hide";
       Key(SDL_SCANCODE_A, SDLK_a);
       g.Frames(2);
       EXPECT_TRUE(PanelRec().m_ShowAll);
       for (ZMonster* a : unseen) EXPECT_TRUE(IsModelVisible(a->m_Model)) << a->Name;
       Key(SDL_SCANCODE_A, SDLK_a);
       g.Frames(2);
       EXPECT_FALSE(PanelRec().m_ShowAll);
       for (ZMonster* a : unseen) {
         EXPECT_FALSE(IsModelVisible(a->m_Model)) << a->Name;
         if (a->InHandsModel) EXPECT_FALSE(IsModelVisible(a->InHandsModel)) << a->Name;
       }
     }},

    // The squad's portraits stand over the playback and take clicks: a
    // click selects that soldier alone.
    {"APortraitOverThePanelSelectsItsSoldier",
     [](Game& g) {
       RecorderPanel* panel = RecorderPanel::Instance();
       ASSERT_TRUE(panel);
       g.Frames(1);
       ASSERT_GE(panel->Portraits().size(), 2u);
       const LinkButton* second = panel->Portraits()[1];
       auto* soldier = static_cast<ZMonster*>(second->m_Actor);
       ASSERT_TRUE(soldier);
       Click(g, second->m_X + second->m_Width / 2, second->m_Y + second->m_Height / 2);
       EXPECT_EQ(MainSelected(), soldier) << soldier->Name;
       EXPECT_TRUE(soldier->Selected);
       EXPECT_FALSE(static_cast<ZMonster*>(panel->Portraits()[0]->m_Actor)->Selected);
     }},

    // The mouse resting on a button shows its hint.
    {"ARestingMouseShowsTheButtonsHint",
     [](Game& g) {
       RecorderPanel* panel = RecorderPanel::Instance();
       ASSERT_TRUE(panel);
       const Control* save = panel->Widget(RecorderPanel::rwSaveCamera);
       MoveMouse(save->m_X + save->m_Width / 2, save->m_Y + save->m_Height / 2);
       g.Frames(20);
       ASSERT_TRUE(panel->m_HintPopup);
       const HintText* hint = panel->m_HintPopup->CurrentHint();
       ASSERT_TRUE(hint);
       EXPECT_EQ(hint->m_Text, "Save the camera path");
       MoveMouse(2, 2);
       g.Frames(2);
     }},

    // The keypad's multiply key puts the panel away (the level stays on the
    // screen, nothing of the panel takes a click) and brings it back.
    {"TheKeypadStarPutsThePanelAwayAndBack",
     [](Game& g) {
       RecorderPanel* panel = RecorderPanel::Instance();
       ASSERT_TRUE(panel);
       const Control* play = panel->Widget(RecorderPanel::rwPlay);
       const int x = play->m_X + play->m_Width / 2, y = play->m_Y + play->m_Height / 2;
       Key(SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY);
       g.Frames(2);
       EXPECT_EQ(panel->HitTest(x, y, false, true), nullptr);
       ASSERT_EQ(PanelRec().GetState(), GamePlayRecorder::kPaused);
       Click(g, x, y);
       EXPECT_EQ(PanelRec().GetState(), GamePlayRecorder::kPaused) << "the hidden Play took the click";
       Key(SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY);
       g.Frames(2);
       EXPECT_EQ(panel->HitTest(x, y, false, true), play);
     }},

    // Escape stops the playback and leaves for the main menu.
    {"EscapeLeavesThePlaybackForTheMainMenu",
     [](Game& g) {
       ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::RecorderPanel);
       Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
       g.Frames(3);
       EXPECT_EQ(PanelRec().GetState(), GamePlayRecorder::kIdle);
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainMenu);
       DropPanelRecording("panel");
     }},
};

SQ_E2E_LINES(RecorderPanelLines, kPanelLines, "--level", "DEMO", "--seed", "5");

}  // namespace
