// The description files ("*.dsc") of a save folder by age, and the deletion
// of one save's files: shared by the main menu, the load and the save screen.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One found description file: its name (no folder) and last write time.
struct SaveFileEntry {
  std::string name;
  std::uint64_t time = 0;
};

// a is earlier than b; the other way round with `flip`.
bool CompareFileTimes(std::uint64_t a, std::uint64_t b, bool flip);

// The ordering rule on a found list (in the order the folder gave it):
// newest first, or oldest first; an entry whose time equals one already
// listed goes to the newer side of it. At most `maxCount`: newest first the
// first ones, oldest first the newest ones in oldest-first order.
std::vector<std::string> OrderSaveFiles(const std::vector<SaveFileEntry>& found, int maxCount, bool oldestFirst);

// The description files of `folder` (ending in "\"), ordered as above.
std::vector<std::string> ListSaveFiles(int maxCount, const char* folder, bool oldestFirst);

// Deletes the description file and the files of the same name ending in
// "sav", "rcm" and "qst" instead of "dsc"; missing files are ignored.
void DeleteSaveSet(const std::string& descriptionPath);
