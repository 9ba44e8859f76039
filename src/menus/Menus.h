// The front end's screens in the screen switch.
#pragma once

// Registers the front-end screens (main menu, new game, the option pages, credits,
// outro, hall of fame) with ScreenManager.
void RegisterMenuScreens();
