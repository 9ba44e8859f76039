// The computer sides in a save: each side's money, centres and counters,
// its orders (with what they have done so far) and its squads (with their
// order, route and state), the attack countdown, the sides' own draws and
// the encounters under way.
// The side files only say how a campaign starts: a loaded game goes on with
// the sectors taken, the squads on the road and the orders they follow,
// and the squad codes the level's squad links name stay those squads'.
// The reader fills scratch sides; a damaged section is refused whole,
// logged, and the sides stay as they were. Main thread only.
#pragma once
#include <memory>

class TextReader;
class TextWriter;

// "AISides" ... "EndAISides"; nothing without sides.
void SaveAISides(TextWriter& w);

// What a section held, not yet the game's.
struct ReadAISidesResult;
struct ReadAISidesDeleter {
  void operator()(ReadAISidesResult* p) const;
};
using AISidesRead = std::unique_ptr<ReadAISidesResult, ReadAISidesDeleter>;

// Reads the section (its keyword already taken); null when it is damaged,
// logged.
AISidesRead ReadAISides(TextReader& r);
// The read sides take the place of the manager's: a saved slot without a
// side in the game is skipped (logged). The player's squads find their
// shadows again.
void ApplyAISides(AISidesRead read);
