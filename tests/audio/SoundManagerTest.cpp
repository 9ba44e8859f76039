// The sound manager on OpenAL Soft's loopback device, in a small game folder
// of generated waves; rendering the device moves the sounds on.
#include <gtest/gtest.h>

#include <vector>

#include "WaveBytes.h"
#include "audio/AudioServices.h"
#include "audio/SoundManager.h"
#include "core/Options.h"
#include "effects/EffectManager.h"
#include "game/GameModes.h"
#include "support/TestSupport.h"

using namespace wavetest;
namespace snd = plat::sound;

namespace {

// The answers the sound manager asks of the game. The defaults describe normal play: screen 0, no
// pause, full speed.
class SoundGame : public AudioServices {
 public:
  int hud = 0;
  bool paused = false, hardPaused = false, levelChanging = false;
  float velocity = 1.0f;
  // The screen is kept as a plain number so that the tables below can list screens directly.
  ScreenId HudState() override { return ScreenId(hud); }
  bool IsPaused() override { return paused; }
  bool IsHardPaused() override { return hardPaused; }
  bool IsLevelChanging() override { return levelChanging; }
  bool ClockVelocity(float* v) override {
    *v = velocity;
    return true;
  }
};

class SoundManagerTest : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    sqtest::TempFolderTest::SetUp();
    // The options are global. They are saved here and restored in TearDown, so tests may change
    // them freely.
    savedConfig_ = gConfig;
    gConfig.FXSoundEnable = 1;
    gConfig.AmbientSoundEnable = 1;
    // Volumes run from -10000 for silence up to 0, so 0 is full volume.
    gConfig.FXSoundVolume = 0;
    gConfig.AmbientSoundVolume = 0;
    sqtest::WriteFile(dir_ / "Sounds" / "short.wav", ToneWave(22050, 0.05));
    sqtest::WriteFile(dir_ / "Sounds" / "long.wav", ToneWave(22050, 2.0));
    sqtest::WriteFile(dir_ / "Sounds" / "half.wav", ToneWave(22050, 0.5));
    // The file exists and begins like a wave but cannot be read as one. That is a different case
    // from a missing file, which gets the placeholder.
    sqtest::WriteFile(dir_ / "Sounds" / "broken.wav", "RIFF....WAVEjunk");
    // The placeholder lasts 0.25 s, a length no other file here has, so a test can recognise it by
    // its length.
    sqtest::WriteFile(dir_ / "sounds" / "MissingSound.wav", ToneWave(22050, 0.25));
    SetAudioServices(&game);
    // The device is opened first, then the cache, then the manager. TearDown goes the other way,
    // so the manager can let go of its sounds while the cache and the device still exist.
    ASSERT_TRUE(snd::OpenDevice(snd::DeviceKind::Loopback));
    SoundCache::Init();
    manager = std::make_unique<SoundManager>();
  }
  void TearDown() override {
    manager.reset();
    SoundCache::Free();
    snd::CloseDevice();
    SetAudioServices(nullptr);
    gConfig = savedConfig_;
    sqtest::TempFolderTest::TearDown();
  }
  // Renders `seconds` of sound, then runs the manager's step.
  void Run(double seconds) {
    // Two values per frame, plus one spare frame so that the buffer is never empty: 0.01 s gives
    // 441 * 2 + 2 = 884 values, which are rendered as 442 frames.
    std::vector<std::int16_t> out(std::size_t(44100 * seconds) * 2 + 2);
    snd::RenderLoopback(out.data(), int(out.size() / 2));
    // Rendering comes first because it moves the voices on, and the step then sees which of them
    // have ended.
    manager->Tick(0.0f, float(seconds));
  }
  bool Playing(const SoundHandle& h) {
    // The handle must be checked before its node is touched, since the node of a stale handle may
    // already serve another sound.
    return manager->IsValid(h) && h.node->sound->buffer && h.node->sound->buffer->IsPlaying();
  }
  // Starts a sound the way its group is used in the game. The group without a call of its own gets
  // a flat sound passed to Start. The stopOnPause argument matters only for the world group.
  SoundHandle PlayInGroup(int group, const char* name = "long.wav", bool stopOnPause = false) {
    switch (group) {
      case kGroupTactical:
        return manager->PlayAmbient(name, true);
      case kGroupInterface:
        return manager->PlayUi(name);
      case kGroupWorld:
        return manager->PlayAt(name, Vec3(1, 0, 1), 1, 10, 0, nullptr, 0, false, stopOnPause);
      case kGroupVoice:
        return manager->PlayVoice(name, false);
      default:
        return manager->Start(manager->CreateFlat(name, false), group, false);
    }
  }

  SoundGame game;
  std::unique_ptr<SoundManager> manager;
  Config savedConfig_;
};

