/*
 * Joins the sound code to the running game in both directions. AppAudioServices answers the sound
 * code's questions about pause, time, camera and sector from the game's global managers, with a
 * fallback where a manager may be absent, while the hook members pass the game's footsteps, shots,
 * deaths and phrases on to the sound functions. Opening sets up the device, tells the music
 * whether there is one and then starts the sound cache; closing frees the cache before the device.
 * The device's name sits in one string shared by opening, closing and the console. The developer
 * commands at the end use the ordinary play, phrase, noise and near-miss calls and print what came
 * of them.
 */
#include "app/AppAudio.h"

#include "Monster/actors/ActorRegistry.h"
#include "app/AppActionHooks.h"
#include "app/AppActorHooks.h"
#include "app/AppConsoleHost.h"
#include "app/AppEffectsHooks.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "ai/Plan.h"
#include "app/AppHudHooks.h"
#include "app/AppQuestHooks.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/Hooks.h"
#include "app/TimeManager.h"
#include "audio/ActorSounds.h"
#include "audio/AudioServices.h"
#include "audio/MusicStreamPlayer.h"
#include "audio/Noise.h"
#include "audio/Phrases.h"
#include "audio/SoundManager.h"
#include "audio/SoundTables.h"
#include "audio/VideoScreen.h"
#include "console/Console.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Options.h"
#include "game/GameModes.h"
#include "platform/sound/Sound.h"
#include "quest/QuestEvents.h"
#include "quest/QuestHooks.h"
#include "strategic/StratMapScreen.h"
#include "strategic/StrategicWorld.h"
#include "tactical/camera/TacticalCamera.h"
#include "ui/ScreenManager.h"
#include "world/SkyManager.h"

namespace {

// Empty whenever no device is open. SoundDeviceName() hands out this string's own buffer, so a
// pointer obtained there holds only until the next opening or closing.
std::string gDeviceName;

// Keeps no data of its own: the answers are read from the game's globals at the moment of the
// call, so it can be installed before those managers exist.
class AppAudioServices : public AudioServices {
 public:
  ScreenId HudState() override { return HUDState; }
  bool IsPaused() override { return gApp && gApp->m_Pauser.m_Pause; }
  bool IsHardPaused() override { return gApp && gApp->m_Pauser.m_HardPause; }
  bool IsLevelChanging() override { return gApp && gApp->IsLevelChanging(); }
  // Without a time manager *velocity is left untouched, so the caller has to test the result
  // before using it.
  bool ClockVelocity(float* velocity) override {
    if (!gTimeManager) return false;
    *velocity = gTimeManager->Velocity();
    return true;
  }
  bool Camera(Vec3* position, Vec3* front, Vec3* up) override {
    Matrix4 view;
    // Both tests come before any output is written; on false the three vectors keep what the
    // caller had in them.
    if (!::HasTacticalCamera() || !controller_shell::GetViewMatrix(&view)) return false;
    // A view matrix holds the camera's axes in its columns and the position
    // as minus the axes' dot products in its last row.
    const Vec3 r(view.m[0][0], view.m[1][0], view.m[2][0]);
    const Vec3 u(view.m[0][1], view.m[1][1], view.m[2][1]);
    const Vec3 f(view.m[0][2], view.m[1][2], view.m[2][2]);
    // As the axes are perpendicular and of unit length, the position is minus the sum of each axis
    // times its entry of t. An unturned camera at (1, 2, 3) has t = (-1, -2, -3), and the sum
    // gives (1, 2, 3) back.
    const Vec3 t(view.m[3][0], view.m[3][1], view.m[3][2]);
    *position = Vec3(-(t.x * r.x + t.y * u.x + t.z * f.x), -(t.x * r.y + t.y * u.y + t.z * f.y),
                     -(t.x * r.z + t.y * u.z + t.z * f.z));
    *front = f;
    *up = u;
    return true;
  }
  float RealTime() override { return gTimeManager ? gTimeManager->m_GlobalRealTime : 0.0f; }
  // Without a sky manager the sun counts as up and IsNight says no, so the two answers agree on
  // daytime.
  bool IsSunUp() override { return !gSkyManager || gSkyManager->IsSunUp(); }
  bool IsNight() override { return gSkyManager && gSkyManager->IsNight(); }
  // False covers both an unknown GUMID and an actor without a name; the name is copied into the
  // caller's string, which stays valid after the actor is gone.
  bool ActorName(int gumid, std::string* name) override {
    ZMonster* a = FindMonsterByGUMID(gumid, false);
    if (!a || !a->Name) return false;
    *name = a->Name;
    return true;
  }
  void RaiseQuestEvent(const char* name) override { ::RaiseQuestEvent(name); }
  FrameMode GameFrameMode() override { return GameState; }
  // The level's sector and whether the squad may leave it (the sector's own
  // rule: no enemy holds it, the scripts allow it).
  bool CurrentSector(int* id, bool* canLeave) override {
    // Either output may be null. On false neither is written.
    SectorInfo* sector = CurrentSectorInfo();
    if (!sector) return false;
    if (id) *id = sector->index;
    if (canLeave) *canLeave = sector->CanLeave();
    return true;
  }
  // The map's time stands (its pause button hidden).
  bool IsMarchHalted() override {
    // With no map screen, or no pause button on it, the march counts as running.
    const StratMapScreen* map = StratMapScreen::instance;
    return map && map->m_Pause && map->m_Pause->IsHidden();
  }
  // Without a clock it is noon, which fits the daytime answers of IsSunUp and IsNight.
  int Hour() override { return gTimeManager ? gTimeManager->m_Hour : 12; }
  void ReleaseCursorCapture() override { controller_shell::ControllerCapture(false); }
  // The computer sides' plans hear it.
  void NotifyNoise(ZMonster* actor, float noiseRadius) override { ::NotifyNoise(actor, noiseRadius); }
  void NoiseHeard(ZMonster* hearer, const Vec3& point) override {
    // Event 10 "NewSound"; its Pause flag (8) asks for a hard pause.
    autocam_shell::QueueEvent(0, 0, 10, hearer, nullptr, 3, &point);
    // The flag comes from the settings of event 10, not from the entry just queued, so the pause
    // is requested whatever the queue does with that entry.
    if ((autocam_shell::Flags(10) & 8) && gApp) gApp->m_Pauser.RequestHardPause(true);
  }
};

}  // namespace

