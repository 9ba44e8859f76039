// Explosion debris' pictures and the smoke in the running game: the shell's
// set-up loads them, the device's creation and reset make and release the
// smoke's buffer and states, the tactical frame draws the clouds.
#include "app/AppEffectsHooks.h"
#include "effects/EffectsHooks.h"
#include "effects/Particles.h"
#include "effects/Smoke.h"

void AppShellHooks::LoadExplosionTextures() { FireFrames(); }
void AppShellHooks::LoadSmokeTextures() { LoadSmokeTexture(); }
void AppShellHooks::CreateSmokeRenderer() { CreateSmokeDeviceObjects(); }
void AppShellHooks::ReleaseSmokeRenderer() { ReleaseSmokeDeviceObjects(); }
void AppShellHooks::DrawSmoke() { DrawAllSmoke(GetEffectsHooks().IsGamePaused()); }
