// The game's trade table (ConnectGame installs it).
#pragma once

class TradeHooks;
TradeHooks& GameTradeHooks();
