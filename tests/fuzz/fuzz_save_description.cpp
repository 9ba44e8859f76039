// A save's description file and its phrase block on any bytes: saves come
// from other machines and from players' hands. The name it holds passes the
// save-name check before it may name a file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/TextReader.h"
#include "save/SaveName.h"
#include "ui/TableList.h"
#include "ui/TextList.h"
#include "ui/UiRender.h"

namespace {

// Fixed-width text and no pictures: nothing here may touch the disk or a device.
class FixedRenderer : public UiRenderer {
 public:
  Texture* LoadBmpTexture(const char*, const char*) override { return nullptr; }
  Texture* LoadTexture(const char*, const char*, bool, int) override { return nullptr; }
  int GetTextWidth(const char* text, int) override {
    int n = 0;
    for (const char* p = text; p && *p; ++p) n += 8;
    return n;
  }
  int GetTextHeight(const char* text, int) override { return text && *text ? 10 : 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FixedRenderer renderer;
  SetUiRenderer(&renderer);
  static const TableColumn columns[3] = {{0, 120, 0, 0, 0, 1, 1}, {0, 80, 2, 0, 0, 1, 1}, {0, 40, 1, 0, 0, 1, 1}};
  TableList table(3, columns, 240, 200, 0, 0);
  TextReader description(data, size, false);
  std::string name, shot;
  table.AddSaveFileRow(description, "fuzz.dsc", &name, &shot);
  // A picture name gets through only inside the saves' picture folder.
  if (!shot.empty() && (shot.rfind("Saves\\Shots\\", 0) != 0 || !IsPlainFileName(shot.substr(12)))) __builtin_trap();
  // A description's "Save" reused as a name passes the one save-name check:
  // what passes names a plain file of the saves folder.
  if (IsValidSaveName(name) && (name.find_first_of("\\/:*?\"<>|") != std::string::npos ||
                                name.find("..") != std::string::npos || name.size() > kMaxSaveNameBytes))
    __builtin_trap();
  if (SaveNameFromListed(name).size() > name.size()) __builtin_trap();

  TextList phrases(200, 100, 0, 0, 0);
  TextReader block(data, size, false);
  phrases.Load(block);
  if (phrases.Count() > TextList::kMaxEntries) __builtin_trap();
  SetUiRenderer(nullptr);
  return 0;
}