// ---- the effect manager's sound device and step ----

void AppEffectsHooks::OpenSoundDevice() {
  // Stereo 44.1 kHz. Without a device (no sound card) the game goes on
  // silent: every play is refused.
  std::string why;
  const bool opened = plat::sound::OpenDevice(plat::sound::DeviceKind::System, &why);
  if (opened) {
    gDeviceName = plat::sound::DeviceName();
    LogInfo("Sound device: %s", gDeviceName.c_str());
  } else {
    gDeviceName.clear();
    LogMessage(4, "No sound device (%s): the game runs without sound or music", why.c_str());
  }
  // Told in both cases, so that a later successful opening also clears the mark of a missing
  // device.
  SetMusicDeviceMissing(!opened);
  // Set up with or without a device, because CloseSoundDevice frees the cache unconditionally.
  SoundCache::Init();
}

void AppEffectsHooks::CloseSoundDevice() {
  SoundCache::Free();
  plat::sound::CloseDevice();
  gDeviceName.clear();
}

// The heard markers step even when there is no sound manager: they belong to what the squad hears,
// not to what is played.
void AppEffectsHooks::TickSoundManager(float game, float real) {
  if (gSoundManager) gSoundManager->Tick(game, real);
  StepHeardMarkers(game, real);
}
// Busy means that near-miss reactions of this actor are still queued; the voices now playing are
// not asked.
bool AppEffectsHooks::IsVoiceBusy(ZMonster* actor) { return actor && QueuedNearMisses(*actor) > 0; }
// A shooter's remark on his hit is the same phrase queue the actors use.
void AppEffectsHooks::SayPhrase(ZMonster* actor, const char* event) {
  AppActorHooks::Instance().SayPhrase(actor, event);
}

// ---- what actors play and say ----

void AppActorHooks::SayPhrase(ZMonster* actor, const char* event) {
  if (actor) ::SayPhrase(actor->GUMID, actor->IsIncapacitated(), event);
}

// The two sounds of a death: the cry names its actor as the owner (minimum
// 2, maximum 100, noise radius 30) and goes to the sound manager; the fall
// has no owner (distance 10, noise radius 10) and goes to the effect list.
void AppActorHooks::PlaySoundAt(const char* name, const Vec3& at, float a, float b, float c, ZMonster* owner) {
  // The owner alone picks the path. With an owner but no sound manager nothing is played, and the
  // call does not fall back to the effect list.
  if (owner) {
    if (gSoundManager) gSoundManager->PlayAt(name, at, a, b, c, owner, 0, false, false);
  } else {
    ::PlaySoundAt(name, at, a, b, nullptr);
  }
}

// The static string keeps the returned pointer valid after the return, but the next call
// overwrites it, so the caller has to use or copy the name before picking again.
const char* AppActionHooks::PickEventSound(int list) {
  static std::string picked;
  // List 0, negative numbers and numbers from kSoundEvents up give an empty name and never reach
  // EventSoundList.
  picked = list > 0 && list < kSoundEvents ? PickWeightedSound(EventSoundList(list)) : std::string();
  return picked.c_str();
}

// Has a static buffer of its own: a cry picked here survives a body fall picked after it, but not
// a second cry.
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

