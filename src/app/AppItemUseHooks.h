// The item-using actions' hooks: picking up, first aid, mines, framing.
#pragma once

void ConnectItemUse();
void DisconnectItemUse();
