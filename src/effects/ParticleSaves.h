// The saved form of particles and their emitters, inside the effects'
// section of a level: each record's keys in a fixed order, and readers that
// refuse what the game could not have written.
#pragma once

class TextReader;
class TextWriter;
struct EffItem;

enum class SavedRecord {
  Made,     // the item is running
  Dropped,  // well formed but refused (logged): the item record still follows
  Broken,   // keys missing or cut: nothing after it can be read
};

void SaveParticle(TextWriter& w, const void* particle);
void SaveParticleSystem(TextWriter& w, const void* emitter);

// Each reads its record after its key and, when it answers Made, puts the
// new item in `made` (linked into the running list, game time, pausable).
// A particle's picture is rebuilt by its kind without a step of its own (its
// place was not saved: it runs out unseen); an emitter gets its kind's
// picture and callbacks, its followed object as a pending reference (smoke
// puffs, kind 2, follow theirs only when they had one).
SavedRecord LoadParticle(TextReader& r, EffItem** made);
SavedRecord LoadParticleSystem(TextReader& r, EffItem** made);
