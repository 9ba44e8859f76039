// Order planning in hard pause: the snapshot of the ground objects and
// mines that planned orders work on, and the pending item use of an order.
#pragma once

class Item;
class ZMonster;

// The item use of the action in progress, with the pocket widget it came from.
struct PendingUse {
  Item* item = nullptr;
  void* widget = nullptr;
};

// Clones every ground object and mine into the live lists and sets the real
// ones aside, hidden; new ids start above every existing one.
void SnapshotGroundObjects();
// Destroys the clones and brings the real objects back, with the id counter.
void RestoreGroundObjects();
bool IsGroundSnapshotActive();

// A main selected actor exists and it plans orders.
bool IsMainSelectedPlanning(const ZMonster* mainSelected);
