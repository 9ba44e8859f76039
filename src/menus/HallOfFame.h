// The hall of fame's file "Saves\HallOfFame\HOF.dir", as far as the front
// end asks it now: whether it holds entries.
#pragma once

bool HallOfFameHasEntries();
