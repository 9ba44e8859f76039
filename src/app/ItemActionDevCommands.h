// dev_give, dev_lob, dev_launch, dev_put, dev_reload, dev_arc: item orders by hand.
#pragma once

class Console;

void RegisterItemActionDevCommands(Console& console);