// Each row is one game situation with the expected answer per group number. Screens 6 and 3
// silence groups 0 and 2, either kind of pause silences group 2, and a level change silences 0, 2
// and 3. The last row shows that the level change still counts when a pause is added.
TEST_F(SoundManagerTest, GroupRules) {
  enum { kNone, kSoft, kHard };
  const struct {
    int hud;
    int pause;
    bool changing;
    bool mayPlay[kSoundGroups];
  } cases[] = {
      {0, kNone, false, {true, true, true, true, true}},    {24, kNone, false, {true, true, true, true, true}},
      {26, kNone, false, {true, true, true, true, true}},   {6, kNone, false, {false, true, false, true, true}},
      {3, kNone, false, {false, true, false, true, true}},  {0, kSoft, false, {true, true, false, true, true}},
      {0, kHard, false, {true, true, false, true, true}},   {0, kNone, true, {false, true, false, false, true}},
      {18, kHard, true, {false, true, false, false, true}},
  };
  for (const auto& c : cases) {
    // Every flag is set for each row, so nothing is carried over from the row before.
    game.hud = c.hud;
    game.paused = c.pause == kSoft;
    game.hardPaused = c.pause == kHard;
    game.levelChanging = c.changing;
    for (int g = 0; g < kSoundGroups; ++g)
      EXPECT_EQ(manager->MayPlay(g), c.mayPlay[g]) << "screen " << c.hud << " pause " << c.pause << " group " << g;
    // The override lets all groups play whatever the situation. It is taken back at once, because
    // the next row needs the normal rules.
    manager->SetAllGroupsOn(true);
    for (int g = 0; g < kSoundGroups; ++g) EXPECT_TRUE(manager->MayPlay(g));
    manager->SetAllGroupsOn(false);
  }
}

TEST_F(SoundManagerTest, AnotherScreenStopsTheLevelsSoundsUntilItCloses) {
  SoundHandle h[kSoundGroups];
  for (int g = 0; g < kSoundGroups; ++g) h[g] = PlayInGroup(g);
  for (int g = 0; g < kSoundGroups; ++g) ASSERT_TRUE(Playing(h[g])) << g;
  game.hud = 6;
  // The manager is told of the change by this call, after the stub has its new screen.
  manager->OnScreenChange();
  Run(0.1);
  // The opposite of the row for screen 6 in GroupRules.
  const bool stopped[kSoundGroups] = {true, false, true, false, false};
  for (int g = 0; g < kSoundGroups; ++g) {
    EXPECT_EQ(Playing(h[g]), !stopped[g]) << g;
    EXPECT_EQ(manager->Group(g).stopped, stopped[g]) << g;
  }
  // A stopped group takes no new sounds.
  EXPECT_TRUE(PlayInGroup(kGroupWorld).IsEmpty());
  // The old handles play again, so the sounds were held and not thrown away. The step in between
  // must not take a held sound for a finished one. The waves last 2 s, so none could have run out
  // in the meantime.
  game.hud = 0;
  manager->OnScreenChange();
  for (int g = 0; g < kSoundGroups; ++g) EXPECT_TRUE(Playing(h[g])) << g;
}

