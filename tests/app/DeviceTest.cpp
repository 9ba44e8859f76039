#include <cstdlib>

#include "AppTestSupport.h"
#include "MultiPlayer/Manager.h"
#include "app/AppConsoleHost.h"
#include "app/AppControllerHooks.h"
#include "app/DebugLineList.h"
#include "app/DeviceSettings.h"
#include "effects/EffectManager.h"
#include "effects/EffectTimer.h"
#include "game/GameModes.h"
#include "platform/d3d/RecordingDevice.h"
#include "platform/msgbox/MessageBox.h"
#include "platform/window/Window.h"
#include "render/TextureFont.h"
#include "support/DemoFolder.h"
#include "tactical/camera/TacticalCamera.h"
#include "tactical/controller/Controller.h"
#include "ui/ScreenManager.h"
#include "ui/Window.h"
#include "world/Corona.h"
#include "world/LightGroups.h"
#include "world/LightManager.h"
#include "world/LightSource.h"
#include "world/SkyManager.h"

namespace {

namespace d3d = plat::d3d;

struct NullTransport : NetTransport {
  void SendToServer(const GameMessage&) override {}
  void SendToAll(const GameMessage&) override {}
  void SendToPlayer(int, const GameMessage&) override {}
  void RelayToSide(int, const GameMessage&) override {}
};

d3d::Direct3D* RecordingDirect3D(std::uint32_t) { return d3d::CreateRecordingDirect3D(); }

// A Direct3D object with a chosen mode list; devices record.
class FakeDirect3D final : public d3d::Direct3D {
 public:
  std::vector<d3d::D3DDISPLAYMODE> modes;
  std::vector<std::uint32_t> refusedRates;  // full-screen rates CreateDevice refuses
  std::vector<std::uint32_t> triedRates;
  std::uint32_t GetAdapterCount() override { return 1; }
  d3d::HRESULT GetAdapterIdentifier(std::uint32_t, std::uint32_t, d3d::D3DADAPTER_IDENTIFIER8* id) override {
    *id = {};
    return d3d::D3D_OK;
  }
  std::uint32_t GetAdapterModeCount(std::uint32_t) override { return std::uint32_t(modes.size()); }
  d3d::HRESULT EnumAdapterModes(std::uint32_t, std::uint32_t m, d3d::D3DDISPLAYMODE* out) override {
    *out = modes[m];
    return d3d::D3D_OK;
  }
  d3d::HRESULT GetAdapterDisplayMode(std::uint32_t, d3d::D3DDISPLAYMODE* mode) override {
    *mode = {1024, 768, 60, d3d::D3DFMT_X8R8G8B8};
    return d3d::D3D_OK;
  }
  d3d::HRESULT CheckDeviceType(std::uint32_t, d3d::DevType type, d3d::Format, d3d::Format, bool) override {
    return type == d3d::D3DDEVTYPE_HAL ? d3d::D3D_OK : d3d::E_FAIL;
  }
  d3d::HRESULT CheckDeviceFormat(std::uint32_t, d3d::DevType, d3d::Format, std::uint32_t, d3d::ResourceType,
                                 d3d::Format f) override {
    return f == d3d::D3DFMT_D16 || f == d3d::D3DFMT_D24S8 ? d3d::D3D_OK : d3d::E_FAIL;
  }
  d3d::HRESULT CheckDepthStencilMatch(std::uint32_t, d3d::DevType, d3d::Format, d3d::Format, d3d::Format) override {
    return d3d::D3D_OK;
  }
  d3d::HRESULT GetDeviceCaps(std::uint32_t, d3d::DevType type, d3d::D3DCAPS8* caps) override {
    *caps = {};
    caps->DeviceType = type;
    caps->Caps2 = d3d::D3DCAPS2_CANRENDERWINDOWED;
    return d3d::D3D_OK;
  }
  d3d::HRESULT CreateDevice(std::uint32_t, d3d::DevType, d3d::WindowHandle, std::uint32_t,
                            d3d::D3DPRESENT_PARAMETERS* pp, d3d::Device** out) override {
    if (!pp->Windowed) {
      triedRates.push_back(pp->FullScreen_RefreshRateInHz);
      for (auto r : refusedRates)
        if (r == pp->FullScreen_RefreshRateInHz) return d3d::E_FAIL;
    }
    return d3d::CreateRecordingDevice(*pp, out);
  }
};

FakeDirect3D* g_fake = nullptr;
d3d::Direct3D* MakeFake(std::uint32_t) {
  g_fake->AddRef();
  return g_fake;
}

// Notes the calls into the subsystems not built yet.
struct DeviceHooks : apptest::RecordingHooks {};

class DeviceFixture : public apptest::AppFixture {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    plat::msgbox::SetHeadless(true);
    apptest::KeepEglLoaded();
    AppFixture::SetUp();
    SetShellHooks(&device_);
    CopyFontPack();
    gConfig.ScreenSizeX = 800;
    gConfig.ScreenSizeY = 600;
    gConfig.FullScreen = 0;
    GameApplication::s_CreateDirect3D = &RecordingDirect3D;
  }
  void TearDown() override {
    // A test that marks the game set up has the debug lines' buffer made on
    // this device by the reset.
    DebugLineList::Destroy();
    if (app) app->DeleteDeviceObjects();
    FreeSkyManager();
    plat::window::DestroyMainWindow();
    GameApplication::s_CreateDirect3D = &d3d::Direct3DCreate8;
    SetShellHooks(&hooks);
    AppFixture::TearDown();
  }
  DeviceHooks device_;
  d3d::RecordingDevice* Recorder() { return static_cast<d3d::RecordingDevice*>(app->GetDevice()); }
};

