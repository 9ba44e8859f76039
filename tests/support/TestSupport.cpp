/*
 * Gives tests their own folder, whole-file reading and writing, the source tree's path and a free
 * port. The folder fixture changes the current folder of the whole process, so the file layer's
 * cache is dropped after each move.
 */
#include "support/TestSupport.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/fs/FileSystem.h"
#include "platform/window/Window.h"

namespace sqtest {

// Binding to port 0 lets the system choose, and getsockname tells which one it took. The socket is
// closed again, so the port is not reserved for the caller.
int FreeUdpPort() {
  const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

void TempFolderTest::SetUp() {
  oldCwd_ = std::filesystem::current_path();
  // mkdtemp replaces the X's in place, so it needs a writable string.
  std::string tmpl = (std::filesystem::temp_directory_path() / "sqtest_XXXXXX").string();
  char* made = ::mkdtemp(tmpl.data());
  ASSERT_NE(made, nullptr);
  dir_ = made;
  std::filesystem::current_path(dir_);
  plat::fs::InvalidateCache();
}

void TempFolderTest::TearDown() {
  std::filesystem::current_path(oldCwd_);
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
  plat::fs::InvalidateCache();
}

void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary);
  f << bytes;
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::filesystem::path SourceDir() {
  if (const char* s = std::getenv("SQ_SOURCE_DIR")) return s;
  return SQ_TEST_SOURCE_DIR;
}

void KeepGlDriverLoaded() { plat::window::KeepSystemLibrariesMapped(); }

}  // namespace sqtest
