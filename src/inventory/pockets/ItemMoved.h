// Game message 48: a pocket of an actor changed on the machine that plays
// the actor, and every other machine repeats the change. The payload is the
// actor's GUMID, the place in the actor's pockets (pocket, cell, and the
// worn container holding that pocket), a byte saying whether an item
// follows and the item's network form. An item arriving is placed at the
// cell (whatever lies there is taken out and destroyed); no item: the item
// at the cell is taken out and destroyed. The server passes the message on
// to the other players and records it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "MultiPlayer/GameMessage.h"

class Item;
class PocketData;
struct ItemPlace;
struct MessageSender;

// False (out unchanged) when the item cannot be written.
bool WriteItemMovedPayload(std::vector<std::uint8_t>& out, int gumid, const ItemPlace& place, const Item* item);
// Refused whole (logged, nothing changes) when short or long, from a sender
// who may not speak for the actor, naming an actor or pocket that is not
// there, or carrying an item the reader refuses or the pocket does not take.
bool ApplyItemMovedPayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender);

// Called by a pocket after every change (item null after a removal at x, y):
// sends message 48 when a network match runs (or the game is recorded, or
// an armed explosive is involved), the actor is played here and not
// planning orders, and the pocket is one whose changes others see.
void SendItemMoved(const PocketData& pocket, const Item* item, int x, int y);

// The receiver in the game's message table.
void InstallItemMovedRoute();
void RemoveItemMovedRoute();