TEST_F(DeviceFixture, CreatesTheWindowAndDeviceAndItsObjectsInOrder) {
  ASSERT_EQ(app->Create(), 0);
  ASSERT_NE(app->GetDevice(), nullptr);
  EXPECT_TRUE(plat::window::HasWindow());
  EXPECT_EQ(app->m_BackBufferWidth, 800);
  // The camera and the fonts with the device objects.
  EXPECT_TRUE(HasTacticalCamera());
  EXPECT_NE(GetFont(0), nullptr);
  // The projection: near plane 0.3, far plane 2000, left-handed.
  EXPECT_FLOAT_EQ(app->m_Projection.m[2][3], 1.0f);
  EXPECT_NEAR(app->m_Projection.m[3][2] / -app->m_Projection.m[2][2], 0.3f, 1e-4);
}

TEST_F(DeviceFixture, LostDeviceIsResetAndItsObjectsMadeAgain) {
  ASSERT_EQ(app->Create(), 0);
  app->m_SetupState = 1;
  EXPECT_TRUE(app->CheckDevice());
  MakeSkyManager();  // as the game's set-up did
  Recorder()->SimulateDeviceLoss(1);
  device_.calls.clear();
  EXPECT_FALSE(app->CheckDevice());  // still lost: no frame
  EXPECT_TRUE(app->CheckDevice());   // can be reset now
  EXPECT_TRUE(app->m_Running);
  // The sky goes with the released objects and comes back with the restored ones.
  EXPECT_NE(gSkyManager, nullptr);
}

// The sky's buffers die with their device: a new device makes a new sky,
// before the game's sky is needed and after the device objects it draws with.
TEST_F(DeviceFixture, NewDeviceAfterTheOldIsDeletedMakesTheSkyAgain) {
  ASSERT_EQ(app->Create(), 0);
  EXPECT_EQ(gSkyManager, nullptr);  // the game's set-up makes the first sky
  app->m_SetupState = 1;
  MakeSkyManager();
  app->DeleteDeviceObjects();
  EXPECT_EQ(gSkyManager, nullptr);
  device_.calls.clear();
  ASSERT_EQ(app->Create(), 0);
  EXPECT_NE(gSkyManager, nullptr);
}

