// How many sides a game holds and the number of no side, for headers that
// need only these.
#pragma once

constexpr int kMaxSides = 16;
constexpr int kNoSide = 64;  // an actor of no side
