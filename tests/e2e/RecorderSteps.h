// The steps the recorder's suites share: the digests dev_digest prints, the
// recording files, waiting for a fight to come to rest and for a playback
// to end, and opening a playback as a player does.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "E2eGame.h"
#include "E2eInput.h"
#include "MultiPlayer/Recorder.h"
#include "platform/fs/FileSystem.h"

namespace e2e::recording {

// The demo's firefight comes to rest well within this.
inline constexpr float kMostFightSeconds = 40.0f;

// The hash dev_digest prints ("digest 1234abcd of 9 actors"), or of the places alone.
inline std::string Digest(Game& g, bool places = false) {
  for (const std::string& line : g.Say(places ? "dev_digest places" : "dev_digest"))
    if (line.rfind(places ? "places " : "digest ", 0) == 0) return line;
  return "no digest";
}

// Where each actor stands ("id x y z", dev_digest's places lines).
inline std::vector<std::string> Places(Game& g) {
  std::vector<std::string> places;
  for (const std::string& line : g.Say("dev_digest places lines")) {
    int id = 0;
    float x = 0, y = 0, z = 0;
    if (std::sscanf(line.c_str(), "%d %f %f %f", &id, &x, &y, &z) == 4) places.push_back(line);
  }
  return places;
}

// The first actor whose places differ by more than the digest's rounding
// (a centimetre), as "recorded / played"; empty when all agree.
inline std::string PlacesApart(const std::vector<std::string>& recorded, const std::vector<std::string>& played) {
  if (recorded.size() != played.size()) return "other actors: " + Joined(recorded) + "\n / \n" + Joined(played);
  for (std::size_t i = 0; i < recorded.size(); ++i) {
    int id[2] = {};
    float p[2][3] = {};
    std::sscanf(recorded[i].c_str(), "%d %f %f %f", &id[0], &p[0][0], &p[0][1], &p[0][2]);
    std::sscanf(played[i].c_str(), "%d %f %f %f", &id[1], &p[1][0], &p[1][1], &p[1][2]);
    bool apart = id[0] != id[1];
    for (int k = 0; k < 3; ++k) apart = apart || std::fabs(p[0][k] - p[1][k]) > 0.0101f;
    if (apart) return recorded[i] + " / " + played[i];
  }
  return "";
}

// The recorder's clock: the time recorded, or the time played.
inline float RecorderClock() {
  const GamePlayRecorder& rec = TheRecorder();
  return rec.IsRecording() ? rec.TotalTime() : rec.PlayPosition();
}

// Frames until the recorder's clock reaches `seconds` (of game time, at
// most `most` seconds of frames); the clock then.
inline float UntilRecorderClock(Game& g, float seconds, float most = 60) {
  for (float t = 0; RecorderClock() < seconds - 1e-4f && t < most; t += kFrameSeconds) g.Frames(1);
  return RecorderClock();
}

inline std::string Path(const std::string& name) {
  return plat::fs::Resolve(std::string(kRecordingFolder) + "\\" + name).string();
}

inline void DropRecording(const std::string& name) {
  for (const char* ext : {".sav", ".dsc", ".rcm"}) std::filesystem::remove(Path(name + ext));
  plat::fs::InvalidateCache();
}

// Frames until nothing the digest sees (places, health, deaths, shared
// actions) has changed for a second of game time; false when something
// still changes after `seconds`.
inline bool UntilStill(Game& g, float seconds) {
  const int stillFrames = int(1.0f / kFrameSeconds + 0.5f);
  std::string last = Digest(g);
  int still = 0;
  for (float t = 0; t < seconds; t += kFrameSeconds) {
    g.Frames(1);
    const std::string now = Digest(g);
    still = now == last ? still + 1 : 0;
    last = now;
    if (still >= stillFrames) return true;
  }
  return false;
}

// Frames until the playback has ended (false when it still runs after `seconds`).
inline bool UntilPlaybackEnds(Game& g, float seconds) {
  for (float t = 0; t < seconds; t += kFrameSeconds) {
    if (TheRecorder().GetState() == GamePlayRecorder::kIdle) return true;
    g.Frames(1);
  }
  return TheRecorder().GetState() == GamePlayRecorder::kIdle;
}

// "Rec play NAME": the save loads between frames and the playback panel
// opens paused.
inline void OpenPlayback(Game& g, const std::string& name) {
  const std::vector<std::string> out = g.Say("Rec play " + name);
  for (const char* refusal : {"does not exist", "already in use", "cannot be played"})
    ASSERT_FALSE(Has(out, refusal)) << Joined(out);
  ASSERT_TRUE(Has(out, "Rec: playing " + name)) << Joined(out);
  for (int i = 0; i < 60 && TheRecorder().GetState() != GamePlayRecorder::kPaused; ++i) g.Frames(1);
  ASSERT_EQ(TheRecorder().GetState(), GamePlayRecorder::kPaused) << g.RunLog();
}

// The panel's Space key plays.
inline void PressPlay(Game& g) {
  Key(SDL_SCANCODE_SPACE, SDLK_SPACE);
  g.Frames(1);
  ASSERT_NE(TheRecorder().GetState(), GamePlayRecorder::kPaused) << g.RunLog();
}

inline void StartPlayback(Game& g, const std::string& name) {
  OpenPlayback(g, name);
  PressPlay(g);
  ASSERT_EQ(TheRecorder().GetState(), GamePlayRecorder::kPlaying) << g.RunLog();
}

}  // namespace e2e::recording
