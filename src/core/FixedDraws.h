// For tools that work a rule through by hand: every draw of the program's
// generator (core/Random.h) answers u (0 <= u < 1; RandomNext u * 32767,
// RandomInt(n) u * |n|) until this is called with a negative u. The game
// never calls it.
#pragma once

void FixRandomDraws(float u);