TEST_F(SoundManagerTest, PauseStopsOnlyTheSoundsThatAskedForIt) {
  // The two world sounds differ only in the last argument, which asks to be stopped on a pause.
  const SoundHandle keep = PlayInGroup(kGroupWorld, "long.wav", false);
  const SoundHandle stop = PlayInGroup(kGroupWorld, "long.wav", true);
  const SoundHandle ui = PlayInGroup(kGroupInterface);
  game.paused = true;
  manager->OnPauseChange();
  EXPECT_TRUE(Playing(keep));
  EXPECT_FALSE(Playing(stop));
  EXPECT_TRUE(Playing(ui));
  // The whole group counts as stopped and refuses new sounds, even though one of its sounds plays
  // on.
  EXPECT_TRUE(manager->Group(kGroupWorld).stopped);
  EXPECT_TRUE(PlayInGroup(kGroupWorld).IsEmpty());
  EXPECT_FALSE(PlayInGroup(kGroupInterface, "short.wav").IsEmpty());
  Run(0.1);
  game.paused = false;
  manager->OnPauseChange();
  EXPECT_TRUE(Playing(keep));
  EXPECT_TRUE(Playing(stop));
  EXPECT_FALSE(PlayInGroup(kGroupWorld).IsEmpty());
}

TEST_F(SoundManagerTest, AFinishedSoundLeavesItsGroupAndItsHandleGoesStale) {
  const SoundHandle once = PlayInGroup(kGroupInterface, "short.wav");
  const SoundHandle loop = manager->PlayAmbient("short.wav", true);
  ASSERT_TRUE(manager->IsValid(once));
  // 0.2 s is longer than the 0.05 s of the wave. The looping sound of the same file has started
  // over by then and stays.
  Run(0.2);
  EXPECT_FALSE(manager->IsValid(once));
  EXPECT_TRUE(Playing(loop));
  // A newer sound may take the old one's storage: the old handle still does nothing.
  const SoundHandle newer = PlayInGroup(kGroupInterface, "long.wav");
  manager->StopHandle(once);
  EXPECT_TRUE(Playing(newer));
  manager->StopHandle(newer);
  // Stopping ends the handle at once, without waiting for a step.
  EXPECT_FALSE(manager->IsValid(newer));
  EXPECT_EQ(manager->PlayingCount(kGroupInterface), 0);
  // An empty handle is accepted, so callers can stop a sound that was refused.
  manager->StopHandle(SoundHandle{});
}

TEST_F(SoundManagerTest, IdsStartAgainAtOne) {
  // With the counter at its upper end the next id is 1 and then 2. Ids stay positive and the
  // addition does not overflow.
  manager->SetNextId(kGroupInterface, INT32_MAX);
  EXPECT_EQ(PlayInGroup(kGroupInterface).id, 1);
  EXPECT_EQ(PlayInGroup(kGroupInterface).id, 2);
}

TEST_F(SoundManagerTest, OptionsRefuseTheirSounds) {
  // The ambient option switches the tactical, interface and voice groups, while the effects option
  // switches the world group.
  gConfig.AmbientSoundEnable = 0;
  for (int g : {kGroupTactical, kGroupInterface, kGroupVoice}) EXPECT_TRUE(PlayInGroup(g).IsEmpty()) << g;
  EXPECT_FALSE(PlayInGroup(kGroupWorld).IsEmpty());
  gConfig.AmbientSoundEnable = 1;
  gConfig.FXSoundEnable = 0;
  EXPECT_TRUE(PlayInGroup(kGroupWorld).IsEmpty());
  EXPECT_FALSE(PlayInGroup(kGroupInterface).IsEmpty());
  // An unreadable file is refused with an empty handle and is not replaced by the placeholder.
  for (const char* name : {"", "broken.wav"}) EXPECT_TRUE(manager->PlayUi(name).IsEmpty()) << name;
  EXPECT_TRUE(manager->PlayUi(nullptr).IsEmpty());
  // A missing file plays the placeholder.
  EXPECT_FALSE(manager->PlayUi("missing.wav").IsEmpty());
  // The interface group was still playing with the effects option off, so this refusal comes from
  // the level change alone.
  game.levelChanging = true;
  EXPECT_TRUE(PlayInGroup(kGroupInterface).IsEmpty());
}

