// The network form of a queued action: what an owner announces, what the
// server hands on and what the recorder keeps. A 15-byte head (kind, action
// id, Breakable, Deletable, InitTime, Time), then the kind's own fields;
// little-endian, field by field, never an address. Actors travel as GUMIDs
// (-1 none) and are looked up at each use. The reader refuses the whole
// record (nothing made, `why` set) when it is short, names no kind, or holds
// a value the kind cannot take.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Item;
struct QueuedAction;

inline constexpr std::size_t kActionNetHeadSize = 15;

// The item form a put-down carries. The item form belongs to the pockets,
// above the actions; the game installs it at start. Without it a put-down
// travels without its item and one that carries an item is refused.
struct ActionNetItemForm {
  bool (*write)(const Item* item, std::vector<std::uint8_t>& out) = nullptr;
  // A new item (the caller owns it) or null with `why`; `used` gets the bytes read.
  Item* (*read)(const std::uint8_t* data, std::size_t size, std::size_t* used, std::string* why) = nullptr;
};
void SetActionNetItemForm(const ActionNetItemForm& form);
const ActionNetItemForm& ActionNetItemFormInUse();

// Kinds that wait for the server before they run; a turn only when it
// turns by more than 10 degrees.
bool IsReplicatedAction(const QueuedAction& action);

// Appends the action's form. `putDownItem` is the item a put-down lets go
// (the order names it by this machine's id, which means nothing elsewhere).
// False, `out` unchanged, when that item cannot be written.
bool WriteQueuedActionNet(const QueuedAction& action, std::vector<std::uint8_t>& out,
                          const Item* putDownItem = nullptr);

// A new node (next null) from the bytes, or null with `why`. `used` gets the
// bytes read. A put-down's item comes back in `putDownItem` (the caller
// owns it; null when none was sent); the node's ItemId is -1 (the item in
// the actor's hands decides on this machine).
QueuedAction* ReadQueuedActionNet(const std::uint8_t* data, std::size_t size, std::size_t* used, std::string* why,
                                  Item** putDownItem = nullptr);
