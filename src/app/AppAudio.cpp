#include "app/AppAudio.h"

#include "app/AppActorHooks.h"
#include "app/AppEffectsHooks.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "Monster/actors/ZMonster.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/Hooks.h"
#include "app/TimeManager.h"
#include "audio/AudioServices.h"
#include "audio/Phrases.h"
#include "audio/SoundManager.h"
#include "audio/SoundTables.h"
#include "console/Console.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Options.h"
#include "platform/sound/Sound.h"
#include "world/SkyManager.h"
#include "world/WorldEnv.h"

namespace {

std::string gDeviceName;

class GameAudioServices : public AudioServices {
 public:
  int HudState() override { return HUDState; }
  bool IsPaused() override { return gApp && gApp->m_Pauser.m_Pause; }
  bool IsHardPaused() override { return gApp && gApp->m_Pauser.m_HardPause; }
  bool IsLevelChanging() override { return gApp && gApp->IsLevelChanging(); }
  bool ClockVelocity(float* velocity) override {
    if (!gTimeManager) return false;
    *velocity = gTimeManager->Velocity();
    return true;
  }
  bool Camera(Vec3* position, Vec3* front, Vec3* up) override {
    ShellHooks& h = Hooks();
    Matrix4 view;
    if (!h.HasTacticalCamera() || !h.GetViewMatrix(&view)) return false;
    // A view matrix holds the camera's axes in its columns and the position
    // as minus the axes' dot products in its last row.
    const Vec3 r(view.m[0][0], view.m[1][0], view.m[2][0]);
    const Vec3 u(view.m[0][1], view.m[1][1], view.m[2][1]);
    const Vec3 f(view.m[0][2], view.m[1][2], view.m[2][2]);
    const Vec3 t(view.m[3][0], view.m[3][1], view.m[3][2]);
    *position = Vec3(-(t.x * r.x + t.y * u.x + t.z * f.x), -(t.x * r.y + t.y * u.y + t.z * f.y),
                     -(t.x * r.z + t.y * u.z + t.z * f.z));
    *front = f;
    *up = u;
    return true;
  }
  float RealTime() override { return gTimeManager ? gTimeManager->m_GlobalRealTime : 0.0f; }
  bool IsSunUp() override { return !gSkyManager || gSkyManager->IsSunUp(); }
  bool IsNight() override { return gSkyManager && gSkyManager->IsNight(); }
  bool ActorName(int gumid, std::string* name) override {
    ZMonster* a = FindMonsterByGUMID(gumid, false);
    if (!a || !a->Name) return false;
    *name = a->Name;
    return true;
  }
  void RaiseQuestEvent(const char* name) override { Hooks().RaiseQuestEvent(name); }
};

}  // namespace

// ---- the effect manager's sound device and step ----

void AppEffectsHooks::OpenSoundDevice() {
  // Stereo 44.1 kHz. Without a device (no sound card) the game goes on
  // silent: every play is refused.
  std::string why;
  if (plat::sound::OpenDevice(plat::sound::DeviceKind::System, &why)) {
    gDeviceName = plat::sound::DeviceName();
    LogInfo("Sound device: %s", gDeviceName.c_str());
  } else {
    gDeviceName.clear();
    LogMessage(4, "No sound device (%s): the game runs without sound", why.c_str());
  }
  SoundCache::Init();
}

void AppEffectsHooks::CloseSoundDevice() {
  SoundCache::Free();
  plat::sound::CloseDevice();
  gDeviceName.clear();
}

void AppEffectsHooks::TickSoundManager(float game, float real) {
  if (gSoundManager) gSoundManager->Tick(game, real);
}

// ---- the shell's sound entries ----

