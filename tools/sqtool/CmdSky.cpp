// sqtool sky HH:MM: the sky as the game computes it at a time of day.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "app/TimeManager.h"
#include "core/Maths.h"
#include "render/RenderContext.h"
#include "sqtool/Commands.h"
#include "world/Fog.h"
#include "world/LightManager.h"
#include "world/LightSource.h"
#include "world/SkyDome.h"
#include "world/SkyManager.h"
#include "world/SunModel.h"
#include "world/WorldEnv.h"

namespace sqtool {
namespace {

ClockReading g_skyClock;

bool SkyClock(ClockReading* out) {
  *out = g_skyClock;
  return true;
}

void SkyUsage(std::ostream& err) {
  err << "usage: sqtool sky HH:MM [--fog FILE]\n"
         "  the time slot, the sun's height and direction, daylight, the sun, scene light,\n"
         "  sky and horizon colours, whether the lamps burn, and with --fog the fog of that\n"
         "  minute from a plain fog file (data/game/INI/fog.ini)\n";
}

std::string Hex(std::uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", v);
  return b;
}

}  // namespace

int CmdSky(const Args& args, std::ostream& out, std::ostream& err) {
  int hour = -1, minute = -1;
  std::string fogPath;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--fog" && i + 1 < args.size()) {
      fogPath = args[++i];
    } else if (hour < 0 && std::sscanf(args[i].c_str(), "%d:%d", &hour, &minute) == 2) {
      if (hour < 0 || hour > 23 || minute < 0 || minute > 59) {
        err << "sqtool sky: " << args[i] << " is not a time of day\n";
        return 2;
      }
    } else {
      SkyUsage(err);
      return 2;
    }
  }
  if (hour < 0) {
    SkyUsage(err);
    return 2;
  }
  g_skyClock = ClockReading{};
  g_skyClock.hour = hour;
  g_skyClock.minute = minute;
  g_skyClock.sunIndex = TimeManager::SunIndexForMinute(hour * 60 + minute);
  // The sky alone, on the asked clock.
  struct SkyOnlyEnv : WorldEnv {
    bool Clock(ClockReading* out) override { return SkyClock(out); }
  } env;
  WorldEnv* savedEnv = &GetWorldEnv();
  SetWorldEnv(&env);

  LightManager lights;
  LightManager* savedLights = gLightManager;
  gLightManager = &lights;
  SkyManager* sky = new SkyManager;
  SkyManager* savedSky = gSkyManager;
  gSkyManager = sky;
  sky->Init();
  sky->Refresh();

  Vec3 sunDir, moonDir;
  float sunColour[3], moonColour[4], ambient = 0;
  bool sunOn = false, moonOn = false;
  ComputeSunState(SecondsOfDay(g_skyClock), &sunDir, &moonDir, sunColour, moonColour, &ambient, &sunOn, &moonOn);
  char line[256];
  std::snprintf(line, sizeof line, "time %02d:%02d  slot %d\n", hour, minute, g_skyClock.sunIndex);
  out << line;
  std::snprintf(line, sizeof line, "sun height %.4f  direction %.4f %.4f %.4f  daylight %.3f  %s%s\n", sky->SunHeight(),
                sunDir.x, sunDir.y, sunDir.z, sky->Daylight(), sky->IsNight() ? "night" : "day",
                sky->IsSunUp() ? ", sun up" : "");
  out << line;
  std::snprintf(line, sizeof line, "sun colour %.3f %.3f %.3f  ambient %.3f  sun group %s  moon group %s\n",
                sunColour[0], sunColour[1], sunColour[2], ambient, sunOn ? "on" : "off", moonOn ? "on" : "off");
  out << line;
  const LightSource& l = *sky->SunLight();
  std::snprintf(line, sizeof line, "scene light diffuse %.3f %.3f %.3f  ambient %.3f  direction %.3f %.3f %.3f\n",
                l.Diffuse[0], l.Diffuse[1], l.Diffuse[2], l.Ambient[0], l.Direction.x, l.Direction.y, l.Direction.z);
  out << line;
  const SkyDome& dome = *sky->Dome();
  std::snprintf(line, sizeof line, "glow %.0f %.0f %.0f  strength %.3f  radius %.1f\n", dome.GlowColour().red,
                dome.GlowColour().green, dome.GlowColour().blue, dome.GlowStrength(), dome.GlowRadius());
  out << line;
  for (int k = 0; k < 8; ++k) {
    const float* c = dome.HorizonColour(k);
    std::snprintf(line, sizeof line, "horizon %d (%3d..%3d deg)  %3.0f %3.0f %3.0f\n", k, k * 45, k * 45 + 45, c[0],
                  c[1], c[2]);
    out << line;
  }
  out << "clear colour looking north "
      << (sky->IsNight() ? std::string("0xFF000000 (night)") : Hex(sky->GetClearColour())) << "\n";
  out << "lamps " << (LightManager::IsNightWindow(hour, minute) ? "on" : "off") << "\n";
  int status = 0;
  if (!fogPath.empty()) {
    std::ifstream in(fogPath, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && bytes.empty()) {
      err << "sqtool sky: cannot read " << fogPath << "\n";
      status = 1;
    } else {
      gFog->LoadFrom(bytes.data(), bytes.size());
      Fog::Values v;
      if (gFog->Blend(hour, minute, &v))
        out << "fog " << int(v.colour >> 16 & 255) << " " << int(v.colour >> 8 & 255) << " " << int(v.colour & 255)
            << "  from " << v.start << " to " << v.end << "\n";
      else
        out << "fog: no sample for hour " << hour << "\n";
    }
  }
  delete sky;
  gSkyManager = savedSky;
  gLightManager = savedLights;
  SetWorldEnv(savedEnv);
  return status;
}

}  // namespace sqtool