// The hook accepts a null actor while the sound function takes a reference, so the test must come
// before the dereference. The same holds for OnNearMiss and DropActorMarkers below.
void AppActorHooks::PlayFootstep(ZMonster* actor) {
  if (actor) ::PlayFootstep(*actor);
}
void AppActorHooks::OnNearMiss(ZMonster* actor, float delay, float distanceSq, int kind, bool sayPhrase) {
  if (actor) ::OnNearMiss(*actor, delay, distanceSq, kind, sayPhrase);
}
void AppActorHooks::OnShot() { ::OnShot(); }
void AppActorHooks::MakeNoise(ZMonster* actor, const Vec3& at, float noiseRadius) {
  if (actor) ::MakeNoise(actor, at, noiseRadius);
}
void AppActorHooks::DropActorMarkers(ZMonster* actor) {
  if (actor) DropHeardMarkers(*actor);
}

// The world objects' impact sounds (thrown and falling objects).
bool AudioHasImpactSounds(int collisionClass) { return ::HasImpactSounds(collisionClass); }
void AudioPlayImpactSound(int collisionClass, int material, const Vec3& at, float nearDistance, float farDistance) {
  ::PlayImpactSound(collisionClass, material, at, nearDistance, farDistance);
}

namespace {}  // namespace

// Built on the first call and kept until the program ends, so the reference may be stored.
AudioServices& GameAudioServices() {
  static AppAudioServices services;
  return services;
}

// Hands over only the function that makes the screen, not a screen. DisconnectAudio takes the
// entry out again by the same id.
void ConnectAudio() { ScreenManager::RegisterScreen(VideoScreen::kScreen, &CreateVideoScreen); }

void DisconnectAudio() { ScreenManager::UnregisterScreen(VideoScreen::kScreen); }

const char* SoundDeviceName() { return gDeviceName.c_str(); }

// On false the outputs stay as they were; on true all four are written without a test, so none of
// them may be null.
bool AppConsoleHost::SoundCacheStatistics(int* entries, int* buckets, double* mean, double* deviation) {
  if (!gSoundManager) return false;
  const SoundCache::Statistics st = SoundCache::Gather();
  *entries = st.entries;
  *buckets = st.buckets;
  *mean = st.meanChain;
  *deviation = st.chainDeviation;
  return true;
}

namespace {

// Indexed by the sound manager's group number, so the order here must follow the numbering of the
// groups.
const char* const kGroupNames[kSoundGroups] = {"tactical", "interface", "world", "pausable", "voice"};

std::string DescribeWave(const plat::sound::WaveBuffer& w) {
  const plat::sound::WaveFormat& f = w.Format();
  char text[128];
  // The length is the data size divided by the bytes per second: 352800 bytes at 176400 a second
  // read "2.00 s". A rate of zero gives 0.00 instead of a division by zero. Any channel count
  // other than 1 is shown as stereo.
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
      // The separator goes before each group except the first, giving for instance "tactical 2,
      // interface 0 (stopped)".
      std::snprintf(part, sizeof part, "%s%s %d%s", g ? ", " : "", kGroupNames[g], gSoundManager->PlayingCount(g),
                    gSoundManager->Group(g).stopped ? " (stopped)" : "");
      groups += part;
    }
    return ConsolePrintf("%s: device %s; %d voice(s); groups: %s; %d wave(s) read.", argv[0],
                         plat::sound::IsDeviceOpen() ? SoundDeviceName() : "none", plat::sound::VoicesInUse(),
                         groups.c_str(), SoundCache::Count());
  }
  const std::string what = argv[1];
  // The word is taken before any file name, so a wave called exactly "list" cannot be played from
  // here.
  if (what == "list") {
    std::vector<std::string> lines;
    // The lambda captures nothing and gets the vector back through the untyped user pointer, so
    // the cast must name the exact type of &lines. An entry may come without a wave; it is still
    // listed, as unreadable.
    SoundCache::ForEach(
        [](const std::string& path, const plat::sound::WaveBuffer* w, void* user) {
          static_cast<std::vector<std::string>*>(user)->push_back(path + ": " + (w ? DescribeWave(*w) : "unreadable"));
        },
        &lines);
    std::sort(lines.begin(), lines.end());
    for (const std::string& l : lines) ConsolePrintf("%s", l.c_str());
    return ConsolePrintf("%s: %zu wave(s) read.", argv[0], lines.size());
  }
  // The sound is played first and looked up second. A handle that is not empty is taken to mean
  // that the wave is in the cache, since the last line of the command reads through w.
  const SoundHandle h = gSoundManager->PlayUi(what.c_str());
  const plat::sound::WaveBuffer* w = SoundCache::Find("Sounds\\" + what);
  // The reasons are tried from the broadest to the narrowest: no device, ambient sound switched
  // off, no wave. "Refused" is what remains when none of them applies.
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
  // Each word gets a blank after it, so "Hold" and "on" become "Hold on " with a blank at the end.
  // That form is looked up first, then the same text without its last character; the argument
  // count above ensures there is one to cut.
  for (int i = 2; i < argc; ++i) name += std::string(argv[i]) + " ";
  int index = gPhraseManager->Find(name);
  if (index < 0) index = gPhraseManager->Find(name.substr(0, name.size() - 1));
  if (index < 0) return ConsolePrintf("%s: INI\\phrases has no phrase \"%s\".", argv[0], name.c_str());
  // The phrase is queued under the table's own name for the index, so it does not matter which of
  // the two forms matched.
  SayPhrase(actor->GUMID, actor->IsIncapacitated(), gPhraseManager->Name(index).c_str());
  ConsolePrintf("%s: %s says \"%s\" (level %d; %d queued).", argv[0], argv[1], gPhraseManager->Name(index).c_str(),
                gPhraseManager->Info(index).level, gPhraseManager->Queued());
}