void AppShellHooks::CreateSoundManager() {
  delete gSoundManager;
  gSoundManager = new SoundManager;
}
void AppShellHooks::FreeSoundManager() {
  delete gSoundManager;
  gSoundManager = nullptr;
}
void AppShellHooks::PlayUiSound(const char* name) {
  if (gSoundManager) gSoundManager->PlayUi(name);
}
void AppShellHooks::PauseSoundGroups(bool) {
  if (gSoundManager) gSoundManager->OnPauseChange();
}
void AppShellHooks::UpdateSoundGroups(bool stopAll) {
  if (gSoundManager) gSoundManager->UpdateGroups(stopAll);
}
void AppShellHooks::FreeLevelSounds() {
  if (gSoundManager) gSoundManager->OnLevelUnload();
}
void AppShellHooks::SoundGameStateChanged(int, int) {
  if (gSoundManager) gSoundManager->OnScreenChange();
}
void AppShellHooks::LoadSoundTables() {
  SeedSoundRandom(std::uint32_t(std::time(nullptr)));
  ::LoadSoundTables();
}
void AppShellHooks::FreeSoundTables() { ::FreeSoundTables(); }
void AppShellHooks::LoadPhrases() { ::LoadPhrases(); }
void AppShellHooks::FreePhrases() { ::FreePhrases(); }
void AppShellHooks::ResetPhrases() {
  if (gPhraseManager) gPhraseManager->ClearQueues();
}
void AppShellHooks::TickPhrases() {
  if (gPhraseManager) gPhraseManager->Tick();
}
void AppShellHooks::AmbienceFade(float game) { gEnvironmentSounds.Decay(game); }
void AppShellHooks::PlayEnvironmentSound() { gEnvironmentSounds.Play(); }
void AppShellHooks::ResetAmbience() { gEnvironmentSounds.Reset(); }

// ---- what actors play and say ----

void AppActorHooks::SayPhrase(ZMonster* actor, const char* event) {
  if (actor) ::SayPhrase(actor->GUMID, actor->IsIncapacitated(), event);
}

// The two sounds of a death: the cry names its actor as the owner (minimum
// 2, maximum 100, noise radius 30) and goes to the sound manager; the fall
// has no owner (distance 10, noise radius 10) and goes to the effect list.
void AppActorHooks::PlaySoundAt(const char* name, const Vec3& at, float a, float b, float c, ZMonster* owner) {
  if (owner) {
    if (gSoundManager) gSoundManager->PlayAt(name, at, a, b, c, owner, 0, false, false);
  } else {
    ::PlaySoundAt(name, at, a, b, nullptr);
  }
}

const char* AppActorHooks::PickDeathCry(bool female) {
  static std::string picked;
  picked = PickWeightedSound(EventSoundList(female ? kWomanDeath : kManDeath));
  return picked.c_str();
}

const char* AppActorHooks::PickBodyFall(int material) {
  static std::string picked;
  picked = PickWeightedSound(FallSoundList(material));
  return picked.c_str();
}

namespace {

// A sound event of the level (a lamp switched, a torch broken): a name
// picked from the event's list, played at the point.
void PlayWorldEventSound(const char* event, const Vec3& position, float distance, float noiseRadius) {
  const std::string name = PickWeightedSound(EventSoundList(SoundEventIndex(event ? event : "")));
  PlaySoundAt(name.c_str(), position, distance, noiseRadius, nullptr);
}

GameAudioServices gServices;

}  // namespace

void ConnectAudio() {
  SetAudioServices(&gServices);
  gWorldEnv.playSoundAt = &PlayWorldEventSound;
}

void DisconnectAudio() {
  gWorldEnv.playSoundAt = nullptr;
  SetAudioServices(nullptr);
}

const char* SoundDeviceName() { return gDeviceName.c_str(); }

