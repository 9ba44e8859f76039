// Developer console commands of the shell: reaching screens and trying the
// message box while the menus are still being built.
#pragma once

class Console;

// "dev_screen <n>" opens a screen by number; "dev_msgbox [text]" asks a
// Yes/No question in a message box and prints the answer; "dev_pause
// [on|off|hard]" shows and sets the pause record. All are cheats, so that
// they stay out of Tab completion and the list of known commands.
void RegisterDeveloperCommands(Console& console);
// "dev_item <key>" describes a new item of that key in the console.
void RegisterItemDevCommands(Console& console);