// The actor named by the words from `first` on (names may hold blanks).
ZMonster* NamedActor(int argc, char** argv, int first, std::string* name) {
  // The joined name is filled in even when no living actor is found, because the callers print it
  // in their refusal.
  name->clear();
  for (int i = first; i < argc; ++i) *name += (i > first ? " " : "") + std::string(argv[i]);
  ZMonster* actor = FindMonsterByName(name->c_str());
  return actor && !actor->IsDead() ? actor : nullptr;
}

// dev_noise RADIUS ACTOR: the actor makes a noise heard within the radius
// (a walk's steps: 16) as a step or a shot does; a hostile one the squad
// does not see and hears gets a heard marker.
void DevNoise(int argc, char** argv) {
  float radius = 0;
  // Written as a negated range so that a NaN is refused too: it fails both comparisons, while a
  // test for "below 0 or above 1000" would let it pass.
  if (argc < 3 || std::sscanf(argv[1], "%f", &radius) != 1 || !(radius >= 0 && radius <= 1000))
    return ConsolePrint("Usage: dev_noise RADIUS(0..1000) ACTOR");
  std::string name;
  ZMonster* actor = NamedActor(argc, argv, 2, &name);
  if (!actor) return ConsolePrintf("%s: no living actor is named %s.", argv[0], name.c_str());
  // Counted before the noise so that the report can show whether a marker was added.
  const std::size_t before = HeardMarkers().size();
  MakeNoise(actor, actor->m_Position, radius);
  // Looks for any marker of this actor, one left by an earlier noise included; the two counts in
  // the message tell those cases apart.
  const bool marked = std::any_of(HeardMarkers().begin(), HeardMarkers().end(),
                                  [&](const HeardMarker& m) { return m.actor == actor->GUMID; });
  ConsolePrintf("%s: %s made a noise of %g; %s (%zu marker(s), %zu before).", argv[0], name.c_str(), double(radius),
                marked ? "heard and marked" : "no marker", HeardMarkers().size(), before);
}

// dev_nearmiss DISTANCE DELAY ACTOR: a bullet passes the actor that far
// away (up to 2 near, up to about 10 far), heard after the delay.
void DevNearMiss(int argc, char** argv) {
  // The near-miss call takes the squared distance, so a typed distance of 3 is passed on as 9. The
  // delay goes through unchanged, in seconds.
  float distance = 0, delay = 0;
  if (argc < 4 || std::sscanf(argv[1], "%f", &distance) != 1 || !(distance >= 0 && distance <= 1000) ||
      std::sscanf(argv[2], "%f", &delay) != 1 || !(delay >= 0 && delay <= 60))
    return ConsolePrint("Usage: dev_nearmiss DISTANCE(0..1000) DELAY(0..60 s) ACTOR");
  std::string name;
  ZMonster* actor = NamedActor(argc, argv, 3, &name);
  if (!actor) return ConsolePrintf("%s: no living actor is named %s.", argv[0], name.c_str());
  ::OnNearMiss(*actor, delay, distance * distance, 1, true);
  ConsolePrintf("%s: a bullet passes %s at %g after %g s; %d reaction(s) queued.", argv[0], name.c_str(),
                double(distance), double(delay), QueuedNearMisses(*actor));
}

}  // namespace

void RegisterAudioDevCommands(Console& console) {
  console.RegisterCommand(DevSound, "dev_sound", true);
  console.RegisterCommand(DevPhrase, "dev_phrase", true);
  console.RegisterCommand(DevNoise, "dev_noise", true);
  console.RegisterCommand(DevNearMiss, "dev_nearmiss", true);
  console.RegisterCommand(DevMusic, "dev_music", true);
  console.RegisterCommand(DevVideo, "dev_video", true);
  console.RegisterCommand(DevMusicDebug, "dev_musicdebug", true);
}
