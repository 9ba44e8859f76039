// dev_zones: the exit zones of the level's sector (the strategic world's,
// outlined on the level from its entry), listed, taken away or put back.
#pragma once

class Console;

// dev_zones [off].
void RegisterZoneDevCommands(Console& console);
