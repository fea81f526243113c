// Writing the flight plan into the simulator's FMS, so that the aircraft's FMS shows the
// route ATC works with. Main thread only.
#pragma once

class pilot;

// With the enableFmcProgramming setting on and both depICAO and arrICAO set, replaces the
// FMS content by: entry 0 the departure airport (searched near the first plan entry, or
// the aircraft), entries 1..n the plan entries in order, entry n+1 the arrival airport
// (searched near the last plan entry, or the aircraft); the displayed and destination
// entry is actualFlightPlanIndex + 1. A plan entry is written as its navaid, with its
// planned level x 100 ft, when it has a navaid type the FMS takes (airport, NDB, VOR, fix)
// and the database has a navaid of exactly that ident and type; otherwise as a latitude/
// longitude entry at altitude 0. An airport that is not found is not written: entry 0
// then keeps the aircraft's position and the arrival entry is left out.
void ProgramFMS(pilot* flight);

// The FMS entry that holds the plan entry at `planIndex`: entry planIndex + 1 as ProgramFMS
// writes the plan, unless the plan has entries since added that the FMS does not hold or
// the FMS was changed in the simulator: then the FMS entry
// at that plan entry's position nearest to planIndex + 1. planIndex + 1 when no entry is at
// that position, or the index is outside the plan.
int FmsEntryForPlanIndex(const pilot* flight, int planIndex);

// The first FMS entry at this position (as FmsEntryForPlanIndex compares), -1 for none.
int FmsFindEntryAt(float lat, float lon);
// Inserts a latitude/longitude entry at `entry` (0..count), the entries from there moving
// one place on; the destination and displayed entries keep pointing at the entries they
// pointed at. False, changing nothing, for an index outside that range or a full FMS.
bool FmsInsertLatLon(int entry, float lat, float lon, int altitudeFt);
// Removes FMS entry `entry`, the entries after it moving one place back; the destination
// and displayed entries keep pointing at theirs. False for an index outside the FMS.
bool FmsRemoveEntry(int entry);

// A direct-to: the simulator's FMS flies from where the aircraft is straight to FMS entry
// `entry`, which it also shows. XPLMSetDestinationFMSEntry alone would have it track the
// leg from the entry before, so X-Plane 12.1 and later (XPLM 410) get their direct-to call,
// looked up at run time; before it, the entry before becomes the aircraft's position (a
// latitude/longitude entry), so that leg starts where the aircraft is.
void FmsDirectTo(const pilot* flight, int entry);

// Developer mode, with enableFmcProgramming on and a non-empty plan: the FMS content to
// the developer log, one line per entry.
void PrintFMS(pilot* flight);
