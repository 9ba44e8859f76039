// The effects' part of a saved level, after the key "EffectManager": the
// next network id, the decals, and the bullets in flight and timers of both
// lists with their items' own records.
#pragma once

class TextReader;
class TextWriter;

void SaveEffectsSection(TextWriter& w);
// Reads what SaveEffectsSection wrote into the running manager; records it
// cannot take are refused with a log line and the rest goes on. Answers the
// number of items made.
int LoadEffectsSection(TextReader& r);
// After the section: "NextEIUID" when present, else one past the highest
// serial number listed (never lower than it is).
void SettleNextEIUID(bool present, int saved);
