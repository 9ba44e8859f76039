// The strategic map's block of a save ("StrategicMap" ... "EndOfStrategicMap"):
// sector flags and map places, the player's squads (members by GUMID, way
// points, cars with their trunks) and the map's clock. The reader refuses a
// damaged block whole, logged, and the game keeps what it held; the
// character list must be read first.
#pragma once

class TextReader;
class TextWriter;

void SaveStrategicMap(TextWriter& w);
bool LoadStrategicMap(TextReader& r);
