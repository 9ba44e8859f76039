// The tactical AI's part of a level's save: report lists, groups with their
// units, plans, zones and behaviour, warnings and the undiscovered dead. A
// stored sector (one the player left) keeps only its groups, without plans.
#pragma once

class TextReader;
class TextWriter;

void SaveAiSection(TextWriter& w);
// Drops the current state first. Damaged records are logged and dropped;
// the reader never runs past the end of the data.
void LoadAiSection(TextReader& r, bool storedSector);

void SaveGroups(TextWriter& w);
void LoadGroups(TextReader& r);

// The most groups a side's table takes from a save.
inline constexpr int kMaxSavedGroups = 256;
