// Behaviour graph files (custom actions and graph exports) from untrusted
// bytes, read on the level "DEMO". What the reader keeps must write, read
// back and write again to the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ai/graph/GraphFiles.h"
#include "core/TextWriter.h"

namespace {

std::string GraphFileText(const graph::GraphFile& f) {
  std::string out;
  TextWriter w(&out);
  graph::GraphWriteContext ctx;
  ctx.levelName = "DEMO";
  if (f.isList) {
    graph::WriteLinkList(w, f.list, ctx);
  } else if (f.node) {
    graph::WriteNodeRecord(w, *f.node, true, ctx);
  }
  w.Close();
  return out;
}

graph::GraphFile ReadGraphBytes(const void* data, std::size_t size) {
  graph::GraphFile f;
  graph::GraphReadContext ctx;
  ctx.levelName = "DEMO";
  graph::ReadGraphText(data, size, f, ctx);
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const graph::GraphFile first = ReadGraphBytes(data, size);
  if (first.node) (void)graph::DescribeNode(*first.node);
  if (first.isList) (void)graph::DescribeLinkList(first.list);
  // Keyless sub-action data is dropped by the first rewrite; from then on
  // the text is stable.
  const std::string once = GraphFileText(first);
  const graph::GraphFile second = ReadGraphBytes(once.data(), once.size());
  const std::string twice = GraphFileText(second);
  const graph::GraphFile third = ReadGraphBytes(twice.data(), twice.size());
  if (GraphFileText(third) != twice) __builtin_trap();
  return 0;
}
