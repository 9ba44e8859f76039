// The clip box exchange: one magazine filled round by round from the
// ammunition boxes and box magazines its mercenary carries, entries taken
// back out onto the cursor, and the loaded pattern of cartridge kinds
// repeated. ClipBoxState is the model the window shows; the rounds moved are
// charged to the mercenary as one ammunition transfer when the window closes.
#pragma once
#include <string>
#include <utility>
#include <vector>

class Item;
class ItemDef;
class TextReader;
class ZMonster;

struct ClipBoxState {
  Item* magazine = nullptr;
  ZMonster* mercenary = nullptr;
  int roundsMoved = 0;
  std::vector<Item*> entries;  // the magazine's chain, first round first
  std::vector<Item*> sources;  // boxes and box magazines, the last carried first
};

// A magazine defined as a box ("AmmoBox" type).
bool IsBoxMagazine(const Item* item);
// The rounds a source gives: a box's own, a box magazine's first entry.
Item* SourceRounds(Item* source);

// A node a strip shows and its count text: all box magazines of one kind
// are one node, "boxes:rounds" of their first entries; any other its rounds.
struct ClipStripNode {
  Item* item = nullptr;
  std::string count;
};
std::vector<ClipStripNode> ClipStripNodes(const std::vector<Item*>& list);

// Entries from the magazine's chain, sources from the mercenary's items
// (containers and pins included) that fit the magazine and hold rounds.
void RebuildClipBoxLists(ClipBoxState& s);
// One round of the source into the magazine; false when it is full or the
// source is empty.
bool AddClipBoxRound(ClipBoxState& s, Item* source);
// n rounds of `from` (an ammunition item) into the magazine's front.
void MoveRoundsIntoMagazine(ClipBoxState& s, Item* from, int n);
// The first entry leaves the magazine as a loose item (its neighbours of one
// kind merged first); null when the magazine is empty.
Item* TakeFirstClipBoxEntry(ClipBoxState& s);
// A taken entry comes back: at most the free capacity moves, each round
// counted; returns the rounds moved (the rest stays in `held`). `held` is
// destroyed and set to null when it is emptied.
int DropBackIntoMagazine(ClipBoxState& s, Item*& held);
// The loaded pattern again in front of it, as often as sources and capacity
// allow; returns how many times.
int RepeatClipBoxPattern(ClipBoxState& s);
// Neighbouring entries of one kind become one.
void MergeMagazineEntries(Item* magazine);
// Emptied entries leave every magazine the mercenary carries; emptied
// boxes leave its pockets and are destroyed.
void CleanMercenaryAmmo(ZMonster* mercenary);

// ---- The window (at most one) ----
// Opens it on the current screen for a magazine the main selected mercenary
// carries; without a source that fits: local string 912 and nothing opens.
void OpenClipBox(Item* magazine);
// Charges the rounds moved as one transfer, removes the window.
void CloseClipBox();
// The open window's model; null when closed.
ClipBoxState* ClipBoxNow();
// The item on the cursor let go over the entry strip (its drop box).
bool ClipBoxDropBox();
// Once a frame: emptied rounds and boxes go; the window closes when the
// selection changed or the magazine left the mercenary; the strips follow.
void ClipBoxFrame();

// "INI\BulletMaps.ini": a count, then that many pairs of a quoted
// ammunition key and a quoted picture name (each up to 51 characters).
// Later pairs are found first. False, with `error`, for a damaged file; the
// pairs read before the damage are kept.
class BulletMap {
 public:
  bool Read(TextReader& r, std::string* error = nullptr);
  bool Load(const char* path = "INI\\BulletMaps.ini");
  // The picture for an ammunition key; null without one.
  const std::string* PictureOf(const std::string& key) const;
  const std::vector<std::pair<std::string, std::string>>& Pairs() const { return pairs_; }

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};