TEST_F(DeviceFixture, FailedResetSavesTheGameAndEndsTheLoop) {
  ASSERT_EQ(app->Create(), 0);
  app->SetGameInProgress();
  Recorder()->SimulateDeviceLoss(0);
  Recorder()->SimulateResetFailures(1);
  EXPECT_FALSE(app->CheckDevice());
  // (The emergency save keeps the name's ".sav" before the set's own.)
  const char* const kEmergency = "Saves\\Emergency.sav.sav";
  EXPECT_TRUE(plat::fs::IsFile(kEmergency));
  EXPECT_FALSE(app->m_Running);

  // A failed save is reported as one (no folder for the saves: a file stands
  // in its place), and nothing is saved without a game.
  std::string path;
  std::filesystem::remove_all(dir_ / "Saves");
  sqtest::WriteFile(dir_ / "Saves", "not a folder");
  plat::fs::InvalidateCache();
  EXPECT_FALSE(app->EmergencySave(path));
  std::filesystem::remove(dir_ / "Saves");
  plat::fs::InvalidateCache();
  app->ClearGameInProgress();
  EXPECT_FALSE(app->EmergencySave(path));
  EXPECT_FALSE(plat::fs::IsFile(kEmergency));
}

TEST_F(DeviceFixture, EndFrameLetsOtherThreadsInAroundPresent) {
  ASSERT_EQ(app->Create(), 0);
  gMultiPlayer->Lock();
  Recorder()->ClearLog();
  app->BeginFrame();
  app->EndFrame();
  EXPECT_EQ(gMultiPlayer->LockDepth(), 1);
  EXPECT_TRUE(gMultiPlayer->HoldsLock());
  EXPECT_EQ(Recorder()->CountCalls("Present"), 1u);
  EXPECT_EQ(Recorder()->CountCalls("Clear"), 1u);
  gMultiPlayer->Unlock();
}

TEST_F(DeviceFixture, UnusableTextureFormatIsReplacedAndWritten) {
  gConfig.TextureFormat = 999;
  ASSERT_EQ(app->Create(), 0);
  EXPECT_EQ(gConfig.TextureFormat, 26);
  EXPECT_NE(sqtest::ReadFile("Config.sqc").find("D3DFMT_A4R4G4B4"), std::string::npos);
}

TEST_F(DeviceFixture, WindowProcedureRoutesInputAndNarrowsDuringLevelChanges) {
  namespace w = plat::window;
  // The current screen notes every code that reaches it.
  struct Screen : Window {
    bool OnKey(InputCode code) override {
      codes.push_back(int(code));
      return false;
    }
    std::vector<int> codes;
  } screen;
  ASSERT_EQ(app->Create(), 0);
  controller_shell::CreateController();
  ScreenManager::SetCurrent(&screen);
  app->MsgProc(w::WM_KEYDOWN, 0x41, 0);
  app->MsgProc(w::WM_LBUTTONUP, 0, 0);
  app->MsgProc(w::WM_LBUTTONDBLCLK, 0, 0);
  app->MsgProc(w::WM_RBUTTONUP, 0, 0);
  // Key, left click, double click, release, right click.
  EXPECT_EQ(screen.codes, (std::vector<int>{0x41, 1, 515, -1, 2}));
  // The controller knows the key held.
  ASSERT_NE(TheController(), nullptr);
  EXPECT_EQ(TheController()->m_HeldKey, 0x41);

  app->m_RunningCommand = acEnterSector;
  screen.codes.clear();
  app->MsgProc(w::WM_LBUTTONUP, 0, 0);
  app->MsgProc(w::WM_KEYDOWN, 0x41, 0);
  EXPECT_TRUE(screen.codes.empty());
  app->MsgProc(w::WM_ACTIVATE, w::WA_INACTIVE, 0);
  EXPECT_FALSE(app->m_Active);
  app->m_RunningCommand = -1;

  // A server stays active when its window loses the focus.
  gMultiPlayer->AttachTransport(std::make_unique<NullTransport>(), NetworkRole::Server);
  app->MsgProc(w::WM_ACTIVATE, w::WA_INACTIVE, 0);
  EXPECT_TRUE(app->m_Active);
  app->MsgProc(w::WM_DESTROY, 0, 0);
  EXPECT_FALSE(app->m_Running);
  ScreenManager::SetCurrent(nullptr);
  controller_shell::FreeController();
}

