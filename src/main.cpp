// The program entry. Start-up order and the special command lines live in app/.
#include "app/Entry.h"
#include "platform/window/Window.h"

namespace {

// SIGINT and SIGTERM must end the game in order from the first instant of the
// process: the executable's pre-initialisers run before any library's
// initialiser, any static constructor and main.
void TakeQuitSignals(int, char**, char**) { plat::window::InstallQuitSignalHandlers(); }

}  // namespace

__attribute__((section(".preinit_array"), used)) static void (*const kTakeQuitSignals)(int, char**,
                                                                                       char**) = &TakeQuitSignals;

int main(int argc, char** argv) { return RunGame(argc, argv); }
