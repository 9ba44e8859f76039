// How many sides a game holds, for headers that need only the count.
#pragma once

constexpr int kMaxSides = 16;
