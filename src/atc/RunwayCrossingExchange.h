// The runway crossing on a taxi route, by radio: the pilot reports holding short at the
// bar (885), ground clears the crossing (886) or, on the departure side, holds it for
// runway traffic (891); the pilot reads back and crosses, then reports the runway vacated
// (888), and ground sends the aircraft on to the next crossing, the runway or parking.
//
// The current crossing is flight->runwayCrossings[currentCrossingIndex]; the taxi route
// and the hold-short monitor fill and watch the crossings, this file talks about them.
// Main thread only.
#pragma once

#include <string>

#include "base/Pilot.h"

// The hold-short report of the current crossing (radio-box action 415). The same crossing
// is reported at most once in 15 s; ground's answer follows when the report has played.
void Ground_AnnounceHoldShortRunway(pilot* flight);
// Ground's answer: the crossing clearance, or on the departure side a hold while the
// runway traffic conflicts (sent once per crossing; the resume poll asks again).
void Ground_AnnounceCrossRunway(pilot* flight);
void Ground_AnnounceCrossRunwayReadBack(pilot* flight);
void Ground_AnnounceCrossRunwaySayAgain(pilot* flight);
void Ground_HoldForLandingTrafficReadBack(pilot* flight);
// The runway-vacated report (radio-box action 416) with the vacated runway's name;
// dropped while airborne. Ground's reply follows when it has played.
void Ground_AnnounceRunwayVacated(pilot* flight, const char* runway);
void Ground_AnnounceRunwayVacatedResponse(pilot* flight);
// Whether the route comes off the crossing's runway straight onto the departure runway and
// stays on it to its end (that entry has no crossing of its own): once the crossing's
// runway is vacated the aircraft is on its departure runway.
bool RunwayCrossing_LeadsOntoDepartureRunway(const pilot* flight, const pilot::runwayCrossing& crossing);
// Whether the route, from the crossing's entry onto the departure runway beyond the ready
// point's reach of its threshold, runs along the runway to within that reach: the runway is
// back-tracked to its end, not crossed.
bool RunwayCrossing_EntryBackTracks(const pilot* flight, const pilot::runwayCrossing& crossing);

// Two runways met at one place (their pavements overlap there, or their ends lie side by
// side) whose crossings stop at the same hold-short bar, or the later one's at a bar within the
// earlier runway's reach (where the aircraft would not yet be clear of it), are held short of,
// cleared and reported vacated together: one request and one clearance naming both, and one report once
// the aircraft is clear of both. An entry onto the departure runway cleared as a crossing
// (the aircraft reports ready along it, not vacated) may be the last of them: then the group is
// cleared as that entry is, and ends where it does. The crossings from `first` up to (not
// including) the index returned share `first`'s bar; first + 1 when none does (or -1 for an
// index outside the list).
int RunwayCrossing_SharedBarEnd(const pilot* flight, int first);
// The runways of the crossings that share the bar of crossing `first`, joined by `joiner`:
// "* and runway *" inside a phrase's runway markup, " and runway " for a button's label.
std::string RunwayCrossing_SharedBarRunways(const pilot* flight, int first, const char* joiner);

// Seconds the aircraft needs to reach and cross the runway of a crossing: from the
// distance to the intersection and the ground speed, 40 to 75 s.
float RunwayCrossing_OccupancySeconds(const pilot* flight, const pilot::runwayCrossing& crossing);
// The spoken form of a traffic callsign into out (96 bytes): the airline telephony form,
// else the callsign itself; "traffic" for an empty one.
void FormatTrafficCallsign(const char* callsign, char* out);
// Forgets the last hold-short report (a new flight may report at once).
void RunwayCrossingExchange_Reset();