TEST(DeviceList, SmallModesGiveNoCompatibleDevice) {
  plat::msgbox::SetHeadless(true);
  FakeDirect3D fake;
  fake.modes = {{640, 480, 60, d3d::D3DFMT_X8R8G8B8}, {800, 500, 60, d3d::D3DFMT_X8R8G8B8}};
  g_fake = &fake;
  GameApplication app;
  app.m_D3D = MakeFake(120);
  EXPECT_EQ(std::uint32_t(app.BuildDeviceList()), kErrNoCompatibleDevices);
  EXPECT_STREQ(ErrorText(kErrNoCompatibleDevices), "Could not find any compatible Direct3D\ndevices.");
}

TEST(DeviceList, PrefersThe32BitModeOfTheOptionsSize) {
  plat::msgbox::SetHeadless(true);
  Config saved = gConfig;
  gConfig.ScreenSizeX = 1024;
  gConfig.ScreenSizeY = 768;
  FakeDirect3D fake;
  g_fake = &fake;
  fake.modes = {{1024, 768, 60, d3d::D3DFMT_R5G6B5},
                {1024, 768, 75, d3d::D3DFMT_X8R8G8B8},
                {1024, 768, 60, d3d::D3DFMT_X8R8G8B8},
                {800, 600, 60, d3d::D3DFMT_X8R8G8B8}};
  {
    GameApplication app;
    app.m_D3D = MakeFake(120);
    ASSERT_EQ(app.BuildDeviceList(), 0);
    ModeRecord* m = app.Settings().Mode();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->format, d3d::D3DFMT_X8R8G8B8);
    EXPECT_EQ(m->width, 1024u);
    EXPECT_NE(m->depthStencil, d3d::D3DFMT_UNKNOWN);
    EXPECT_EQ(app.Settings().Device()->modes.size(), 3u);  // the same mode twice is listed once
  }
  fake.modes = {{1024, 768, 60, d3d::D3DFMT_R5G6B5}, {800, 600, 60, d3d::D3DFMT_X8R8G8B8}};
  {
    GameApplication app;
    app.m_D3D = MakeFake(120);
    ASSERT_EQ(app.BuildDeviceList(), 0);
    EXPECT_EQ(app.Settings().Mode()->format, d3d::D3DFMT_R5G6B5);
  }
  gConfig = saved;
}

// A folder with the game's font pack: the device's objects include the fonts.
class FontFolder : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    ASSERT_TRUE(sqtest::DemoFolder().ok) << sqtest::DemoFolder().error;
    for (const char* file : {"Fonts.sqi", "Fonts.sqp"})
      std::filesystem::copy_file(sqtest::DemoFolder().game / file, dir_ / file);
  }
};

TEST_F(FontFolder, FullScreenFallsBackThroughTheRefreshRates) {
  plat::msgbox::SetHeadless(true);
  Config saved = gConfig;
  gConfig.ScreenSizeX = 800;
  gConfig.ScreenSizeY = 600;
  gConfig.FullScreen = 1;
  FakeDirect3D fake;
  g_fake = &fake;
  fake.modes = {{800, 600, 60, d3d::D3DFMT_X8R8G8B8}};
  fake.refusedRates = {120, 100};
  apptest::RecordingHooks hooks;
  SetShellHooks(&hooks);
  {
    GameApplication app;
    app.m_D3D = MakeFake(120);
    ASSERT_EQ(app.BuildDeviceList(), 0);
    EXPECT_EQ(app.Initialize3DEnvironment(), 0);
    EXPECT_EQ(fake.triedRates, (std::vector<std::uint32_t>{120, 100, 85}));
    EXPECT_FALSE(app.Settings().present.Windowed);
    app.DeleteDeviceObjects();
  }
  SetShellHooks(nullptr);
  gConfig = saved;
}

}  // namespace

