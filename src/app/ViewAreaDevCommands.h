// dev_viewarea: the HUD's sight or fire area switched from the console, as
// its two buttons (and F) switch it, so that a command file can show it.
#pragma once

class Console;

void RegisterViewAreaDevCommands(Console& console);
