// Linked into every fuzz target: millions of refused inputs must not fill the
// terminal or a log folder with their refusals.
#include "core/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetLogSilent(true);
  return 0;
}