// Values above 0 become 0 and values below -10000 become -10000. The steps in between pass
// unchanged, as -1500 does.
TEST_F(SoundManagerTest, VolumesComeFromTheOptionsClampedToFull) {
  const struct {
    float fx, ambient;
    int world, tactical;
  } cases[] = {{1.0f, 0.6f, 0, 0}, {-1500.0f, -3000.0f, -1500, -3000}, {-20000.0f, -10000.0f, -10000, -10000}};
  for (const auto& c : cases) {
    gConfig.FXSoundVolume = c.fx;
    gConfig.AmbientSoundVolume = c.ambient;
    const SoundHandle world = PlayInGroup(kGroupWorld);
    manager->ApplyVolumes();
    EXPECT_EQ(manager->Group(kGroupWorld).volume, c.world);
    // The interface group takes the effects volume here, although the ambient option is what
    // switches it on and off.
    EXPECT_EQ(manager->Group(kGroupInterface).volume, c.world);
    EXPECT_EQ(manager->Group(kGroupTactical).volume, c.tactical);
    EXPECT_EQ(manager->Group(kGroupVoice).volume, c.tactical);
    // This group follows neither option and stays at full volume.
    EXPECT_EQ(manager->Group(kGroupPausable).volume, 0);
    // The volume must also reach the voice of a sound that is already playing, not just the
    // group's record.
    EXPECT_EQ(world.node->sound->buffer->Volume(), c.world);
  }
}

TEST_F(SoundManagerTest, AWaveIsReadOnceForManySounds) {
  const SoundHandle a = PlayInGroup(kGroupInterface);
  const SoundHandle b = PlayInGroup(kGroupInterface);
  // Two sounds of one file share a single cached wave and a single wave buffer, but each has a
  // sound object and a voice of its own.
  EXPECT_EQ(SoundCache::Count(), 1);
  EXPECT_EQ(snd::WaveBuffersInUse(), 1);
  EXPECT_EQ(snd::VoicesInUse(), 2);
  EXPECT_NE(a.node->sound, b.node->sound);
  // Its length needs no voice.
  EXPECT_FLOAT_EQ(GetSoundLength("half.wav"), 0.5f);
  EXPECT_NEAR(GetSoundLength("missing.wav"), 0.25f, 1e-3f);  // the placeholder's
  // An unreadable wave has length 0, so a caller can tell it from a real sound.
  EXPECT_EQ(GetSoundLength("broken.wav"), 0.0f);
  EXPECT_EQ(snd::VoicesInUse(), 2);
}

TEST_F(SoundManagerTest, FrequencyIsClampedAndFollowsSlowMotion) {
  // Create takes the path with its folder, while the play calls above pass the bare file name.
  SoundObject* s = SoundObject::Create("Sounds\\long.wav", true, true);
  ASSERT_NE(s->buffer, nullptr);
  EXPECT_EQ(s->baseFrequency, 22050u);
  const SoundHandle h = manager->Start(s, kGroupWorld, false);
  // Requests are held between 100 and 100000: 50 becomes 100 and 200000 becomes 100000.
  for (const auto& [asked, set] : {std::pair{50u, 100u}, {200000u, 100000u}, {11025u, 11025u}}) {
    s->SetFrequency(asked);
    EXPECT_EQ(s->buffer->Frequency(), set) << asked;
  }
  game.velocity = 0.5f;
  Run(0.01);
  // Half speed is applied to the base frequency: 22050 * 0.5 = 11025. Had it been applied to the
  // 11025 set just before, the result would be 5512.
  EXPECT_EQ(s->buffer->Frequency(), 11025u);
  // Without frequency control the pitch stays.
  const SoundHandle plain = PlayInGroup(kGroupWorld);
  Run(0.01);
  // A frequency of 0 means none was set, and SetFrequency leaves it so for such a sound.
  EXPECT_EQ(plain.node->sound->buffer->Frequency(), 0u);
  plain.node->sound->SetFrequency(5000);
  EXPECT_EQ(plain.node->sound->buffer->Frequency(), 0u);
  (void)h;
}

