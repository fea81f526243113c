// Saving the running flight into one slot of flightstate.dat.
//
// A slot text holds, after its comment line, the sections Meta, Position, FlightData,
// Clearances, Frequencies, Navigation, ATCState, Globals, SIDSTAR, Descent,
// RunwayDeparture, RunwayArrival, RunwayParking, FlightPlan, FlightPlanBackup and
// RadioLog; the keys are the names of the flight object's members (and of a few globals)
// they come from, so that the restore reads them back by the same names. Nothing of the
// flight changes during a save. Main thread only.
#pragma once

#include <cstdint>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "base/Pilot.h"
#include "snapshots/FlightStateJobs.h"

// Saves the flight into the slot (0..9; any other number does nothing) under the custom
// name (at most 40 bytes kept; null or empty for none), keeping the file's other slots,
// and shows "State saved to slot %d (...)" once the file is written (at once for a small
// file; the flight is taken as it is at the call). When the file cannot be replaced (or
// exists but cannot be read) the old file stays whole and "Save failed: %s" is shown and
// logged. A file that does not decode is kept beside the new one, and the message says
// where. then, when given, gets the job's result.
void FlightState_Save(int slot, const char* customName, FlightStateJobDone then = nullptr);

// The slot text of the running flight as saved at time now.
std::string FlightState_BuildSlotText(const char* customName, std::time_t now);

// "[section]" and the keys of one runway slot.
void FlightState_WriteRunway(std::ostream& out, const char* section, const pilot::runwayInfo& runway);
// "[section]", count and the 13 keys of each entry.
void FlightState_WritePlan(std::ostream& out, const char* section, const std::vector<pilot::flightPlanLoc>& plan);

// The one-line description of the flight: "<route> · FL<n> <phase> · <local date and time>".
std::string FlightState_Summary(std::time_t now);
// "Departure", "Airborne", "Enroute", "Approach", "Landing", "Arrival", else "?".
const char* FlightState_PhaseName(int phase);