namespace {

// The free texture memory the console reports is the device's estimate: the
// assumed budget less what its textures and targets take, in whole megabytes.
TEST_F(DeviceFixture, FreeTextureMemoryShrinksWithTheDevicesTextures) {
  ASSERT_EQ(app->Create(), 0);
  std::uint64_t before = 0, after = 0;
  bool estimate = false;
  ASSERT_TRUE(AppConsoleHost::Instance().AvailableTextureMemory(&before, &estimate));
  EXPECT_TRUE(estimate);
  EXPECT_EQ(before % (1u << 20), 0u);
  EXPECT_LE(before, 256u << 20);
  plat::d3d::Texture* big = nullptr;  // 1024 x 1024 x 4 bytes
  ASSERT_EQ(Recorder()->CreateTexture(1024, 1024, 1, 0, plat::d3d::D3DFMT_A8R8G8B8, plat::d3d::D3DPOOL_MANAGED, &big),
            plat::d3d::D3D_OK);
  ASSERT_TRUE(AppConsoleHost::Instance().AvailableTextureMemory(&after, &estimate));
  EXPECT_EQ(before - after, 4u << 20);
  big->Release();
  ASSERT_TRUE(AppConsoleHost::Instance().AvailableTextureMemory(&after, &estimate));
  EXPECT_EQ(after, before);
}

}  // namespace

namespace {

// The frame's entry points on the recording device.
class FrameOnDevice : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    ASSERT_EQ(app->Create(), 0);
    app->CreateLevelLists();
    SetGameType(GameKind::Campaign);
    EnterEmptyLevel();
    CreateEffectManager();
    GameState = FrameMode::Tactical;
    HUDState = ScreenId::MainHud;
  }
  void TearDown() override {
    FreeEffectManager();
    DeviceFixture::TearDown();
  }
  void Advance(double seconds) { fakeNow += seconds; }
};

// The headless step runs the level, its actors and its effects and makes no
// device call at all; the drawing shows what it left, and drawing the same
// state again shows the same and steps nothing.
TEST_F(FrameOnDevice, TheHeadlessStepMakesNoDeviceCallAndTheDrawStepsNothing) {
  apptest::TestActor* a = NewActor(0);
  EffItem* text = ShowFloatingText(10, 10, "still here", 0xFFFFFFFFu, 0, 5.0f, true);
  ASSERT_NE(text, nullptr);
  const auto* floating = static_cast<const FloatingText*>(text->data);
  Recorder()->ClearLog();
  apptest::OverlayTexts drawn;
  for (int i = 0; i < 3; ++i) {
    Advance(0.05);
    StepFrame();
  }
  EXPECT_TRUE(Recorder()->calls.empty()) << Recorder()->calls.front();
  EXPECT_TRUE(Recorder()->draws.empty());
  EXPECT_EQ(a->ticks.size(), 6u) << "the actor's update and its side's pass, three times";
  EXPECT_TRUE(device_.Has("TickTacticalAi"));
  // The text's first step waits for the frame after the one that made it.
  EXPECT_NEAR(floating->left, 5.0f - 0.1f, 1e-4f);

  const float left = floating->left;
  const std::size_t ticks = a->ticks.size();
  for (int i = 0; i < 2; ++i) {
    drawn.Arm();
    Recorder()->ClearLog();
    DrawFrame();
    EXPECT_TRUE(drawn.Has("still here")) << i;
    EXPECT_EQ(Recorder()->CountCalls("BeginScene"), 1u) << i;
    EXPECT_EQ(Recorder()->CountCalls("Present"), 1u) << i;
  }
  EXPECT_EQ(floating->left, left) << "drawing steps nothing";
  EXPECT_EQ(a->ticks.size(), ticks);
}