namespace {

const char* const kGroupNames[kSoundGroups] = {"tactical", "interface", "world", "pausable", "voice"};

std::string DescribeWave(const plat::sound::WaveBuffer& w) {
  const plat::sound::WaveFormat& f = w.Format();
  char text[128];
  std::snprintf(text, sizeof text, "%.2f s, %u Hz %s %d-bit",
                f.avgBytesPerSec ? double(w.DataBytes()) / f.avgBytesPerSec : 0.0, f.samplesPerSec,
                f.channels == 1 ? "mono" : "stereo", f.bitsPerSample);
  return text;
}

void DevSound(int argc, char** argv) {
  if (argc > 2) return ConsolePrint("Usage: dev_sound [NAME under Sounds\\ | list]");
  if (!gSoundManager) return ConsolePrintf("%s: there is no sound manager.", argv[0]);
  if (argc == 1) {
    std::string groups;
    for (int g = 0; g < kSoundGroups; ++g) {
      char part[64];
      std::snprintf(part, sizeof part, "%s%s %d%s", g ? ", " : "", kGroupNames[g], gSoundManager->PlayingCount(g),
                    gSoundManager->Group(g).stopped ? " (stopped)" : "");
      groups += part;
    }
    return ConsolePrintf("%s: device %s; %d voice(s); groups: %s; %d wave(s) read.", argv[0],
                         plat::sound::IsDeviceOpen() ? SoundDeviceName() : "none", plat::sound::VoicesInUse(),
                         groups.c_str(), SoundCache::Count());
  }
  const std::string what = argv[1];
  if (what == "list") {
    std::vector<std::string> lines;
    SoundCache::ForEach(
        [](const std::string& path, const plat::sound::WaveBuffer* w, void* user) {
          static_cast<std::vector<std::string>*>(user)->push_back(path + ": " + (w ? DescribeWave(*w) : "unreadable"));
        },
        &lines);
    std::sort(lines.begin(), lines.end());
    for (const std::string& l : lines) ConsolePrintf("%s", l.c_str());
    return ConsolePrintf("%s: %zu wave(s) read.", argv[0], lines.size());
  }
  const SoundHandle h = gSoundManager->PlayUi(what.c_str());
  const plat::sound::WaveBuffer* w = SoundCache::Find("Sounds\\" + what);
  if (h.IsEmpty())
    return ConsolePrintf("%s: Sounds\\%s was not played (%s).", argv[0], what.c_str(),
                         !plat::sound::IsDeviceOpen()  ? "no sound device"
                         : !gConfig.AmbientSoundEnable ? "AmbientSoundEnable is off"
                         : !w                          ? "unreadable"
                                                       : "refused");
  ConsolePrintf("%s: playing Sounds\\%s (%s).", argv[0], what.c_str(), DescribeWave(*w).c_str());
}

// dev_phrase ACTOR PHRASE: the actor says a phrase of INI\phrases (its name
// with or without the trailing space); the frames that follow speak it.
void DevPhrase(int argc, char** argv) {
  if (argc < 3) return ConsolePrint("Usage: dev_phrase ACTOR PHRASE NAME");
  if (!gPhraseManager) return ConsolePrintf("%s: there is no phrase table.", argv[0]);
  ZMonster* actor = FindMonsterByName(argv[1]);
  if (!actor || actor->IsDead()) return ConsolePrintf("%s: no living actor is named %s.", argv[0], argv[1]);
  std::string name;
  for (int i = 2; i < argc; ++i) name += std::string(argv[i]) + " ";
  int index = gPhraseManager->Find(name);
  if (index < 0) index = gPhraseManager->Find(name.substr(0, name.size() - 1));
  if (index < 0) return ConsolePrintf("%s: INI\\phrases has no phrase \"%s\".", argv[0], name.c_str());
  SayPhrase(actor->GUMID, actor->IsIncapacitated(), gPhraseManager->Name(index).c_str());
  ConsolePrintf("%s: %s says \"%s\" (level %d; %d queued).", argv[0], argv[1], gPhraseManager->Name(index).c_str(),
                gPhraseManager->Info(index).level, gPhraseManager->Queued());
}

}  // namespace

void RegisterAudioDevCommands(Console& console) {
  console.RegisterCommand(DevSound, "dev_sound", true);
  console.RegisterCommand(DevPhrase, "dev_phrase", true);
}
