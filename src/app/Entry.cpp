#include "app/Entry.h"

#include <cstdio>
#include <cstring>

#include "platform/fs/FileSystem.h"

int RunGame(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
      if (!plat::fs::ChangeFolder(argv[++i])) {
        std::fprintf(stderr, "sqproject: cannot enter the game folder '%s'\n", argv[i]);
        return 1;
      }
    }
  }
  return 0;
}