// A lamp of the level burns: its beam and corona step with the simulation
// (by the camera of that frame) and the drawing shows them as they stand.
// The same state drawn twice gives the same picture; the next step moves the
// corona's fade and its visibility clock again.
TEST_F(FrameOnDevice, ALitLampDrawnTwiceWithoutAStepLooksTheSame) {
  LightManager lights;
  LevelLightList level;
  LightGroupRecord records[kLightGroupCount];
  LightManager* savedLights = gLightManager;
  LightGroupRecord* savedGroups = gLevelLightGroups;
  gLightManager = &lights;
  gLevelLightGroups = records;
  auto* flood = new LightSource;
  flood->Type = kLightSpot;
  flood->Position = {0, 6, 0};
  flood->Direction = {0, -1, 0};
  flood->Range = 12;
  flood->Phi = 1.0f;
  flood->Theta = 0.5f;
  flood->Diffuse[0] = flood->Diffuse[1] = flood->Diffuse[2] = 1;
  flood->group = 3;
  level.Items().push_back({-1, flood});
  records[3].alwaysOn = 1;
  gLightGroupStates[3] = kGroupOn;
  lights.AddLevelLights(level);
  ASSERT_TRUE(flood->on);
  ASSERT_EQ(lights.Beams().size(), 1u);
  const Corona& corona = lights.Beams().front()->corona;
  for (int i = 0; i < 3; ++i) {
    Advance(0.05);
    StepFrame();
  }
  const float timer = corona.testTimer, size = corona.size;
  EXPECT_LT(timer, 0.5f) << "the visibility clock ran with the steps";
  // What reaches the device: every call and every draw's vertices.
  std::vector<std::string> calls[2];
  std::vector<std::vector<std::uint8_t>> vertices[2];
  for (int i = 0; i < 2; ++i) {
    Recorder()->ClearLog();
    DrawFrame();
    calls[i] = Recorder()->calls;
    for (const auto& d : Recorder()->draws) vertices[i].push_back(d.vertices);
  }
  EXPECT_FALSE(calls[0].empty());
  EXPECT_EQ(calls[0], calls[1]);
  EXPECT_EQ(vertices[0], vertices[1]);
  EXPECT_EQ(corona.testTimer, timer) << "drawing steps no corona";
  EXPECT_EQ(corona.size, size);
  Advance(0.05);
  StepFrame();
  EXPECT_NE(corona.testTimer, timer);
  EXPECT_TRUE(flood->on);
  lights.DisableAll();
  gLightManager = savedLights;
  gLevelLightGroups = savedGroups;
  gLightGroupStates[3] = kGroupOff;
}

// A switch to the map during a tactical frame draws the map in the frame's
// own scene: one BeginScene, one EndScene, one Present.
TEST_F(FrameOnDevice, ASwitchToTheMapInsideATacticalFrameOpensOneScene) {
  struct SwitchingToTheMap : apptest::RecordingHooks {
    bool IsTacticalAiEnabled() override {
      Called("IsTacticalAiEnabled");
      ::SetGameState(ScreenId::StrategicMap, FrameMode::Strategic);
      return false;
    }
  } switching;
  SetShellHooks(&switching);
  NewActor(0);
  Recorder()->ClearLog();
  Advance(0.05);
  FrameStep();
  EXPECT_TRUE(switching.Has("IsTacticalAiEnabled"));
  EXPECT_EQ(GameState, FrameMode::Strategic);
  EXPECT_EQ(Recorder()->CountCalls("BeginScene"), 1u);
  EXPECT_EQ(Recorder()->CountCalls("EndScene"), 1u);
  EXPECT_EQ(Recorder()->CountCalls("Present"), 1u);
  // The next frame is the map's own, again one scene.
  Recorder()->ClearLog();
  Advance(0.05);
  FrameStep();
  EXPECT_EQ(Recorder()->CountCalls("BeginScene"), 1u);
  EXPECT_EQ(Recorder()->CountCalls("Present"), 1u);
  SetShellHooks(&device_);
}

}  // namespace
