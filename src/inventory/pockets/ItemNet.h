// The compact binary form of items for game messages, replicated actions and
// recordings: an item with everything it holds (magazine, rounds, add-ons,
// plates, a container's pockets, its explosive state), a pocket's items and
// a pocket set's. Every reader takes the length it may read and refuses the
// whole form (nothing changes) when it is short, names no definition, holds
// more than fits, nests deeper than containers may, or has parts of the
// wrong kind. Writers refuse (nothing written, logged) what a byte count
// cannot carry.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Item;
class PocketData;
class PocketSet;

// Appends the item; false (out unchanged) when a count does not fit a byte.
bool WriteItemNet(const Item* item, std::vector<std::uint8_t>& out);
// A new item from the bytes, or null with `why`; `used` gets the bytes read.
// `pocketType` is the pocket it goes into (a pouch on the right belt pin
// takes the right-hand set).
Item* ReadItemNet(const std::uint8_t* data, std::size_t size, std::size_t* used, int pocketType,
                  std::string* why = nullptr);

// Byte count, then the items in list order.
bool WritePocketNet(const PocketData& pocket, std::vector<std::uint8_t>& out);
// Every pocket in table order, then every pin.
bool WritePocketSetNet(const PocketSet& set, std::vector<std::uint8_t>& out);
// Reads into an already built set of the same kind; false (set unchanged)
// when refused. `used` gets the bytes read.
bool ReadPocketSetNet(PocketSet& set, const std::uint8_t* data, std::size_t size, std::size_t* used,
                      std::string* why = nullptr);
