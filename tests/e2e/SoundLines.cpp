// End-to-end lines of the level's sounds: footsteps of a walking soldier,
// near misses, heard enemies, impacts of thrown things; the videos.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "E2eGame.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "app/GameApplication.h"
#include "audio/ActorSounds.h"
#include "audio/MusicManager.h"
#include "audio/MusicStreamPlayer.h"
#include "audio/Noise.h"
#include "audio/SoundObject.h"
#include "audio/VideoScreen.h"
#include "core/HookTable.h"
#include "core/Maths.h"
#include "game/GameModes.h"
#include "packages/Package.h"
#include "platform/d3d/Device.h"
#include "platform/fs/FileSystem.h"
#include "platform/window/Window.h"
#include "render/Texture.h"
#include "ui/ScreenManager.h"

namespace {

using namespace e2e;

const Line kSoundLines[] = {
    // The level's music: the quiet sector music of INI\MusicManager.ini
    // streams from MP3\ and moves on; fire at the squad turns it to battle.
    {"SectorMusicStreamsAndTurnsToBattleUnderFire",
     [](Game& g) {
       ASSERT_NE(gMusicManager, nullptr);
       ASSERT_NE(gMusicStreamPlayer, nullptr);
       g.Seconds(1);  // the level's frame mode change is due after half a second
       // Entering the level's sector switches the music once more: the track
       // before fades out for half a second before the sector's starts.
       for (int i = 0; i < 90 && gMusicStreamPlayer->SlotState(gMusicStreamPlayer->CurrentIndex()) != ssPlaying; ++i)
         g.Frames(1);
       // Quiet, or tense with a raider within 15 m.
       const int state = gMusicManager->State();
       EXPECT_TRUE(state == msPeaceSector || state == msAnxietySector) << gMusicManager->Describe();
       const int slot = gMusicStreamPlayer->CurrentIndex();
       const StreamTrack& t = gMusicStreamPlayer->SlotTrack(slot);
       EXPECT_EQ(gMusicStreamPlayer->SlotState(slot), ssPlaying) << gMusicManager->Describe();
       EXPECT_EQ(t.path.rfind("MP3\\", 0), 0u) << t.path;
       EXPECT_GT(t.duration, 0);
       const std::int64_t before = t.position;
       for (int i = 0; i < 30; ++i) {
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
         g.Frames(1);
       }
       EXPECT_GT(gMusicStreamPlayer->SlotTrack(slot).position, before) << gMusicManager->Describe();
       const std::vector<std::string> out = g.Say("dev_music UnderFire");
       ASSERT_TRUE(Has(out, "dev_music: UnderFire posted.")) << Joined(out);
       g.Frames(2);
       EXPECT_TRUE(gMusicManager->underFire);
       if (state == msPeaceSector) {
         EXPECT_EQ(gMusicManager->State(), msWar) << gMusicManager->Describe();
         const StreamTrack& battle = gMusicStreamPlayer->SlotTrack(gMusicStreamPlayer->CurrentIndex());
         EXPECT_EQ(battle.path, "MP3\\Battle1.mp3") << gMusicManager->Describe();
       }
     }},

    // Hale walks across the yard: his steps on the ground are heard, left
    // and right in turn, from the Stand\ folder's soft files.
    {"AWalkingSoldierStepsOnTheGround",
     [](Game& g) {
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       // Only Hale walks: the raiders' patrol would step too.
       RestComputerSides(g);
       Unpause(g);
       const int before = WavesRead("Sounds\\Steps\\Stand\\soft_");
       const Vec3 to = hale->m_Position + Vec3(4, 0, 0);
       char line[96];
       std::snprintf(line, sizeof line, "dev_move Hale %g %g %g walk", double(to.x), double(to.y), double(to.z));
       const std::vector<std::string> out = g.Say(line);
       ASSERT_TRUE(Has(out, "Hale goes")) << Joined(out);
       int steps = 0;
       bool wasRight = NextFootstepIsRight();
       for (int i = 0; i < 240 && hale->m_Queue.Actions; ++i) {
         Unpause(g);
         g.Frames(1);
         if (NextFootstepIsRight() != wasRight) {
           ++steps;
           wasRight = NextFootstepIsRight();
         }
       }
       EXPECT_GE(steps, 4) << "a walk of 4 units made " << steps << " steps";
       // One soldier keeps his file number; both feet were heard.
       EXPECT_GE(WavesRead("Sounds\\Steps\\Stand\\soft_") - before, 1);
       EXPECT_EQ(WavesRead("Sounds\\Steps\\Stand\\soft_left"), WavesRead("Sounds\\Steps\\Stand\\soft_right"));
       // The waves come from the pack sound1; no loose copy lies on disk.
       EXPECT_FALSE(plat::fs::IsFile("Sounds\\Steps\\Stand\\soft_left1.wav"));
       PackageFile packed("Sounds\\Steps\\Stand\\soft_left1.wav");
       EXPECT_TRUE(packed.Found());
       packed.Release();
       // Standing still is silent.
       const bool side = NextFootstepIsRight();
       g.Seconds(2);
       EXPECT_EQ(NextFootstepIsRight(), side) << "a standing soldier stepped";
       g.Say("dev_ai 0");
     }},

    // A bullet close by: the selected soldier hears its whiz at once; a
    // delayed one waits in his queue and plays when its time comes.
    {"NearMissesWhizAtOnceOrAfterTheirDelay",
     [](Game& g) {
       ZMonster* hale = Actor("Hale");
       ASSERT_EQ(MainSelected(), hale);
       Unpause(g);
       ActorNeighbours().OnNearMiss(hale, 0, 1.5f, 1, false);
       EXPECT_GE(WavesRead("Sounds\\Whiz\\BulletNear"), 1);
       std::vector<std::string> out = g.Say("dev_nearmiss 8 0.5 Hale");
       ASSERT_TRUE(Has(out, "1 reaction(s) queued")) << Joined(out);
       out = g.Say("dev_nearmiss 9 0.9 Hale");
       ASSERT_TRUE(Has(out, "2 reaction(s) queued")) << Joined(out);
       g.Seconds(0.7f);
       EXPECT_EQ(QueuedNearMisses(*hale), 1);
       EXPECT_GE(WavesRead("Sounds\\Whiz\\BulletFar"), 1);
       g.Seconds(0.5f);
       EXPECT_EQ(QueuedNearMisses(*hale), 0);
       // Far beyond: nothing; an enemy does not react.
       ActorNeighbours().OnNearMiss(hale, 0.3f, 104.5f, 1, false);
       EXPECT_EQ(QueuedNearMisses(*hale), 0);
     }},

    // An unseen raider makes a noise the squad hears: a heard marker stands
    // over him, turning, until its 3 seconds are over.
    {"AnUnseenRaiderIsHeardAndMarked",
     [](Game& g) {
       Unpause(g);
       ZMonster* unseen = nullptr;
       senses::ForEachActor([&](ZMonster* a) {
         if (!unseen && !a->IsDead() && gMultiPlayer->IsHostileToLocal(a->SideIndex) && !senses::IsSeenByLocalSide(*a))
           unseen = a;
       });
       ASSERT_NE(unseen, nullptr) << "every raider is in sight";
       const std::vector<std::string> out = g.Say(std::string("dev_noise 1000 ") + unseen->Name);
       ASSERT_TRUE(Has(out, "heard and marked")) << Joined(out);
       ASSERT_FALSE(HeardMarkers().empty());
       EXPECT_EQ(HeardMarkers().front().actor, unseen->GUMID);
       g.Frames(3);
       EXPECT_GT(HeardMarkers().front().angle, 0.0f);
       Unpause(g);
       g.Seconds(3.5f);
       Unpause(g);
       g.Frames(2);
       EXPECT_TRUE(HeardMarkers().empty());
       // A squad member's noise makes no marker.
       EXPECT_TRUE(Has(g.Say("dev_noise 1000 Hale"), "no marker"));
     }},

    // A newly spotted enemy sounds the interface's alarm.
    {"ANewlySpottedEnemySoundsTheAlarm",
     [](Game& g) {
       ZMonster* hale = Actor("Hale");
       ZMonster* raider = Actor("Raider Dunn");
       ASSERT_TRUE(hale && raider);
       hale->m_Perception.OnEnemySpotted(raider, 1);
       EXPECT_EQ(WavesRead("Sounds\\GUI\\Enemy"), 1);
       for (const UnconnectedHook& h : UnconnectedHooks()) EXPECT_NE(h.hook, std::string("PlayUi"));
       g.Frames(1);
     }},

    // A tossed bandage lands on the yard with an impact sound of its weight.
    {"ATossedItemIsHeardLanding",
     [](Game& g) {
       Unpause(g);
       g.Say("dev_camera 0 9 -33 0 -22");
       plat::window::SetCursorPos(g.App().m_BackBufferWidth / 2, g.App().m_BackBufferHeight / 2);
       g.Frames(1);
       const int before = WavesRead("Sounds\\Impact\\");
       const std::vector<std::string> out = g.Say("dev_toss Bandage");
       EXPECT_FALSE(Has(out, "nothing is under the cursor")) << Joined(out);
       g.Seconds(3);
       EXPECT_GT(WavesRead("Sounds\\Impact\\"), before);
     }},

    // The console reads the sound cache's table and moves the music;
    // dev_musicdebug shows the stream slots.
    {"PoolSoundAndTrackPos",
     [](Game& g) {
       const std::vector<std::string> pool = g.Say("Pool Sound");
       EXPECT_TRUE(Has(pool, "elements in")) << Joined(pool);
       EXPECT_TRUE(Has(pool, "Distribution:")) << Joined(pool);
       ASSERT_NE(gMusicStreamPlayer, nullptr);
       g.Say("trackpos 7.5");
       const StreamTrack& t = gMusicStreamPlayer->SlotTrack(gMusicStreamPlayer->CurrentIndex());
       EXPECT_GE(t.position, std::int64_t(70000000));  // 100 ns units
       EXPECT_TRUE(Has(g.Say("trackpos soon"), "Usage: trackpos <seconds>"));
       // The slots' states drawn over the frames, and gone again.
       EXPECT_TRUE(Has(g.Say("dev_musicdebug on"), "the music slots are shown"));
       g.Frames(2);
       EXPECT_TRUE(Has(g.Say("dev_musicdebug off"), "the music slots are hidden"));
     }},

    // A mercenary confirms an order: the phrase raises its quest event with
    // his name, the demo program answers it, and his voice line streams
    // through the speech slot while his words show.
    {"AMercenaryIsHeardConfirmingAnOrder",
     [](Game& g) {
       ASSERT_NE(gMusicStreamPlayer, nullptr);
       const std::vector<std::string> out = g.Say("dev_phrase Hale Confirms Order");
       ASSERT_TRUE(Has(out, "Hale says")) << Joined(out);
       bool heard = false;
       for (int i = 0; i < 90 && !heard; ++i) {
         g.Frames(1);
         heard = gMusicStreamPlayer->SlotState(-1) == ssPlaying &&
                 gMusicStreamPlayer->SlotTrack(-1).path.find("Hale_Moving") != std::string::npos;
       }
       EXPECT_TRUE(heard) << "speech slot " << StreamStateName(gMusicStreamPlayer->SlotState(-1)) << " "
                          << gMusicStreamPlayer->SlotTrack(-1).path;
       EXPECT_TRUE(ResourceExists("Sounds\\Speech\\Hale_Moving.wav")) << "the builder's line";
     }},

    // dev_video plays the builder's logo on screen 28 with two subtitle
    // lines, the music paused, and goes back to the level when it ends.
    {"TheLogoVideoPlaysAndTheLevelComesBack",
     [](Game& g) {
       const ScreenId level = ScreenManager::OpenScreen();
       const std::vector<std::string> out = g.Say("dev_video Media\\Video\\logo.bik SQ^Project");
       ASSERT_TRUE(Has(out, "640 x 480")) << Joined(out);
       ASSERT_EQ(ScreenManager::OpenScreen(), VideoScreen::kScreen);
       auto* screen = dynamic_cast<VideoScreen*>(ScreenManager::Current());
       ASSERT_NE(screen, nullptr);
       EXPECT_EQ(screen->LineCount(), 2);
       EXPECT_TRUE(screen->Player().IsOpen());
       // The frames go to the device as the decoder's planes.
       ASSERT_NE(screen->Player().GetTexture(), nullptr);
       plat::d3d::D3DSURFACE_DESC desc{};
       ASSERT_EQ(screen->Player().GetTexture()->GetDeviceTexture()->GetLevelDesc(0, &desc), plat::d3d::D3D_OK);
       EXPECT_EQ(desc.Format, plat::d3d::D3DFMT_PLANAR420);
       g.Seconds(1);
       EXPECT_GT(screen->Player().FramesShown(), 10);
       g.Seconds(4);
       EXPECT_EQ(ScreenManager::OpenScreen(), level);
     }},

    // The console's death video: screen 28 with the text, then the main menu.
    {"ShowDeathVideoPlaysThenTheMainMenu",
     [](Game& g) {
       g.Say("showdeathvideo You fell^Base camp");
       ASSERT_EQ(ScreenManager::OpenScreen(), VideoScreen::kScreen);
       auto* screen = dynamic_cast<VideoScreen*>(ScreenManager::Current());
       ASSERT_NE(screen, nullptr);
       EXPECT_STREQ(screen->Line(1), "Base camp");
       g.Seconds(6);
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainMenu);
     }},
};

SQ_E2E_LINES(SoundLines, kSoundLines, "--level", "DEMO");

}  // namespace
