// dev_give, dev_lob, dev_launch, dev_put, dev_reload, dev_arc, dev_pickup,
// dev_treat, dev_mine, dev_disarm, dev_wlight, dev_laser, dev_nv, dev_frame,
// dev_dynlights: item orders and their sights by hand.
#pragma once

class Console;

void RegisterItemActionDevCommands(Console& console);
