/*
 * Shows damage numbers that float up from a point and vanish. ShowDamageDigits draws the text into
 * one of 32 reusable textures and hangs it on a sprite; StepDamageDigits then moves, scales and
 * ends it. The textures come from InitDamageDigitSlots and outlive the digits, so freeing them
 * first ends every digit that still shows one.
 */
#include "effects/DamageDigits.h"

#include <algorithm>

#include "core/Maths.h"
#include "core/SmallBlockPool.h"
#include "effects/EffectManager.h"
#include "effects/SpriteEffect.h"
#include "render/RenderContext.h"
#include "render/Texture.h"
#include "render/TextureFont.h"

namespace {

constexpr int kSlots = 32;
constexpr int kMeasureFont = 3;
constexpr int kDigitFont = 9;
constexpr float kLife = 2.5f;

struct DamageDigit {
  int slot = 0;
  EffItem* sprite = nullptr;
  Vec3 position;
  float secondsLeft = kLife;
};

struct Slots {
  Texture* texture[kSlots] = {};
  DamageDigit* digit[kSlots] = {};
  int cursor = 0;
  int width = 0, height = 0;
} g;

void End(int slot) {
  DamageDigit* d = g.digit[slot];
  if (!d) return;
  DestroyEffItem(&d->sprite);
  PoolDelete(d);
  g.digit[slot] = nullptr;
}

// Looks for a free slot from the cursor to the end, then from the start. When all are taken it
// returns the cursor's slot, whose digit gets replaced.
int ChooseSlot() {
  for (int i = g.cursor; i < kSlots; ++i)
    if (!g.digit[i]) return i;
  for (int i = 0; i < g.cursor; ++i)
    if (!g.digit[i]) return i;
  return g.cursor;
}

}  // namespace

void InitDamageDigitSlots() {
  FreeDamageDigitSlots();
  const int w = GetTextWidth("-9999", kMeasureFont);
  // The next multiple of 4 above the width (one already on it gains 4).
  g.width = (std::max(w, 0) / 4 + 1) * 4;
  g.height = std::max(GetTextHeight("-9999", kMeasureFont), 0) + 2;
  for (Texture*& t : g.texture) {
    t = Texture::CreateBlank(g.width, g.height, 1);
    if (t) t->Clear();
  }
  g.cursor = 0;
}

void FreeDamageDigitSlots() {
  EndAllDamageDigits();
  for (Texture*& t : g.texture) {
    delete t;
    t = nullptr;
  }
  g.cursor = 0;
}

void ShowDamageDigits(const char* text, const Vec3& position, std::uint32_t argb) {
  if (!gEffectManager || !text) return;
  const int slot = ChooseSlot();
  g.cursor = (g.cursor + 1) % kSlots;
  // Does nothing on a free slot; on a taken one it removes the old sprite before its texture is
  // redrawn.
  End(slot);
  auto* d = PoolNew<DamageDigit>();
  d->slot = slot;
  d->position = position;
  if (Texture* t = g.texture[slot]) {
    t->Clear();
    RenderTextToTexture((g.width - GetTextWidth(text, kDigitFont)) / 2, 0, text, argb, t, kDigitFont);
  }
  d->sprite = SpawnSpriteEffect(g.texture[slot], position, 0.01f, 0, 0, nullptr, false);
  g.digit[slot] = d;
}

void StepDamageDigits(float dt) {
  for (int i = 0; i < kSlots; ++i) {
    DamageDigit* d = g.digit[i];
    if (!d) continue;
    d->secondsLeft -= dt;
    if (d->secondsLeft < 0) {
      End(i);
      continue;
    }
    // Over its 2.5 seconds a digit climbs about 1.9 units.
    d->position.y += 0.75f * dt;
    if (!d->sprite) continue;
    d->sprite->SetPosition(&d->position);
    // An even size on screen, however far the camera is.
    const float size = std::max(0.01f, Vec3Distance(gRender.cameraPosition, d->position) * 0.0006f);
    auto* s = static_cast<SpriteEffect*>(d->sprite->data);
    // At distance 50 the factor is 0.03; nearer than about 16.7 units it stays at 0.01.
    s->widthFactor = s->heightFactor = size;
  }
}

void EndAllDamageDigits() {
  for (int i = 0; i < kSlots; ++i) End(i);
}

int LiveDamageDigits() {
  int n = 0;
  for (DamageDigit* d : g.digit) n += d != nullptr;
  return n;
}
