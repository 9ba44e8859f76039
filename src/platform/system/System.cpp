/*
 * Joins four uname fields with spaces, the machine in brackets, or returns an empty string when
 * uname fails.
 */
#include "platform/system/System.h"

#include <sys/utsname.h>

namespace plat::system {

std::string VersionText() {
  utsname u{};
  if (uname(&u) != 0) return {};
  std::string text = u.sysname;
  text += ' ';
  text += u.release;
  text += ' ';
  text += u.version;
  text += " (";
  text += u.machine;
  text += ')';
  return text;
}

}  // namespace plat::system
