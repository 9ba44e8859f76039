// What the item commands share: the game folder's items loaded, names of
// families and classes, and an item described in a few lines.
#pragma once
#include <iosfwd>
#include <string>

class Item;
class ItemDef;

namespace sqtool {

// Changes into the game folder and reads its local strings, item tables and
// definitions (with pictures, for their cells, unless a device is open
// already it uses the texture cache without one). False, with a message on
// `err`, when the folder is missing; problems in the files are reported.
bool OpenItemGame(const std::string& folder, std::ostream& err);
void CloseItemGame();

const char* FamilyName(int family);
const char* ClassName(int weaponClass);
const char* PlaceName(int place);
// An item and what it holds, one line each, indented by `indent`.
void DescribeItem(std::ostream& out, const Item* item, int indent = 0);

}  // namespace sqtool
