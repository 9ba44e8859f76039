#include "core/Log.h"

#include <cstdarg>
#include <cstdio>

bool VerboseLogging = false;

// Interim: to stderr until the run log lands.
void LogMessage(int level, const char* format, ...) {
  if (!VerboseLogging && level < 5) return;
  char line[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  std::fprintf(stderr, "%s\n", line);
}
