// The strategic map in the running game: the shell's calls into it (the
// world's life, the character list, the current sector) as the shell's hook
// table, which ConnectGame installs.
#pragma once

class ShellHooks;
ShellHooks& GameShellHooks();
