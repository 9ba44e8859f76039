// Two measures of the front end. The load screen opened on 80 saves: the folder listed by age, the 80
// description files read into the table, the first entry's thumbnail read and
// drawn (LoadScreen built, its first thumbnail drawn, then freed), beside the
// yardstick of listing the same folder and reading the same files raw (the
// descriptions and the first thumbnail, no parsing, no picture). The game runs
// once per program, headless on the recording device (its logs off) at 800 x
// 600 on its main menu, in a copy of the build tree's demo folder. Counters: each
// contender's median per opening (load_screen_ns, raw_ns) and the ratio.
// The selection screen's stage with and without its halo: see below.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BenchGame.h"
#include "Paired.h"
#include "Percentiles.h"
#include "app/Entry.h"
#include "app/GameApplication.h"
#include "app/LevelEntry.h"
#include "app/TimeManager.h"
#include "console/Console.h"
#include "core/Log.h"
#include "core/TextWriter.h"
#include "demo/Builder.h"
#include "menus/CharSelectScreen.h"
#include "menus/SaveScreens.h"
#include "platform/d3d/RecordingDevice.h"
#include "platform/fs/FileSystem.h"
#include "platform/msgbox/MessageBox.h"
#include "render/Picture.h"
#include "ui/ScreenManager.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSaves = 80;
constexpr float kMenuBenchStep = 1.0f / 60;

// 80 saves as the save code leaves them: a scrambled description naming its
// thumbnail (a 256 x 192 JPEG), one second apart in age, and the save file.
bool WriteEightySaves(std::string& error) {
  std::vector<std::uint8_t> rows(256 * 192 * 3);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = std::uint8_t((i * 7) ^ (i >> 9));
  plat::fs::MakeFolder("Saves\\Shots");
  const auto now = fs::file_time_type::clock::now();
  for (int i = 0; i < kSaves; ++i) {
    char name[32], dsc[64], shot[64], sav[64];
    std::snprintf(name, sizeof name, "Sector_%d", i);
    std::snprintf(dsc, sizeof dsc, "Saves\\%s.dsc", name);
    std::snprintf(shot, sizeof shot, "Saves\\Shots\\%s.jpg", name);
    std::snprintf(sav, sizeof sav, "Saves\\%s.sav", name);
    if (!SaveJpegFile(rows.data(), 256, 192, 90, shot)) return error = "thumbnail not written", false;
    TextWriter w(dsc, true);
    w.WriteKey("Save");
    w.WriteQuoted(name);
    w.WriteKey("Time");
    w.WriteQuoted("12 May, 2026, 10:30");
    w.WriteKey("Money");
    w.WriteInt(1000 + i);
    w.WriteKey("Shot");
    w.WriteQuoted(shot);
    if (!w.Close()) return error = "description not written", false;
    if (!plat::fs::WriteAtomic(sav, "save", 4)) return error = "save not written", false;
    std::error_code ec;
    fs::last_write_time(plat::fs::Resolve(dsc), now - std::chrono::seconds(kSaves - i), ec);
  }
  plat::fs::InvalidateCache();
  return true;
}

// The game on its main menu with 80 saves; `error` says why not.
struct MenuBenchGame : bench::BenchGame {
  MenuBenchGame() : BenchGame("menus", {}, kMenuBenchStep) {
    if (!error.empty()) return;
    // The recorder's own logs (a text line a call, a copy of the state a
    // draw, kept for ever) are not the drawing's cost.
    if (auto* device = dynamic_cast<plat::d3d::RecordingDevice*>(app->GetDevice()))
      device->keepCalls = device->keepDraws = device->tracing = false;
    Frames(10);
    if (gConsole && gConsole->IsOpen()) gConsole->Close();
    WriteEightySaves(error);
  }
};

MenuBenchGame& TheMenuBenchGame() {
  static MenuBenchGame game;
  return game;
}

std::size_t ReadRaw(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str().size();
}

