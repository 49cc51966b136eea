// The places of the database open now, kept between runs in one state file: read when the run
// starts, written whole into a new file and renamed over the old one when a mark is set and when
// the run ends, so that readers ending together never leave it torn. The file is
// $XDG_STATE_HOME/ovrin/places (when that is an absolute name), else ~/.local/state/ovrin/places;
// on Windows %LOCALAPPDATA%\ovrin\places. It is keyed by the database file's full name. Every
// failure to find, read or write it is ignored: the run then keeps its marks to itself.
#pragma once

#include "state/places.h"

// Set to anything but empty, this environment variable keeps every run from the state file, as
// --no-state keeps one.
inline constexpr char kNoStateVariable[] = "OVRIN_NO_STATE";

// Forgets the places held and reads those of the database file named (any name the system
// opens) from the state file. With null, when kNoStateVariable is set, or when the file's full
// name cannot be had, the run neither reads nor writes the state file.
void UsePlaces(const char* database_name);

// The place of mark number mark (1 to kMarkCount), and where the last run on the database ended;
// subsection 0 when there is none.
Place MarkedPlace(int mark);
Place LastPlace();

// Keeps place as mark number mark, and writes it into the state file at once.
void SetMark(int mark, const Place& place);

// Writes where this run ends into the state file.
void SaveLastPlace(const Place& place);
