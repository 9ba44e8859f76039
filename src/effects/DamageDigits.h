// Numbers shown at a world point (a health loss, a fuse countdown): each is
// rendered into one of 32 slot textures and rises as a sprite for 2.5 s of
// game time, kept at an even size on screen.
#pragma once
#include <cstdint>

struct Vec3;

void InitDamageDigitSlots();
void FreeDamageDigitSlots();
void ShowDamageDigits(const char* text, const Vec3& position, std::uint32_t argb);
void StepDamageDigits(float gameDt);
void EndAllDamageDigits();
// Digits shown now (tests, dev_effects).
int LiveDamageDigits();
