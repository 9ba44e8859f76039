// The item-using actions' hooks: picking up, first aid, mines, framing.
#pragma once

class ItemUseHooks;

// The game's table (ConnectGame installs it).
ItemUseHooks& GameItemUseHooks();
