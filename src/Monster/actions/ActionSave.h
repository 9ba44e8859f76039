// The action queue's saved form (inside the actor's record).
#pragma once

class TextReader;
class TextWriter;
class ZMonster;
struct QueuedAction;

// More saved actions than this are not read.
inline constexpr int kMaxSavedActions = 4096;

void WriteQueuedAction(TextWriter& w, const QueuedAction& action);
// One record, or null (nothing kept) when it cannot be read. `owner` gives
// a put-down order its item in hands.
QueuedAction* ReadQueuedAction(TextReader& r, ZMonster* owner);
// "Actions", "ActionsCount", the records, "LastPerformedAction". Between the
// records and "LastPerformedAction" the actor record keeps its own optional
// "EmergencyPlan" block: `between` writes it, and reads it when the key is
// there.
using ActionQueueWriteBetween = void (*)(TextWriter& w, const ZMonster& actor);
using ActionQueueReadBetween = void (*)(TextReader& r, ZMonster& actor);
void WriteActionQueue(TextWriter& w, const ZMonster& actor, ActionQueueWriteBetween between = nullptr);
// Replaces the actor's queue with the saved one; false when the block is
// not there. Records that cannot be read are left out (logged).
bool ReadActionQueue(TextReader& r, ZMonster& actor, ActionQueueReadBetween between = nullptr);