TEST_F(SoundManagerTest, LevelUnloadEndsTheLevelsGroups) {
  SoundHandle h[kSoundGroups];
  for (int g = 0; g < kSoundGroups; ++g) h[g] = PlayInGroup(g);
  manager->OnLevelUnload();
  // Groups 1 and 4 outlive the level, the other three are ended with it and their handles become
  // invalid.
  const bool kept[kSoundGroups] = {false, true, false, false, true};
  for (int g = 0; g < kSoundGroups; ++g) EXPECT_EQ(manager->IsValid(h[g]), kept[g]) << g;
}

TEST_F(SoundManagerTest, PlaySoundAtLivesInTheEffectList) {
  // Without an effect manager nothing would own the sound, so the call returns null and must not
  // leave a voice behind.
  EXPECT_EQ(PlaySoundAt("short.wav", Vec3(0, 0, 3), 10, 0, nullptr), nullptr);  // no effect manager
  EXPECT_EQ(snd::VoicesInUse(), 0);
  gEffectManager = new EffectManager;
  EffItem* item = PlaySoundAt("short.wav", Vec3(0, 0, 3), 10, 0, nullptr);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->type, etSound);
  EXPECT_EQ(gEffectManager->Count(etSound), 1);
  // The effect item carries the sound as an untyped pointer. The cast is right because the item's
  // type is etSound.
  auto* sound = static_cast<SoundObject*>(item->data);
  EXPECT_TRUE(sound->buffer->IsPlaying());
  Vec3 moved(1, 0, 1);
  // Moving the item moves its sound, which is how a sound keeps up with whatever the effect
  // belongs to.
  item->SetPosition(&moved);
  EXPECT_FLOAT_EQ(sound->position.x, 1.0f);
  for (const char* refused : {"", "broken.wav"})
    EXPECT_EQ(PlaySoundAt(refused, Vec3(), 1, 0, nullptr), nullptr) << refused;
  gConfig.FXSoundEnable = 0;
  EXPECT_EQ(PlaySoundAt("short.wav", Vec3(), 1, 0, nullptr), nullptr);
  // The effect manager's step sees it end and frees it with its voice.
  std::vector<std::int16_t> out(2 * 8820);
  // 8820 frames are 0.2 s, more than the 0.05 s of the wave, so the sound is over before the
  // manager's steps.
  snd::RenderLoopback(out.data(), 8820);
  for (int frame = 0; frame < 2; ++frame) {
    gEffectManager->ClearFrameFlag();
    gEffectManager->Tick(0.1f, 0.1f);
  }
  EXPECT_EQ(gEffectManager->Count(etSound), 0);
  EXPECT_EQ(snd::VoicesInUse(), 0);
  // A level change frees a looping one.
  gConfig.FXSoundEnable = 1;
  ASSERT_NE(PlaySoundAt("long.wav", Vec3(), 1, 0, nullptr), nullptr);
  gEffectManager->Reset();
  EXPECT_EQ(snd::VoicesInUse(), 0);
  // The fixture knows nothing of this global, so the test deletes it and clears the pointer itself
  // while the sound device is still open.
  delete gEffectManager;
  gEffectManager = nullptr;
}

// Uses the temporary folder but opens no device and installs no services.
class SoundWithoutDevice : public sqtest::TempFolderTest {};

TEST_F(SoundWithoutDevice, WavesAreReadButPlaysRefused) {
  // The test is meaningful only if earlier tests closed their device.
  ASSERT_FALSE(snd::IsDeviceOpen());
  sqtest::WriteFile(dir_ / "Sounds" / "half.wav", ToneWave(22050, 0.5));
  SoundCache::Init();
  {
    // The inner block ends the manager before the cache is freed, the same order as in the fixture
    // above.
    SoundManager m;
    EXPECT_TRUE(m.PlayUi("half.wav").IsEmpty());
    // Reading a wave for its length works even though every play is refused.
    EXPECT_NEAR(GetSoundLength("half.wav"), 0.5f, 1e-3f);
    m.Tick(0.1f, 0.1f);
    m.UpdateGroups(true);
  }
  SoundCache::Free();
}

}  // namespace