void BM_LoadScreenOn80Saves(benchmark::State& state) {
  MenuBenchGame& g = TheMenuBenchGame();
  if (!g.error.empty()) return state.SkipWithError(g.error.c_str());
  std::size_t entries = 0, bytes = 0;
  bench::Paired paired;
  // The yardstick: the folder listed and sorted by age, the same files read raw.
  paired.Add("raw", [&](std::size_t) {
    std::vector<std::pair<fs::file_time_type, fs::path>> found;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(g.Folder() / "Saves", ec))
      if (e.path().extension() == ".dsc") found.emplace_back(e.last_write_time(ec), e.path());
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& f : found) bytes += ReadRaw(f.second);
    if (!found.empty()) bytes += ReadRaw(g.Folder() / "Saves" / "Shots" / (found[0].second.stem().string() + ".jpg"));
  });
  paired.Add("load_screen", [&](std::size_t) {
    auto screen = std::make_unique<LoadScreen>();
    screen->DrawThumbnail(0);
    entries = screen->m_Entries.size();
    benchmark::DoNotOptimize(screen->m_Entries[0].thumbnail.get());
  });
  std::size_t round = 0;
  for (auto _ : state) paired.Round(round++, 1);
  paired.Report(state);
  state.counters["entries"] = double(entries);
  benchmark::DoNotOptimize(bytes);
  if (entries != std::size_t(kSaves)) state.SkipWithError("the load screen did not list the 80 saves");
}
BENCHMARK(BM_LoadScreenOn80Saves)->Unit(benchmark::kMillisecond)->Iterations(bench::Iterations(30));

// On the OpenGL device a frame is only queued when the calls return: each
// timed frame waits for the driver to finish it.
void FinishGlFrame() {
  using Finish = void (*)();
  static const auto finish = reinterpret_cast<Finish>(SDL_GL_GetProcAddress("glFinish"));
  if (finish) finish();
}

// The hero's selection stage drawn off-screen: six soldiers, the stand, the
// background, with the halo's passes (the mask read small, blurred across
// and down, added) beside the same frame without them (the yardstick).
// Counters: each frame's median (no_halo_ns, halo_ns), the halo's time
// ratio, which should stay at most 1.5, and the ratio of the medians, which
// a loaded machine's stalls sway less. SQ_BENCH_DEVICE=gl runs it on the
// OpenGL device.
void BM_SelectionPreviewHalo(benchmark::State& state) {
  MenuBenchGame& g = TheMenuBenchGame();
  if (!g.error.empty()) return state.SkipWithError(g.error.c_str());
  ScreenManager::Open(ScreenId::CharSelect);
  g.Frames(10);
  auto* screen = dynamic_cast<CharSelectScreen*>(ScreenManager::Current());
  if (!screen || !screen->IsReady() || screen->m_Models.size() != 6u)
    return state.SkipWithError("the selection screen did not load its six soldiers");
  ModelPreviewWidget& preview = *screen->m_Preview;
  const bool gl = bench::BenchGame::UsesGlDevice();
  state.SetLabel(gl ? "gl" : "recorder");
  bench::Paired paired;
  paired.Add("no_halo", [&](std::size_t) {
    preview.m_HaloShown = false;
    preview.RenderStage(0);
    if (gl) FinishGlFrame();
  });
  paired.Add("halo", [&](std::size_t) {
    preview.m_HaloShown = true;
    preview.RenderStage(0);
    if (gl) FinishGlFrame();
  });
  std::size_t round = 0;
  for (auto _ : state) paired.Round(round++, 1);
  paired.Report(state);
  if (state.counters["no_halo_ns"] > 0)
    state.counters["halo_median_ratio"] = state.counters["halo_ns"] / state.counters["no_halo_ns"];
  preview.m_HaloShown = true;
  ScreenManager::Open(ScreenId::MainMenu);
  g.Frames(2);
}
BENCHMARK(BM_SelectionPreviewHalo)->Unit(benchmark::kMicrosecond)->Iterations(bench::Iterations(200));

}  // namespace
